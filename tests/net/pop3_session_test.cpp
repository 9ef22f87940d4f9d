// The POP3 engine without a transport (command order, DELE answers, line
// assembly), and the download loop against a scripted peer for what Dovecot
// cannot show: split reads, a 6,000-byte line, an over-long line, silence.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "fake_server.h"
#include "net/pop3_download.h"
#include "net/pop3_session.h"
#include "pop3_settings.h"
#include "support/recording_ui.h"
#include "support/start_dir.h"
#include "support/temp_dir.h"

namespace zuv::net {
namespace {

using namespace std::chrono_literals;

struct RecordingSink : Pop3Sink {
  std::vector<std::string> sent;
  std::set<std::string> known;
  std::vector<std::string> recorded;
  std::string current;
  std::vector<std::pair<std::string, std::string>> stored;  // text, size
  int refills = 0, drops = 0, handshakes = 0;

  void send(const std::string& command) override { sent.push_back(command); }
  bool knownId(const std::string& uid) override { return known.count(uid) > 0; }
  bool beginMessage() override {
    current.clear();
    return true;
  }
  void messageData(std::string_view bytes) override { current += bytes; }
  bool storeMessage(const std::string& size) override {
    stored.emplace_back(current, size);
    return true;
  }
  void dropMessage() override {
    ++drops;
    current.clear();
  }
  void recordId(const std::string& uid) override { recorded.push_back(uid); }
  void refillInbox() override { ++refills; }
  bool startTls() override {
    ++handshakes;
    return true;
  }
};

struct Pop3SessionTest : ::testing::Test {
  RecordingSink sink;
  RecordingUi ui;
  Pop3Session session{sink, ui};
  // Answers each command the session sends with the next scripted answer.
  void converse(const std::vector<std::string>& answers) {
    for (const auto& answer : answers) session.feed(answer);
  }
  // Greeting, USER, PASS and STAT answered; LIST 1 is the next command.
  void loggedIn(long count, Pop3Account account = {"u", "p", true}) {
    session.start(account);
    converse({"+OK hi\r\n", "+OK\r\n", "+OK\r\n", "+OK " + std::to_string(count) + " 300\r\n"});
  }
};

TEST_F(Pop3SessionTest, DeleAnswerIsAwaitedAndIdsAreRecordedAfterStoring) {
  sink.known = {"old"};
  session.start({"u", "p", false});
  converse({"+OK hi\r\n", "+OK\r\n", "+OK\r\n", "+OK 3 300\r\n", "+OK 1 100\r\n", "+OK 1 new1\r\n"});
  EXPECT_TRUE(sink.recorded.empty());  // not before the message is stored
  converse({"+OK 100 octets\r\nSubject: a\r\n\r\nbody\r\n.\r\n"});
  EXPECT_EQ(sink.recorded, std::vector<std::string>{"new1"});
  EXPECT_EQ(sink.sent.back(), "DELE 1\r\n");
  converse({"+OK deleted\r\n", "+OK 2 old\r\n", "+OK 3 new3\r\n", "+OK 3 250\r\n",
            "+OK\r\nSubject: c\r\n\r\n.\r\n", "+OK deleted\r\n", "+OK bye\r\n"});
  EXPECT_EQ(sink.sent, (std::vector<std::string>{"USER u\r\n", "PASS p\r\n", "STAT\r\n", "LIST 1\r\n", "UIDL 1\r\n",
                                                 "RETR 1\r\n", "DELE 1\r\n", "UIDL 2\r\n", "UIDL 3\r\n", "LIST 3\r\n",
                                                 "RETR 3\r\n", "DELE 3\r\n", "QUIT\r\n"}));
  ASSERT_EQ(sink.stored.size(), 2u);
  EXPECT_EQ(sink.stored[0], std::make_pair(std::string("+OK 100 octets\r\nSubject: a\r\n\r\nbody\r\n"), std::string("100")));
  EXPECT_EQ(sink.stored[1].second, "250");
  EXPECT_EQ(sink.recorded, (std::vector<std::string>{"new1", "new3"}));
  EXPECT_TRUE(session.done());
  EXPECT_TRUE(session.completed());
  EXPECT_EQ(sink.refills, 1);
}

// Message lines are mail whatever they look like: a line beginning "-ERR"
// is stored, a leading dot is unstuffed, a line of any length is kept whole,
// and the "." line is found wherever the pieces are cut.
TEST_F(Pop3SessionTest, MessageStreamsWholeAndUnstuffedInAnyPieces) {
  const std::string longLine = "X-Long: " + std::string(2 << 20, 'y') + "\r\n";
  const std::string wire = "+OK\r\nSubject: s\r\n" + longLine + "\r\n-ERR looks like an answer\r\n..leading dot\r\n" +
                           "...two\r\n..\r\nbegin 644 f\r\n.\r\n";
  const std::string expected = "+OK\r\nSubject: s\r\n" + longLine + "\r\n-ERR looks like an answer\r\n.leading dot\r\n" +
                               "..two\r\n.\r\nbegin 644 f\r\n";
  for (std::size_t piece : {std::size_t{1}, std::size_t{7}, wire.size()}) {
    sink.stored.clear();
    ui.messages.clear();
    loggedIn(1);
    converse({"+OK 1 10\r\n", "+OK 1 a\r\n"});
    for (std::size_t at = 0; at < wire.size(); at += piece) session.feed(std::string_view(wire).substr(at, piece));
    converse({"+OK bye\r\n"});
    ASSERT_EQ(sink.stored.size(), 1u) << piece;
    EXPECT_TRUE(sink.stored[0].first == expected) << piece;
    EXPECT_TRUE(session.completed()) << piece;
    EXPECT_EQ(ui.texts().size(), 1u) << piece;  // only the end-of-run message
  }
}

TEST_F(Pop3SessionTest, OverLongAnswerLineEndsTheRun) {
  session.start({"u", "p", true});
  converse({"+OK hi\r\n", "+OK\r\n", "+OK\r\n"});
  const std::string chunk(16 * 1024, 'x');
  for (std::size_t sent = 0; sent <= Pop3Session::kMaxLineBytes; sent += chunk.size()) session.feed(chunk);
  EXPECT_EQ(ui.texts(), std::vector<std::string>{"Buffer overrun, data truncated"});
  EXPECT_EQ(sink.sent.back(), "QUIT\r\n");
  converse({"rest of the long line\r\n", "+OK bye\r\n"});
  EXPECT_TRUE(session.done());
  EXPECT_FALSE(session.completed());
  EXPECT_EQ(session.runResult(), kPop3LineTooLong);
}

TEST_F(Pop3SessionTest, NegativeAnswersShowTheirStatesText) {
  const std::pair<std::size_t, const char*> cases[] = {
      {0, "Connection denied"}, {1, "Unknown UserID\r\n"}, {2, "Wrong Password"}, {3, "STAT command not supported"}};
  const std::vector<std::string> answers{"+OK hi\r\n", "+OK\r\n", "+OK\r\n", "+OK 1 10\r\n"};
  for (const auto& [at, text] : cases) {
    ui.messages.clear();
    sink.sent.clear();
    session.start({"u", "p", true});
    converse(std::vector<std::string>(answers.begin(), answers.begin() + static_cast<long>(at)));
    converse({"-ERR no\r\n"});
    EXPECT_EQ(ui.texts(), std::vector<std::string>{text});
    EXPECT_EQ(ui.messages[0].caption, "Error");
    EXPECT_EQ(sink.sent.back(), "QUIT\r\n");
    converse({"+OK bye\r\n"});
    EXPECT_TRUE(session.done());
    EXPECT_FALSE(session.completed());
    EXPECT_EQ(ui.messages.size(), 1u);  // no end-of-run message after a refusal
  }
  // Only the status line of a RETR answer can refuse the message.
  ui.messages.clear();
  loggedIn(1);
  converse({"+OK 1 10\r\n", "+OK 1 a\r\n", "-ERR gone\r\n"});
  EXPECT_EQ(ui.texts(), std::vector<std::string>{"Negative RETR response."});
  EXPECT_EQ(session.runResult(), kPop3RetrRefused);
  EXPECT_TRUE(sink.recorded.empty());
}

// By default the capabilities decide: STLS when listed, else USER; a
// refused CAPA is no refusal of the run.
TEST_F(Pop3SessionTest, CapabilitiesDecideWhetherStlsIsSent) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"+OK\r\nTOP\r\nstls\r\n.\r\n"}, "STLS\r\n"},
      {{"+OK\r\n", "USER\r\n-ERR is no answer here\r\n", ".\r\n"}, "USER u\r\n"},
      {{"-ERR no CAPA\r\n"}, "USER u\r\n"},
  };
  for (const auto& [answers, next] : cases) {
    sink.sent.clear();
    Pop3Account account{"u", "p", true};
    account.startTlsIfOffered = true;
    session.start(account);
    converse({"+OK hi\r\n"});
    converse(answers);
    EXPECT_EQ(sink.sent, (std::vector<std::string>{"CAPA\r\n", next})) << next;
  }
  converse({"+OK\r\n"});  // USER accepted
  EXPECT_EQ(sink.sent.back(), "PASS p\r\n");
  EXPECT_TRUE(ui.messages.empty());
}

