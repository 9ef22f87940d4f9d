// `zuv fetch` and `zuv deliver` in a fresh start directory, against Dovecot
// and aiosmtpd on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fake_server.h"
#include "server_process.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace zuv::test {
namespace {

namespace fs = std::filesystem;

class NetCommandsTest : public ::testing::Test {
 protected:
  NetCommandsTest() {
    start = dir.path() / "s";
    fs::create_directories(start);
    ::setenv("ZUV_REGISTRY", (dir.path() / "registry.ini").c_str(), 1);
    EXPECT_EQ(zuv({"init"}).status, 0);
  }
  ToolResult zuv(const std::vector<std::string>& args) { return runTool(binPath("zuv"), args, start); }
  int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

  TempDir dir;
  fs::path start;
};

TEST_F(NetCommandsTest, FetchStoresNewMailAndExitsZeroWhenNothingIsNew) {
  fs::create_directories(dir.path() / "d/mail/new");
  for (const char* uid : {"m1", "m2"})
    std::ofstream(dir.path() / "d/mail/new" / uid, std::ios::binary)
        << "From: a@example.jp\r\nSubject: " << uid << "\r\n\r\nhello\r\n";
  ServerProcess dovecot({"/usr/bin/python3", serverScript("pop3_server.py").string(), "--root",
                         (dir.path() / "d").string(), "--user", "taro", "--password", "pw"});
  ASSERT_EQ(zuv({"settings", "set", "pop3Server", "127.0.0.1", "pop3Port", std::to_string(dovecot.port()), "pop3User",
                 "taro", "savePassword", "1", "leaveOnServer", "1"})
                .status,
            0);
  // The password comes on standard input, not on the command line.
  const char* feed = "import subprocess, sys\nsys.exit(subprocess.run(sys.argv[1:], input=b'pw\\n').returncode)\n";
  ASSERT_EQ(runTool("/usr/bin/python3", {"-c", feed, binPath("zuv").string(), "settings", "set", "pop3Password", "-"},
                    start)
                .status,
            0);
  ToolResult first = zuv({"fetch"});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.err.find("受信終了しました。"), std::string::npos) << first.err;
  EXPECT_EQ(lines(zuv({"list", "inbox"}).out), 2);
  ToolResult second = zuv({"fetch"});
  EXPECT_EQ(second.status, 0);
  EXPECT_NE(second.err.find("未読メールはありません。(UIDL)"), std::string::npos) << second.err;
  EXPECT_EQ(lines(zuv({"list", "inbox"}).out), 2);

  ASSERT_EQ(zuv({"settings", "set", "pop3Password", "bad"}).status, 0);
  ToolResult refused = zuv({"fetch"});
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(refused.err.find("Wrong Password"), std::string::npos) << refused.err;
  dovecot.stop();
  EXPECT_NE(zuv({"fetch"}).status, 0);
}

TEST_F(NetCommandsTest, DeliverSendsThroughTheProfileAndKeepsTheSentCopy) {
  TempDir spool;
  ServerProcess smtp({"/usr/bin/python3", serverScript("smtp_server.py").string(), "--spool", spool.path().string()});
  ASSERT_EQ(zuv({"settings", "set", "smtpHost", "127.0.0.1:" + std::to_string(smtp.port()), "mailAddress",
                 "taro@example.jp", "smtpPort", "25", "smtpTries", "once"})
                .status,
            0);
  ASSERT_EQ(zuv({"smtp-host", "set"}).status, 0);
  const std::string message = "From: taro@example.jp\r\nTo: jiro@example.jp\r\nSubject: sent\r\n\r\nbody\r\n";
  std::ofstream(start / "out.eml", std::ios::binary) << message;
  ToolResult sent = zuv({"deliver", "out.eml", "--to", "Jiro <jiro@example.jp>"});
  EXPECT_EQ(sent.status, 0) << sent.err;
  EXPECT_EQ(readFile(spool.path() / "msg-1.eml"), Bytes(message.begin(), message.end()));
  const std::string sentList = zuv({"list", "sent"}).out;
  EXPECT_EQ(lines(sentList), 1);
  EXPECT_NE(sentList.find("sent"), std::string::npos);

  smtp.stop();
  ToolResult failed = zuv({"deliver", "out.eml", "--to", "jiro@example.jp"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("code number 1 "), std::string::npos) << failed.err;
}

// A server that trickles its TLS handshake a byte a second after STLS keeps
// `zuv fetch` no longer than the 30-second wait.
TEST_F(NetCommandsTest, FetchEndsWithinTheWaitWhenTheHandshakeTrickles) {
  using namespace std::chrono_literals;
  FakeServer server([](FakePeer& peer) { trickleTlsAfterStls(peer, 1s, 90s); });
  ASSERT_EQ(zuv({"settings", "set", "pop3Server", "127.0.0.1", "pop3Port", std::to_string(server.port()), "pop3User",
                 "taro", "pop3Password", "pw", "savePassword", "1"})
                .status,
            0);
  const auto begun = std::chrono::steady_clock::now();
  const ToolResult fetched = zuv({"fetch", "--tls", "starttls"});
  const auto took = std::chrono::steady_clock::now() - begun;
  EXPECT_EQ(fetched.status, 4) << fetched.err;
  EXPECT_NE(fetched.err.find("did not complete the handshake in time"), std::string::npos) << fetched.err;
  // 30 s of handshake, and the program's start and end under the
  // sanitizers; the server would go on for 90 s.
  EXPECT_LT(took, 40s);
}

// A server that sends a 300 MB message under a small LIST size: the fetch
// skips it as it arrives, names it, stores the next one, and its memory
// stays far below the message's size.
TEST_F(NetCommandsTest, HugeMessageIsSkippedInBoundedMemoryAndTheRunGoesOn) {
  constexpr std::size_t kChunk = 1 << 20, kChunks = 300;
  FakeServer server([](FakePeer& peer) {
    const std::string chunk = std::string(kChunk - 2, 'z') + "\r\n";
    servePop3(peer, {{"+OK 1 huge\r\n", 1000,
                      [&](FakePeer& p) {
                        p.send("Subject: huge\r\n\r\n");
                        for (std::size_t i = 0; i < kChunks; ++i) p.send(chunk);
                      }},
                     {"+OK 2 small\r\n", 30, [](FakePeer& p) { p.send("Subject: small\r\n\r\nhello\r\n"); }}});
  });
  ASSERT_EQ(zuv({"settings", "set", "pop3Server", "127.0.0.1", "pop3Port", std::to_string(server.port()), "pop3User",
                 "taro", "pop3Password", "pw", "savePassword", "1", "leaveOnServer", "1"})
                .status,
            0);
  // Measured from a small parent: a child spawned from this test process
  // would count the test's own memory as its peak.
  const char* measure =
      "import resource, subprocess, sys\n"
      "code = subprocess.call(sys.argv[1:])\n"
      "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)\n"
      "sys.exit(code)\n";
  ToolResult fetched = runTool("/usr/bin/python3", {"-c", measure, binPath("zuv").string(), "fetch"}, start);
  EXPECT_EQ(fetched.status, 0) << fetched.err;
  EXPECT_NE(fetched.err.find("Message 1 (id huge) is larger than the limit of 104857600 bytes"), std::string::npos)
      << fetched.err;
  const std::string inbox = zuv({"list", "inbox"}).out;
  EXPECT_EQ(lines(inbox), 1);
  EXPECT_NE(inbox.find("small"), std::string::npos);
  EXPECT_LT(std::stol(fetched.out), 150 * 1024);  // KiB; the message is 300 MiB
}

}  // namespace
}  // namespace zuv::test
