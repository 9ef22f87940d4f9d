// The folding rule, as pairs of spellings a search must treat as one, and
// the HTML text a reader sees.
#include <gtest/gtest.h>

#include "search/html_text.h"
#include "search/search_fold.h"

namespace zuv {
namespace {

struct SameText {
  const char* name;
  const char* a;
  const char* b;
};

class FoldTest : public testing::TestWithParam<SameText> {};

TEST_P(FoldTest, BothSpellingsFoldAlike) {
  EXPECT_EQ(foldForSearch(GetParam().a), foldForSearch(GetParam().b));
}

const SameText kSame[] = {
    {"FullWidthAscii", "ＺＵＶＥＮＮＡ １２３＠", "zuvenna 123@"},
    {"HalfWidthKanaWithSoundMarks", "ﾃﾞｰﾀﾍﾞｰｽ ﾊﾟｿｺﾝ ｳﾞｧ", "データベース パソコン ヴァ"},
    {"CombiningSoundMarks", "\xE3\x81\x8B\xE3\x82\x99\xE3\x83\x8F\xE3\x82\x9A", "がパ"},
    {"LatinGreekCyrillicCase", "MÜLLER ΣΩ ДЖ Ё", "müller σω дж ё"},
    {"WaveDashTwins", "\xEF\xBD\x9E", "\xE3\x80\x9C"},
    {"MinusTwins", "\xEF\xBC\x8D", "\xE2\x88\x92"},
    {"ParallelTwins", "\xE2\x88\xA5", "\xE2\x80\x96"},
    {"DashTwins", "\xE2\x80\x95", "\xE2\x80\x94"},
    {"YenAndPound", "￥￡￠￢", "¥£¢¬"},
    {"LineEndInsideJapanese", "会議の\r\n資料", "会議の資料"},
    {"BlanksBecomeOne", "kind \t\r\n regards", "kind regards"},
    {"IdeographicSpace", "東京\xE3\x80\x80タワー", "東京 タワー"},
};

INSTANTIATE_TEST_SUITE_P(Spellings, FoldTest, testing::ValuesIn(kSame),
                         [](const testing::TestParamInfo<SameText>& info) { return info.param.name; });

TEST(FoldTest, KeepsWhatMustStayApart) {
  EXPECT_NE(foldForSearch("が"), foldForSearch("か"));
  EXPECT_NE(foldForSearch("ぱ"), foldForSearch("ば"));
  EXPECT_EQ(foldForSearch("word\r\nnext"), "word next");  // ASCII words keep their gap
  EXPECT_EQ(foldForSearch("  lead and trail  "), "lead and trail");
  // Bytes that are not UTF-8 become U+FFFD, never a swallowed neighbour.
  EXPECT_EQ(foldForSearch("a\xFF" "b\xE3\x81"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(HtmlTextTest, KeepsWhatAReaderSees) {
  const struct {
    const char* html;
    const char* text;
  } cases[] = {
      {"<p>東<b>京</b>タワー</p>", "\n東京タワー\n"},
      {"a&amp;b &lt;c&gt; &#26481;&#x4EAC; &nbsp;x &unknown; &", "a&b <c> 東京  x &unknown; &"},
      {"<script>var s = '<p>hidden</p>';</script>shown<style>p{}</style>", "shown"},
      {"<!-- note -->x<a href=\"a>b\">link</a>", "xlink"},
      {"1 < 2 and <br>3", "1 < 2 and \n3"},
      {"<script>never closed", ""},
      {"<p title='unclosed", "\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(htmlToText(c.html), c.text) << c.html;
}

}  // namespace
}  // namespace zuv
