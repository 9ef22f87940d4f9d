// TLS for both clients with a throw-away test CA: aiosmtpd with implicit TLS
// and STARTTLS, Dovecot with implicit TLS and STLS; a certificate for another
// name, and one from a CA the client was not told to trust, are refused; a
// handshake trickled byte by byte ends within its time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "fake_server.h"
#include "net/pop3_download.h"
#include "net/smtp_client.h"
#include "pop3_settings.h"
#include "server_process.h"
#include "support/recording_ui.h"
#include "support/start_dir.h"
#include "support/temp_dir.h"
#include "platform/tcp_socket.h"
#include "support/tool_run.h"

namespace zuv::net {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class TlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    certs = new test::TempDir;
    auto made = test::runTool("/bin/sh", {test::serverScript("make_test_certs.sh").string(), certs->path().string()});
    ASSERT_EQ(made.status, 0) << made.err;
  }
  static void TearDownTestSuite() {
    delete certs;
    certs = nullptr;
  }
  static std::string cert(const std::string& name) { return (certs->path() / name).string(); }
  static std::vector<std::string> tlsArgs(const std::string& which, bool implicit) {
    std::vector<std::string> a{"--tls-cert", cert(which + ".pem"), "--tls-key", cert(which + ".key")};
    if (implicit) a.push_back("--implicit-tls");
    return a;
  }
  static inline test::TempDir* certs = nullptr;
};

struct TlsCase {
  const char* name;
  TlsMode mode;
  const char* serverCert;
  bool trustTestCa;
  bool succeeds;
};

const TlsCase kCases[] = {
    {"Implicit", TlsMode::Implicit, "good", true, true},
    {"StartTls", TlsMode::StartTls, "good", true, true},
    {"WrongHostName", TlsMode::Implicit, "wrong", true, false},
    {"WrongHostNameStartTls", TlsMode::StartTls, "wrong", true, false},
    {"UntrustedCa", TlsMode::Implicit, "good", false, false},
    // By default STARTTLS / STLS is used whenever the server offers it, with
    // the same check: a wrong certificate fails rather than send in the clear.
    {"ByDefault", TlsMode::Auto, "good", true, true},
    {"ByDefaultWrongHostName", TlsMode::Auto, "wrong", true, false},
};

class TlsCaseTest : public TlsTest, public ::testing::WithParamInterface<TlsCase> {};

TEST_P(TlsCaseTest, SmtpDelivery) {
  const TlsCase& c = GetParam();
  test::TempDir spool;
  // Implicit TLS means a submission server: the client authenticates there.
  std::vector<std::string> argv{"/usr/bin/python3", test::serverScript("smtp_server.py").string(), "--spool",
                                spool.path().string(), "--login", "a@example.jp", "--password", "pw"};
  for (auto& a : tlsArgs(c.serverCert, c.mode == TlsMode::Implicit)) argv.push_back(a);
  test::ServerProcess server(argv);
  RecordingUi ui;
  SmtpClient client(ui);
  client.sockets().wait = 10s;
  SmtpDelivery d;
  d.server = "127.0.0.1";
  d.port = std::to_string(server.port());
  d.mailAddress = "a@example.jp";
  d.pop3Password = "pw";
  d.recipients = "b@example.jp";
  d.message = "Subject: tls\r\n\r\nsecret\r\n";
  d.tls = {c.mode, c.trustTestCa ? cert("ca.pem") : ""};
  EXPECT_EQ(client.DeliverMessage(d, {}), c.succeeds ? kSmtpDelivered : kSmtpFailed);
  EXPECT_EQ(fs::exists(spool.path() / "msg-1.eml"), c.succeeds);
  if (!c.succeeds) {
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages[0].caption, "TLS");
    EXPECT_NE(ui.messages[0].text.find("certificate was refused"), std::string::npos) << ui.messages[0].text;
  }
}

