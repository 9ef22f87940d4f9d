// The conversions against Python's cp932 / euc_jp / iso2022_jp codecs, which
// go through Unicode and share nothing with our row/cell arithmetic: every
// JIS row/cell, every CP932 double-byte code and sample texts
// (tests/data/charset, written by make_oracle.py there), plus the hand-written
// characters where a conversion through Unicode fails.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "conversion.h"
#include "mime/charset.h"
#include "support/vectors.h"

namespace zuv::test {
namespace {

const std::string kToKanji = "\x1B$B", kToAscii = "\x1B(B";

// "2121:8140 2122:8141" -> both sides, each joined: {"\x21\x21\x21\x22", "\x81\x40\x81\x41"}.
std::pair<std::string, std::string> joinedPairs(const std::string& field) {
  std::pair<std::string, std::string> sides;
  std::istringstream words(field);
  for (std::string word; words >> word;) {
    const auto colon = word.find(':');
    sides.first += bytesOfHex(word.substr(0, colon));
    sides.second += bytesOfHex(word.substr(colon + 1));
  }
  return sides;
}

std::vector<std::string> codes(const std::string& field) {
  std::vector<std::string> list;
  std::istringstream words(field);
  for (std::string word; words >> word;) list.push_back(bytesOfHex(word));
  return list;
}

std::vector<VectorCase> casesOf(const std::string& file, const std::string& section = {}) {
  std::vector<VectorCase> cases;
  for (auto& c : readVectors(dataPath("charset/" + file))) {
    if (section.empty() || c.section == section) cases.push_back(std::move(c));
  }
  return cases;
}

std::string caseName(const testing::TestParamInfo<VectorCase>& info) { return info.param.name; }
}  // namespace

// Failure reports name the case instead of dumping its bytes.
void PrintTo(const VectorCase& c, std::ostream* os) { *os << c.name; }

namespace {

// A code without a counterpart stops the strict (outgoing) conversion with
// nothing converted and one message with the side's prefix.
void expectRefused(bool (*convert)(const CByteBuffer&, CByteBuffer&, Ui&), const std::string& input,
                   const std::string& prefix, const std::string& code) {
  const Conversion r = convertShown(convert, input);
  EXPECT_FALSE(r.ok) << hexOf(code);
  EXPECT_EQ(r.out, "") << hexOf(code);
  ASSERT_EQ(r.messages.size(), 1u) << hexOf(code);
  EXPECT_EQ(r.messages[0].rfind(prefix, 0), 0u) << r.messages[0];
}

class JisRows : public testing::TestWithParam<VectorCase> {};

TEST_P(JisRows, ConvertLikePythonsCodecs) {
  const VectorCase& c = GetParam();
  const auto [jis, sjis] = joinedPairs(c.at("Map"));
  if (!jis.empty()) {
    EXPECT_EQ(hexOf(convertShown(u_JisToSjis, kToKanji + jis + kToAscii).out), hexOf(sjis));
  }
  const auto [euc, eucSjis] = joinedPairs(c.at("Euc"));
  EXPECT_EQ(hexOf(convertQuiet(u_EucToSjis, euc)), hexOf(eucSjis));

  // Received text goes on past a code without a counterpart: it becomes a
  // replacement mark, quietly.
  for (const std::string& code : codes(c.at("Unmapped"))) {
    const Conversion r = convertShown(u_JisToSjis, kToKanji + code + code + kToAscii + "x");
    EXPECT_TRUE(r.ok) << hexOf(code);
    EXPECT_EQ(r.out, "??x") << hexOf(code);
    EXPECT_TRUE(r.messages.empty()) << hexOf(code);
  }
}

INSTANTIATE_TEST_SUITE_P(Oracle, JisRows, testing::ValuesIn(casesOf("jis_rows.vec")), caseName);

class Cp932Leads : public testing::TestWithParam<VectorCase> {};

TEST_P(Cp932Leads, ConvertLikePythonsCodecs) {
  const VectorCase& c = GetParam();
  const auto [sjis, jis] = joinedPairs(c.at("Map"));
  if (!sjis.empty()) {
    EXPECT_EQ(hexOf(convertShown(u_SjisToJis, sjis).out), hexOf(kToKanji + jis + kToAscii));
  }

  for (const std::string& code : codes(c.at("Unmapped"))) {
    expectRefused(u_SjisToJis, code, "Rovu: Text Converter Error: ", code);
  }
}

INSTANTIATE_TEST_SUITE_P(Oracle, Cp932Leads, testing::ValuesIn(casesOf("cp932_leads.vec")), caseName);

class TextSamples : public testing::TestWithParam<VectorCase> {};

TEST_P(TextSamples, ConvertLikePythonsCodecs) {
  const VectorCase& c = GetParam();
  const std::string sjis = bytesOfHex(c.at("Sjis")), jis = bytesOfHex(c.at("Jis"));
  EXPECT_EQ(hexOf(convertShown(u_JisToSjis, jis).out), hexOf(sjis));
  EXPECT_EQ(hexOf(convertShown(u_SjisToJis, sjis).out), hexOf(jis));
  EXPECT_EQ(hexOf(convertQuiet(u_EucToSjis, bytesOfHex(c.at("Euc")))), hexOf(sjis));
  EXPECT_EQ(hexOf(convertQuiet(u_Utf8ToSjis, bytesOfHex(c.at("Utf8")))), hexOf(sjis));
}

INSTANTIATE_TEST_SUITE_P(Oracle, TextSamples, testing::ValuesIn(casesOf("texts.vec", "Text")), caseName);

// Half-width katakana arrive and leave as full-width characters, voiced-sound
// marks as separate characters.
class HalfWidthSamples : public testing::TestWithParam<VectorCase> {};

TEST_P(HalfWidthSamples, BecomeFullWidthAtTheIso2022JpStep) {
  const VectorCase& c = GetParam();
  auto field = [&c](const char* name) { return bytesOfHex(c.at(name)); };
  EXPECT_EQ(hexOf(convertShown(u_SjisToJis, field("SjisIn")).out), hexOf(field("JisOut")));
  EXPECT_EQ(hexOf(convertShown(u_JisToSjis, field("JisIn")).out), hexOf(field("SjisOut")));
  EXPECT_EQ(hexOf(convertQuiet(u_EucToSjis, field("EucIn"))), hexOf(field("EucSjis")));
}

INSTANTIATE_TEST_SUITE_P(Oracle, HalfWidthSamples, testing::ValuesIn(casesOf("texts.vec", "Half-width katakana")),
                         caseName);

class IconvGaps : public testing::TestWithParam<VectorCase> {};

TEST_P(IconvGaps, ConvertByRowAndCell) {
  const VectorCase& c = GetParam();
  const std::string sjis = bytesOfHex(c.at("Sjis")), jis = bytesOfHex(c.at("Jis"));
  const std::string& direction = c.at("Direction");
  // Inside text, to see the escape sequences placed around it.
  if (direction != "to-sjis") {
    EXPECT_EQ(hexOf(convertShown(u_SjisToJis, "a" + sjis + "b").out), hexOf("a" + kToKanji + jis + kToAscii + "b"));
  }
  if (direction != "to-jis") {
    EXPECT_EQ(hexOf(convertShown(u_JisToSjis, "a" + kToKanji + jis + kToAscii + "b").out), hexOf("a" + sjis + "b"));
  }
}

INSTANTIATE_TEST_SUITE_P(Oracle, IconvGaps, testing::ValuesIn(casesOf("iconv_gaps.vec")), caseName);

}  // namespace
}  // namespace zuv::test
