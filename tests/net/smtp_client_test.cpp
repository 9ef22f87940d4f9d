// SmtpClient against aiosmtpd on 127.0.0.1 (AUTH PLAIN and CRAM-MD5), and a
// scripted peer for a greeting aiosmtpd cannot send.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fake_server.h"
#include "net/smtp_client.h"
#include "platform/local_encoding.h"
#include "server_process.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace zuv::net {
namespace {

using namespace std::chrono_literals;

constexpr char kAddress[] = "taro@example.jp";
constexpr char kUser[] = "taro";
constexpr char kPassword[] = "s3cret pass";
constexpr char kMessage[] = "From: taro@example.jp\r\nTo: jiro@example.jp\r\nSubject: hi\r\n\r\nbody\r\n";

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SmtpServerTest : public ::testing::Test {
 protected:
  void start(std::vector<std::string> extra) {
    std::vector<std::string> argv{"/usr/bin/python3", test::serverScript("smtp_server.py").string(), "--spool",
                                  spool.path().string(), "--login", kAddress, "--user", kUser, "--password", kPassword};
    argv.insert(argv.end(), extra.begin(), extra.end());
    server.emplace(argv);
    client.pause = 10ms;
    client.sockets().wait = 10s;
  }
  // A delivery to the test server; `port` picks the dialect, the server text
  // carries the real port.
  SmtpDelivery delivery(const std::string& port) {
    SmtpDelivery d;
    d.server = "127.0.0.1:" + std::to_string(server->port());
    d.port = port;
    d.tries = "once";
    d.mailAddress = kAddress;
    d.pop3User = kUser;
    d.pop3Password = kPassword;
    d.recipients = "jiro@example.jp";
    d.message = kMessage;
    d.quietMode = 0;
    return d;
  }
  int deliver(const SmtpDelivery& d) {
    return client.DeliverMessage(d, [this] {
      ++accepted;
      return storeSucceeds;
    });
  }
  std::string received(int n, const char* ext = ".eml") {
    return slurp(spool.path() / ("msg-" + std::to_string(n) + ext));
  }
  std::string authLog() { return slurp(spool.path() / "auth.log"); }
  int messagesReceived() {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(spool.path()))
      n += entry.path().extension() == ".eml";
    return n;
  }

  test::TempDir spool;
  std::optional<test::ServerProcess> server;
  RecordingUi ui;
  SmtpClient client{ui};
  int accepted = 0;  // times the sent copy was stored
  bool storeSucceeds = true;
};

// Dots are stuffed, a last line without an end gets CR LF, and lines that end
// in LF alone go out as CR LF lines.
TEST_F(SmtpServerTest, PlainExchangeDeliversWithDotStuffingAndProperLineEnds) {
  const std::pair<std::string, std::string> cases[] = {
      {"Subject: dots\r\n\r\n.hidden\r\n..two\r\nlast line without end",
       "Subject: dots\r\n\r\n.hidden\r\n..two\r\nlast line without end\r\n"},
      {"Subject: lf\n\n.hidden\nbody\n", "Subject: lf\r\n\r\n.hidden\r\nbody\r\n"},
  };
  start({});
  int n = 0;
  for (const auto& [sent, arrived] : cases) {
    SmtpDelivery d = delivery("25");
    d.recipients = "jiro@example.jp, saburo@example.jp";
    d.message = sent;
    EXPECT_EQ(deliver(d), kSmtpDelivered);
    EXPECT_EQ(accepted, ++n);
    EXPECT_EQ(received(n), arrived);
    EXPECT_EQ(received(n, ".env"), "taro@example.jp\njiro@example.jp\nsaburo@example.jp\n");
  }
  EXPECT_TRUE(ui.messages.empty()) << ui.texts()[0];
}

// aiosmtpd's own EHLO reply ("default") lists AUTH on a continuation line.
struct AuthCase {
  const char* ehlo;
  const char* mechanism;  // what the client must have used
};

class SmtpAuthTest : public SmtpServerTest, public ::testing::WithParamInterface<AuthCase> {};

TEST_P(SmtpAuthTest, Port587AuthenticatesWithTheOfferedMechanism) {
  start({"--ehlo", GetParam().ehlo});
  EXPECT_EQ(deliver(delivery("587")), kSmtpDelivered);
  EXPECT_EQ(authLog(), std::string(GetParam().mechanism) + " ok\n");
  EXPECT_EQ(received(1), kMessage);
}

