// CMailHeaderInfo: unfolding, adjacent encoded words, encoded-word decoding,
// the field table and the Content-Type parameters.
#include <gtest/gtest.h>

#include <clocale>
#include <map>
#include <string>
#include <vector>

#include "mime/mail_header.h"
#include "mime_fixture.h"
#include "support/recording_ui.h"

namespace zuv::test {
namespace {

// Raw header text -> lines, each ending in CR LF as the client reads them.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start) + "\r\n");
    start = end + 2;
  }
  return lines;
}

using Getter = const std::string& (CMailHeaderInfo::*)() const;
const std::map<std::string, Getter> kGetters = {
    {"subject", &CMailHeaderInfo::GetSubject},
    {"from", &CMailHeaderInfo::GetFrom},
    {"to", &CMailHeaderInfo::GetTo},
    {"cc", &CMailHeaderInfo::GetCc},
    {"bcc", &CMailHeaderInfo::GetBcc},
    {"date", &CMailHeaderInfo::GetDate},
    {"encrypted", &CMailHeaderInfo::GetEncrypted},
    {"x-mailer", &CMailHeaderInfo::GetXMailer},
    {"reply-to", &CMailHeaderInfo::GetReplyTo},
    {"message-id", &CMailHeaderInfo::GetMessageId},
    {"in-reply-to", &CMailHeaderInfo::GetInReplyTo},
    {"x-popfile-link", &CMailHeaderInfo::GetXPopfileLink},
    {"media", &CMailHeaderInfo::GetContentType},
    {"ctline", &CMailHeaderInfo::GetContentTypeLine},
    {"disposition", &CMailHeaderInfo::GetContentDisposition},
    {"cteline", &CMailHeaderInfo::GetContentTransferEncoding},
    {"boundary", &CMailHeaderInfo::GetBoundary},
    {"charset", &CMailHeaderInfo::GetCharset},
    {"name", &CMailHeaderInfo::GetName},
    {"filename", &CMailHeaderInfo::GetFileName},
    {"protocol", &CMailHeaderInfo::GetProtocol},
};

struct HeaderCase {
  const char* name;
  const char* raw;                            // CR LF separated
  std::map<std::string, std::string> expect;  // getter name -> UTF-8 text
  int encoding = 0;
};

