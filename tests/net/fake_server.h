// A scripted TCP peer on 127.0.0.1, only for what a real server cannot show
// (split greetings, over-long lines, silence, a dropped connection). Each
// accepted connection runs the script in a background thread.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace zuv::test {

class FakePeer {
 public:
  explicit FakePeer(int fd) : fd_(fd) {}
  void send(const std::string& bytes);
  // One line with its LF; empty when the peer closed or `wait` ran out.
  std::string readLine(std::chrono::milliseconds wait = std::chrono::seconds(10));
  // Whatever arrives within `wait`, at most `max` bytes.
  std::string readSome(std::size_t max, std::chrono::milliseconds wait);
  // Waits until the client closes (or `wait` runs out).
  void waitClosed(std::chrono::milliseconds wait = std::chrono::seconds(10));
  // The client has closed its side; nothing is read to find out.
  bool hungUp() const;

 private:
  int fd_;
  std::string pending_;
};

class FakeServer {
 public:
  using Script = std::function<void(FakePeer&)>;
  // Serves `connections` connections in turn, each with `script`, on
  // 127.0.0.1 or (ipv6) on ::1.
  explicit FakeServer(Script script, int connections = 1, bool ipv6 = false);
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;
  ~FakeServer();  // waits for the script to end
  int port() const { return port_; }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// A mailbox served by a scripted POP3 peer: any user and password, the
// messages in order. Each message's answers are set by the test, so that it
// can lie (a LIST size that is not the real one, a UIDL answer without an id)
// and send its text in any way (`body` writes it, dot-stuffed, without the
// final "." line).
struct FakeMessage {
  std::string uidlAnswer;  // "+OK n id\r\n" or whatever the test wants
  long listed = 0;
  std::function<void(FakePeer&)> body;
};
// Serves CAPA (no STLS), USER, PASS, STAT, LIST n, UIDL n, RETR n, DELE n and QUIT until
// QUIT or the client closes; records every command received.
void servePop3(FakePeer& peer, const std::vector<FakeMessage>& messages, std::vector<std::string>* commands = nullptr);

// A POP3 server that offers STLS (in CAPA too) and, once the client's hello
// has come, sends the start of a TLS record one byte every `interval`, never
// completing it, until the client hangs up or `limit` has passed.
void trickleTlsAfterStls(FakePeer& peer, std::chrono::milliseconds interval, std::chrono::milliseconds limit);

}  // namespace zuv::test
