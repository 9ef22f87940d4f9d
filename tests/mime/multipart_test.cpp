// LoadMessage and the part list: header end, delimiters, nesting at any
// depth, record order and fields, raw part bodies, broken structures and the
// refusals.
#include "mime/multipart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mime_fixture.h"
#include "support/recording_ui.h"

namespace zuv::test {
namespace {

constexpr const char* kPath = ".\\temp\\mimedata.txt";

struct Record {
  int headerStart, headerEnd, bodyStart, bodyEnd;
  std::string contentType, fileName, charset;
  int encoding;
  std::string text;  // the part's own bytes (GetPartText)
};

struct StructureCase {
  const char* name;
  const char* message;
  std::vector<Record> records;
};

const StructureCase kStructures[] = {
    {"SinglePartIsOneRecord",
     "Subject: s\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: "
     "base64\r\n\r\nPGI+\r\nPC9iPg==\r\n",
     {{0, 2, 4, 5, "text/html", "", "utf-8", 4, "PGI+\r\nPC9iPg==\r\n"}}},
    // RFC 5322 2.2: the header section ends at the first line that is no
    // field and no continuation; the body starts there.
    {"HeaderEndsAtTheFirstLineThatIsNoField",
     "Subject: a\r\nTo: b\r\n folded\r\nline 2: not a field\r\nline 3\r\n",
     {{0, 2, 3, 4, "text/plain", "", "US-ASCII ", 0, "line 2: not a field\r\nline 3\r\n"}}},
    {"HeaderOnlyMessageKeepsEveryField",
     "Subject: s\r\nTo: t@example.jp\r\nContent-Type: text/html; charset=utf-8\r\n",
     {{0, 2, 3, 2, "text/html", "", "utf-8", 0, ""}}},
    {"MessageWithoutHeaderIsAllBody",
     "just text\r\nSubject: not a header\r\n",
     {{0, -1, 0, 1, "text/plain", "", "US-ASCII ", 0, "just text\r\nSubject: not a header\r\n"}}},
    {"OnlyPartThenClosingDelimiter",
     "Content-Type: multipart/mixed; boundary=b\r\n\r\npreamble\r\n--b\r\nContent-Type: text/plain; name=a.txt\r\n\r\n"
     "hello\r\n--b--\r\nepilogue\r\n",
     {{4, 4, 6, 6, "text/plain", "a.txt", "US-ASCII ", 0, "hello"}}},
    {"LfLineEndsBecomeCrLf",
     "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\nhello\nworld\n\n--b--\n",
     {{3, 3, 5, 7, "text/plain", "", "US-ASCII ", 0, "hello\r\nworld\r\n"}}},
    // RFC 2046 5.1.1: without the closing delimiter the last part runs to
    // the end of the message and keeps every line.
    {"MissingClosingDelimiterLastPartRunsToTheEnd",
     "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nx\r\n--b\r\n"
     "Content-Type: text/x-diff; name=fix.patch\r\n\r\n--- a\r\n+++ b\r\n",
     {{3, 3, 5, 5, "text/plain", "", "US-ASCII ", 0, "x"},
      {7, 7, 9, 10, "text/x-diff", "fix.patch", "US-ASCII ", 0, "--- a\r\n+++ b\r\n"}}},
    {"OneDelimiterWithoutCloseIsOnePart",
     "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\nx\r\n",
     {{3, 2, 4, 4, "text/plain", "", "US-ASCII ", 0, "x\r\n"}}},
    // An inner multipart that lacks its close ends at the outer delimiter,
    // which takes the line break before it.
    {"InnerMissingCloseEndsAtTheOuterDelimiter",
     "Content-Type: multipart/mixed; boundary=o\r\n\r\n"
     "--o\r\nContent-Type: multipart/alternative; boundary=i\r\n\r\n--i\r\n\r\na\r\n--i\r\n\r\nb\r\n"
     "--o\r\nContent-Type: image/gif; name=g.gif\r\n\r\nG\r\n--o--\r\n",
     {{6, 5, 7, 7, "text/plain", "", "US-ASCII ", 0, "a"},
      {9, 8, 10, 10, "text/plain", "", "US-ASCII ", 0, "b"},
      {12, 12, 14, 14, "image/gif", "g.gif", "US-ASCII ", 0, "G"}}},
    {"NestedPartsTakeTheirContainersPlace",
     "Content-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n"
     "--outer\r\nContent-Type: multipart/alternative; boundary=\"inner\"\r\n\r\n"
     "--inner\r\nContent-Type: text/plain; charset=iso-2022-jp\r\n\r\nplain\r\n"
     "--inner\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n<p>=\r\n"
     "--inner--\r\n\r\n"
     "--outer\r\nContent-Type: application/pdf; name=\"r.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\nJVBE\r\n"
     "--outer--\r\n",
     {{6, 6, 8, 8, "text/plain", "", "iso-2022-jp", 0, "plain"},
      {10, 11, 13, 13, "text/html", "", "utf-8", 5, "<p>="},
      {17, 18, 20, 20, "application/pdf", "r.pdf", "US-ASCII ", 4, "JVBE"}}},
    {"DelimiterCaseMattersTrailingBlanksDoNot",
     "Content-Type: multipart/mixed; boundary=b\r\n\r\n--B\r\n\r\nx\r\n--b \r\n\r\ny\r\n--b-- \t\r\n",
     {{6, 5, 7, 7, "text/plain", "", "US-ASCII ", 0, "y"}}},
    {"AdjacentNestedMultipartsAreBothReplaced",
     "Content-Type: multipart/mixed; boundary=o\r\n\r\n"
     "--o\r\nContent-Type: multipart/alternative; boundary=i1\r\n\r\n--i1\r\n\r\na\r\n--i1\r\n\r\nb\r\n--i1--\r\n"
     "--o\r\nContent-Type: multipart/alternative; boundary=i2\r\n\r\n--i2\r\n\r\nc\r\n--i2--\r\n"
     "--o--\r\n",
     {{6, 5, 7, 7, "text/plain", "", "US-ASCII ", 0, "a"},
      {9, 8, 10, 10, "text/plain", "", "US-ASCII ", 0, "b"},
      {16, 15, 17, 17, "text/plain", "", "US-ASCII ", 0, "c"}}},
    {"PartStartingWithEmptyLineHasNoHeader",
     "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\nbody\r\n\r\n--b--\r\n",
     {{3, 2, 4, 5, "text/plain", "", "US-ASCII ", 0, "body\r\n"}}},
    {"PartWithoutEmptyLineIsAllHeader",
     "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: image/gif\r\nX: y\r\n--b--\r\n",
     {{3, 4, 5, 4, "image/gif", "", "US-ASCII ", 0, ""}}},
    // A line that is no field ends a part's header: it is the first body
    // line, and the part and its header stay.
    {"PartHeaderEndsAtTheFirstLineThatIsNoField",
     "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain; charset=utf-8\r\n"
     "Content-Transfer-Encoding: base64\r\n44GC\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nsecond\r\n--b--\r\n",
     {{3, 4, 5, 6, "text/plain", "", "utf-8", 4, "44GC\r\n"},
      {8, 8, 10, 10, "text/plain", "", "US-ASCII ", 0, "second"}}},
    {"ThirdLevelIsSplitToo",
     "Content-Type: multipart/mixed; boundary=L1\r\n\r\n"
     "--L1\r\nContent-Type: multipart/alternative; boundary=L2\r\n\r\n"
     "--L2\r\nContent-Type: multipart/related; boundary=L3\r\n\r\n--L3\r\nContent-Type: "
     "text/html\r\n\r\nh\r\n--L3--\r\n"
     "--L2\r\nContent-Type: text/plain\r\n\r\nt\r\n--L2--\r\n"
     "--L1--\r\n",
     {{9, 9, 11, 11, "text/html", "", "US-ASCII ", 0, "h"}, {14, 14, 16, 16, "text/plain", "", "US-ASCII ", 0, "t"}}},
    // RFC 2045 5.2: what is no media type is text/plain; a boundary
    // parameter splits only a multipart.
    {"InvalidMediaTypeIsTextPlain",
     "Content-Type: <html>\r\n\r\n<p>x</p>\r\n",
     {{0, 0, 2, 2, "text/plain", "", "US-ASCII ", 0, "<p>x</p>\r\n"}}},
    {"BoundaryOnATextTypeSplitsNothing",
     "Content-Type: text/plain; charset=utf-8; boundary=b\r\n\r\n--b\r\n\r\nx\r\n--b--\r\n",
     {{0, 0, 2, 5, "text/plain", "", "utf-8", 0, "--b\r\n\r\nx\r\n--b--\r\n"}}},
};

// Broken structures still load: "MIMEの構造が変です" is shown and what could
// not be split is one text part.
const StructureCase kBroken[] = {
    {"BoundaryNeverAppears",
     "Content-Type: multipart/mixed; boundary=b\r\n\r\n--bb\r\n\r\nx\r\n",
     {{0, 0, 2, 4, "text/plain", "", "US-ASCII ", 0, "--bb\r\n\r\nx\r\n"}}},
    {"BoundaryDiffersFromTheDeclaredOne",
     "Content-Type: multipart/mixed; boundary=\"declared\"; charset=utf-8\r\n\r\n--other\r\n\r\nhello\r\n--other--\r\n",
     {{0, 0, 2, 5, "text/plain", "", "utf-8", 0, "--other\r\n\r\nhello\r\n--other--\r\n"}}},
    {"BrokenNestedLevelBecomesText",
     "Content-Type: multipart/mixed; boundary=o\r\n\r\n--o\r\nContent-Type: text/plain\r\n\r\nt\r\n"
     "--o\r\nContent-Type: multipart/alternative; boundary=i\r\n\r\nno inner delimiter\r\n--o--\r\n",
     {{3, 3, 5, 5, "text/plain", "", "US-ASCII ", 0, "t"},
      {7, 7, 9, 9, "text/plain", "", "US-ASCII ", 0, "no inner delimiter"}}},
};

void expectRecords(const CMailMessage& message, const std::vector<Record>& records) {
  ASSERT_EQ(message.GetPartCount(), static_cast<int>(records.size()));
  for (int i = 0; i < message.GetPartCount(); ++i) {
    SCOPED_TRACE("part " + std::to_string(i));
    const Record& want = records[static_cast<std::size_t>(i)];
    const MULTIPART_STRUCT& got = message.Parts()[static_cast<std::size_t>(i)];
    EXPECT_EQ(got.headerStart, want.headerStart);
    EXPECT_EQ(got.headerEnd, want.headerEnd);
    EXPECT_EQ(got.bodyStart, want.bodyStart);
    EXPECT_EQ(got.bodyEnd, want.bodyEnd);
    EXPECT_EQ(message.GetPartContentType(i), want.contentType);
    EXPECT_EQ(message.GetPartFileName(i), want.fileName);
    EXPECT_EQ(message.GetPartCharset(i), want.charset);
    EXPECT_EQ(message.GetPartEncoding(i), want.encoding);
    std::string joined;
    for (const std::string_view line : message.GetPartBody(i)) joined += line;
    EXPECT_EQ(message.GetPartBody(i).Text(), joined);
    EXPECT_EQ(message.GetPartText(i), want.text);
    // The line break a delimiter takes is the only difference.
    EXPECT_EQ(joined, want.text + (got.delimited && !joined.empty() ? "\r\n" : ""));
  }
}

class Structures : public ::testing::TestWithParam<StructureCase> {};

TEST_P(Structures, LoadGivesTheseRecords) {
  const StructureCase& c = GetParam();
  LoadedMessage m(c.message);
  const CMailMessage& message = m.message;
  ASSERT_EQ(m.loaded, 1) << (m.ui.messages.empty() ? "" : m.ui.messages[0].text);
  EXPECT_TRUE(m.ui.messages.empty());
  for (const std::string_view line : message.Lines()) EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
  expectRecords(message, c.records);
}

INSTANTIATE_TEST_SUITE_P(Multipart, Structures, ::testing::ValuesIn(kStructures),
                         [](const auto& info) { return std::string(info.param.name); });

class BrokenStructures : public ::testing::TestWithParam<StructureCase> {};

TEST_P(BrokenStructures, SayItAndLoadTheRestAsText) {
  const StructureCase& c = GetParam();
  LoadedMessage m(c.message);
  ASSERT_EQ(m.loaded, 1);
  EXPECT_EQ(m.ui.texts(), std::vector<std::string>{sj("MIMEの構造が変です")});
  expectRecords(m.message, c.records);
}

INSTANTIATE_TEST_SUITE_P(Multipart, BrokenStructures, ::testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.name); });