const HeaderCase kCases[] = {
    {"FoldedJisSubjectWordsTouch",
     "Subject: =?ISO-2022-JP?B?GyRCJEskWxsoQg==?=\r\n =?ISO-2022-JP?B?GyRCJHMkNBsoQg==?=\r\n",
     {{"subject", "にほんご"}}},
    {"QWordUnderscoreIsBlankCharsetAnyCase",
     "Subject: =?UTF-8?Q?a_b?= / =?utf-8?q?=E3=81=82?=\r\n",
     {{"subject", "a b / あ"}}},
    {"AdjacentWordsLoseEveryBlankRun",
     "Subject: =?utf-8?B?44GC?=  \t =?utf-8?B?44GE?= =?utf-8?B?44GG?=\r\n",
     {{"subject", "あいう"}}},
    {"WordThenPlainTextKeepsBlank", "Subject: =?utf-8?B?44GC?= plain  text\r\n", {{"subject", "あ plain  text"}}},
    {"EucAndJisWords",
     "From: =?EUC-JP?B?xvzL3A==?= =?iso-2022-jp?b?GyRCJCIbKEI=?= <a@example.jp>\r\n",
     {{"from", "日本あ <a@example.jp>"}}},
    {"ShiftJisWordKeepsItsBytes", "Subject: =?x-sjis?Q?=82=A0?=\r\n", {{"subject", "あ"}}},
    // Other charsets through iconv into the local encoding: what it lacks
    // is one "?", the character after it stays.
    {"Latin1AndKoi8rWords",
     "Subject: =?iso-8859-1?Q?Fran=E7ois_M=FCller?= =?KOI8-R?B?8NLJ18XU?=\r\n",
     {{"subject", "Fran?ois M?llerПривет"}}},
    {"UnknownCharsetWordMarksEveryByteBeyondAscii", "Subject: =?x-unknown?Q?a=E9b?=\r\n", {{"subject", "a?b"}}},
    {"UnfoldingRemovesOnlyTheLineBreak",
     "Subject: Meeting about\r\n the budget\r\nDate: Tue,\r\n 15 Jan 2013 10:00:00\r\n +0900\r\n",
     {{"subject", "Meeting about the budget"}, {"date", "Tue, 15 Jan 2013 10:00:00 +0900"}}},
    {"TabsOfContinuationsStay", "Subject: a\r\n\tb\r\n c\r\n\t  d\r\n", {{"subject", "a\tb c\t  d"}}},
    {"FoldedUtf8WordsTouch",
     "Subject: =?UTF-8?B?6auZ5qmL?=\r\n =?UTF-8?B?5qeY?=\r\n\t=?UTF-8?Q?=EF=A8=91?= x\r\n",
     {{"subject", "髙橋様﨑 x"}}},
    {"DecodedTextIsNotDecodedAgain", "Subject: =?x?B?PT94P0I/?=PT8=?=\r\n", {{"subject", "=?x?B?PT8=?="}}},
    {"CharsetLanguageIsDropped", "Subject: =?UTF-8*ja?B?44GC?=\r\n", {{"subject", "あ"}}},
    {"ValueTrimKeepsTrailingBlanks", "Subject: \t  hello  \r\n", {{"subject", "hello  "}}},
    {"NamesAnyCaseLastOneWins",
     "SUBJECT: first\r\nCc: c@x\r\nBCC: b@x\r\nEncrypted: yes\r\nX-Mailer: ZUV-BmpMail-Ver.1\r\nReply-To: r@x\r\n"
     "Message-ID: <m@x>\r\nIn-Reply-To: <i@x>\r\nX-POPFile-Link: http://l\r\nDate: Tue, 15 Jan 2013\r\n"
     "To: t@x\r\nsubject: second\r\n",
     {{"subject", "second"},
      {"cc", "c@x"},
      {"bcc", "b@x"},
      {"encrypted", "yes"},
      {"x-mailer", "ZUV-BmpMail-Ver.1"},
      {"reply-to", "r@x"},
      {"message-id", "<m@x>"},
      {"in-reply-to", "<i@x>"},
      {"x-popfile-link", "http://l"},
      {"date", "Tue, 15 Jan 2013"},
      {"to", "t@x"}}},
    {"BlankBeforeColonIsNotTheField",
     "Subject : x\r\nFrom:a@x\r\nno colon here\r\n",
     {{"subject", ""}, {"from", "a@x"}}},
    {"MultipartQuotedBoundary",
     "Content-Type: multipart/mixed; boundary=\"abc\"\r\n",
     {{"media", "multipart/mixed"},
      {"boundary", "abc"},
      {"charset", "US-ASCII "},
      {"ctline", "Content-Type: multipart/mixed; boundary=\"abc\""}}},
    {"ParametersAnyCaseMediaTypeLowerCased",
     "Content-Type: TEXT/HTML; CHARSET=Shift_JIS; Name=\"a b.html\"; protocol=\"application/x\"\r\n",
     {{"media", "text/html"}, {"charset", "Shift_JIS"}, {"name", "a b.html"}, {"protocol", "application/x"}}},
    {"UnfoldedParametersDispositionFilenameComesFirst",
     "Content-Type: application/pdf;\r\n\tname=\"x.pdf\"\r\nContent-Disposition: attachment; "
     "filename=\"y.pdf\"\r\n",
     {{"media", "application/pdf"},
      {"name", "x.pdf"},
      {"filename", "y.pdf"},
      {"disposition", "Content-Disposition: attachment; filename=\"y.pdf\""}}},
    {"NameFromContentTypeWhenTheDispositionHasNone",
     "Content-Type: image/png; name=a.png\r\nContent-Disposition: inline\r\n",
     {{"name", "a.png"}, {"filename", "a.png"}}},
    {"FilenameIsNoName", "Content-Type: application/pdf; filename=x.pdf\r\n", {{"name", ""}, {"filename", ""}}},
    // RFC 2231: percent-encoded values with their charset, continuations
    // joined by number (in any order), a plain value losing to them.
    {"Rfc2231ExtendedValue",
     "Content-Disposition: attachment; filename*=UTF-8''%E8%A6%8B%E7%A9%8D%E6%9B%B8.pdf\r\n",
     {{"filename", "見積書.pdf"}}},
    {"Rfc2231Continuations",
     "Content-Type: application/pdf;\r\n name*1*=%E6%9B%B8.pdf;\r\n name*0*=utf-8'ja'%E8%A6%8B%E7%A9%8D;\r\n"
     " name=\"fallback.pdf\"\r\n",
     {{"name", "見積書.pdf"}}},
    {"Rfc2231PlainContinuationsAndIso2022Jp",
     "Content-Disposition: attachment;\r\n filename*0=\"long \\\"quoted\\\" \";\r\n filename*1=name.txt; filename*3=gap\r\n"
     "Content-Type: text/plain; name*=iso-2022-jp''%1B%24B%24%22%1B%28B.txt\r\n",
     {{"filename", "long \"quoted\" name.txt"}, {"name", "あ.txt"}}},
    {"Rfc2231BrokenEscapesStay", "Content-Disposition: inline; filename*=us-ascii'en'100%25%zz%4\r\n",
     {{"filename", "100%%zz%4"}}},
    // RFC 2045 5.2: what is no media type is text/plain.
    {"InvalidMediaTypeIsTextPlain", "Content-Type: <html>\r\n", {{"media", "text/plain"}}},
    {"MediaTypeWithoutSubtypeIsTextPlain", "Content-Type: text; charset=koi8-r\r\n",
     {{"media", "text/plain"}, {"charset", "koi8-r"}}},
    {"SecondContentTypeKeepsUnmatchedParameters",
     "Content-Type: multipart/mixed; boundary=b1\r\nContent-Type: text/plain\r\n",
     {{"media", "text/plain"}, {"boundary", "b1"}}},
    {"EncodedNameParameter", "Content-Type: image/gif; name=\"=?utf-8?B?5pel5pys?=.gif\"\r\n", {{"name", "日本.gif"}}},
    {"NoKnownFieldGivesDefaults",
     "X-Other: 1\r\n",
     {{"media", "text/plain"}, {"charset", "US-ASCII "}, {"subject", ""}, {"boundary", ""}}},
    {"TransferEncodingLowerCased",
     "Content-Transfer-Encoding:  BASE64\r\n",
     {{"cteline", "Content-Transfer-Encoding:  BASE64"}},
     4},
    {"TransferEncodingBinaryIsNotBin", "Content-Transfer-Encoding: binary\r\n", {}, 0},
    {"TransferEncodingBin", "Content-Transfer-Encoding: bin\r\n", {}, 3},
    {"TransferEncodingGzip64", "Content-Transfer-Encoding: x-gzip64\r\n", {}, 4},
    {"TransferEncoding8bit", "Content-Transfer-Encoding: 8bit\r\n", {}, 1},
    {"TransferEncodingQuotedPrintable", "Content-Transfer-Encoding: Quoted-Printable\r\n", {}, 5},
    {"UnlistedTransferEncodingKeepsCode",
     "Content-Transfer-Encoding: base64\r\nContent-Transfer-Encoding: uuencode\r\n",
     {},
     4},
};

