// Encoded words and address lists of outgoing headers.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "build_fixture.h"
#include "mime/charset.h"
#include "mime/header_encoding.h"
#include "mime/transfer_encoding.h"
#include "support/recording_ui.h"

namespace zuv::test {
namespace {

// Splits at each fold, a CRLF followed by one space, and drops the fold itself; text without folds
// gives one element, and "" gives one empty string.
std::vector<std::string> splitFolded(const std::string& text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find("\r\n ", start)) != std::string::npos; start = at + 3) {
    words.push_back(text.substr(start, at - start));
  }
  words.push_back(text.substr(start));
  return words;
}

// The local-encoding text inside one "=?ISO-2022-JP?B?...?=" word.
std::string decodeWord(const std::string& word) {
  // Group 1 is the Base64 payload, so a match yields two strings: the whole word and that group.
  const std::vector<std::string> match = searchPattern(word, "^=\\?ISO-2022-JP\\?B\\?([A-Za-z0-9+/]*=*)\\?=$");
  EXPECT_EQ(match.size(), 2u) << word;
  if (match.size() != 2) return {};
  // The word is decoded in two steps: Base64 gives ISO-2022-JP bytes, then those are converted to
  // the local encoding.
  CByteBuffer jis, local;
  u_Base64Decode(CByteBuffer(match[1].c_str()), jis);
  RecordingUi ui;
  // Any complaint from the conversion lands in ui.messages, which must stay empty for a
  // well-formed word.
  u_JisToSjis(jis, local, ui);
  EXPECT_TRUE(ui.messages.empty());
  return local.ToString();
}

// Walks the text one CP932 character at a time: bytes 0x81-0x9F and 0xE0-0xFC start two-byte
// characters, and any other byte stands alone. last ends at the start of the final character; for
// "a" followed by one two-byte character, last = 1 and the result is "a". Empty input gives "".
std::string withoutLastCharacter(const std::string& local) {
  std::size_t last = 0;
  for (std::size_t i = 0; i < local.size();) {
    last = i;
    const unsigned char c = static_cast<unsigned char>(local[i]);
    i += (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC) ? 2 : 1;
  }
  return local.substr(0, last);
}

// Pure ASCII is never encoded or folded, even at 300 characters against a limit of 45.
TEST(EncodeHeaderWords, AsciiStaysUnfoldedHoweverLong) {
  TextOutcome outcome;
  const std::string subject(300, 'S');
  EXPECT_EQ(EncodeHeaderWords(subject, 45, outcome), subject);
  EXPECT_EQ(EncodeHeaderWords("", 45, outcome), "");
}

// Fixed words as a reference; with kUnlimitedWord the whole text is one word.
TEST(EncodeHeaderWords, KnownWords) {
  TextOutcome outcome;
  EXPECT_EQ(EncodeHeaderWords("あ", 45, outcome), "=?ISO-2022-JP?B?GyRCJCIbKEI=?=");
  EXPECT_EQ(EncodeHeaderWords("山田", kUnlimitedWord, outcome), "=?ISO-2022-JP?B?GyRCOzNFRBsoQg==?=");
  EXPECT_FALSE(outcome.utf8);
}

struct WordsCase {
  const char* name;
  std::string text;      // UTF-8
  std::string readBack;  // UTF-8, what the words decode to
  std::size_t limit;
};

// Lets gtest print a case by its label instead of by its bytes.
void PrintTo(const WordsCase& c, std::ostream* os) { *os << c.name; }

class EncodeHeaderWordsSplit : public ::testing::TestWithParam<WordsCase> {};

// Every word but the last is the first one longer than its limit (45 or the
// caller's first, 54 after it): one character less would have fitted. The
// words decode back to the whole text.
TEST_P(EncodeHeaderWordsSplit, FirstWordOverTheLimitThenOver54) {
  const WordsCase& c = GetParam();
  TextOutcome outcome;
  const std::vector<std::string> words = splitFolded(EncodeHeaderWords(c.text, c.limit, outcome));
  EXPECT_FALSE(outcome.utf8);
  std::string decoded;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Only the first word has the caller's limit; every word after a fold is measured against 54.
    const std::size_t limit = i == 0 ? c.limit : 54;
    const std::string chunk = decodeWord(words[i]);
    decoded += chunk;
    if (i + 1 < words.size()) {
      EXPECT_GT(words[i].size(), limit) << "word " << i;
      // Shows the split is as late as it can be: the same chunk without its last character,
      // encoded alone, would have fitted.
      EXPECT_LE(EncodeHeaderWords(utf8FromLocal(withoutLastCharacter(chunk)), kUnlimitedWord, outcome).size(), limit) << "word " << i;
    } else {
      EXPECT_LE(words[i].size(), limit) << "last word";
    }
  }
  // readBack differs from text only for half-width katakana, which come back full-width with
  // voiced marks as separate characters.
  EXPECT_EQ(decoded, sj(c.readBack));
  // An unlimited word never folds.
  if (c.limit == kUnlimitedWord) {
    EXPECT_EQ(words.size(), 1u);
  }
}