INSTANTIATE_TEST_SUITE_P(Ehlo, SmtpAuthTest,
                         ::testing::Values(AuthCase{"cram-cont", "CRAM-MD5"}, AuthCase{"cram-last", "CRAM-MD5"},
                                           AuthCase{"default", "CRAM-MD5"}),
                         [](const auto& info) {
                           std::string name = info.param.ehlo;
                           std::erase(name, '-');
                           return name;
                         });

TEST_F(SmtpServerTest, RefusedAuthenticationReturnsOneWithTheMechanismsText) {
  for (const char* ehlo : {"cram-cont", "cram-last"}) {
    start({"--ehlo", ehlo});
    SmtpDelivery d = delivery("587");
    d.pop3Password = "wrong";
    d.quietMode = 1;  // the failure texts show whatever quiet mode is
    ui.messages.clear();
    EXPECT_EQ(deliver(d), kSmtpAuthRefused) << ehlo;
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{
                              localFromUtf8("認証 error"), localFromUtf8("ポート番号587での接続に失敗しました。\n 設定--SMTPHost設定で\n "
                                                     "ポート番号を 25 にしてください。")}));
    EXPECT_EQ(messagesReceived(), 0);
  }
}

TEST_F(SmtpServerTest, MissingPasswordOrAddressWarnsWithoutAuthenticating) {
  start({"--ehlo", "cram-cont"});
  SmtpDelivery noPassword = delivery("587"), noAddress = delivery("587");
  noPassword.pop3Password.clear();
  noAddress.mailAddress.clear();
  EXPECT_EQ(deliver(noPassword), kSmtpFailed);
  EXPECT_EQ(deliver(noAddress), kSmtpFailed);
  ASSERT_EQ(ui.messages.size(), 4u);
  EXPECT_EQ(ui.messages[0].caption, localFromUtf8("警告 PassWord"));
  EXPECT_EQ(ui.messages[2].caption, localFromUtf8("警告 Address"));
  EXPECT_EQ(ui.messages[2].text, localFromUtf8("設定 － SMTPHost設定 から、\n電子メールアドレスを\n入力してください。"));
  EXPECT_FALSE(std::filesystem::exists(spool.path() / "auth.log"));
}

TEST_F(SmtpServerTest, RefusalsShowTheirTextsOnlyWhenNotQuiet) {
  struct Case {
    std::vector<std::string> serverArgs;
    std::string port, text;
  };
  const Case cases[] = {
      {{"--auth-required"}, "25",
       "The mail server doesn't like the sender name,\nhave you set your mail address correctly?"},
      {{"--refuse", "jiro@example.jp"}, "25",
       "The mail server doesn't like the name jiro@example.jp.\nHave you set the 'To: ' field correctly?"},
  };
  for (const Case& c : cases) {
    for (int quiet : {0, 1}) {
      start(c.serverArgs);
      SmtpDelivery d = delivery(c.port);
      d.quietMode = quiet;
      ui.messages.clear();
      EXPECT_EQ(deliver(d), kSmtpFailed);
      EXPECT_EQ(ui.texts(), quiet ? std::vector<std::string>{} : std::vector<std::string>{c.text});
    }
  }
  EXPECT_EQ(accepted, 0);
  EXPECT_EQ(messagesReceived(), 0);
}

// The sent copy is stored once, after the server took the message data:
// never for an attempt dropped after 354, and a failed store is reported.
TEST_F(SmtpServerTest, SentCopyIsStoredOnceWhenTheDataIsAccepted) {
  start({"--drop-after-354", "1"});
  SmtpDelivery d = delivery("25");
  d.tries = "TWICE";
  EXPECT_EQ(deliver(d), kSmtpDelivered);
  EXPECT_EQ(client.attempts(), 2);
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(messagesReceived(), 1);
  const auto texts = ui.texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), "Try number 1 of 2.\n");
  EXPECT_EQ(texts.back(), "Try number 2 of 2.\n");

  start({"--drop-after-354", "1"});
  d = delivery("25");
  EXPECT_EQ(deliver(d), kSmtpFailed);
  EXPECT_EQ(accepted, 1);  // nothing stored for mail that never left

  start({});
  ui.messages.clear();
  storeSucceeds = false;
  d = delivery("25");
  d.quietMode = 1;
  EXPECT_EQ(deliver(d), kSmtpDelivered);
  EXPECT_EQ(ui.texts(),
            std::vector<std::string>{"The message was delivered, but its copy could not be stored in the sent folder."});
}

