// The `zuv` mail-reading commands run for real in a start directory made by
// `zuv init`: import, list, header, parts, show.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/mail_store.h"
#include "mime/plain_display.h"
#include "mime_fixture.h"
#include "platform/local_encoding.h"
#include "support/recording_ui.h"
#include "support/tool_run.h"
#include "support/vectors.h"

namespace zuv::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> linesOf(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    lines.push_back(out.substr(start, end - start));
    start = end == std::string::npos ? out.size() : end + 1;
  }
  return lines;
}

std::string column(const std::string& line, int index) {
  std::size_t start = 0;
  for (int i = 0; i < index; ++i) start = line.find('\t', start) + 1;
  return line.substr(start, line.find('\t', start) - start);
}

const std::string kMixed =
    "From: =?UTF-8?B?5bGx55Sw?= <yamada@example.jp>\r\n"
    "To: hanako@example.jp\r\n"
    "Cc: =?iso-2022-jp?B?GyRCJCIbKEI=?= <a@example.jp>\r\n"
    "Subject: =?ISO-2022-JP?B?GyRCJEskWxsoQg==?=\r\n =?ISO-2022-JP?B?GyRCJHMkNBsoQg==?=\tand\ttabs\r\n"
    "Date: Tue, 15 Jan 2013 10:00:00 +0900\r\n"
    "X-Mailer: Test Mailer 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"zz\"\r\n"
    "\r\n"
    "--zz\r\n"
    "Content-Type: text/plain; charset=iso-2022-jp\r\n"
    "\r\n"
    "\x1B$B$3$s$K$A$O\x1B(B\r\n"
    "--zz\r\n"
    "Content-Type: application/pdf; name=\"=?utf-8?B?5pel5pys?=.pdf\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "JVBERg==\r\n"
    "--zz--\r\n";

class MailCommands : public ::testing::Test {
 protected:
  MailCommands() { EXPECT_EQ(zuv({"init"}).status, 0); }

  ToolResult zuv(const std::vector<std::string>& args) { return runTool(binPath("zuv"), args, dir.path()); }

  // Imports one message and returns its id.
  std::string import(const std::string& raw) {
    writeText(dir / "in.eml", raw);
    const ToolResult r = zuv({"import", "in.eml"});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out.substr(0, r.out.find('\n'));
  }

  TempDir dir;
};

