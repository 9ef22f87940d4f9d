// The plain display: which part becomes the body, how a part is decoded
// into its file, the gif parts of an HTML body, and part names from the
// message that must never become paths outside .\temp\.
#include "mime/plain_display.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>

#include "core/mail_store.h"
#include "mime/transfer_encoding.h"
#include "mime_fixture.h"
#include "platform/paths.h"
#include "support/recording_ui.h"

namespace zuv::test {
namespace {

namespace fs = std::filesystem;

std::string fileText(const fs::path& path) {
  const Bytes bytes = readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// A multipart/mixed message with boundary "b" from whole parts.
std::string mixed(std::initializer_list<std::string> parts) {
  std::string text = "Subject: s\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n";
  for (const std::string& part : parts) text += "--b\r\n" + part;
  return text + "--b--\r\n";
}

const std::string kHtmlUtf8 = "Content-Type: text/html; charset=UTF-8\r\n\r\n<p>\xE3\x81\x82</p>\r\n";
const std::string kGifA =
    "Content-Type: image/gif; name=\"a.gif\"\r\nContent-Transfer-Encoding: base64\r\n\r\nR0lG\r\nODlh\r\n";
const std::string kGifB =
    "Content-Type: image/gif; name=\"b.gif\"\r\nContent-Transfer-Encoding: base64\r\n\r\nR0lGODdh\r\n";
const std::string kPlain = "Content-Type: text/plain\r\n\r\nplain text\r\n";

struct DisplayCase {
  const char* name;
  std::string message;
  const char* bodyFile;                     // under temp/
  std::string body;                         // exact bytes
  std::map<std::string, std::string> more;  // other files under temp/
};

// A body file in UTF-8, as the display writes a converted text.
std::string u8(const std::string& text) { return std::string(kUtf8Mark) + text; }

const DisplayCase kDisplays[] = {
    {"HtmlBodyWritesItsGifsFirst",
     mixed({kPlain, kHtmlUtf8, kGifA, kGifB}),
     "bodydata.htm",
     u8("<p>あ</p>"),
     {{"a.gif", "GIF89a"}, {"b.gif", "GIF87a"}}},
    {"HtmlAttachmentEndsTheHtmlSearch",
     mixed({"Content-Type: text/html\r\nContent-Disposition: attachment; filename=x.htm\r\n\r\n<b>x</b>\r\n",
            "Content-Type: image/png\r\n\r\npng\r\n", kPlain, kHtmlUtf8, kGifA}),
     "bodydata.txt",
     u8("plain text"),
     {}},
    {"NoTextPartShowsPartZeroDecoded",
     mixed({"Content-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n\r\niVBORw==\r\n",
            "Content-Type: application/pdf\r\n\r\n%PDF\r\n"}),
     "bodydata.txt",
     "\x89PNG",
     {}},
    {"FirstTextPlainPartIsTheBody",
     mixed({"Content-Type: image/png\r\n\r\npng\r\n", kPlain, "Content-Type: text/plain\r\n\r\nsecond\r\n"}),
     "bodydata.txt",
     u8("plain text"),
     {}},
    {"Base64Utf8TextShownInItsCharacters",
     // Stray CRs and blanks before the line end are no digits.
     "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n44GC\r44GE \r\n44GG\r\n",
     "bodydata.txt",
     u8("あいう"),
     {}},
    {"QuotedPrintableUtf8ShownInItsCharactersWithNothingAdded",
     "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
     "a=3Db=\r\nc =E9=AB=99=E6=A9=8B\r\n",
     "bodydata.txt",
     u8("a=bc 髙橋\r\n"),
     {}},
    {"Base64ShiftJisHtmlShownInItsCharacters",
     "Content-Type: text/html; charset=\"Shift_JIS\"\r\nContent-Transfer-Encoding: base64\r\n\r\ngqA=\r\n",
     "bodydata.htm",
     u8("あ"),
     {}},
    {"MixedRelatedAlternativeShowsTheTextNotThePdf",
     "Content-Type: multipart/mixed; boundary=m\r\n\r\n--m\r\nContent-Type: multipart/related; boundary=r\r\n\r\n"
     "--r\r\nContent-Type: multipart/alternative; boundary=a\r\n\r\n"
     "--a\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n44GC\r\n"
     "--a--\r\n--r\r\nContent-Type: image/png; name=i.png\r\nContent-Transfer-Encoding: base64\r\n\r\niVBORw==\r\n"
     "--r--\r\n--m\r\nContent-Type: application/pdf; name=r.pdf\r\nContent-Transfer-Encoding: base64\r\n\r\n"
     "JVBERi0=\r\n--m--\r\n",
     "bodydata.txt",
     u8("あ"),
     {}},
    {"BrokenJisBodyKeepsTheRest",
     "Content-Type: text/plain; charset=ISO-2022-JP\r\n\r\n\x1B$B$\"\"/$$\x1B(B rest\r\nmore\r\n",
     "bodydata.txt",
     u8("あ?い rest\r\nmore\r\n"),
     {}},
    {"JisBodyConvertedWithKatakana",
     "Content-Type: text/plain; charset=ISO-2022-JP\r\n\r\n\x1B$B$\"\x1B(B \x1B(I12\x1B(B\r\n",
     "bodydata.txt",
     u8("あ アイ\r\n"),
     {}},
    {"EucBodyConverted",
     "Content-Type: text/plain; charset=euc-jp\r\nContent-Transfer-Encoding: 8bit\r\n\r\n\xA4\xA2\r\n",
     "bodydata.txt",
     u8("あ\r\n"),
     {}},
    {"ShiftJisShownInItsCharacters",
     "Content-Type: text/plain; charset=Shift_JIS\r\n\r\n\x82\xA0\r\n",
     "bodydata.txt",
     u8("あ\r\n"),
     {}},
    // Every charset iconv knows, in Unicode: nothing CP932 lacks is lost,
    // and no 8-bit byte takes the character after it along.
    {"Latin1ShownInItsCharacters",
     "Content-Type: text/plain; charset=ISO-8859-1\r\nContent-Transfer-Encoding: 8bit\r\n\r\nFran\xE7ois M\xFCller\r\n",
     "bodydata.txt",
     u8("François Müller\r\n"),
     {}},
    {"Koi8rQuotedPrintable",
     "Content-Type: text/plain; charset=\"koi8-r\"\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
     "=F0=D2=C9=D7=C5=D4\r\n",
     "bodydata.txt",
     u8("Привет\r\n"),
     {}},
    {"Gb2312Base64KeepsWhatCp932Lacks",
     "Content-Type: text/plain; charset=gb2312\r\nContent-Transfer-Encoding: base64\r\n\r\nurrX1g==\r\n",
     "bodydata.txt",
     u8("汉字"),
     {}},
    {"Utf8KeepsEveryCharacter",
     "Content-Type: text/plain; charset=utf-8; format=flowed\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
     "\xE6\xB1\x89 \xF0\x9F\x98\x80 \xC3\xA9\r\n",
     "bodydata.txt",
     u8("汉 😀 é\r\n"),
     {}},
    {"BrokenUtf8ByteIsOneMarkAndTheNextLetterArrives",
     "Content-Type: text/plain; charset=utf-8\r\n\r\na\xFF" "b\xC3x\r\n",
     "bodydata.txt",
     u8("a\uFFFDb\uFFFDx\r\n"),
     {}},
    {"UnknownCharsetKeepsAsciiAndMarksTheRest",
     "Content-Type: text/plain; charset=x-no-such-charset\r\n\r\ncaf\xE9 ok\r\n",
     "bodydata.txt",
     u8("caf\uFFFD ok\r\n"),
     {}},
    {"Utf7",
     "Content-Type: text/plain; charset=UTF-7\r\n\r\nHi +ZeVnLIqe-!\r\n",
     "bodydata.txt",
     u8("Hi 日本語!\r\n"),
     {}},
};

class Displays : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(Displays, WriteTheChosenBody) {
  const DisplayCase& c = GetParam();
  LoadedMessage m(c.message);
  const MimeStartDir& start = m.start;
  ASSERT_EQ(m.loaded, 1);
  const std::optional<std::string> shown = ShowPlainMail(m.message, m.ui);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(*shown, std::string(".\\temp\\") + c.bodyFile);
  EXPECT_EQ(fileText(start / "temp" / c.bodyFile), c.body);
  std::size_t expectedFiles = 2 + c.more.size();  // mimedata.txt and the body
  for (const auto& [name, bytes] : c.more) EXPECT_EQ(fileText(start / "temp" / name), bytes) << name;
  EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(start / "temp"), fs::directory_iterator())),
            expectedFiles);
  EXPECT_TRUE(m.ui.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(PlainDisplay, Displays, ::testing::ValuesIn(kDisplays),
                         [](const auto& info) { return std::string(info.param.name); });

// Saving keeps the bytes that arrived: a text attachment is not converted,
// but for ISO-2022-JP text, which is saved in the local encoding.
TEST(PlainDisplay, SavedTextPartsKeepTheirDecodedBytes) {
  LoadedMessage m(mixed({"Content-Type: text/plain; charset=utf-8; name=a.txt\r\nContent-Transfer-Encoding: "
                         "base64\r\n\r\n44GC\r\n",
                         "Content-Type: text/csv; charset=utf-8; name=b.csv\r\nContent-Transfer-Encoding: "
                         "quoted-printable\r\n\r\n=E3=81=82,1\r\n",
                         "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
                         "form\xC3\xA1t\r\n",
                         "Content-Type: text/plain; charset=koi8-r\r\n\r\n\xF0\xD2\xC9\r\n",
                         "Content-Type: text/plain; charset=iso-2022-jp\r\n\r\n\x1B$B$\"\x1B(B\r\n"}));
  ASSERT_EQ(m.loaded, 1);
  const std::string saved[] = {"\xE3\x81\x82", "\xE3\x81\x82,1", "form\xC3\xA1t", "\xF0\xD2\xC9", sj("あ")};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(DecodePart(m.message, i, m.ui, PartText::ForSaving).ToString(), saved[i]) << i;
  EXPECT_EQ(DecodePart(m.message, 1, m.ui).ToString(), sj("あ,1"));
  // The local encoding holds what it can; the rest is one mark each.
  EXPECT_EQ(DecodePart(m.message, 2, m.ui).ToString(), "form?t");
  EXPECT_EQ(DecodePart(m.message, 3, m.ui).ToString(), sj("При"));
}

// Parts of megabytes go into their file a piece at a time: groups and
// escapes cut between pieces, line lengths that are no multiple of four.
TEST(PlainDisplay, LargePartsAreDecodedIntoTheirFileWhole) {
  std::mt19937 random(5);
  std::string bytes(1500 * 1000 + 2, '\0');
  for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
  CByteBuffer base64;
  Base64Lines(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), base64);
  std::string digits = base64.ToString(), longLines;
  std::erase(digits, '\r');
  std::erase(digits, '\n');
  for (std::size_t at = 0; at < digits.size(); at += 77) longLines += digits.substr(at, 77) + "\r\n";
  // Quoted-printable has no CR or LF of its own to carry here (those would
  // come back as line ends).
  std::string plain = bytes.substr(0, 1200 * 1000);
  std::replace(plain.begin(), plain.end(), '\r', '=');
  std::replace(plain.begin(), plain.end(), '\n', ' ');
  CByteBuffer quoted;
  int column = 0;
  for (const char b : plain) QuotedPrintableByte(static_cast<unsigned char>(b), column, quoted);
  const auto part = [](const char* name, const char* encoding, const std::string& body) {
    return std::string("Content-Type: application/octet-stream; name=\"") + name +
           "\"\r\nContent-Transfer-Encoding: " + encoding + "\r\n\r\n" + body + "\r\n";
  };
  LoadedMessage m(mixed({part("a.bin", "base64", base64.ToString()), part("b.bin", "base64", longLines),
                         part("q.bin", "quoted-printable", quoted.ToString())}));
  ASSERT_EQ(m.loaded, 1);
  ASSERT_EQ(m.message.GetPartCount(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("part " + std::to_string(i));
    ASSERT_TRUE(DecodePartToFile(m.message, i, ".\\temp\\out.bin", m.ui, PartText::ForSaving));
    const std::string written = fileText(m.start / "temp/out.bin");
    EXPECT_TRUE(written == DecodePart(m.message, i, m.ui, PartText::ForSaving).ToString());
    if (i < 2) {
      EXPECT_TRUE(written == bytes);
    } else {
      EXPECT_TRUE(written.substr(0, plain.size()) == plain);
    }
  }
  EXPECT_TRUE(m.ui.messages.empty());
}

TEST(PlainDisplay, AGifThatCannotBeWrittenStopsTheDisplay) {
  LoadedMessage m(mixed({kHtmlUtf8, kGifA, kGifB}));
  ASSERT_EQ(m.loaded, 1);
  fs::create_directory(m.start / "temp/a.gif");  // the first image's file cannot be created
  EXPECT_FALSE(ShowPlainMail(m.message, m.ui).has_value());
  EXPECT_FALSE(fs::exists(m.start / "temp/b.gif"));
  EXPECT_FALSE(fs::exists(m.start / "temp/bodydata.htm"));
  EXPECT_TRUE(m.ui.messages.empty());
}

TEST(PlainDisplay, PartNamesNeverLeaveTheTempFolder) {
  const struct {
    std::string name;
    std::string path;  // expected, local encoding
  } cases[] = {
      {"logo.gif", ".\\temp\\logo.gif"},
      {sj("日本.gif"), sj(".\\temp\\日本.gif")},
      {sj("表.gif"), sj(".\\temp\\表.gif")},  // its trail byte is 0x5C, not a separator
      {"../evil.gif", ".\\temp\\_evil.gif"},
      {"..\\..\\evil.gif", ".\\temp\\_.._evil.gif"},
      {"/etc/evil.gif", ".\\temp\\_etc_evil.gif"},
      {"C:evil.gif", ".\\temp\\C_evil.gif"},
      {"..", ".\\temp\\part3.bin"},
      {"", ".\\temp\\part3.bin"},
      {"\x81/../x.gif", ".\\temp\\\x81_.._x.gif"},  // a lead byte cannot hide a '/'
      // never a name the browser would take as a page
      {"xuserlink.html", ".\\temp\\part3.bin"},
      {"page.HTM", ".\\temp\\part3.bin"},
      {"x.xhtml", ".\\temp\\part3.bin"},
      {"x.svg", ".\\temp\\part3.bin"},
      {"x.xml", ".\\temp\\part3.bin"},
      {"../x.shtml", ".\\temp\\part3.bin"},
      {"x.html.gif", ".\\temp\\x.html.gif"},
  };
  for (const auto& c : cases) EXPECT_EQ(TempPartPath(c.name, 3), c.path) << c.name;

  // Written for real, every hostile name lands in temp/ as one plain file.
  std::string raw = "Content-Type: multipart/related; boundary=b\r\n\r\n--b\r\n" + kHtmlUtf8;
  for (const auto& c : cases) raw += "--b\r\nContent-Type: image/gif; name=\"" + c.name + "\"\r\n\r\nG\r\n";
  LoadedMessage m(raw + "--b--\r\n");
  ASSERT_EQ(m.loaded, 1);
  ASSERT_TRUE(ShowPlainMail(m.message, m.ui).has_value());
  for (const auto& entry : fs::recursive_directory_iterator(m.start.path())) {
    EXPECT_EQ(entry.path().parent_path(), entry.is_directory() ? m.start.path() : m.start / "temp") << entry.path();
  }
  EXPECT_TRUE(fs::exists(m.start / "temp/_evil.gif"));
  EXPECT_TRUE(fs::exists(m.start / "temp" / "日本.gif"));
}

// Both ways to the message file keep the stored bytes exactly, a bare LF
// and a zero included; the one that also loads gives what a load of that
// file gives.
TEST(PlainDisplay, MessageFileIsTheStoredBytesAndGoesWhenTheIdIsUnknown) {
  MimeStartDir start;
  for (const char* folder : {"mailbox", "address", "messid"}) fs::create_directory(start / folder);
  RecordingUi ui;
  CSQMailBoxDoc doc(storeSettings(), ui);
  const std::string raw("Subject: x\n\r\nbody\0with zero\r", 27);
  writeText(start / "in.eml", raw);
  doc.SetPending(MailColumn::State, "1");
  ASSERT_EQ(doc.StoreMessage("in.eml"), SQLITE_OK);
  const std::int64_t id = doc.ListFolder(kStateInbox).at(0).id;

  CMailMessage loaded(ui);
  int loadResult = -1;
  const struct {
    const char* name;
    std::function<int(std::int64_t)> write;
  } writers[] = {
      {"WriteMessageFile", [&](std::int64_t which) { return WriteMessageFile(doc, which); }},
      {"LoadStoredMessage", [&](std::int64_t which) { return LoadStoredMessage(doc, which, loaded, loadResult); }},
  };
  for (const auto& writer : writers) {
    SCOPED_TRACE(writer.name);
    ASSERT_EQ(writer.write(id), SQLITE_OK);
    EXPECT_EQ(fileText(start / "temp/mimedata.txt"), raw);
    EXPECT_EQ(writer.write(id + 1), SQLITE_NOTFOUND);
    EXPECT_FALSE(fs::exists(start / "temp/mimedata.txt"));
  }
  EXPECT_EQ(loadResult, 0);

  ASSERT_EQ(LoadStoredMessage(doc, id, loaded, loadResult), SQLITE_OK);
  EXPECT_EQ(loadResult, 1);
  CMailMessage fromFile(ui);
  ASSERT_EQ(fromFile.LoadMessage(".\\temp\\mimedata.txt"), 1);
  EXPECT_EQ(loaded.Lines().Text(), fromFile.Lines().Text());
  EXPECT_EQ(loaded.Lines().Text(), std::string("Subject: x\r\n\r\nbody\0with zero\r\n", 30));
  EXPECT_EQ(loaded.GetPartBody(0).Text(), fromFile.GetPartBody(0).Text());

  // A message of several read pieces reaches the file whole.
  const std::string big = "Subject: big\r\n\r\n" + std::string(9 << 20, 'b') + "\r\nend\r\n";
  writeText(start / "big.eml", big);
  doc.SetPending(MailColumn::State, "1");
  ASSERT_EQ(doc.StoreMessage("big.eml"), SQLITE_OK);
  ASSERT_EQ(LoadStoredMessage(doc, doc.ListFolder(kStateInbox).back().id, loaded, loadResult), SQLITE_OK);
  EXPECT_EQ(loadResult, 1);
  EXPECT_TRUE(fileText(start / "temp/mimedata.txt") == big);
  EXPECT_TRUE(loaded.Lines().Text() == big);

  // No file can be made: nothing is loaded, nothing shown.
  fs::remove_all(start / "temp");
  EXPECT_EQ(LoadStoredMessage(doc, id, loaded, loadResult), SQLITE_CANTOPEN);
  EXPECT_EQ(loadResult, 0);
  EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace zuv::test
