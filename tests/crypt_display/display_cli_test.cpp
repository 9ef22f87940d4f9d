// zuv show and zuv save run for real over sealed messages in the mailbox.
#include <gtest/gtest.h>

#include "display_fixture.h"

namespace zuv::test {
namespace {

// Each test runs the built zuv binary as its own process, with the fixture's start directory
// passed to runTool, so only the exit status, stdout and stderr are observed.
class DisplayCli : public DisplayFixture {
 protected:
  ToolResult zuv(std::vector<std::string> args) { return runTool(binPath("zuv"), args, start.path()); }

  // A shown text as zuv prints it: UTF-8, up to the first zero byte.
  static std::string printed(const Bytes& local) {
    // find returns npos when there is no zero byte, and substr(0, npos) then keeps the whole text.
    // The fixture's sealed body is local-encoded greeting lines followed by "\0binary\xFF
    // tail\r\n", so only the greeting lines, converted to UTF-8, are expected on stdout.
    const std::string all = text(local);
    return utf8FromLocal(all.substr(0, all.find('\0')));
  }
};

TEST_F(DisplayCli, ShowDecryptsWithTheRowOfTheMessagesFolder) {
  // Sent to Bob, with an X-Mailer a web-mail service replaced: Bob's row
  // fits, and only --as-encrypted decrypts. Received from Alice, whose row
  // does not fit: the body file of the display before is gone.
  const std::string alice = addRow("alice@example.jp", openStages());
  addRow("bob@example.jp", openStages());
  const SealedMessage sealed = seal(kFineMarker);
  // Message ids are turned into strings because they are passed as command-line arguments.
  const std::string received = std::to_string(store(sealed.raw, kStateInbox, kAliceText, "bob@example.jp"));
  std::string webMail = sealed.raw;
  // "ZUV-BmpMail-Ver.1" is 17 characters, so the header becomes "X-Mailer: Web Mail", and the
  // message no longer counts as encrypted unless --as-encrypted is given.
  webMail.replace(webMail.find("ZUV-BmpMail-Ver.1"), 17, "Web Mail");
  const std::string sent = std::to_string(store(webMail, kStateSent, "carol@example.jp", kBobText));
  // Alice's row is broken only after both messages are stored. The received message, from Alice,
  // now fails, while the sent one, to Bob, still decrypts with Bob's fitting row.
  setRow(alice, "alice@example.jp", lostKeyStages());

  const struct {
    std::vector<std::string> args;
    bool decrypts;
    int status;
  } cases[] = {
      {{"show", sent}, false, 0},
      {{"show", "--as-encrypted", sent}, true, 0},
      {{"show", received}, false, 1},
      {{"show", sent, "--as-encrypted", "--show-dummy"}, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ToolResult r = zuv(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status != 0) {
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "[] " + std::string(kDecryptFailed) + "\nzuv show: message " + received +
                           " could not be shown\n");
      EXPECT_FALSE(fs::exists(start / "temp/bodydata.txt"));
    } else if (c.decrypts) {
      EXPECT_EQ(r.out, printed(sealed.body));
      EXPECT_TRUE(bodyFile() == sealed.body);
      // openRuns lists the open tools in the reverse of the seal order, so this checks that the
      // cascade was undone from the last stage to the first.
      EXPECT_EQ(toolRuns(), openRuns());
    } else {
      // With --show-dummy, the dummy text is printed even when --as-encrypted is also given, and
      // no tool runs.
      EXPECT_EQ(r.out, kDummy);
      EXPECT_EQ(toolRuns(), std::vector<std::string>{});
    }
    // This call is made for its side effect: it empties tool-runs.log so the next case starts with
    // no recorded runs, including any left by the failing case.
    toolRuns();
    EXPECT_EQ(workingFiles(), std::vector<std::string>{});
  }
  // Shown means read.
  for (const MailListRow& row : doc->ListFolder(kStateSent)) EXPECT_EQ(row.read, 0);
}

TEST_F(DisplayCli, ShowDecryptsAReceivedMessage) {
  addRow("alice@example.jp", openStages());
  const SealedMessage sealed = seal(kFineMarker);
  const std::string id = std::to_string(store(sealed.raw, kStateInbox));

  const ToolResult r = zuv({"show", id});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, printed(sealed.body));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(toolRuns(), openRuns());
  EXPECT_EQ(workingFiles(), std::vector<std::string>{});
}

TEST_F(DisplayCli, SaveAnswersTheQuestionOnlyWithYes) {
  addRow("alice@example.jp", openStages());
  const SealedMessage sealed = seal(kFineMarker);
  const std::string id = std::to_string(store(sealed.raw, kStateInbox));
  const std::string question = "[] 保存しますか？ \n mdata05.bmp 以外の名前をつけて下さい。\n";
  // The --as-is save asks a different question, because nothing is decrypted.
  const std::string asIsQuestion = "[] 保存しますか？ \n復号化せずに保存されます。\n";

  const struct {
    std::vector<std::string> args;
    const char* dest;      // the file to look at
    int status;
    const Bytes* saved;    // nothing: the file must not exist
    std::string err;
  } cases[] = {
      {{"save", id, "1", "out.bin"}, "out.bin", 1, nullptr,
       question + "zuv save: nothing saved: message " + id + " is encrypted and the question was answered No (--yes)\n"},
      {{"save", id, "1", "out.bin", "--yes"}, "out.bin", 0, &sealed.attachment, question},
      {{"save", "--as-is", id, "1", "raw.bin", "--yes"}, "raw.bin", 0, &sealed.cipherAttachment, asIsQuestion},
      {{"save", id, "2", "本文.txt", "--yes"}, "本文.txt", 0, &sealed.body, question},
      {{"save", id, "3", "none.bin", "--yes"}, "none.bin", 1, nullptr, "zuv save: message " + id + " has no part 3\n"},
      {{"save", id, "x", "none.bin"}, "none.bin", 2, nullptr, "zuv save: PART must be a part number, not 'x'\nusage: save ID PART DEST [--as-is] [--yes]\n"},
      {{"save", "9", "1", "none.bin", "--yes"}, "none.bin", 1, nullptr, "zuv save: no message 9\n"},
  };
  for (const auto& c : cases) {
    // args[3] is the destination in most cases; in the --as-is case it is the part number "1".
    SCOPED_TRACE(c.args.size() > 3 ? c.args[3] : c.args.back());
    const ToolResult r = zuv(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    // A non-null pointer means the file must hold exactly those bytes. For example, part 2
    // decrypts mdata05.bmp back into the original body.
    if (c.saved) {
      EXPECT_TRUE(readFile(start / c.dest) == *c.saved);
    } else {
      EXPECT_FALSE(fs::exists(start / c.dest));
    }
    // The tool log is emptied between cases, because this test does not check which tools ran.
    toolRuns();
    EXPECT_EQ(workingFiles(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace zuv::test