// Multiparts nested kMaxNesting deep load; one level more is refused.
std::string nested(int levels) {
  std::string message = "Content-Type: multipart/mixed; boundary=b1\r\n\r\n";
  for (int i = 1; i < levels; ++i) {
    message += "--b" + std::to_string(i) + "\r\nContent-Type: multipart/mixed; boundary=b" + std::to_string(i + 1) +
               "\r\n\r\n";
  }
  message += "--b" + std::to_string(levels) + "\r\n\r\ndeep\r\n";
  for (int i = levels; i >= 1; --i) message += "--b" + std::to_string(i) + "--\r\n";
  return message;
}

TEST(Multipart, NestingIsBounded) {
  LoadedMessage deepest(nested(kMaxNesting));
  ASSERT_EQ(deepest.loaded, 1);
  ASSERT_EQ(deepest.message.GetPartCount(), 1);
  const MessageLines body = deepest.message.GetPartBody(0);
  ASSERT_EQ(body.size(), 1u);
  EXPECT_EQ(body[0], "deep\r\n");

  LoadedMessage tooDeep(nested(kMaxNesting + 1));
  EXPECT_EQ(tooDeep.loaded, 0);
  EXPECT_EQ(tooDeep.ui.texts(), std::vector<std::string>{sj("MIMEの入れ子が深すぎます")});
  EXPECT_EQ(tooDeep.message.GetPartCount(), 0);
}

