// UTF-8 text against the local encoding: where a character ends (hostile
// byte sequences included), cutting to a field's bytes, and naming the
// characters CP932 lacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/utf8_text.h"

namespace zuv::test {
namespace {

TEST(Utf8Text, CharacterLengthsAndMalformedSequences) {
  const struct {
    const char* name;
    std::string text;
    std::size_t length;  // of the character at 0
    bool wellFormed;
  } cases[] = {
      {"ascii", "a", 1, true},
      {"two bytes", "\xC3\xA9", 2, true},                     // é
      {"three bytes", "\xE9\xB7\x97", 3, true},               // 鷗
      {"four bytes", "\xF0\xA0\xAE\xB7", 4, true},            // 𠮷
      {"overlong", "\xC0\xAF", 1, false},
      {"overlong three", "\xE0\x80\xAF", 1, false},
      {"surrogate", "\xED\xA0\x80", 1, false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 1, false},
      {"cut short", "\xE9\xB7", 1, false},
      {"lone continuation", "\x80", 1, false},
      {"bad continuation", "\xE9\x41\x41", 1, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8CharLength(c.text, 0), c.length) << c.name;
    EXPECT_EQ(isUtf8(c.text), c.wellFormed) << c.name;
  }
  EXPECT_EQ(utf8CharLength("a", 1), 0u);
}

TEST(Utf8Text, CutsWhereTheLocalFieldWouldAndNamesWhatCp932Lacks) {
  // 髙 and ① are CP932 (two bytes each); 鷗 and 🍣 are not (one "?").
  const std::string text = "髙①鷗🍣é";
  EXPECT_EQ(cutUtf8ForLocal(text, 0), "");
  EXPECT_EQ(cutUtf8ForLocal(text, 3), "髙");
  EXPECT_EQ(cutUtf8ForLocal(text, 5), "髙①鷗");
  EXPECT_EQ(cutUtf8ForLocal(text, 100), text);
  EXPECT_EQ(charactersLocalLacks(text + "鷗"), (std::vector<std::string>{"鷗", "🍣", "é"}));
  EXPECT_TRUE(charactersLocalLacks("髙橋①～").empty());
}

}  // namespace
}  // namespace zuv::test