// A server on implicit TLS is a submission server: the client authenticates.
TEST_F(SmtpServerTest, ImplicitTlsAuthenticates) {
  test::TempDir certs;
  auto made = test::runTool("/bin/sh", {test::serverScript("make_test_certs.sh").string(), certs.path().string()});
  ASSERT_EQ(made.status, 0) << made.err;
  start({"--tls-cert", (certs.path() / "good.pem").string(), "--tls-key", (certs.path() / "good.key").string(),
         "--implicit-tls", "--auth-required"});
  SmtpDelivery d = delivery("25");
  d.tls = {TlsMode::Implicit, (certs.path() / "ca.pem").string()};
  EXPECT_EQ(deliver(d), kSmtpDelivered) << (ui.texts().empty() ? "" : ui.texts()[0]);
  EXPECT_EQ(authLog(), "CRAM-MD5 ok\n");
}

TEST_F(SmtpServerTest, EveryAttemptFailsAgainstAClosedPort) {
  start({});
  SmtpDelivery d = delivery("25");
  server->stop();
  d.tries = "3x";
  EXPECT_EQ(deliver(d), kSmtpFailed);
  EXPECT_EQ(client.attempts(), 3);
  EXPECT_EQ(ui.texts().back(), "Error: Mail server refused connection.");
}

TEST(SmtpScriptedPeer, MultiLineGreetingIsReadToItsLastLineBeforeHelo) {
  std::vector<std::string> commands;
  test::FakeServer server([&](test::FakePeer& peer) {
    peer.send("220-first\r\n");
    std::string early = peer.readSome(100, 300ms);  // nothing may come before the last line
    if (!early.empty()) commands.push_back("early:" + early);
    peer.send("220-second " + std::string(5000, 'x') + "\r\n220 ready\r\n");
    for (const char* reply : {"250 hi\r\n", "250 ok\r\n", "250 ok\r\n", "354 go\r\n"}) {
      commands.push_back(peer.readLine());
      peer.send(reply);
    }
    std::string line;
    while ((line = peer.readLine()) != ".\r\n" && !line.empty()) {
    }
    peer.send("250 queued\r\n");
    commands.push_back(peer.readLine());
    peer.send("221 bye\r\n");
  });
  RecordingUi ui;
  SmtpClient client(ui);
  SmtpDelivery d;
  d.server = "127.0.0.1";
  d.port = std::to_string(server.port());
  d.mailAddress = "a@b";
  d.recipients = "c@d";
  d.message = "x\r\n";
  d.tls.mode = TlsMode::Off;
  EXPECT_EQ(client.DeliverMessage(d, {}), kSmtpDelivered);
  ASSERT_EQ(commands.size(), 5u);
  EXPECT_EQ(commands[0].rfind("HELO ", 0), 0u);
  EXPECT_EQ(commands[1], "MAIL FROM:<a@b>\r\n");
  EXPECT_EQ(commands[2], "RCPT To: <c@d>\r\n");
  EXPECT_EQ(commands[3], "DATA\r\n");
  EXPECT_EQ(commands[4], "QUIT\r\n");
}

// A delivery to a scripted peer, plain unless the test says otherwise.
SmtpDelivery scriptedDelivery(const std::string& server) {
  SmtpDelivery d;
  d.server = server;
  d.mailAddress = "a@b";
  d.recipients = "c@d";
  d.message = "x\r\n";
  d.quietMode = 0;
  d.tls.mode = TlsMode::Off;
  return d;
}