TEST(Multipart, KeepsTheMessageHeaderAndTheLastPartsHeaderApart) {
  LoadedMessage m(
      "Subject: =?utf-8?B?44GC?=\r\nX-Mailer: ZUV-BmpMail\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
      "--b\r\nContent-Type: text/plain\r\n\r\nt\r\n"
      "--b\r\nContent-Type: image/gif; name=\"mdata05.bmp\"\r\nContent-Disposition: attachment\r\n\r\nx\r\n--b--\r\n");
  const CMailMessage& message = m.message;
  ASSERT_EQ(m.loaded, 1);
  EXPECT_EQ(message.MessageHeader().GetSubject(), sj("あ"));
  EXPECT_EQ(message.MessageHeader().GetXMailer(), "ZUV-BmpMail");
  EXPECT_EQ(message.MessageHeader().GetContentType(), "multipart/mixed");
  EXPECT_EQ(message.MessageBoundary(), "b");
  EXPECT_EQ(message.WorkingHeader().GetName(), "mdata05.bmp");
  EXPECT_EQ(message.GetPartDisposition(1), "Content-Disposition: attachment");
  EXPECT_EQ(message.Parts()[1].contentTypeLine, "Content-Type: image/gif; name=\"mdata05.bmp\"");
}

struct RefusalCase {
  const char* name;
  const char* message;  // nullptr: no file at all
  const char* text;     // UTF-8; "%s" stands for the path
  int partsLeft;
};