// An answer that does not carry the id of the message asked for ends the
// run: asking again would only get the same answer.
TEST_F(Pop3SessionTest, UidlAnswerWithoutAValidIdEndsTheRun) {
  const std::string tooLong(Pop3Session::kMaxUidBytes + 1, 'u');
  for (const std::string& answer :
       std::vector<std::string>{"+OK 1\r\n", "+OK\r\n", "+OK 2 other\r\n", "+OK 1 " + tooLong + "\r\n"}) {
    loggedIn(2);
    sink.sent.clear();
    ui.messages.clear();
    converse({"+OK 1 10\r\n", answer});
    EXPECT_EQ(sink.sent, (std::vector<std::string>{"UIDL 1\r\n", "QUIT\r\n"})) << answer;
    converse({"+OK bye\r\n"});
    EXPECT_TRUE(session.done());
    EXPECT_EQ(session.runResult(), kPop3BadAnswer);
    EXPECT_FALSE(session.completed());
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"The server's UIDL answer carries no valid unique id."});
  }
  // The longest id accepted is kept whole.
  loggedIn(1);
  const std::string longest(Pop3Session::kMaxUidBytes, 'u');
  converse({"+OK 1 10\r\n", "+OK 1 " + longest + "\r\n", "+OK\r\n\r\n.\r\n", "+OK bye\r\n"});
  EXPECT_EQ(sink.recorded, std::vector<std::string>{longest});
}

