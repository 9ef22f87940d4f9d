// The character-set layer's own rules: what a failed conversion shows and
// keeps, the katakana passes, long texts across the 1024-byte chunks, the
// EUC-JP and UTF-8 corners, and the base64 and quoted-printable decoders.
#include <gtest/gtest.h>

#include <string>

#include "conversion.h"
#include "mime/charset.h"
#include "mime/transfer_encoding.h"
#include "platform/local_encoding.h"
#include "support/vectors.h"

namespace zuv::test {
namespace {

TEST(JisToSjis, EmptyInputGivesNothingAndNoMessage) {
  for (auto convert : {u_JisToSjis, u_SjisToJis}) {
    const Conversion r = convertShown(convert, "");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.messages.empty());
  }
}

// Outgoing: a character ISO-2022-JP cannot carry stops the conversion with
// the side's message once, the output keeping what came before (the builder
// then sends UTF-8).
TEST(SjisToJis, FailureShowsTheMessageAndKeepsTheConvertedText) {
  const struct {
    std::string input;
    std::string kept;
    std::string message;
  } cases[] = {
      {"A\x8A\xBF\xED\x40Z", "A\x1B$B4A", "Rovu: Text Converter Error: Shift_JIS character ED 40 at input byte 3 has no ISO-2022-JP form"},
      {"user \xF0\x40", "user ",
       "Rovu: Text Converter Error: Shift_JIS character F0 40 at input byte 5 has no ISO-2022-JP form"},
  };
  for (const auto& c : cases) {
    const Conversion r = convertShown(u_SjisToJis, c.input);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(hexOf(r.out), hexOf(c.kept));
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0], c.message);
  }
}

// Received: a broken sequence becomes a replacement mark and the text after
// it still arrives; nothing is shown.
TEST(JisToSjis, BrokenSequenceBecomesAMarkAndTheRestArrives) {
  const struct {
    std::string jis;
    std::string utf8;
  } cases[] = {
      {"abc\x1B$B4A\"/4A\x1B(Bxyz", "abc漢?漢xyz"},
      {"raw \x82\xA0 tail", "raw ?? tail"},
  };
  for (const auto& c : cases) {
    const Conversion r = convertShown(u_JisToSjis, c.jis);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(utf8FromLocal(r.out), c.utf8) << hexOf(r.out);
    EXPECT_TRUE(r.messages.empty());
  }
}

// Text long enough for many 1024-byte chunks, with double-byte characters
// and escape sequences falling on every chunk boundary.
TEST(JisToSjis, LongTextsConvertCompletely) {
  const auto samples = readVectors(dataPath("charset/texts.vec"));
  std::string jis, sjis;
  for (int i = 0; i < 300; ++i) {
    const auto& c = samples[static_cast<std::size_t>(i) % 8];
    jis += bytesOfHex(c.at("Jis"));
    sjis += bytesOfHex(c.at("Sjis"));
  }
  EXPECT_EQ(hexOf(convertShown(u_JisToSjis, jis).out), hexOf(sjis));
  EXPECT_EQ(hexOf(convertShown(u_SjisToJis, sjis).out), hexOf(jis));
}

TEST(JisToSjis, KatakanaPassWidensJisX0201) {
  const struct {
    std::string jis;
    std::string sjisUtf8;
  } cases[] = {
      {"\x1B(I12\x1B(Bx", "アイx"},
      {"a\x1B(I6^\x1B(B", "aカ゛"},                     // the voiced mark stays separate
      {"\x1B(I1\x1B(J\\\x1B(B", "ア\\"},                 // any escape sequence ends katakana mode
      {"\x1B$B4A\x1B(I1\x1B(B!", "漢ア!"},               // straight from two-byte mode
      {"\x1B(I1\r\n2\x1B(B", "ア\r\nイ"},                // line ends pass unchanged
      {"a\xB1" "b\x1B$B4A\xB2\x1B(B", "aアb漢イ"},       // raw 8-bit katakana, in either set
      {"\x1B(J\xB1\\", "ア\\"},                           // ... returning to JIS-Roman
  };
  for (const auto& c : cases) {
    const Conversion r = convertShown(u_JisToSjis, c.jis);
    EXPECT_TRUE(r.ok) << c.sjisUtf8;
    EXPECT_EQ(utf8FromLocal(r.out), c.sjisUtf8);
  }
}

