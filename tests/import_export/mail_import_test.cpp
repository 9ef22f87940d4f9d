// Import and export against a real store, with Python's mailbox module
// making the inputs another mail program would and reading our exports.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/mail_store.h"
#include "mime/mail_export.h"
#include "mime/mail_import.h"
#include "platform/local_encoding.h"
#include "store_fixture.h"
#include "support/tool_run.h"

namespace zuv::test {
namespace {

namespace fs = std::filesystem;

// Turns readFile's bytes into a std::string so they compare directly with stored message text.
std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// One message as the store lists it: its bytes, whether it counts as read, its folder state and
// its decoded subject.
struct Stored {
  std::string bytes;
  bool read = false;
  int state = 0;
  std::string subject;
};

// Messages for Python to write: LF line ends, as its mailbox module keeps them.
const std::vector<std::string> kLfMessages = {
    "From: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= <yamada@example.jp>\nTo: b@example.jp\n"
    "Subject: =?ISO-2022-JP?B?GyRCJEskWyRzJDQbKEI=?=\nDate: Tue, 15 Jan 2013 10:00:00 +0900\n\n"
    "\x1B$B$3$s$K$A$O\x1B(B\n",
    "From: a@example.com\nSubject: quoting\nDate: Wed, 16 Jan 2013 10:00:00 +0000\n\n"
    "First paragraph.\n\nFrom the second paragraph on, an mbox writer must quote.\n"
    "From mid-paragraph too.\n",
    "From: c@example.com\nSubject: ends with an empty line\n\nbody\n\n",
};

class ImportTest : public StoreTest {
 protected:
  // Runs the helper script named by ZUV_MAILBOXES_SCRIPT in the test directory; a nonzero exit
  // fails the test, but the result is still returned.
  ToolResult python(const std::vector<std::string>& args) {
    std::vector<std::string> all{ZUV_MAILBOXES_SCRIPT};
    all.insert(all.end(), args.begin(), args.end());
    ToolResult r = runTool("/usr/bin/python3", all, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    return r;
  }

  // The messages as files m1.eml, m2.eml ...; their names.
  std::vector<std::string> messageFiles(const std::vector<std::string>& messages) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < messages.size(); ++i) {
      // Files are numbered from 1, in the order of the given messages.
      names.push_back((dir / ("m" + std::to_string(i + 1) + ".eml")).string());
      writeText(names.back(), messages[i]);
    }
    return names;
  }

  // What Python's mailbox module reads from a mailbox: bytes and flags.
  std::vector<std::pair<std::string, std::string>> pythonReads(const char* how, const std::string& box) {
    // The script writes each message it reads as n.eml, with its flags in n.flags, numbered from
    // 1. The loop stops at the first missing number, so the list ends there.
    const fs::path out = dir / ("read-" + box);
    fs::create_directory(out);
    python({how, box, out.string()});
    std::vector<std::pair<std::string, std::string>> read;
    for (int n = 1; fs::exists(out / (std::to_string(n) + ".eml")); ++n) {
      read.emplace_back(text(readFile(out / (std::to_string(n) + ".eml"))),
                        text(readFile(out / (std::to_string(n) + ".flags"))));
    }
    return read;
  }

  // Collects messages folder by folder in a fixed order (inbox, sent, junk, trash) and within a
  // folder in ListFolder's order, so a test can index the result against what Python read.
  std::vector<Stored> stored() {
    std::vector<Stored> all;
    for (int state : {kStateInbox, kStateSent, kStateJunk, kStateTrash}) {
      for (const MailListRow& row : doc.ListFolder(state)) {
        Stored& s = all.emplace_back();
        // ReadMessage asks the callback for room for n bytes and fills the pointer it returns;
        // resizing s.bytes first gives exactly that room.
        doc.ReadMessage(row.id, [&](std::size_t n) {
          s.bytes.resize(n);
          return s.bytes.data();
        });
        // A read column of 0 marks a read message.
        s.read = row.read == 0;
        s.state = *row.state;
        s.subject = utf8FromLocal(row.subject);
      }
    }
    return all;
  }