// Too large by its LIST size: not retrieved. Too large by what arrives (the
// LIST size lied): dropped as it streams. Either way it is named, its id is
// recorded and the run goes on.
TEST_F(Pop3SessionTest, MessagesOverTheSizeLimitAreSkippedAndTheRunGoesOn) {
  Pop3Account account{"u", "p", true};
  account.maxMessageBytes = 1000;
  loggedIn(3, account);
  converse({"+OK 1 5000\r\n", "+OK 1 big\r\n"});
  EXPECT_EQ(sink.sent.back(), "UIDL 2\r\n");
  converse({"+OK 2 liar\r\n", "+OK 2 10\r\n", "+OK\r\n" + std::string(3000, 'z') + "\r\n", std::string(3000, 'z'),
            "\r\n.\r\n"});
  EXPECT_EQ(sink.drops, 1);
  EXPECT_EQ(sink.sent.back(), "UIDL 3\r\n");
  converse({"+OK 3 small\r\n", "+OK 3 10\r\n", "+OK\r\nSubject: s\r\n\r\n.\r\n", "+OK bye\r\n"});
  EXPECT_EQ(sink.sent, (std::vector<std::string>{"USER u\r\n", "PASS p\r\n", "STAT\r\n", "LIST 1\r\n", "UIDL 1\r\n",
                                                 "UIDL 2\r\n", "LIST 2\r\n", "RETR 2\r\n", "UIDL 3\r\n", "LIST 3\r\n",
                                                 "RETR 3\r\n", "QUIT\r\n"}));
  EXPECT_EQ(sink.recorded, (std::vector<std::string>{"big", "liar", "small"}));
  ASSERT_EQ(sink.stored.size(), 1u);
  EXPECT_EQ(sink.stored[0].first, "+OK\r\nSubject: s\r\n\r\n");
  const auto texts = ui.texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "Message 1 (id big) is larger than the limit of 1000 bytes and was not downloaded.");
  EXPECT_EQ(texts[1], "Message 2 (id liar) is larger than the limit of 1000 bytes and was not downloaded.");
  EXPECT_TRUE(session.completed());
}

// The download loop against a scripted peer.
struct Pop3FakePeerTest : ::testing::Test {
  Pop3FakePeerTest() : startDir(dir.path()), settings(test::localPop3Settings(dir.path(), "u", "p")) {}
  Pop3Outcome run(int port, std::chrono::milliseconds wait = 10s) {
    settings.pop3Port = std::to_string(port);
    CSQMailBoxDoc doc(settings, ui);
    return runPop3Download(settings, doc, ui, {wait, {}, {TlsMode::Off, {}}});
  }
  test::TempDir dir;
  test::ScopedStartDir startDir;
  AppSettings settings;
  RecordingUi ui;
};

TEST_F(Pop3FakePeerTest, SplitGreetingAndSixThousandByteLineAreStoredIntact) {
  const std::string longLine = "X-Long: " + std::string(6000, 'q') + "\r\n";
  test::FakeServer server([&](test::FakePeer& peer) {
    peer.send("+OK PO");
    std::this_thread::sleep_for(50ms);
    peer.send("P3 ready\r\n");
    for (std::string answer : {"+OK\r\n", "+OK\r\n", "+OK 1 6100\r\n", "+OK 1 6100\r\n", "+OK 1 long\r\n"}) {
      peer.readLine();
      peer.send(answer);
    }
    peer.readLine();
    peer.send("+OK\r\nSubject: long\r\n" + longLine.substr(0, 3000));
    std::this_thread::sleep_for(50ms);
    peer.send(longLine.substr(3000) + "\r\nbody\r\n.\r\n");
    peer.readLine();
    peer.send("+OK bye\r\n");
  });
  EXPECT_EQ(run(server.port()), Pop3Outcome::Completed);
  CSQMailBoxDoc doc(settings, ui);
  auto rows = doc.ListFolder(kStateInbox);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].size, 6100);
  doc.FetchMessage(rows[0].id, "out.txt");
  EXPECT_EQ(test::readFile(dir.path() / "out.txt").size(), std::string("+OK\r\nSubject: long\r\n").size() +
                                                                 longLine.size() + std::string("\r\nbody\r\n").size());
}

