// The opener's file readers: the property-list reader over real Info.plist texts and broken
// ones, and the bundle seal over real folders (signed, then changed in each way that must fail).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>

#include "plist.hpp"
#include "seal.hpp"

namespace vx::opener {
namespace {

namespace fs = std::filesystem;

// Holds each value kind the reader must skip: a comment, a boolean, an integer, data, and an array
// and nested dict that repeat top-level key names. It also holds an empty string element and a
// string mixing named, hex and decimal references with CDATA.
const char* kInfo = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CFBundleIdentifier</key>
	<string>app.voxtrel.Voxtrel</string>
	<!-- a comment -->
	<key>CFBundleShortVersionString</key>
	<string>1.2.0</string>
	<key>LSUIElement</key>
	<true/>
	<key>Count</key>
	<integer>3</integer>
	<key>Blob</key>
	<data>AAEC</data>
	<key>Types</key>
	<array><dict><key>CFBundleShortVersionString</key><string>9.9</string></dict><string>x</string></array>
	<key>Nested</key>
	<dict><key>CFBundleExecutable</key><string>nested</string></dict>
	<key>Empty</key>
	<string/>
	<key>Escaped</key>
	<string>a &lt;b&gt; &amp; &quot;c&quot; &#x4E2D;&#25991;<![CDATA[<raw>]]></string>
</dict>
</plist>
)";

// Only strings directly under the root dict come back, so Count, LSUIElement, Blob, Types and
// Nested are dropped. The 9.9 inside Types does not override 1.2.0, references expand as shown and
// the CDATA text is kept literally.
TEST(Plist, TopLevelStrings) {
  auto d = plist::read_strings(kInfo);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(*d, (std::map<std::string, std::string>{{"CFBundleIdentifier", "app.voxtrel.Voxtrel"},
                                                    {"CFBundleShortVersionString", "1.2.0"},
                                                    {"Empty", ""},
                                                    {"Escaped", "a <b> & \"c\" 中文<raw>"}}));
}

TEST(Plist, BrokenTextsAreNotRead) {
  const char* head = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
  // Each body follows the same head, so every case fails on its one defect, such as mismatched
  // closing tags or a boolean element carrying text.
  for (std::string body : {
           "<dict><key>A</key><string>1</string></dict>",  // missing </plist>
           "<dict><key>A</key><string>1</string></plist>",
           "<dict><key>A</key><string>1</dict></plist>",
           "<dict><key>A</key></dict></plist>",                          // key without value
           "<dict><string>1</string></dict></plist>",                    // value without key
           "<dict><key>A</key><strong>1</strong></dict></plist>",        // unknown element
           "<dict><key>A</key><string>&bogus;</string></dict></plist>",  // bad reference
           "<dict><key>A</key><string>&#0;</string></dict></plist>",
           "<dict><key>A</key><string>&#xD800;</string></dict></plist>",
           "<dict><key>A</key><string><b/></string></dict></plist>",     // element inside a string
           "<array><string>1</string></array></plist>",                  // root is not a dict
           "<dict><key>A</key><true>x</true></dict></plist>",
           "<dict><key>A</key><string>1</string></dict></plist>trailing",
           "text<dict></dict></plist>",
       }) {
    SCOPED_TRACE(body);
    EXPECT_FALSE(plist::read_strings(head + body).has_value());
  }
  // The binary property-list header is refused, as is empty input.
  EXPECT_FALSE(plist::read_strings("bplist00\x01\x02").has_value());
  EXPECT_FALSE(plist::read_strings("").has_value());
  // A document type with an internal entity declaration is refused even though the plist body is
  // well formed.
  EXPECT_FALSE(plist::read_strings("<!DOCTYPE plist [<!ENTITY x \"y\">]><plist><dict/></plist>").has_value());
  // Deep nesting is refused, not followed to the end of the stack.
  std::string deep = std::string(head) + "<dict><key>A</key>";
  for (int i = 0; i < 200; ++i) deep += "<array>";
  for (int i = 0; i < 200; ++i) deep += "</array>";
  EXPECT_FALSE(plist::read_strings(deep + "</dict></plist>").has_value());
  // An empty root dictionary is a property list with no strings.
  auto empty = plist::read_strings(std::string(head) + "<dict/></plist>");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
}

// Owns a fresh folder under /tmp for one test and deletes it, with everything inside, when it goes
// out of scope.
class TempDir {
 public:
  TempDir() {
    // mkdtemp rewrites the trailing XXXXXX in place, so the template must be a writable array, not
    // a literal.
    char tmpl[] = "/tmp/vxsealXXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
  fs::path path;
};

// Parent folders are made first, and binary mode keeps NUL and newline bytes unchanged. The stream
// is a temporary, so the file is closed before the next statement.
void write(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// string_value yields nullopt alike for a non-string value, an absent key, a missing file and a
// path naming a folder.
TEST(Plist, FileValues) {
  TempDir t;
  write(t.path / "Info.plist", kInfo);
  EXPECT_EQ(plist::string_value(t.path / "Info.plist", "CFBundleShortVersionString"), "1.2.0");
  EXPECT_EQ(plist::string_value(t.path / "Info.plist", "Count"), std::nullopt);  // not a string
  EXPECT_EQ(plist::string_value(t.path / "Info.plist", "Missing"), std::nullopt);
  EXPECT_EQ(plist::string_value(t.path / "none.plist", "CFBundleShortVersionString"), std::nullopt);
  EXPECT_EQ(plist::string_value(t.path, "CFBundleShortVersionString"), std::nullopt);  // a folder
}

// Members initialise in declaration order, so t exists before bundle uses its path, and key exists
// before pub is derived from it.
struct SealRig {
  TempDir t;
  fs::path bundle = t.path / "Voxtrel.app";
  std::string key = *seal::new_private_key();
  seal::PublicKey pub = *seal::public_key(key);

  SealRig() {
    // Covers a script, binary bytes with NULs (hence the explicit length 3), an empty file, a name
    // with a space, a percent sign and a newline, a relative link and an empty folder.
    write(bundle / "Contents/Info.plist", kInfo);
    write(bundle / "Contents/MacOS/Voxtrel", "#!/bin/sh\n");
    write(bundle / "Contents/MacOS/keywatch", std::string("\0\1\2", 3));
    write(bundle / "Contents/Resources/app/voxtrel/__main__.py", "");
    write(bundle / "Contents/Resources/with space/%odd name\n", "x");
    fs::create_symlink("../Resources/app", bundle / "Contents/MacOS/app");
    fs::create_directories(bundle / "Contents/Resources/empty");
  }
  void sign(const std::string& with) {
    // The listing is taken before the signature folder exists; the manifest built from it is then
    // signed with the given key.
    auto entries = seal::list(bundle);
    ASSERT_TRUE(entries.has_value());
    fs::create_directories(bundle / "Contents/_CodeSignature");
    write(bundle / seal::kSealPath, *seal::signed_seal(*entries, with));
  }
  // Always checks against the rig's own public key, so a seal made with any other key fails.
  bool valid() { return seal::verify(bundle, pub); }
};

TEST(Seal, ListsFilesAndLinksSortedAndEscaped) {
  SealRig r;
  auto entries = seal::list(r.bundle);
  ASSERT_TRUE(entries.has_value());
  std::vector<std::string> paths;
  // Sorting is by bytes, so Voxtrel precedes app and keywatch because uppercase V sorts before
  // lowercase letters. The link shows as kind l, and the empty folder gives no entry.
  for (const auto& e : *entries) paths.push_back(std::string(1, e.kind) + " " + e.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"f Contents/Info.plist", "f Contents/MacOS/Voxtrel",
                                             "l Contents/MacOS/app", "f Contents/MacOS/keywatch",
                                             "f Contents/Resources/app/voxtrel/__main__.py",
                                             "f Contents/Resources/with space/%odd name\n"}));
  std::string m = seal::manifest(*entries);
  // The space becomes %20, the percent sign %25 and the newline %0A, so each entry stays on one
  // line.
  EXPECT_NE(m.find(" Contents/Resources/with%20space/%25odd%20name%0A\n"), std::string::npos);
  // An empty file's hash, and the link hashed by its target text.
  EXPECT_EQ((*entries)[4].hash, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// Each case gets a fresh rig signed with its own key, then one change is applied. Only an added
// empty folder stays valid, since folders are not entries.
TEST(Seal, ValidOnlyUnchangedAndSignedWithOurKey) {
  struct Case {
    const char* name;
    std::function<void(SealRig&)> change;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"unchanged", [](SealRig&) {}, true},
      {"an empty folder added", [](SealRig& r) { fs::create_directories(r.bundle / "Contents/New"); }, true},
      {"a file changed", [](SealRig& r) { write(r.bundle / "Contents/MacOS/Voxtrel", "#!/bin/sh\nrm -rf ~\n"); }, false},
      {"a file added", [](SealRig& r) { write(r.bundle / "Contents/MacOS/extra", ""); }, false},
      {"a file missing", [](SealRig& r) { fs::remove(r.bundle / "Contents/MacOS/keywatch"); }, false},
      {"a link retargeted", [](SealRig& r) {
         fs::remove(r.bundle / "Contents/MacOS/app");
         fs::create_symlink("/tmp", r.bundle / "Contents/MacOS/app");
       }, false},
      {"a file turned into a link", [](SealRig& r) {
         fs::remove(r.bundle / "Contents/MacOS/keywatch");
         fs::create_symlink("/bin/true", r.bundle / "Contents/MacOS/keywatch");
       }, false},
      {"a pipe added", [](SealRig& r) { mkfifo((r.bundle / "Contents/fifo").c_str(), 0600); }, false},
      {"signed with another key", [](SealRig& r) { r.sign(*seal::new_private_key()); }, false},
      {"seal edited to match a change", [](SealRig& r) {
         write(r.bundle / "Contents/MacOS/extra", "");
         std::ifstream in(r.bundle / seal::kSealPath);
         std::string s((std::istreambuf_iterator<char>(in)), {});
         // Inserts a well-formed entry for the added file ahead of the first file entry, so the
         // listed files would match the folder. Verify must still fail, so editing the seal text
         // cannot stand in for signing.
         s.insert(s.find("f "), "f e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855 Contents/MacOS/extra\n");
         write(r.bundle / seal::kSealPath, s);
       }, false},
      {"seal missing", [](SealRig& r) { fs::remove(r.bundle / seal::kSealPath); }, false},
      {"seal is a link to a good seal", [](SealRig& r) {
         // The seal's bytes stay intact but move outside the bundle and are reached through a
         // link, which must still be refused.
         fs::rename(r.bundle / seal::kSealPath, r.t.path / "Seal");
         fs::create_symlink(r.t.path / "Seal", r.bundle / seal::kSealPath);
       }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SealRig r;
    r.sign(r.key);
    c.change(r);
    EXPECT_EQ(r.valid(), c.valid);
  }
}

// The same signed bundle verifies by its own path but not through a link pointing at it.
TEST(Seal, TheBundleItselfMustNotBeALink) {
  SealRig r;
  r.sign(r.key);
  fs::create_symlink(r.bundle, r.t.path / "Link.app");
  EXPECT_TRUE(seal::verify(r.bundle, r.pub));
  EXPECT_FALSE(seal::verify(r.t.path / "Link.app", r.pub));
}

}  // namespace
}  // namespace vx::opener