TEST_P(TlsCaseTest, Pop3Download) {
  const TlsCase& c = GetParam();
  test::TempDir dir;
  test::ScopedStartDir start(dir.path());
  AppSettings settings = test::localPop3Settings(dir.path(), "u", "p");
  fs::create_directories(dir.path() / "d/mail/new");
  std::ofstream(dir.path() / "d/mail/new/m1", std::ios::binary) << "From: a@example.jp\r\nSubject: s\r\n\r\nx\r\n";
  std::vector<std::string> argv{"/usr/bin/python3", test::serverScript("pop3_server.py").string(), "--root",
                                (dir.path() / "d").string(), "--user", "u", "--password", "p"};
  for (auto& a : tlsArgs(c.serverCert, c.mode == TlsMode::Implicit)) argv.push_back(a);
  test::ServerProcess server(argv);
  settings.pop3Port = std::to_string(server.port());
  RecordingUi ui;
  CSQMailBoxDoc doc(settings, ui);
  Pop3Options options;
  options.wait = 10s;
  options.tls = {c.mode, c.trustTestCa ? cert("ca.pem") : ""};
  EXPECT_EQ(runPop3Download(settings, doc, ui, options), c.succeeds ? Pop3Outcome::Completed : Pop3Outcome::TlsFailed);
  EXPECT_EQ(doc.ListFolder(kStateInbox).size(), c.succeeds ? 1u : 0u);
  if (!c.succeeds) {
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages[0].caption, "TLS");
    EXPECT_NE(ui.messages[0].text.find("certificate was refused"), std::string::npos) << ui.messages[0].text;
  }
}

// A server that sends its part of the handshake a byte at a time, each byte
// well inside the wait: the handshake still ends when the wait is over,
// counted from its start.
TEST(TlsTrickle, HandshakeEndsWithinOneWaitHoweverTheBytesAreSpread) {
  using Clock = std::chrono::steady_clock;
  {
    test::FakeServer server([](test::FakePeer& peer) {
      peer.readSome(4096, 10s);
      for (int i = 0; i < 100 && !peer.hungUp(); ++i) {
        peer.send(i < 5 ? std::string("\x16\x03\x03\x40\x00", 5).substr(static_cast<std::size_t>(i), 1) : "x");
        std::this_thread::sleep_for(200ms);
      }
    });
    const TcpConnectResult connected = tcpConnect("127.0.0.1", std::to_string(server.port()), 5s);
    ASSERT_EQ(connected.status, TcpConnectStatus::Ok);
    const Clock::time_point begun = Clock::now();
    std::string error;
    EXPECT_EQ(TlsChannel::open(connected.fd, "127.0.0.1", {}, 1500ms, error), nullptr);
    EXPECT_LT(Clock::now() - begun, 3s);
    EXPECT_EQ(error, kTlsHandshakeTimedOut);
    ::close(connected.fd);
  }

  // The same in a download's steps, after STLS.
  test::TempDir dir;
  test::ScopedStartDir start(dir.path());
  AppSettings settings = test::localPop3Settings(dir.path(), "u", "p");
  test::FakeServer server([](test::FakePeer& peer) { test::trickleTlsAfterStls(peer, 200ms, 20s); });
  settings.pop3Port = std::to_string(server.port());
  RecordingUi ui;
  CSQMailBoxDoc doc(settings, ui);
  Pop3Options options;
  options.wait = 1500ms;
  options.tls = {TlsMode::StartTls, {}};
  const Clock::time_point begun = Clock::now();
  EXPECT_EQ(runPop3Download(settings, doc, ui, options), Pop3Outcome::TlsFailed);
  EXPECT_LT(Clock::now() - begun, 3s);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].caption, "TLS");
  EXPECT_EQ(ui.messages[0].text, kTlsHandshakeTimedOut);
}

INSTANTIATE_TEST_SUITE_P(Modes, TlsCaseTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zuv::net