  // Imports into the inbox; the listener, when given, sees each message's step.
  ImportResult importMbox(const std::string& file, const ImportListener& listener = {}) {
    MailImporter importer(doc, ui, kStateInbox, listener);
    return importer.importMbox(file);
  }

  CSQMailBoxDoc doc{settings, ui};
};

TEST_F(ImportTest, PythonMboxComesInAsPythonReadsIt) {
  // "--read 2" has the script mark the second message read; the checks below compare against the R
  // flag Python itself reports.
  std::vector<std::string> args{"mbox", "py.mbox", "--read", "2"};
  for (const std::string& name : messageFiles(kLfMessages)) args.push_back(name);
  python(args);
  const ImportResult result = importMbox("py.mbox");
  EXPECT_EQ(result.stored, 3u);
  EXPECT_EQ(result.failed, 0u);
  EXPECT_TRUE(result.problem.empty()) << result.problem;

  const auto expected = pythonReads("read-mbox", "py.mbox");
  const std::vector<Stored> got = stored();
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    // The stored bytes must equal what Python reads back, so any quoting Python added before From
    // lines is removed again, as the two find checks below show.
    EXPECT_EQ(got[i].bytes, expected[i].first) << i;
    EXPECT_EQ(got[i].read, expected[i].second.find('R') != std::string::npos) << i;
    EXPECT_EQ(got[i].state, kStateInbox);
  }
  // The ISO-2022-JP encoded-word subject reaches the test as UTF-8 through utf8FromLocal.
  EXPECT_EQ(got[0].subject, "にほんご");
  EXPECT_NE(got[1].bytes.find("\n\nFrom the second paragraph"), std::string::npos);
  EXPECT_NE(got[1].bytes.find("\nFrom mid-paragraph"), std::string::npos);
}

TEST_F(ImportTest, PythonMaildirComesInWithItsSeenFlags) {
  std::vector<std::string> args{"maildir", "py.maildir", "--read", "1,3"};
  for (const std::string& name : messageFiles(kLfMessages)) args.push_back(name);
  python(args);
  const auto expected = pythonReads("read-maildir", "py.maildir");
  // Not mail and not ours to read: dot files and a link to a file outside.
  writeText(dir / "py.maildir/cur/.hidden", "From: x@x\n\nhidden\n");
  writeText(dir / "secret.txt", "Subject: secret\n\nnot in the Maildir\n");
  fs::create_symlink(dir / "secret.txt", dir / "py.maildir/new/9999999999.link");

  // Imports into junk, and every message must land there; a message's read state comes from the S
  // flag in its Maildir name.
  MailImporter importer(doc, ui, kStateJunk, {});
  const ImportResult result = importer.importMaildir("py.maildir");
  EXPECT_EQ(result.stored, 3u);
  const std::vector<Stored> got = stored();
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].bytes, expected[i].first) << i;
    EXPECT_EQ(got[i].read, expected[i].second.find('S') != std::string::npos) << i;
    EXPECT_EQ(got[i].state, kStateJunk);
  }
}

TEST_F(ImportTest, SecondImportAddsNothingAndSameBytesTwiceAreStoredOnce) {
  // The first two messages are identical byte for byte, and the third differs only in its body.
  // The second copy is skipped, giving 2 stored and 1 skipped.
  writeText(dir / "in.mbox",
            "From a@x d\nSubject: one\n\nsame\n\nFrom a@x d\nSubject: one\n\nsame\n\n"
            "From a@x d\nSubject: one\n\nsame, but longer\n\n");
  ImportResult first = importMbox("in.mbox");
  EXPECT_EQ(first.stored, 2u);
  EXPECT_EQ(first.skipped, 1u);
  // A rerun skips all three, including the copy that was never stored, because its bytes match a
  // stored message.
  ImportResult second = importMbox("in.mbox");
  EXPECT_EQ(second.stored, 0u);
  EXPECT_EQ(second.skipped, 3u);
  EXPECT_EQ(stored().size(), 2u);
}