TEST_F(Pop3FakePeerTest, SilentServerEndsTheRunAfterTheWait) {
  test::FakeServer server([](test::FakePeer& peer) { peer.waitClosed(); });
  EXPECT_EQ(run(server.port(), 200ms), Pop3Outcome::ConnectionLost);
  EXPECT_EQ(ui.texts(), std::vector<std::string>{"Connection timed out"});
}

TEST_F(Pop3FakePeerTest, ServerClosingMidRunIsReported) {
  test::FakeServer server([](test::FakePeer& peer) { peer.send("+OK hi\r\n"); peer.readLine(); });
  EXPECT_EQ(run(server.port()), Pop3Outcome::ConnectionLost);
  EXPECT_EQ(ui.texts(), std::vector<std::string>{"Connection closed unexpectedly"});
  EXPECT_EQ(ui.messages[0].caption, "recv() error");
}

// A message whose text is `text` (already dot-stuffed).
test::FakeMessage fakeMessage(long number, const std::string& uid, const std::string& text) {
  return {"+OK " + std::to_string(number) + " " + uid + "\r\n", static_cast<long>(text.size()),
          [text](test::FakePeer& peer) { peer.send(text); }};
}

TEST_F(Pop3FakePeerTest, UidlAnswerWithoutAnIdEndsTheRunAfterOneCommand) {
  std::vector<std::string> commands;
  test::FakeServer server([&](test::FakePeer& peer) {
    test::servePop3(peer, {{"+OK 1\r\n", 10, {}}, {"+OK 2\r\n", 10, {}}}, &commands);
  });
  EXPECT_EQ(run(server.port()), Pop3Outcome::ProtocolFailed);
  EXPECT_EQ(commands, (std::vector<std::string>{"USER u", "PASS p", "STAT", "LIST 1", "UIDL 1", "QUIT"}));
}

// Ids are compared whole: two ids that share their first 255 characters are
// two messages.
TEST_F(Pop3FakePeerTest, LongIdsSharingAPrefixAreTwoMessages) {
  const std::string prefix(300, 'p');
  const auto mail = [](const char* subject) { return "Subject: " + std::string(subject) + "\r\n\r\nx\r\n"; };
  {
    test::FakeServer server([&](test::FakePeer& peer) { test::servePop3(peer, {fakeMessage(1, prefix + "A", mail("a"))}); });
    EXPECT_EQ(run(server.port()), Pop3Outcome::Completed);
  }
  test::FakeServer server([&](test::FakePeer& peer) {
    test::servePop3(peer, {fakeMessage(1, prefix + "A", mail("a")), fakeMessage(2, prefix + "B", mail("b"))});
  });
  EXPECT_EQ(run(server.port()), Pop3Outcome::Completed);
  CSQMailBoxDoc doc(settings, ui);
  const auto rows = doc.ListFolder(kStateInbox);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].subject, "b");
}

// A man in the middle answers STLS and, in the same piece, the rest of a
// session: none of it may be taken for the server's answers.
TEST_F(Pop3FakePeerTest, BytesSentWithTheStlsAnswerEndTheRun) {
  std::vector<std::string> commands;
  test::FakeServer server([&](test::FakePeer& peer) {
    peer.send("+OK ready\r\n");
    commands.push_back(peer.readLine());
    peer.send("+OK begin TLS\r\n+OK\r\n+OK\r\n+OK 1 30\r\n+OK 1 30\r\n+OK 1 forged\r\n+OK\r\nSubject: forged\r\n\r\n.\r\n");
    for (std::string line; !(line = peer.readLine(500ms)).empty();) commands.push_back(line);
  });
  settings.pop3Port = std::to_string(server.port());
  CSQMailBoxDoc doc(settings, ui);
  Pop3Options options{10s, {}, {TlsMode::StartTls, {}}};
  EXPECT_EQ(runPop3Download(settings, doc, ui, options), Pop3Outcome::TlsFailed);
  EXPECT_EQ(commands, std::vector<std::string>{"STLS\r\n"});
  EXPECT_TRUE(doc.ListFolder(kStateInbox).empty());
  EXPECT_EQ(ui.texts(), std::vector<std::string>{"TLS: the server sent data before the TLS handshake"});
}

}  // namespace
}  // namespace zuv::net