TEST_F(MailCommands, ImportedMessageIsListedShownAndMarkedRead) {
  writeText(dir / "a.eml", kMixed);
  const std::string second = "Subject: second\r\nFrom: b@x\r\nDate: 5 Jan 2013 10:00:00 +0900\r\n\r\nbody\r\n";
  writeText(dir / "b.eml", second);
  const ToolResult imported = zuv({"import", "a.eml", "b.eml"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out, "1\n2\n");

  EXPECT_EQ(zuv({"list", "inbox"}).out,
            "2\tsecond\tb@x\t\t2013/01/05 10:00:00\t" + std::to_string(second.size()) +
                "\t2\t1\t1\n"
                "1\tにほんご\\tand\\ttabs\t山田 <yamada@example.jp>\thanako@example.jp\t2013/01/15 10:00:00\t" +
                std::to_string(kMixed.size()) + "\t2\t1\t1\n");

  EXPECT_EQ(zuv({"header", "1"}).out,
            "subject\tにほんご\\tand\\ttabs\nfrom\t山田 <yamada@example.jp>\nto\thanako@example.jp\n"
            "cc\tあ <a@example.jp>\ndate\tTue, 15 Jan 2013 10:00:00 +0900\nx-mailer\tTest Mailer 1.0\n"
            "media-type\tmultipart/mixed\nboundary\tzz\ncharset\tUS-ASCII \nname\t\ntransfer-encoding\t0\n");
  EXPECT_EQ(zuv({"parts", "1"}).out, "0\t\ttext/plain\tiso-2022-jp\t0\n1\t日本.pdf\tapplication/pdf\tUS-ASCII \t4\n");

  const ToolResult shown = zuv({"show", "1"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out, "こんにちは");
  const Bytes raw = readFile(dir / "temp/mimedata.txt");
  EXPECT_EQ(std::string(raw.begin(), raw.end()), kMixed);
  const Bytes body = readFile(dir / "temp/bodydata.txt");
  EXPECT_EQ(std::string(body.begin(), body.end()), std::string(kUtf8Mark) + "こんにちは");
  EXPECT_EQ(column(linesOf(zuv({"list", "inbox"}).out).at(1), 7), "0");
  EXPECT_EQ(column(linesOf(zuv({"list", "inbox"}).out).at(0), 7), "1");
}

// A sender's escape sequences reach the terminal as visible text: an OSC 52
// clipboard write in the Subject, a CSI in the From, DEL and a C1 control.
TEST_F(MailCommands, ControlCharactersFromMailAreShownAsEscapes) {
  const std::string id = import(
      "Subject: \x1B]52;c;ZXZpbA==\x07 hi\r\nFrom: \x1B[2Jx <x@example.jp>\r\n"
      "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
      "Content-Type: text/plain; name=\"a\x7F\x1B.txt\"\r\n\r\nbody\r\n--b--\r\n");
  const std::string expectedSubject = "\\x1B]52;c;ZXZpbA==\\x07 hi";
  for (const auto& args : std::vector<std::vector<std::string>>{{"list", "inbox"}, {"header", id}, {"parts", id}}) {
    const ToolResult r = zuv(args);
    EXPECT_EQ(r.out.find('\x1B'), std::string::npos) << args[0] << ": " << r.out;
    EXPECT_EQ(r.out.find('\x7F'), std::string::npos) << args[0];
    EXPECT_EQ(r.out.find('\x07'), std::string::npos) << args[0];
  }
  EXPECT_NE(zuv({"header", id}).out.find("subject\t" + expectedSubject + "\n"), std::string::npos);
  EXPECT_NE(zuv({"header", id}).out.find("from\t\\x1B[2Jx <x@example.jp>\n"), std::string::npos);
  EXPECT_NE(zuv({"parts", id}).out.find("a\\x7F\\x1B.txt"), std::string::npos);
}

TEST_F(MailCommands, InboxDatesAreNormalisedByLength) {
  const struct {
    const char* stored;
    const char* shown;
  } dates[] = {
      {"5 Jan 2013 10:00:00 +0900", "2013/01/05 10:00:00"},
      {"15 Feb 2013 10:00:00 +0900", "2013/02/15 10:00:00"},
      {"Tue Mar 15 10:00:00 JST 2013", "2013/03/15 10:00:00"},
      {"Tue, 15 Apr 2013 10:00:00 GMT", "2013/04/15 10:00:00"},
      {"Tue, 5 May 2013 10:00:00 +0900", "2013/05/05 10:00:00"},
      {"Tue, 15 Jun 2013 10:00:00 +0900", "2013/06/15 10:00:00"},
      {"Tue, 15 Jul 2013 10:00:00 +09:00", "2013/07/15 10:00:00"},
      {"Tue, 5 Aug 2013 10:00:00 +0900 (JST)", "2013/08/05 10:00:00"},
      {"Tue, 15 Sep 2013 10:00:00 +0900 (JST)", "2013/09/15 10:00:00"},
      {"Tue,  5 Oct 2013 10:00:00 +0900 (JST)", "2013/10/05 10:00:00"},
      {"Tue, 15 Nov 2013 10:00:00 +0900 (GMT+09:00)", "2013/11/15 10:00:00"},
      {"Tue, 15 Foo 2013 10:00:00 +0900", "2013//15 10:00:00"},
      {"2013-12-15 10:00", "2013-12-15 10:00"},
  };
  for (const auto& d : dates) import(std::string("Subject: d\r\nDate: ") + d.stored + "\r\n\r\nx\r\n");
  const std::vector<std::string> rows = linesOf(zuv({"list", "inbox"}).out);
  ASSERT_EQ(rows.size(), std::size(dates));
  // Newest first, ids compared as numbers (13 ... 10, 9 ... 1).
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::size_t id = rows.size() - i;
    EXPECT_EQ(column(rows[i], 0), std::to_string(id));
    EXPECT_EQ(column(rows[i], 4), dates[id - 1].shown) << dates[id - 1].stored;
  }
}

TEST_F(MailCommands, OtherFoldersShowTheStoredDate) {
  {
    ScopedStartDir enter(dir.path());
    RecordingUi ui;
    CSQMailBoxDoc doc(storeSettings(), ui);
    writeText(dir / "sent.eml", "Subject: s\r\n\r\nx\r\n");
    doc.SetPending(MailColumn::Date, "Tue, 15 Jan 2013 10:00:00 +0900");
    doc.SetPending(MailColumn::State, "2");
    ASSERT_EQ(doc.StoreMessage("sent.eml"), 0);
  }
  EXPECT_EQ(column(zuv({"list", "sent"}).out, 4), "Tue, 15 Jan 2013 10:00:00 +0900");
  EXPECT_EQ(zuv({"list", "inbox"}).out, "");
}

TEST_F(MailCommands, ShowWritesAnHtmlBodyWithItsImages) {
  const std::string id = import(
      "Subject: h\r\nContent-Type: multipart/related; boundary=r\r\n\r\n"
      "--r\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>\xE3\x81\x82</p>\r\n"
      "--r\r\nContent-Type: image/gif; name=\"../pic.gif\"\r\nContent-Transfer-Encoding: base64\r\n\r\nR0lGODlh\r\n"
      "--r--\r\n");
  const ToolResult shown = zuv({"show", id});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out, "<p>あ</p>");
  EXPECT_TRUE(fs::exists(dir / "temp/bodydata.htm"));
  const Bytes gif = readFile(dir / "temp/_pic.gif");
  EXPECT_EQ(std::string(gif.begin(), gif.end()), "GIF89a");
  EXPECT_FALSE(fs::exists(dir / "pic.gif"));
}