const RefusalCase kRefusals[] = {
    {"MissingFile", nullptr, "%s が存在しないため開けません", 0},
    {"EmptyFile", "", "メールが壊れてます（ヘッダが見当たりません）", 0},
    {"FirstLineEmpty", "\r\nSubject: x\r\n\r\nbody\r\n", "メールが壊れてます（ヘッダが見当たりません）", 0},
};

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, ShowTheirMessageAndReturnZero) {
  const RefusalCase& c = GetParam();
  MimeStartDir start;
  if (c.message) writeText(start / "temp/mimedata.txt", c.message);
  RecordingUi ui;
  CMailMessage message(ui);
  EXPECT_EQ(message.LoadMessage(kPath), 0);
  std::string expected = sj(c.text);
  if (const auto at = expected.find("%s"); at != std::string::npos) expected.replace(at, 2, kPath);
  EXPECT_EQ(ui.texts(), std::vector<std::string>{expected});
  EXPECT_EQ(message.GetPartCount(), c.partsLeft);
}

INSTANTIATE_TEST_SUITE_P(Multipart, Refusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Multipart, ALoadStartsFromAnEmptyPartList) {
  MimeStartDir start;
  RecordingUi ui;
  CMailMessage message(ui);
  writeText(start / "temp/mimedata.txt",
            "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\n1\r\n--b\r\n\r\n2\r\n--b--\r\n");
  ASSERT_EQ(message.LoadMessage(kPath), 1);
  EXPECT_EQ(message.GetPartCount(), 2);
  std::filesystem::remove(start / "temp/mimedata.txt");
  EXPECT_EQ(message.LoadMessage(kPath), 0);
  EXPECT_EQ(message.GetPartCount(), 0);
  EXPECT_TRUE(message.Lines().empty());
}

}  // namespace
}  // namespace zuv::test
