// Paths between the core and the OS: Windows-style CP932 paths become native
// UTF-8 paths, and names from outside are checked or cleaned before they can
// become paths.
#include <gtest/gtest.h>

#include <string>

#include "platform/local_encoding.h"
#include "platform/paths.h"

namespace zuv {
namespace {

TEST(Paths, NativePathTurnsSeparatorsButNotTrailBytes) {
  EXPECT_EQ(nativePath(".\\mailbox\\sqmail.db").string(), "./mailbox/sqmail.db");
  // "表" is 0x95 0x5C in CP932: its second byte is not a separator.
  const std::string local = localFromUtf8("temp\\表.txt");
  EXPECT_EQ(nativePath(local).string(), "temp/表.txt");
  EXPECT_EQ(localName(nativePath(local)), localFromUtf8("temp/表.txt"));
}

struct NameCase {
  std::string name;  // UTF-8, or raw bytes when `raw`
  bool raw;
  bool plain;
  std::string sanitized;  // UTF-8 (or raw) expected from sanitizeFileName(name, "x")
};

TEST(Paths, UntrustedNamesAreCheckedAndCleaned) {
  const NameCase cases[] = {
      {"report.pdf", false, true, "report.pdf"},
      {"表.txt", false, true, "表.txt"},
      {"", false, false, "x"},
      {".", false, false, "x"},
      {"..", false, false, "x"},
      {"../etc/passwd", false, false, "_etc_passwd"},
      {"a/b", false, false, "a_b"},
      {"a\\b", false, false, "a_b"},
      {"c:evil", false, false, "c_evil"},
      {".hidden", false, true, "hidden"},
      {"tab\there", false, false, "tab_here"},
      // A lead byte followed by '/' is no double-byte character: the '/' counts.
      {std::string("\x81/x"), true, false, std::string("\x81_x")},
      {std::string("\x81"), true, true, std::string("\x81")},
      // 85 5C is a pair without a character: it stays one character (one
      // U+FFFD on disk), so its 5C never becomes a separator.
      {std::string("\x85\\.."), true, true, std::string("\x85\\..")},
      {std::string("\x85\\"), true, true, std::string("\x85\\")},
  };
  for (const auto& c : cases) {
    const std::string local = c.raw ? c.name : localFromUtf8(c.name);
    const std::string expected = c.raw ? c.sanitized : localFromUtf8(c.sanitized);
    EXPECT_EQ(isPlainFileName(local), c.plain) << c.name;
    EXPECT_EQ(sanitizeFileName(local, "x"), expected) << c.name;
    EXPECT_TRUE(isPlainFileName(sanitizeFileName(local, "x"))) << c.name;
    if (c.plain) {
      const std::string native = nativePath(local).string();
      EXPECT_EQ(native.find('/'), std::string::npos) << c.name;
      EXPECT_NE(native, "..") << c.name;
    }
  }
}

}  // namespace
}  // namespace zuv