// A man in the middle answers STARTTLS and, in the same piece, the replies of
// the rest of the exchange: none of them may be taken as coming over TLS.
TEST(SmtpScriptedPeer, RepliesSentWithTheStartTlsAnswerEndTheAttempt) {
  for (TlsMode mode : {TlsMode::StartTls, TlsMode::Auto}) {
    std::string afterStartTls;
    test::FakeServer server([&](test::FakePeer& peer) {
      peer.send("220 hi\r\n");
      peer.readLine();
      peer.send("250-hi\r\n250 STARTTLS\r\n");
      peer.readLine();
      peer.send("220 go ahead\r\n250 hi\r\n250 ok\r\n250 ok\r\n354 go\r\n250 queued\r\n221 bye\r\n");
      afterStartTls = peer.readSome(4096, 1s);
    });
    RecordingUi ui;
    SmtpClient client(ui);
    client.sockets().wait = 5s;
    SmtpDelivery d = scriptedDelivery("127.0.0.1:" + std::to_string(server.port()));
    d.tls.mode = mode;
    int stored = 0;
    EXPECT_EQ(client.DeliverMessage(d, [&] { return ++stored > 0; }), kSmtpFailed);
    EXPECT_EQ(stored, 0);
    EXPECT_EQ(afterStartTls, "");  // not even a handshake was started
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages[0].text, "TLS: the server sent data before the TLS handshake");
  }
}

// Every wait ends: a server that stops reading after 354, one that sends
// "250-" lines without end, one that trickles a greeting. Each keeps at it
// for 10 s unless the client gives up; the client must within a few waits.
TEST(SmtpScriptedPeer, StalledServersEndTheAttemptWithinTheWait) {
  using Script = std::function<void(test::FakePeer&)>;
  // (A peer that reads nothing may never see the client's close behind the
  // unread data, hence the flag.)
  std::atomic<bool> clientDone{false};
  const auto holdOn = [&](test::FakePeer& peer, const std::function<void()>& step) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < until && !peer.hungUp() && !clientDone) step();
  };
  const Script stopsReading = [&](test::FakePeer& peer) {
    peer.send("220 hi\r\n");
    for (const char* reply : {"250 hi\r\n", "250 ok\r\n", "250 ok\r\n", "354 go\r\n"}) {
      peer.readLine();
      peer.send(reply);
    }
    holdOn(peer, [] { std::this_thread::sleep_for(20ms); });  // reads nothing more
  };
  const Script endlessReply = [&](test::FakePeer& peer) {
    peer.send("220 hi\r\n");
    peer.readLine();
    std::string lines;
    for (int i = 0; i < 100; ++i) lines += "250-more\r\n";
    holdOn(peer, [&] {
      peer.send(lines);
      std::this_thread::sleep_for(1ms);
    });
  };
  const Script trickle = [&](test::FakePeer& peer) {
    holdOn(peer, [&] {
      peer.send("2");  // a greeting that never ends, one byte at a time
      std::this_thread::sleep_for(50ms);
    });
  };
  const std::pair<const char*, Script> cases[] = {
      {"stops reading", stopsReading}, {"endless reply", endlessReply}, {"trickle", trickle}};
  for (const auto& [name, script] : cases) {
    clientDone = false;
    test::FakeServer server(script);
    RecordingUi ui;
    SmtpClient client(ui);
    client.sockets().wait = 500ms;
    SmtpDelivery d = scriptedDelivery("127.0.0.1:" + std::to_string(server.port()));
    d.message = std::string(32 << 20, 'x') + "\r\n";  // more than the socket buffers hold
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(client.DeliverMessage(d, {}), kSmtpFailed) << name;
    EXPECT_LT(std::chrono::steady_clock::now() - began, 5s) << name;
    EXPECT_FALSE(ui.messages.empty()) << name;
    clientDone = true;
  }
}

TEST(SmtpScriptedPeer, DeliversToAnIpv6Address) {
  std::vector<std::string> commands;
  test::FakeServer server(
      [&](test::FakePeer& peer) {
        peer.send("220 hi\r\n");
        for (const char* reply : {"250 hi\r\n", "250 ok\r\n", "250 ok\r\n", "354 go\r\n"}) {
          commands.push_back(peer.readLine());
          peer.send(reply);
        }
        while (peer.readLine() != ".\r\n") {
        }
        peer.send("250 queued\r\n");
        peer.readLine();
        peer.send("221 bye\r\n");
      },
      1, true);
  RecordingUi ui;
  SmtpClient client(ui);
  SmtpDelivery d = scriptedDelivery("[::1]:" + std::to_string(server.port()));
  EXPECT_EQ(client.DeliverMessage(d, {}), kSmtpDelivered) << (ui.texts().empty() ? "" : ui.texts()[0]);
  ASSERT_EQ(commands.size(), 4u);
  EXPECT_EQ(commands[3], "DATA\r\n");
}

}  // namespace
}  // namespace zuv::net
