// POSIX implementation of the TCP socket-and-address layer (see tcp_socket.h).
#include "platform/tcp_socket.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zuv {

// Polls once per pass with whatever remains of the deadline, so a signal (EINTR) restarts the wait
// for the time left rather than the full limit, and a zero or negative remainder polls without
// waiting. Any ready result counts as 1, including one whose revents holds only an error or
// hang-up flag.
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

// Closes a socket that take() did not hand over and frees the resolved list; abandon() and take()
// leave fd_ at -1 so nothing is closed twice.
TcpConnector::~TcpConnector() {
  if (fd_ >= 0) ::close(fd_);
  if (list_) ::freeaddrinfo(list_);
}

TcpConnectStatus TcpConnector::start(const std::string& host, const std::string& service) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // On a failed lookup list_ is set back to null so the destructor frees nothing; an empty host is
  // refused before any lookup is made.
  if (host.empty() || ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list_) != 0 || !list_) {
    list_ = nullptr;
    return last_ = TcpConnectStatus::CantResolve;
  }
  next_ = list_;
  return tryNext();
}

// Called only while fd_ holds the socket of the address that just failed; the status recorded here
// (Refused for ECONNREFUSED, else Failed) is the one that remains when no further address is left
// to try.
TcpConnectStatus TcpConnector::failed(int error) {
  ::close(fd_);
  fd_ = -1;
  error_ = error;
  last_ = error == ECONNREFUSED ? TcpConnectStatus::Refused : TcpConnectStatus::Failed;
  return tryNext();
}

TcpConnectStatus TcpConnector::tryNext() {
  // next_ is moved past an address before connecting, so a failed() call made from here resumes at
  // the following one; if no socket can be made for any address, last_ keeps its earlier value,
  // CantCreateSocket on a first pass.
  for (; next_; next_ = next_->ai_next) {
    fd_ = ::socket(next_->ai_family, next_->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, next_->ai_protocol);
    if (fd_ < 0) {
      error_ = errno;
      continue;
    }
    const addrinfo* a = next_;
    next_ = next_->ai_next;
    if (::connect(fd_, a->ai_addr, a->ai_addrlen) == 0) return last_ = TcpConnectStatus::Ok;
    // A connect that completes at once is as good as one in progress.
    if (errno == EINPROGRESS) return last_ = TcpConnectStatus::InProgress;
    return failed(errno);
  }
  return last_;
}

TcpConnectStatus TcpConnector::finish() {
  if (last_ != TcpConnectStatus::InProgress) return last_;
  int error = 0;
  socklen_t length = sizeof error;
  // SO_ERROR reports how the pending connect ended; if it cannot be read, that call's errno is
  // used in its place.
  if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
  if (error == EINPROGRESS) return last_;
  if (error != 0) return failed(error);
  // No error yet need not mean connected: only a peer address says so.
  sockaddr_storage peer{};
  socklen_t peerLength = sizeof peer;
  if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0) return last_ = TcpConnectStatus::Ok;
  // ENOTCONN means the connect is still under way, so the status stays InProgress; any other error
  // moves on to the next address.
  return errno == ENOTCONN ? last_ : failed(errno);
}

void TcpConnector::abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  next_ = nullptr;
  error_ = ETIMEDOUT;
  last_ = TcpConnectStatus::TimedOut;
}

// After this the caller owns the socket and the destructor no longer closes it.
int TcpConnector::take() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

TcpConnectResult tcpConnect(const std::string& host, const std::string& service, std::chrono::milliseconds limit,
                            const std::atomic<bool>* stop) {
  using Clock = std::chrono::steady_clock;
  // With a stop flag each wait lasts at most 100 ms so the flag is checked that often: a 250 ms
  // limit waits 100, 100 and 50 ms, and only a zero result once the deadline has passed abandons
  // the attempt.
  constexpr std::chrono::milliseconds kStopCheck{100};
  const auto deadline = Clock::now() + limit;
  TcpConnector connector;
  TcpConnectStatus status = connector.start(host, service);
  while (status == TcpConnectStatus::InProgress) {
    if (stop && stop->load()) {
      connector.abandon();
      // stopped keeps its default Failed status and fd of -1; only error tells that the attempt
      // was cancelled.
      TcpConnectResult stopped;
      stopped.error = ECANCELED;
      return stopped;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    const int ready = tcpWait(connector.fd(), POLLOUT, stop ? std::min(left, kStopCheck) : left);
    if (ready == 0 && stop && Clock::now() < deadline) continue;
    if (ready == 0) {
      // The limit is for the whole attempt.
      connector.abandon();
      status = TcpConnectStatus::TimedOut;
      break;
    }
    // A readiness or poll error goes to finish(), which reads the socket's own error; when
    // finish() moves on to a further address, the same deadline still covers it.
    status = connector.finish();
  }
  TcpConnectResult result;
  result.status = status;
  // The errno of the last address that failed, 0 on success.
  result.error = status == TcpConnectStatus::Ok ? 0 : connector.error();
  if (status == TcpConnectStatus::Ok) result.fd = connector.take();
  return result;
}

}  // namespace zuv
