// The one TCP socket-and-address layer of the mail protocols: resolves a
// host and service for any address family (an address in numeric form is
// used as it is, never looked up), connects within a time limit, and waits
// for a socket with a limit. The sockets it gives are non-blocking; TLS
// (client/net/tls_channel.h) is put on top of them by the protocols.
#pragma once

#include <chrono>
#include <string>

namespace zuv {

enum class TcpConnectStatus {
  Ok,
  CantResolve,       // the host or service has no address
  CantCreateSocket,  // no socket of any resolved family could be made
  Refused,           // every address refused the connection
  TimedOut,          // the limit ran out before a connection was made
  Failed,            // another error (error says which)
};

struct TcpConnectResult {
  int fd = -1;  // a connected non-blocking socket when status is Ok
  TcpConnectStatus status = TcpConnectStatus::Failed;
  int error = 0;  // the errno of the last failure
};

// Tries the addresses of host:service in turn until one connects; the whole
// attempt takes at most `limit`.
TcpConnectResult tcpConnect(const std::string& host, const std::string& service, std::chrono::milliseconds limit);

// Waits until `fd` is ready for `events` (poll flags), at most `limit`:
// 1 ready, 0 the limit ran out, -1 an error (errno set).
int tcpWait(int fd, short events, std::chrono::milliseconds limit);

}  // namespace zuv
