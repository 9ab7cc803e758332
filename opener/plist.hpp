// A reader of the XML property-list format, enough for a bundle's Info.plist: the top-level
// dictionary's string values. Other value kinds (numbers, dates, data, booleans, arrays and
// nested dictionaries) are checked for form and skipped. The binary format is not read.
//
// Pure functions over bytes; safe to call from any thread.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace vx::opener::plist {

inline constexpr std::size_t kMaxFileBytes = 1 << 20;  // a larger Info.plist is not read

// The string values of the top-level <dict> of an XML property list, keyed by their <key>, with
// the five predefined entities and character references decoded. nullopt when the text is not
// a well-formed property list whose root is a dictionary (an unknown element, an unclosed or
// mismatched tag, a bad reference, text outside the elements, a key without a value).
std::optional<std::map<std::string, std::string>> read_strings(const std::string& xml);

// The same, from a file read whole (at most kMaxFileBytes; nullopt when it cannot be read or is
// larger).
std::optional<std::map<std::string, std::string>> read_file(const std::string& path);

// One string value of the file's top-level dictionary: nullopt when the file cannot be read,
// is not a property list, or has no string under `key`.
std::optional<std::string> string_value(const std::string& path, const std::string& key);

}  // namespace vx::opener::plist