TEST_F(ImportTest, BadMessagesAreReportedByPlaceAndTheRunGoesOn) {
  // Message 2 starts with control bytes and has no header, and message 3 is a separator followed
  // at once by the next one, so it is empty. Messages 1 and 4 are good.
  writeText(dir / "in.mbox",
            "From a@x d\nSubject: 1\n\nok\n\nFrom a@x d\n\x01\x02 binary, no header\n\n"
            "From a@x d\n\nFrom a@x d\nSubject: 4\n\nok\n");
  std::vector<ImportStep> steps;
  // Returning true lets the run go on; each message, stored or failed, yields one step, and
  // position counts from 1.
  const ImportResult result = importMbox("in.mbox", [&](const ImportStep& step) {
    steps.push_back(step);
    return true;
  });
  EXPECT_EQ(result.stored, 2u);
  EXPECT_EQ(result.failed, 2u);
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[1].outcome, ImportOutcome::Failed);
  EXPECT_EQ(steps[1].position, 2u);
  EXPECT_EQ(steps[1].problem, "not a mail message");
  EXPECT_EQ(steps[2].problem, "empty");
  EXPECT_EQ(steps[3].outcome, ImportOutcome::Stored);
  EXPECT_EQ(steps[3].subject, "4");
}

TEST_F(ImportTest, InputsThatAreNotMailboxesStoreNothing) {
  writeText(dir / "plain.eml", "Subject: a single message\n\nFrom here on\n");
  fs::create_directory(dir / "folder");
  struct Case {
    const char* name;
    std::function<ImportResult(MailImporter&)> run;
    const char* problem;
  };
  // A folder given as an mbox fails like a missing file, with "cannot be read". A readable message
  // that does not open with a From line is "not an mbox file".
  const Case cases[] = {
      {"a message as mbox", [](MailImporter& m) { return m.importMbox("plain.eml"); }, "not an mbox file"},
      {"a missing mbox", [](MailImporter& m) { return m.importMbox("none.mbox"); }, "cannot be read"},
      {"a folder as mbox", [](MailImporter& m) { return m.importMbox("folder"); }, "cannot be read"},
      {"a folder without cur or new",
       [](MailImporter& m) { return m.importMaildir("folder"); }, "not a Maildir folder (no cur or new)"},
  };
  for (const Case& c : cases) {
    // A fresh importer for each case, so no state carries from one case to the next.
    MailImporter importer(doc, ui, kStateInbox, {});
    const ImportResult result = c.run(importer);
    EXPECT_EQ(result.problem, c.problem) << c.name;
    EXPECT_EQ(result.stored, 0u) << c.name;
  }
  EXPECT_TRUE(stored().empty());
}

TEST_F(ImportTest, AStopKeepsWhatWasStored) {
  std::string mbox;
  for (int i = 1; i <= 5; ++i) mbox += "From a@x d\nSubject: " + std::to_string(i) + "\n\nbody\n\n";
  writeText(dir / "in.mbox", mbox);
  // Positions count from 1, so the listener refuses at position 3. The result shows two stored, so
  // the third message is not kept.
  const ImportResult result = importMbox("in.mbox", [](const ImportStep& step) { return step.position < 2; });
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(result.stored, 2u);
  // Another connection sees both: the stop committed them.
  EXPECT_EQ(query(mailDb, "select subject from MailTbl order by id"), (std::vector<std::string>{"1", "2"}));
}

