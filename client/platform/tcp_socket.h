// The one TCP socket-and-address layer of the mail protocols: resolves a
// host and service for any address family (an address in numeric form is
// used as it is, never looked up), connects within a time limit, and waits
// for a socket with a limit. The sockets it gives are non-blocking; TLS
// (client/net/tls_channel.h) is put on top of them by the protocols.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

struct addrinfo;

namespace zuv {

enum class TcpConnectStatus {
  Ok,
  CantResolve,       // the host or service has no address
  CantCreateSocket,  // no socket of any resolved family could be made
  Refused,           // every address refused the connection
  TimedOut,          // the limit ran out before a connection was made
  Failed,            // another error (error says which)
  InProgress,        // TcpConnector: wait until fd() is writable, then finish()
};

struct TcpConnectResult {
  int fd = -1;  // a connected non-blocking socket when status is Ok
  TcpConnectStatus status = TcpConnectStatus::Failed;
  int error = 0;  // the errno of the last failure
};

// A connection made without blocking, for callers that wait in an event
// loop: start() resolves (a numeric address is never looked up) and starts
// connecting to the first address; while the status is InProgress the caller
// waits until fd() is writable and calls finish(), which either completes
// the connection or moves on to the next address. The socket is closed with
// the connector unless take() handed it over.
class TcpConnector {
 public:
  TcpConnector() = default;
  TcpConnector(const TcpConnector&) = delete;
  TcpConnector& operator=(const TcpConnector&) = delete;
  ~TcpConnector();

  TcpConnectStatus start(const std::string& host, const std::string& service);
  TcpConnectStatus finish();
  // Gives up the address being tried (the caller's wait ran out).
  void abandon();
  int fd() const { return fd_; }
  int take();
  int error() const { return error_; }

 private:
  TcpConnectStatus tryNext();
  TcpConnectStatus failed(int error);

  ::addrinfo* list_ = nullptr;
  ::addrinfo* next_ = nullptr;
  int fd_ = -1;
  int error_ = 0;
  TcpConnectStatus last_ = TcpConnectStatus::CantCreateSocket;
};

// Tries the addresses of host:service in turn until one connects; the whole
// attempt takes at most `limit`. When `stop` is given, the attempt also ends
// (Failed, ECANCELED) within a tenth of a second of it turning true.
TcpConnectResult tcpConnect(const std::string& host, const std::string& service, std::chrono::milliseconds limit,
                            const std::atomic<bool>* stop = nullptr);

// Waits until `fd` is ready for `events` (poll flags), at most `limit`:
// 1 ready, 0 the limit ran out, -1 an error (errno set).
int tcpWait(int fd, short events, std::chrono::milliseconds limit);

}  // namespace zuv