TEST_F(MailCommands, BrokenStructureIsStillShownAsText) {
  const std::string id =
      import("Subject: broken\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\nno delimiters\r\n");
  const ToolResult header = zuv({"header", id});
  EXPECT_EQ(header.status, 0) << header.err;
  EXPECT_EQ(linesOf(header.out).at(0), "subject\tbroken");
  EXPECT_EQ(header.err, "[] MIMEの構造が変です\n");
  const ToolResult parts = zuv({"parts", id});
  EXPECT_EQ(parts.status, 0);
  EXPECT_EQ(parts.out, "0\t\ttext/plain\tUS-ASCII \t0\n");
  const ToolResult shown = zuv({"show", id});
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.out, "no delimiters\r\n");
}

// The corpus of real-world shapes (tests/data/mime/py) through the command
// line: what show prints, the part list of parts, the bytes save writes.
TEST_F(MailCommands, CorpusThroughShowPartsAndSave) {
  for (const VectorCase& c : readVectors(dataPath("mime/python_messages.vec"))) {
    SCOPED_TRACE(c.at("File"));
    const Bytes raw = readFile(dataPath("mime/py/" + c.at("File")));
    const std::string id = import(std::string(raw.begin(), raw.end()));

    const ToolResult shown = zuv({"show", id});
    ASSERT_EQ(shown.status, 0) << shown.err;
    const Bytes body = fromHex(c.at("Body"));
    std::string bytes(body.begin(), body.end());
    bytes.erase(std::min(bytes.find('\0'), bytes.size()));
    EXPECT_EQ(shown.out, BodyFileUtf8(bytes));

    const ToolResult parts = zuv({"parts", id});
    ASSERT_EQ(parts.status, 0) << parts.err;
    const std::vector<std::string> lines = linesOf(parts.out);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(std::stoi(c.at("Parts"))));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string want = c.at("Part" + std::to_string(i));
      const Bytes name = fromHex(want.substr(0, want.find('|')));
      EXPECT_EQ(column(lines[i], 1), utf8FromLocal(std::string(name.begin(), name.end()))) << i;
      EXPECT_EQ(column(lines[i], 2), want.substr(want.find('|') + 1, want.find('|', want.find('|') + 1) - want.find('|') - 1));
      const auto saved = c.fields.find("Saved" + std::to_string(i));
      if (saved == c.fields.end()) continue;
      const std::string target = "saved" + std::to_string(i) + ".bin";
      const ToolResult save = zuv({"save", id, std::to_string(i), target});
      ASSERT_EQ(save.status, 0) << save.err;
      EXPECT_EQ(toHex(readFile(dir / target)), saved->second) << i;
    }
  }
}

TEST_F(MailCommands, RefusesUnknownMessagesAndWords) {
  const struct {
    std::vector<std::string> args;
    int status;
    const char* err;
  } cases[] = {
      {{"show", "7"}, 1, "zuv show: no message 7\n"},
      {{"header", "7"}, 1, "zuv header: no message 7\n"},
      {{"import", "missing.eml"}, 1, "zuv import: missing.eml: cannot be read\n"},
      {{"list", "outbox"}, 2, nullptr},
      {{"parts", "x1"}, 2, nullptr},
      {{"import"}, 2, nullptr},
  };
  for (const auto& c : cases) {
    const ToolResult r = zuv(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0];
    if (c.err) {
      EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace zuv::test