// The limits 45, 48 and 52 exercise the first-word limit; the later words always use 54.
const WordsCase kWordsCases[] = {
    {"Kanji", "会議の議事録について第三回ご確認のお願いと今後の予定に関するご連絡です",
     "会議の議事録について第三回ご確認のお願いと今後の予定に関するご連絡です", 45},
    {"MixedAscii", "Re: [zuv-dev 123] 添付ファイルの件 (draft) について、明日までにお返事ください",
     "Re: [zuv-dev 123] 添付ファイルの件 (draft) について、明日までにお返事ください", 45},
    {"HalfWidthKatakana", "ｶﾀｶﾅのｻﾌﾞｼﾞｪｸﾄはｾﾞﾝｶｸになって届きます", "カタカナのサフ゛シ゛ェクトはセ゛ンカクになって届きます", 45},
    {"WaveDashAndCircled", "予定～①②③ 締切は①の日です", "予定～①②③ 締切は①の日です", 48},
    {"CommentLimit", "営業部・第二課・山田太郎・東京本社勤務・内線１２３４", "営業部・第二課・山田太郎・東京本社勤務・内線１２３４", 52},
    {"Unlimited", "とても長い添付ファイルの名前でも一つの語になります.pdf", "とても長い添付ファイルの名前でも一つの語になります.pdf",
     kUnlimitedWord},
};

INSTANTIATE_TEST_SUITE_P(Texts, EncodeHeaderWordsSplit, ::testing::ValuesIn(kWordsCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct AddressCase {
  std::string in;   // UTF-8
  std::string out;  // UTF-8 where not encoded
};

// Address lists fold before each angle address and each parenthesised comment, and after each
// comma; empty elements and stray commas disappear, and a display name is encoded only when it is
// not ASCII.
TEST(EncodeAddressList, ElementsAndFolding) {
  const std::string yamada = "=?ISO-2022-JP?B?GyRCOzNFRBsoQg==?=";
  const AddressCase cases[] = {
      {"Taro Yamada <taro@example.jp>", "Taro Yamada\r\n <taro@example.jp>"},
      {"taro@example.jp", "taro@example.jp"},
      {"taro@example.jp (Taro, Sales)", "taro@example.jp\r\n (Taro, Sales)"},
      {"'Yamada, Taro' <taro@example.jp>, hanako@example.jp",
       "'Yamada, Taro'\r\n <taro@example.jp>,\r\n hanako@example.jp"},
      {"a@example.jp,, b@example.jp ,", "a@example.jp,\r\n b@example.jp"},
      {"<only@example.jp>", "\r\n <only@example.jp>"},
      {"山田 <yamada@example.jp>", yamada + "\r\n <yamada@example.jp>"},
      {"yamada@example.jp (山田)", "yamada@example.jp\r\n (" + yamada + ")"},
      {"山田<yamada@example.jp>,Taro <taro@example.jp>",
       yamada + "\r\n <yamada@example.jp>,\r\n Taro\r\n <taro@example.jp>"},
      {"", ""},
  };
  for (const auto& c : cases) {
    TextOutcome outcome;
    // Each case uses a limit of 48, and a fresh outcome.
    EXPECT_EQ(EncodeAddressList(c.in, 48, outcome), c.out) << c.in;
  }
}

// A display name longer than the limit folds into several words inside the
// same address.
TEST(EncodeAddressList, LongDisplayNameFoldsBeforeTheAddress) {
  TextOutcome outcome;
  const std::string name = "株式会社ズヴェンナ・ジャパン 東京本社 営業部 山田太郎";
  // The name is far longer than 48, so it must take several words before the address line.
  const std::vector<std::string> lines =
      splitFolded(EncodeAddressList(name + " <taro@example.jp>", 48, outcome));
  ASSERT_GE(lines.size(), 3u);
  // The address stays whole on its own final line, and is never encoded.
  EXPECT_EQ(lines.back(), "<taro@example.jp>");
  std::string decoded;
  // Every line before the address is an encoded word; joined, they must give the whole name in the
  // local encoding.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) decoded += decodeWord(lines[i]);
  EXPECT_EQ(decoded, sj(name));
}

// A text ISO-2022-JP cannot carry is cut into UTF-8 words under the same
// limits, at character boundaries, and nothing of it is lost.
TEST(EncodeHeaderWords, TextBeyondIso2022JpGoesInUtf8Words) {
  // The text holds characters ISO-2022-JP lacks, so the whole header switches to UTF-8 words.
  const std::string text = "髙橋様と﨑山様へ①～ 会議の資料をお送りします。ご確認ください";
  TextOutcome outcome;
  const std::vector<std::string> words = splitFolded(EncodeHeaderWords(text, 45, outcome));
  EXPECT_TRUE(outcome.utf8);
  EXPECT_FALSE(outcome.failed);
  ASSERT_GE(words.size(), 2u);
  std::string decoded;
  for (const std::string& word : words) {
    const std::vector<std::string> match = searchPattern(word, "^=\\?UTF-8\\?B\\?([A-Za-z0-9+/]*=*)\\?=$");
    ASSERT_EQ(match.size(), 2u) << word;
    // Each word must be a complete UTF-8 Base64 word; the payloads joined give the original text.
    decoded += Base64Decode(match[1]);
  }
  EXPECT_EQ(decoded, text);
  EXPECT_LE(words[0].size(), 45u + 16u);  // the word that passed the limit holds one character more
}

}  // namespace
}  // namespace zuv::test
