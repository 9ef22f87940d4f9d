// POP3 download runs against Dovecot on 127.0.0.1, with real SQLite files in
// a temporary start directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "net/pop3_download.h"
#include "platform/local_encoding.h"
#include "pop3_settings.h"
#include "server_process.h"
#include "support/recording_ui.h"
#include "support/start_dir.h"
#include "support/temp_dir.h"

namespace zuv::net {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char kUser[] = "Taro";  // mixed case: Dovecot must not lower-case it
constexpr char kPassword[] = "pop pass";

std::string message(const std::string& from, const std::string& subject, const std::string& body) {
  return "From: " + from + "\r\nTo: taro@example.jp\r\nSubject: " + subject +
         "\r\nDate: Sun, 13 Dec 2026 09:00:00 +0900\r\n\r\n" + body;
}

class Pop3DovecotTest : public ::testing::Test {
 protected:
  Pop3DovecotTest() : startDir(dir.path()), settings(test::localPop3Settings(dir.path(), kUser, kPassword)) {
    for (const char* folder : {"d/mail/new", "d/mail/cur", "d/mail/tmp"}) fs::create_directories(dir.path() / folder);
  }

  void put(const std::string& uid, const std::string& text) {
    std::ofstream(dir.path() / "d/mail/new" / uid, std::ios::binary) << text;
  }
  void startServer() {
    server.emplace(std::vector<std::string>{"/usr/bin/python3", test::serverScript("pop3_server.py").string(), "--root",
                                            (dir.path() / "d").string(), "--user", kUser, "--password", kPassword});
    settings.pop3Port = std::to_string(server->port());
  }
  Pop3Outcome run() {
    ui.messages.clear();
    CSQMailBoxDoc doc(settings, ui);
    return runPop3Download(settings, doc, ui, {10s, [this] { ++refills; }, {}});
  }
  std::vector<MailListRow> folder(int state) {
    RecordingUi quiet;
    return CSQMailBoxDoc(settings, quiet).ListFolder(state);
  }
  std::string stored(std::int64_t id) {
    RecordingUi quiet;
    CSQMailBoxDoc(settings, quiet).FetchMessage(id, "fetched.txt");
    std::ifstream in(dir.path() / "fetched.txt", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::size_t onServer() {
    std::size_t n = 0;
    for (const char* sub : {"d/mail/new", "d/mail/cur"})
      for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path() / sub)) ++n;
    return n;
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& text : ui.texts()) out.push_back(utf8FromLocal(text));
    return out;
  }

  test::TempDir dir;
  test::ScopedStartDir startDir;
  AppSettings settings;
  RecordingUi ui;
  std::optional<test::ServerProcess> server;
  int refills = 0;
};

TEST_F(Pop3DovecotTest, ThreeNewMessagesThenTheSameMailboxAgain) {
  const std::string texts3[] = {message("a@example.jp", "one", "first\r\n"),
                                message("b@example.jp", "two", "second\r\n.dotted line\r\n"),
                                message("c@example.jp", "three", std::string(3000, 'z') + "\r\n")};
  put("uid-1", texts3[0]);
  put("uid-2", texts3[1]);
  put("uid-3", texts3[2]);
  startServer();

  EXPECT_EQ(run(), Pop3Outcome::Completed);
  EXPECT_EQ(texts(), std::vector<std::string>{"受信終了しました。"});
  EXPECT_EQ(ui.messages[0].caption, localFromUtf8("終了"));
  EXPECT_EQ(refills, 1);
  auto rows = folder(kStateInbox);
  ASSERT_EQ(rows.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rows[i].read, 1);
    EXPECT_EQ(rows[i].size, static_cast<std::int64_t>(texts3[i].size())) << i;  // each message its own size
    EXPECT_EQ(rows[i].addressFrom, std::string(1, static_cast<char>('a' + i)) + "@example.jp");
    // alldata: the RETR status line, then the message as it was put (the
    // leading dot unstuffed, CR LF kept)
    const std::string all = stored(rows[i].id);
    EXPECT_EQ(all.rfind("+OK", 0), 0u);
    EXPECT_EQ(all.substr(all.find("\r\n") + 2), texts3[i]) << i;
  }
  EXPECT_EQ(rows[0].subject, "one");
  EXPECT_EQ(onServer(), 3u);

  EXPECT_EQ(run(), Pop3Outcome::NothingNew);
  EXPECT_EQ(texts(), std::vector<std::string>{"未読メールはありません。(UIDL)"});
  EXPECT_EQ(folder(kStateInbox).size(), 3u);
  EXPECT_EQ(refills, 1);
}

TEST_F(Pop3DovecotTest, EmptyMailboxRefusesListOne) {
  startServer();
  EXPECT_EQ(run(), Pop3Outcome::NothingNew);
  EXPECT_EQ(texts(), std::vector<std::string>{"未読メールはありません。(LIST)"});
  EXPECT_TRUE(folder(kStateInbox).empty());
}