class HeaderCases : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderCases, ParsesAsTheFieldTableSays) {
  const HeaderCase& c = GetParam();
  RecordingUi ui;
  CMailHeaderInfo header;
  EXPECT_TRUE(header.ParseHeaderLines(linesOf(c.raw), ui));
  for (const auto& [field, value] : c.expect) {
    EXPECT_EQ((header.*kGetters.at(field))(), sj(value)) << field;
  }
  EXPECT_EQ(header.GetTransferEncoding(), c.encoding);
  EXPECT_TRUE(ui.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Header, HeaderCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Header, EveryUnfoldedLineGivesOneDecodedLineEndingInCrLf) {
  RecordingUi ui;
  CMailHeaderInfo header;
  header.ParseHeaderLines(linesOf("A: 1\r\n 2\r\nB: =?utf-8?B?44GC?=\r\n\tC\r\nD:\r\n"), ui);
  EXPECT_EQ(header.GetRawLines().size(), 5u);
  EXPECT_EQ(header.GetDecodedLines(), (std::vector<std::string>{"A: 1 2\r\n", sj("B: あ\tC\r\n"), "D:\r\n"}));
}

TEST(Header, TakesLinesUpToTheFirstEmptyLineAndResetsTheRecord) {
  RecordingUi ui;
  CMailHeaderInfo header;
  ASSERT_TRUE(
      header.ParseHeaderLines(linesOf("Subject: s\r\nContent-Transfer-Encoding: base64\r\n\r\nTo: body@x\r\n"), ui));
  EXPECT_EQ(header.GetRawLines().size(), 2u);
  EXPECT_EQ(header.GetTo(), "");
  EXPECT_EQ(header.GetTransferEncoding(), 4);

  // A line that is no field and no continuation ends the section too.
  ASSERT_TRUE(header.ParseHeaderLines(linesOf("From a@x Mon Jan 14 10:00:00 2013\r\nSubject: s\r\n"
                                              "Dear Sir: hello\r\nTo: body@x\r\n"),
                                      ui));
  EXPECT_EQ(header.GetRawLines().size(), 2u);
  EXPECT_EQ(header.GetSubject(), "s");
  EXPECT_EQ(header.GetTo(), "");

  // A first line that is empty: nothing taken, only the defaults remain.
  EXPECT_FALSE(header.ParseHeaderLines(linesOf("\r\nSubject: s\r\n"), ui));
  EXPECT_EQ(header.GetSubject(), "");
  EXPECT_EQ(header.GetTransferEncoding(), 0);
  EXPECT_EQ(header.GetContentType(), "text/plain");
  EXPECT_EQ(header.GetCharset(), "US-ASCII ");
  EXPECT_TRUE(header.GetRawLines().empty());
}

TEST(Header, BrokenJisWordBecomesAMarkAndKeepsWhatComesAfter) {
  RecordingUi ui;
  CMailHeaderInfo header;
  // ESC $ B, あ, row 2 cell 15 (which JIS X 0208 leaves empty), い.
  header.ParseHeaderLines(linesOf("Subject: [=?iso-2022-jp?B?GyRCJCIiLyQkGyhC?=]\r\n"), ui);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(header.GetSubject(), sj("[あ?い]"));
}

TEST(Header, MatchesCp932BytesWhateverTheProcessLocale) {
  // A GUI toolkit sets the user's locale; CP932 is no valid UTF-8.
  const std::string previous = setlocale(LC_ALL, nullptr);
  ASSERT_NE(setlocale(LC_ALL, "C.UTF-8"), nullptr);
  RecordingUi ui;
  CMailHeaderInfo header;
  header.ParseHeaderLines(linesOf(sj("Content-Type: application/pdf; NAME=\"見積書.pdf\"; charset=x\r\n")), ui);
  setlocale(LC_ALL, previous.c_str());
  EXPECT_EQ(header.GetName(), sj("見積書.pdf"));
  EXPECT_EQ(header.GetContentType(), "application/pdf");
}

}  // namespace
}  // namespace zuv::test
