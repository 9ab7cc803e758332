// Model aliases for log lines: each model identifier the system knows gets a short alias, "M"
// and its position in MODELS counted from 1, so that log lines name models briefly and the
// same way everywhere (the C++ face of voxtrel.polish.aliases).
//
// Log lines only: nothing that reaches the model service, the user or a result passes through
// here. No state beyond the constant table; every function is safe on any thread, needs no
// Python and never fails on a text (any code points, any bytes).
//
//   model_alias(U"doubao-seed-2-0-pro-260215@fast") == U"M5"   one trailing "@fast" removed
//   model_alias(U"unknown-model") == U"M?"
//   log_aliases(U"doubao-seed-2-1-lite-260915@fast 超时") == U"M1@fast 超时"
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "outside/usage/usage.hpp"

namespace vx::aliases {

// The known model identifiers, in alias order: MODELS[0] is "M1".
inline constexpr std::array<std::u32string_view, 5> MODELS = {
    U"doubao-seed-2-1-lite-260915",  U"doubao-seed-2-0-lite-260428",
    U"doubao-seed-2-1-turbo-260628", U"deepseek-v4-1-flash-260910",
    U"doubao-seed-2-0-pro-260215",
};

// The suffix of a fast-tier label, removed once by model_alias.
inline constexpr std::u32string_view FAST_SUFFIX = U"@fast";
static_assert(FAST_SUFFIX == vx::usage::FAST_SUFFIX,
              "model aliases must drop the same suffix that usage labels carry");

inline constexpr std::u32string_view UNKNOWN = U"M?";

// "M1" … "M5" for a known identifier, after removing one trailing "@fast" (exactly these five
// characters, case counts); "M?" for anything else, the empty text included. O(length).
std::u32string model_alias(std::u32string_view model_id);

// `text` with every occurrence of a known identifier replaced by its alias: plain substring
// replacement, table order, left to right, no overlaps, no test of the neighbours (an "@fast"
// after an identifier stays behind the alias). Unknown identifiers stay whole. O(length).
std::u32string log_aliases(std::u32string_view text);

// The same over UTF-8 (or any bytes), for log lines built as UTF-8. The identifiers are ASCII,
// so the bytes around them are never touched, whatever they are.
std::string model_alias(std::string_view model_id);
std::string log_aliases(std::string_view text);

}  // namespace vx::aliases