TEST_F(Pop3DovecotTest, NotLeavingOnServerDeletesEachStoredMessage) {
  put("uid-1", message("a@example.jp", "one", "x\r\n"));
  put("uid-2", message("b@example.jp", "two", "y\r\n"));
  settings.leaveOnServer = "0";
  startServer();
  EXPECT_EQ(run(), Pop3Outcome::Completed);
  EXPECT_EQ(folder(kStateInbox).size(), 2u);
  EXPECT_EQ(onServer(), 0u);
  EXPECT_EQ(run(), Pop3Outcome::NothingNew);
  EXPECT_EQ(texts(), std::vector<std::string>{"未読メールはありません。(LIST)"});
}

TEST_F(Pop3DovecotTest, MailFilterSendsUnknownSendersToJunk) {
  {
    CSQMailBoxDoc doc(settings, ui);
    ASSERT_EQ(doc.InsertEmptyAddressRow(), 0);
    AddressRow row;
    row.set(kAddrId, doc.NewRowId());
    row.set(kAddrAddress, "friend@example.jp");
    ASSERT_EQ(doc.UpdateAddressRow(row), 0);
  }
  put("uid-1", message("Friend <friend@example.jp>", "known", "x\r\n"));
  put("uid-2", message("stranger@example.com", "unknown", "y\r\n"));
  settings.mailFilter = 1;
  startServer();
  EXPECT_EQ(run(), Pop3Outcome::Completed);
  ASSERT_EQ(folder(kStateInbox).size(), 1u);
  EXPECT_EQ(folder(kStateInbox)[0].subject, "known");
  ASSERT_EQ(folder(kStateJunk).size(), 1u);
  EXPECT_EQ(folder(kStateJunk)[0].subject, "unknown");
}

TEST_F(Pop3DovecotTest, BodyLineStartingWithErrIsMailAndTheRunGoesOn) {
  put("uid-1", message("a@example.jp", "err", "fine\r\n-ERR looks like an answer\r\n"));
  put("uid-2", message("b@example.jp", "after", "y\r\n"));
  startServer();
  EXPECT_EQ(run(), Pop3Outcome::Completed);
  const auto rows = folder(kStateInbox);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NE(stored(rows[0].id).find("\r\n-ERR looks like an answer\r\n"), std::string::npos);
  EXPECT_EQ(rows[1].subject, "after");
  EXPECT_EQ(run(), Pop3Outcome::NothingNew);
}

// A run that stored anything ends with the end-of-run message and the
// refill, even when the messages after the new one were all known.
TEST_F(Pop3DovecotTest, NewFirstMessageBeforeKnownOnesEndsWithTheRefill) {
  for (const char* uid : {"uid-1", "uid-2", "uid-3"}) put(uid, message("a@example.jp", uid, "x\r\n"));
  {
    RecordingUi quiet;
    CSQMailBoxDoc doc(settings, quiet);
    doc.AddMessageId("uid-2");
    doc.AddMessageId("uid-3");
  }
  startServer();
  EXPECT_EQ(run(), Pop3Outcome::Completed);
  EXPECT_EQ(texts(), std::vector<std::string>{"受信終了しました。"});
  EXPECT_EQ(refills, 1);
  ASSERT_EQ(folder(kStateInbox).size(), 1u);
  EXPECT_EQ(folder(kStateInbox)[0].subject, "uid-1");
}

// The work file holds each received message whole: private whatever the
// umask, also when an earlier file of the name was readable by others.
TEST_F(Pop3DovecotTest, WorkFileIsPrivateWhateverTheUmask) {
  put("uid-1", message("a@example.jp", "one", "private words\r\n"));
  startServer();
  std::ofstream(dir.path() / "test2.bin") << "old";
  fs::permissions(dir.path() / "test2.bin", fs::perms(0644));
  const mode_t old = ::umask(022);
  const Pop3Outcome outcome = run();
  ::umask(old);
  ASSERT_EQ(outcome, Pop3Outcome::Completed);
  struct stat info {};
  ASSERT_EQ(::stat((dir.path() / "test2.bin").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(Pop3DovecotTest, WrongPasswordIsRefused) {
  startServer();
  settings.pop3Password = "wrong";
  EXPECT_EQ(run(), Pop3Outcome::Refused);
  EXPECT_EQ(texts(), std::vector<std::string>{"Wrong Password"});
}

TEST_F(Pop3DovecotTest, EmptySettingsWarnAndTheRunFailsToConnect) {
  settings.pop3Server.clear();
  settings.pop3User.clear();
  settings.pop3Password.clear();
  settings.pop3Port.clear();
  EXPECT_EQ(run(), Pop3Outcome::ConnectFailed);
  ASSERT_EQ(ui.messages.size(), 4u);
  EXPECT_EQ(ui.messages[0].caption, "POP Server");
  EXPECT_EQ(ui.messages[1].caption, "POP User ID");
  EXPECT_EQ(ui.messages[2].caption, localFromUtf8("警告 PassWord"));
  EXPECT_EQ(ui.messages[3].caption, "POP3 PortNumber");
  EXPECT_EQ(utf8FromLocal(ui.statuses.back()), "終了。");
}

}  // namespace
}  // namespace zuv::net
