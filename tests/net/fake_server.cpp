#include "fake_server.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace zuv::test {

void FakePeer::send(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

std::string FakePeer::readSome(std::size_t max, std::chrono::milliseconds wait) {
  if (!pending_.empty()) {
    std::string out = pending_.substr(0, max);
    pending_.erase(0, out.size());
    return out;
  }
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return {};
  std::string out(max, '\0');
  ssize_t n = ::recv(fd_, out.data(), max, 0);
  out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return out;
}

std::string FakePeer::readLine(std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (auto at = pending_.find('\n'); at != std::string::npos) {
      std::string line = pending_.substr(0, at + 1);
      pending_.erase(0, at + 1);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
    char buffer[4096];
    ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return {};
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

bool FakePeer::hungUp() const {
  pollfd p{fd_, POLLRDHUP, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void FakePeer::waitClosed(std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  char buffer[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    if (::recv(fd_, buffer, sizeof buffer, 0) <= 0) return;
  }
}

void servePop3(FakePeer& peer, const std::vector<FakeMessage>& messages, std::vector<std::string>* commands) {
  peer.send("+OK ready\r\n");
  for (;;) {
    std::string line = peer.readLine();
    if (line.empty()) return;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (commands) commands->push_back(line);
    const std::string verb = line.substr(0, line.find(' '));
    const std::size_t n = line.size() > verb.size() ? std::strtoul(line.c_str() + verb.size() + 1, nullptr, 10) : 0;
    const FakeMessage* message = n >= 1 && n <= messages.size() ? &messages[n - 1] : nullptr;
    if (verb == "CAPA") {
      peer.send("+OK\r\nUSER\r\nUIDL\r\n.\r\n");
    } else if (verb == "STAT") {
      peer.send("+OK " + std::to_string(messages.size()) + " 0\r\n");
    } else if (verb == "LIST" || verb == "UIDL" || verb == "RETR") {
      if (!message) {
        peer.send("-ERR no such message\r\n");
      } else if (verb == "LIST") {
        peer.send("+OK " + std::to_string(n) + " " + std::to_string(message->listed) + "\r\n");
      } else if (verb == "UIDL") {
        peer.send(message->uidlAnswer);
      } else {
        peer.send("+OK\r\n");
        message->body(peer);
        peer.send(".\r\n");
      }
    } else if (verb == "QUIT") {
      peer.send("+OK bye\r\n");
      return;
    } else {
      peer.send("+OK\r\n");
    }
  }
}

void trickleTlsAfterStls(FakePeer& peer, std::chrono::milliseconds interval, std::chrono::milliseconds limit) {
  peer.send("+OK ready\r\n");
  for (std::string line; !(line = peer.readLine()).empty();) {
    if (line.starts_with("CAPA")) {
      peer.send("+OK\r\nSTLS\r\nUSER\r\n.\r\n");
      continue;
    }
    if (!line.starts_with("STLS")) return;
    peer.send("+OK begin TLS\r\n");
    if (peer.readSome(4096, std::chrono::seconds(10)).empty()) return;  // the client's hello
    // A handshake record of 16 KiB announced; its body follows byte by byte.
    const std::string record = std::string("\x16\x03\x03\x40\x00", 5) + std::string(16384, 'x');
    const auto end = std::chrono::steady_clock::now() + limit;
    for (std::size_t i = 0; i < record.size() && !peer.hungUp() && std::chrono::steady_clock::now() < end; ++i) {
      peer.send(record.substr(i, 1));
      std::this_thread::sleep_for(interval);
    }
    return;
  }
}

FakeServer::FakeServer(Script script, int connections, bool ipv6) {
  listener_ = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_storage address{};
  socklen_t length = 0;
  if (ipv6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&address);
    a->sin6_family = AF_INET6;
    a->sin6_addr = in6addr_loopback;
    length = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&address);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof *a;
  }
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 4) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("fake server cannot listen");
  port_ = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                     : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  thread_ = std::thread([this, script, connections] {
    for (int i = 0; i < connections; ++i) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 30000) <= 0) return;
      int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      FakePeer peer(fd);
      script(peer);
      ::close(fd);
    }
  });
}

FakeServer::~FakeServer() {
  if (thread_.joinable()) thread_.join();
  ::close(listener_);
}

}  // namespace zuv::test
