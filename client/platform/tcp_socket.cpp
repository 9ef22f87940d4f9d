// POSIX implementation of the TCP socket-and-address layer (see tcp_socket.h).
#include "platform/tcp_socket.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace zuv {

int tcpWait(int fd, short events, std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limit;
  pollfd p{fd, events, 0};
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    const int n = ::poll(&p, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
    if (n < 0 && errno == EINTR) continue;
    return n < 0 ? -1 : (n == 0 ? 0 : 1);
  }
}

TcpConnectResult tcpConnect(const std::string& host, const std::string& service, std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limit;
  TcpConnectResult result;
  addrinfo hints{}, *list = nullptr;
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  if (host.empty() || ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0 || !list) {
    result.status = TcpConnectStatus::CantResolve;
    return result;
  }
  result.status = TcpConnectStatus::CantCreateSocket;
  for (addrinfo* a = list; a; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      result.error = errno;
      continue;
    }
    int error = 0;
    if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      error = errno;
      if (error == EINPROGRESS) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const int ready = tcpWait(fd, POLLOUT, left);
        if (ready == 0) {
          ::close(fd);
          result.status = TcpConnectStatus::TimedOut;
          result.error = ETIMEDOUT;
          break;  // the limit is for the whole attempt
        }
        socklen_t length = sizeof error;
        if (ready < 0) error = errno;
        else ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
      }
    }
    if (error == 0) {
      result.fd = fd;
      result.status = TcpConnectStatus::Ok;
      result.error = 0;
      break;
    }
    ::close(fd);
    result.error = error;
    result.status = error == ECONNREFUSED ? TcpConnectStatus::Refused : TcpConnectStatus::Failed;
  }
  ::freeaddrinfo(list);
  return result;
}

}  // namespace zuv