TEST(SjisToJis, KatakanaPassLeavesTrailBytesAlone) {
  // 0x83 0xBF is α; its trail byte 0xBF alone would be ｿ.
  const Conversion r = convertShown(u_SjisToJis, "\x83\xBF\xBF\xB1");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.out, "\x1B$B&A%=%\"\x1B(B");  // αソア
}

TEST(EucToSjis, ArithmeticAndTheSingleShifts) {
  const struct {
    std::string euc;
    std::string sjis;
  } cases[] = {
      {"\xA4\xA2", "\x82\xA0"},               // あ
      {"a\xB4\xC1z", "a\x8A\xBF" "z"},        // 漢
      {"\x8E\xB1\x8E\xDE", "\xB1\xDE"},       // half-width ｱﾞ stays half-width
      {"x\x8F\xB0\xA1y", "x?y"},              // JIS X 0212: CP932 lacks it
      {"x\xA4", "x?"},                        // lead byte cut off
      {"\xAD\xA1\xA1\xC1", "\x87\x40\x81\x60"}  // NEC ① and the wave dash
  };
  for (const auto& c : cases) EXPECT_EQ(hexOf(convertQuiet(u_EucToSjis, c.euc)), hexOf(c.sjis));
}

TEST(Utf8ToSjis, ConvertsAnyLengthUpToTheFirstZero) {
  std::string utf8, expected;
  for (int i = 0; i < 20000; ++i) utf8 += "日本語のテキストabc。";
  expected = localFromUtf8(utf8);
  EXPECT_EQ(convertQuiet(u_Utf8ToSjis, utf8), expected);
  EXPECT_EQ(convertQuiet(u_Utf8ToSjis, std::string("前\0後", 7)), localFromUtf8("前"));
  EXPECT_EQ(convertQuiet(u_Utf8ToSjis, "é😀x"), "??x");  // what CP932 lacks becomes "?"
}

struct DecodeCase {
  std::string in;
  std::string out;
};

TEST(Base64Decode, SkipsWhatIsNoDigitAndNeedsNoPadding) {
  const DecodeCase cases[] = {
      {"QUJD", "ABC"},
      {"QUJDREVG", "ABCDEF"},
      {"QUI=", "AB"},                     // one equals sign: two bytes
      {"QQ==", "A"},                      // two: one byte
      {"QUJD\r\nREVG\r\n", "ABCDEF"},     // line ends are skipped
      {"QU\r\nJD", "ABC"},                // ... inside a group too
      {"QUJD \r\nRE VG\t\r\n", "ABCDEF"}, // a blank before the line end shifts nothing
      {"Q*UJ!D", "ABC"},                  // stray characters are skipped
      {"QUI", "AB"},                      // missing padding: whole bytes only
      {"QQ", "A"},
      {"Q", ""},
      {"QQ==QUI=", "AAB"},                // padding ends a group, not the text
      {"+/+/", "\xFB\xFF\xBF"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(hexOf(convertQuiet(u_Base64Decode, c.in)), hexOf(c.out)) << c.in;
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  EXPECT_EQ(hexOf(Base64Decode("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4v\r\n"
                               "MDEyMzQ1Njc4OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5f\r\n"
                               "YGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+AgYKDhIWGh4iJiouMjY6P\r\n"
                               "kJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqKmqq6ytrq+wsbKztLW2t7i5uru8vb6/\r\n"
                               "wMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v\r\n"
                               "8PHy8/T19vf4+fr7/P3+/w==\r\n")),
            hexOf(bytes));
}

TEST(QPDecode, DecodesEscapesAndSoftBreaksAndAddsNothing) {
  const DecodeCase cases[] = {
      {"a=41b", "aAb"},
      {"x=3d=3D", "x=="},              // lower- and upper-case digits
      {"=4G", "=4G"},                  // not an escape: the characters stand
      {"=G4", "=G4"},
      {"ab=\r\ncd", "abcd"},           // soft line break joins the lines
      {"ab= \t\r\ncd", "abcd"},        // ... with blanks a gateway added
      {"ab=\ncd", "abcd"},
      {"a\r\nb", "a\r\nb"},
      {"end=4", "end=4"},
      {"end=", "end"},                 // a soft break at the very end
      {"=1B$B", "\x1B$B"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(hexOf(convertQuiet(u_QPDecode, c.in)), hexOf(c.out)) << c.in;
}

}  // namespace
}  // namespace zuv::test