TEST_F(ImportTest, ALargeMessageIsStoredWhole) {
  // 40 MB of base64-shaped lines, with a line of 8 MB in the middle.
  std::string body;
  // Lines of 76 characters plus LF, the shape of base64 body lines.
  const std::string line = std::string(76, 'Q') + "\n";
  while (body.size() < (20u << 20)) body += line;
  // One 8 MiB run of a single character with one line end, placed after the first 20 MiB of lines.
  body += std::string(8u << 20, 'L') + "\n";
  while (body.size() < (40u << 20)) body += line;
  const std::string message = "Subject: big\nFrom: a@x\n\n" + body;
  // The short message after the large one checks that separators are still found once the large
  // message has passed.
  writeText(dir / "big.mbox", "From a@x d\n" + message + "\nFrom a@x d\nSubject: after\n\nx\n");
  EXPECT_EQ(importMbox("big.mbox").stored, 2u);
  const std::vector<Stored> got = stored();
  ASSERT_EQ(got.size(), 2u);
  // EXPECT_TRUE on == keeps a failure from printing 40 MB of text.
  EXPECT_TRUE(got[0].bytes == message);
  EXPECT_EQ(got[1].subject, "after");
}

// Our exports read by Python: the stored bytes, the read state as a flag.
TEST_F(ImportTest, PythonReadsOurExportsAsStored) {
  // Three messages: a CR LF one with a UTF-8 encoded From and a quoted ">From", an LF one with
  // Status: RO, and a last one with no final line end.
  writeText(dir / "in.mbox",
            "From a@x d\r\nSubject: crlf\r\nFrom: =?UTF-8?B?5bGx55Sw?= <yamada@example.jp>\r\n\r\n"
            ">From quoted once\r\nFrom mid\r\n\r\nFrom a@x d\nStatus: RO\nSubject: read lf\n\n"
            ">From after blank\n>>From quoted\n\nFrom a@x d\nSubject: no final line end\n\ncut");
  ASSERT_EQ(importMbox("in.mbox").stored, 3u);
  const std::vector<Stored> before = stored();
  ASSERT_TRUE(before[1].read);

  // An empty problem means the export succeeded.
  ASSERT_TRUE(ExportMbox(doc, kStateInbox, "out.mbox", {}).problem.empty());
  ASSERT_TRUE(ExportMaildir(doc, kStateInbox, "out.maildir", {}).problem.empty());
  const auto fromMbox = pythonReads("read-mbox", "out.mbox");
  const auto fromMaildir = pythonReads("read-maildir", "out.maildir");
  ASSERT_EQ(fromMbox.size(), 3u);
  ASSERT_EQ(fromMaildir.size(), 3u);
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(fromMaildir[i].first, before[i].bytes) << i;
    // Maildir carries read state as the S flag, while mbox uses a Status line: "RO" when read, "O"
    // when not.
    EXPECT_EQ(fromMaildir[i].second, before[i].read ? "S" : "") << i;
    EXPECT_EQ(fromMbox[i].second, before[i].read ? "RO" : "O") << i;
  }
  // Python's mbox read keeps the Status line (it goes first); a message
  // without a final line end gains one.
  EXPECT_EQ(before[1].bytes, "Subject: read lf\n\nFrom after blank\n>From quoted\n");
  EXPECT_EQ(fromMbox[1].first, "Status: RO\n" + before[1].bytes);
  EXPECT_EQ(fromMbox[2].first, "Status: O\n" + before[2].bytes + "\n");
  // The first 49 bytes are the whole separator line: the address comes from the From header, and
  // this message has no Date header, giving the epoch date. The CR LF matches the message's own
  // line ends.
  EXPECT_EQ(text(readFile(dir / "out.mbox")).substr(0, 49), "From yamada@example.jp Thu Jan  1 00:00:00 1970\r\n");

  // Read back by us, each is as stored but the one that gained a line end.
  const ImportResult again = importMbox("out.mbox");
  // The message that gained a line end now has different bytes and is stored anew; the other two
  // match and are skipped.
  EXPECT_EQ(again.skipped, 2u);
  EXPECT_EQ(again.stored, 1u);
}

}  // namespace
}  // namespace zuv::test
