// `zuv import` and `zuv export` run for real in start directories made by
// `zuv init`: what they print, their exit status, and the round trip from
// one start directory through an mbox or a Maildir into an empty one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "store_fixture.h"
#include "support/tool_run.h"

namespace zuv::test {
namespace {

namespace fs = std::filesystem;

// Runs `zuv init` in a new temporary directory on construction, so every later command finds a
// start directory there; a failed init is recorded as a test failure but construction goes on.
struct StartDir {
  StartDir() { EXPECT_EQ(zuv({"init"}).status, 0); }
  // Each call runs the built binary with the start directory as its working directory, so relative
  // paths such as "in.mbox" resolve inside it.
  ToolResult zuv(const std::vector<std::string>& args) const { return runTool(binPath("zuv"), args, dir.path()); }
  // Every message: folder, read column and stored bytes (hex), in id order.
  std::vector<std::string> rows() const {
    // hex() makes the comparison byte-exact, so CR LF line ends and '>' quoting count. Each row
    // comes back as "state|read|hex" text, which is why tests compare prefixes such as "1|0|". A
    // read column of 0 marks a read message.
    return query(dir / "mailbox/sqmail.db", "select state, read, hex(alldata) from MailTbl order by id");
  }
  TempDir dir;
};

// Three messages with mixed line ends: the first is CR LF and holds a quoted ">From", the second
// is LF with Status: RO, and the third has free text where the date would be.
const char* const kMbox =
    "From a@x Tue Jan 15 10:00:00 2013\r\nSubject: crlf\r\nDate: Tue, 15 Jan 2013 10:00:00 +0900\r\n\r\n"
    ">From quoted\r\n\r\n"
    "From b@x Wed Jan 16 10:00:00 2013\nStatus: RO\nFrom: b@x\nSubject: lf, read\n\nx\n>>From y\n\n\n"
    "From c@x whenever\nSubject: three\n\n\n";

TEST(ImportCommand, MboxAndMaildirRoundTripIntoAnEmptyStart) {
  StartDir from;
  writeText(from.dir / "in.mbox", kMbox);
  const ToolResult imported = from.zuv({"import", "--mbox", "in.mbox"});
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out, "stored 3, skipped 0, failed 0\n");
  // Each message's bytes are already stored, so all three are counted as skipped rather than
  // stored twice.
  const ToolResult again = from.zuv({"import", "--mbox", "in.mbox"});
  EXPECT_EQ(again.out, "stored 0, skipped 3, failed 0\n");
  // A usage error gives status 2, distinct from 1 for failures during an import; the size check
  // below shows this run added no rows.
  EXPECT_EQ(from.zuv({"import", "--folder", "trash", (from.dir / "in.mbox").string(), "--mbox"}).status, 2);
  const std::vector<std::string> original = from.rows();
  ASSERT_EQ(original.size(), 3u);
  EXPECT_EQ(original[1].substr(0, 4), "1|0|");  // Status: RO came in as read

  // The mbox export takes an absolute path after -o, while the Maildir export below takes a folder
  // relative to the start directory.
  const ToolResult mbox = from.zuv({"export", "inbox", "-o", (from.dir / "out.mbox").string()});
  EXPECT_EQ(mbox.out, "exported 3\n") << mbox.err;
  const ToolResult maildir = from.zuv({"export", "inbox", "--maildir", "out"});
  EXPECT_EQ(maildir.out, "exported 3\n") << maildir.err;

  // Each pass imports into a new, empty start directory, so rows come back in the same order as
  // the original. Matching it byte for byte shows that neither export loses line ends, quoting or
  // read state.
  for (const bool viaMbox : {true, false}) {
    StartDir to;
    const ToolResult back = viaMbox ? to.zuv({"import", "--mbox", (from.dir / "out.mbox").string()})
                                    : to.zuv({"import", "--maildir", (from.dir / "out").string()});
    EXPECT_EQ(back.out, "stored 3, skipped 0, failed 0\n") << back.err;
    EXPECT_EQ(to.rows(), original) << (viaMbox ? "mbox" : "Maildir");
  }
}

TEST(ImportCommand, FailuresAreReportedAndCounted) {
  StartDir start;
  // The second message's header line begins with a control byte, so it cannot be parsed as mail,
  // while the first one is still stored.
  writeText(start.dir / "in.mbox", "From a@x d\nSubject: 1\n\nok\n\nFrom a@x d\n\x01 not mail\n");
  const ToolResult r = start.zuv({"import", "--folder", "junk", "--mbox", "in.mbox"});
  // Status 1 reports the failed message even though the run went to the end; the error names the
  // file and the 1-based message position.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zuv import: in.mbox: message 2: not a mail message\n");
  EXPECT_EQ(r.out, "stored 1, skipped 0, failed 1\n");
  EXPECT_EQ(start.rows().size(), 1u);
  // The row's state is the one --folder junk gives here, and its read column is 1 (unread) because
  // the message has no Status line.
  EXPECT_EQ(start.rows()[0].substr(0, 4), "3|1|");

  // A folder of .eml files and a missing file among them: the rest is stored.
  fs::create_directory(start.dir / "mails");
  writeText(start.dir / "mails/b.eml", "Subject: b\n\nb\n");
  writeText(start.dir / "mails/a.EML", "Subject: a\n\na\n");
  writeText(start.dir / "mails/notes.txt", "Subject: not an .eml\n\n");
  // Files and folders can mix in one call. A folder contributes only names ending in .eml, in any
  // letter case, so notes.txt is left out, and the missing file fails without stopping the rest.
  const ToolResult files = start.zuv({"import", "missing.eml", "mails"});
  EXPECT_EQ(files.status, 1);
  EXPECT_EQ(files.err, "zuv import: missing.eml: cannot be read\n");
  // For plain files the output is one line per stored file rather than the stored/skipped/failed
  // summary.
  EXPECT_EQ(files.out, "2\n3\n");

  const struct {
    std::vector<std::string> args;
    int status;
    const char* err;
  } usage[] = {
      {{"import", "--mbox", "mails/a.EML"}, 1, "zuv import: mails/a.EML: not an mbox file\n"},
      {{"import", "--maildir", "mails"}, 1, "zuv import: mails: not a Maildir folder (no cur or new)\n"},
      {{"import", "--mbox", "in.mbox", "--folder", "drafts"}, 2, nullptr},
      {{"export", "inbox"}, 2, nullptr},
      {{"export", "inbox", "-o", "x.mbox", "--maildir", "d"}, 2, nullptr},
      {{"export", "inbox", "-o", "no/such/folder/x.mbox"}, 1, "zuv export: no/such/folder/x.mbox: cannot be written\n"},
  };
  // A null err means only the status is checked; args.back() names the case in a failure message.
  for (const auto& u : usage) {
    const ToolResult result = start.zuv(u.args);
    EXPECT_EQ(result.status, u.status) << u.args.back();
    if (u.err) {
      EXPECT_EQ(result.err, u.err) << u.args.back();
    }
  }
}

}  // namespace
}  // namespace zuv::test
