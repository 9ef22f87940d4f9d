// The socket layer under the SMTP client: one blocking-style TCP connection
// per delivery attempt, read one byte at a time from a 512-byte input buffer,
// written directly or through a 512-byte output buffer. Every operation
// returns an integer code, 0 for success; 4001..4017 are the layer's own
// failures (netsockMessage gives their texts), codes of 5000 and above are
// operating-system error numbers plus 5000 (the Windows convention of "error
// number less 5000" taken literally would give negative numbers on Linux,
// whose errno values are small), -5001 is a failed host-name query.
//
// The connect is non-blocking and bounded like every other wait: each wait
// (poll) lasts at most `wait` (30 s; tests shorten it); a write that cannot go
// on within it ends with 4013. Addresses of any family are connected through
// the platform's TCP layer. The "unexpected" failures are shown through
// the Ui with an OK button whatever quiet mode is, and kept as lastError().
//
// A connection may carry a TLS channel (netsock_start_tls); reads and writes
// then go through it and everything above stays the same.
//
// The POP3 download shares the TCP layer but not these buffers.
// Single-threaded.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "net/cancellation.h"
#include "net/tls_channel.h"
#include "platform/ui.h"

namespace zuv::net {

enum NetsockCode : int {
  kNetsockOk = 0,
  kNetsockNoMemory = 4001,
  kNetsockSendError = 4002,
  kNetsockInitError = 4003,
  kNetsockVersion = 4004,
  kNetsockVersionDll = 4005,
  kNetsockNotReady = 4006,
  kNetsockCantResolveHost = 4007,
  kNetsockCantCreateSocket = 4008,
  kNetsockReadError = 4009,
  kNetsockNotSocket = 4010,
  kNetsockBusy = 4011,
  kNetsockCloseError = 4012,
  kNetsockWaitABit = 4013,  // also: a wait that ran out
  kNetsockCantResolveService = 4014,
  kNetsockCantConnect = 4015,
  kNetsockDropped = 4016,
  kNetsockRefused = 4017,
  kNetsockTlsFailed = 4018,  // our own: TLS handshake or certificate check
  kNetsockOsErrorBase = 5000,
  kNetsockHostNameFailed = -5001,
};

// The fixed text of a code from 4001 to 4018, else
// "error %d in function '%s'" with the code and `operation`.
std::string netsockMessage(int code, const std::string& operation);

inline constexpr std::size_t kNetsockBufferBytes = 512;
// The most a single send writes: a long message goes out in pieces, each
// after its own wait for the socket.
inline constexpr std::size_t kNetsockSendChunk = 1024;

struct NetConnection {
  int fd = -1;
  std::array<char, kNetsockBufferBytes> input{};
  std::size_t inputCount = 0, inputPos = 0;
  std::array<char, kNetsockBufferBytes> output{};
  std::size_t outputCount = 0;
  std::chrono::milliseconds wait{30000};
  // When set, no wait goes past it (a reply must be complete by then).
  std::chrono::steady_clock::time_point deadline{};
  std::unique_ptr<TlsChannel> tls;  // set by netsock_start_tls
};

class SocketLayer {
 public:
  explicit SocketLayer(Ui& ui) : ui_(ui) {}
  SocketLayer(const SocketLayer&) = delete;
  SocketLayer& operator=(const SocketLayer&) = delete;
  ~SocketLayer();

  // Every wait of every connection opened from now on.
  std::chrono::milliseconds wait{30000};
  // When set, ends connects and connections from another thread.
  Cancellation* cancellation = nullptr;

  int netsock_connect(const std::string& host, const std::string& service, NetConnection** out);
  int netsock_getchar(NetConnection* connection, bool noWait, char* out);
  int netsock_put_data(NetConnection* connection, const char* data, std::size_t count);
  int netsock_put_data_buffered(NetConnection* connection, const char* data, std::size_t count);
  int netsock_put_data_flush(NetConnection* connection);
  int netsock_close(NetConnection* connection);
  // Runs the TLS handshake on the connection and verifies the server as
  // `host`; the reason of a failure is shown (whatever quiet mode is) and kept
  // as lastError(). Bytes already received and not read fail it.
  int netsock_start_tls(NetConnection* connection, const std::string& host, const TlsOptions& options);
  static int netsock_gethostname(char* buffer, std::size_t size);
  // The port of a decimal port text or a TCP service name (4014 for none).
  static int netsock_service_port(const std::string& service, std::uint16_t* port);

  // The text of the last "unexpected" message.
  const std::string& lastError() const { return lastError_; }
  // How often the socket library was started (first connection opened while
  // none was open); the Windows start-up itself is empty here.
  int libraryStarts() const { return libraryStarts_; }
  int openConnections() const { return open_; }

  Ui& ui() { return ui_; }

 private:
  void unexpected(const std::string& text);
  int fillInput(NetConnection* connection, bool noWait);
  int fillInputTls(NetConnection* connection, bool noWait);

  Ui& ui_;
  std::string lastError_;
  int libraryStarts_ = 0;
  int open_ = 0;
};

}  // namespace zuv::net
