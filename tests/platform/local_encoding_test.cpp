// The CP932 character walk that every check, cut and conversion shares, so
// that what a check passes is what the file system gets.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/local_encoding.h"

namespace zuv {
namespace {

struct CutCase {
  std::string input;  // UTF-8, or raw CP932 when `raw`
  bool raw;
  std::size_t maxBytes;
  std::string expected;
};
void PrintTo(const CutCase& c, std::ostream* os) { *os << '"' << c.input << "\" in " << c.maxBytes; }

class CutLocalText : public testing::TestWithParam<CutCase> {};

TEST_P(CutLocalText, CutsAtACharacterBoundary) {
  const CutCase& c = GetParam();
  const std::string input = c.raw ? c.input : localFromUtf8(c.input);
  const std::string expected = c.raw ? c.expected : localFromUtf8(c.expected);
  EXPECT_EQ(cutLocalText(input, c.maxBytes), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, CutLocalText,
    testing::Values(CutCase{"abcdef", false, 4, "abcd"}, CutCase{"abc", false, 4, "abc"},
                    CutCase{"あいう", false, 5, "あい"}, CutCase{"aあい", false, 4, "aあ"},
                    CutCase{"aあい", false, 2, "a"}, CutCase{"ｱｲｳｴｵ", false, 3, "ｱｲｳ"},  // half-width: 1 byte
                    CutCase{"表ソ", false, 3, "表"}, CutCase{"x", false, 0, ""},
                    // A lead byte before a byte that cannot end a character
                    // stands alone; the byte after it is a character of its own.
                    CutCase{"\x81\x01z", true, 2, "\x81\x01"}, CutCase{"\x81", true, 1, "\x81"}));

TEST(LocalCharacters, TheWalkPairsOnlyALeadByteWithATrailByte) {
  EXPECT_EQ(localCharLength("\x95\x5C", 0), 2u);  // 表: a trail byte that looks like '\'
  EXPECT_EQ(localCharLength("\x85\x5C", 0), 2u);  // a pair with no character assigned
  EXPECT_EQ(localCharLength("\x81/", 0), 1u);
  EXPECT_EQ(localCharLength("\x81\x7F", 0), 1u);
  EXPECT_EQ(localCharLength("\x81", 0), 1u);
  EXPECT_EQ(localCharLength("a", 1), 0u);
}

TEST(LocalCharacters, TheConverterReadsCharactersAsTheWalkDoes) {
  // The unassigned pair 85 5C is one replacement character; its 5C must
  // not come out as a backslash the name checks never saw.
  EXPECT_EQ(utf8FromLocal("\x85\\.."), "\xEF\xBF\xBD..");
  // A lead byte before a control byte: two characters, the control kept.
  EXPECT_EQ(utf8FromLocal("\x81\x01"), "\xEF\xBF\xBD\x01");
  EXPECT_EQ(utf8FromLocal(localFromUtf8("表\\x")), "表\\x");
}

}  // namespace
}  // namespace zuv
