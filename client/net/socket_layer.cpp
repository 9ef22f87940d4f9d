// POSIX implementation of the SMTP client's socket layer (see socket_layer.h).
#include "net/socket_layer.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/tcp_socket.h"

namespace zuv::net {
namespace {

// Indexed by code less 4001: the text of 4001 is at index 0 and that of 4018 at index 17, so the
// order must follow NetsockCode.
const char* const kMessages[] = {
    "Error: Malloc failed (possibly out of memory).",
    "Error: Error sending data.",
    "Error: Error initializing the socket layer.",
    "Error: Version not supported.",
    "Error: The winsock version specified by the socket layer is not supported by this winsock.dll.",
    "Error: Network not ready.",
    "Error: Can't resolve (mailserver) hostname.",
    "Error: Can't create a socket (too many simultaneous links?)",
    "Error: Error reading socket.",
    "Error: Not a socket.",
    "Error: Busy.",
    "Error: Error closing socket.",
    "Error: Wait a bit (possible timeout).",
    "Error: Can't resolve service.",
    "Error: Can't connect to mailserver (timed out if winsock.dll error 10060)",
    "Error: Connection to mailserver was dropped.",
    "Error: Mail server refused connection.",
    "Error: TLS handshake or certificate check failed.",
};

// Fills the pattern's single %d; snprintf cuts any text longer than 159 characters.
std::string formatted(const char* pattern, int number) {
  char text[160];
  std::snprintf(text, sizeof text, pattern, number);
  return text;
}

// Also true for an empty text, which netsock_service_port has to catch on its own.
bool allDigits(const std::string& text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The wait of the connection, cut to what its deadline leaves.
std::chrono::milliseconds waitLeft(const NetConnection& connection) {
  // A default time point means no deadline, so the connection's full wait applies. Example: a wait
  // of 30000 ms with 5000 ms left to the deadline gives 5000; a deadline already passed gives 0,
  // the same wait a noWait read asks for.
  if (connection.deadline == std::chrono::steady_clock::time_point{}) return connection.wait;
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(connection.deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return std::chrono::milliseconds(0);
  return left < connection.wait ? left : connection.wait;
}

}  // namespace

// Example: 4016 gives the dropped-connection text, while 5032 with "netsock_put_data" gives "error
// 5032 in function 'netsock_put_data'". Codes below 4001 or above 4018, the negative host-name
// code among them, take the second form.
std::string netsockMessage(int code, const std::string& operation) {
  if (code >= kNetsockNoMemory && code <= kNetsockTlsFailed) return kMessages[code - kNetsockNoMemory];
  char text[300];
  std::snprintf(text, sizeof text, "error %d in function '%s'", code, operation.c_str());
  return text;
}

SocketLayer::~SocketLayer() = default;

// Kept as lastError() and shown with only an OK button, whatever quiet mode the caller uses.
void SocketLayer::unexpected(const std::string& text) {
  lastError_ = text;
  ui_.message(text, {}, Buttons::Ok);
}

// The connection is counted as open before anything can fail. Every failure therefore goes through
// fail(), whose netsock_close deletes the connection and takes the count back down. *out stays
// null unless the result is kNetsockOk.
int SocketLayer::netsock_connect(const std::string& host, const std::string& service, NetConnection** out) {
  *out = nullptr;
  auto* connection = new (std::nothrow) NetConnection;
  if (!connection) return kNetsockNoMemory;
  connection->wait = wait;
  // libraryStarts counts only the step from zero open connections to one.
  if (open_ == 0) ++libraryStarts_;
  ++open_;
  auto fail = [&](int code) {
    netsock_close(connection);
    return code;
  };

  std::uint16_t port = 0;
  // A bad service fails before any address is looked up.
  if (int code = netsock_service_port(service, &port); code != kNetsockOk) return fail(code);

  // Address: any family, a numeric address as it is; the connect is
  // non-blocking and bounded by the wait.
  if (cancellation && cancellation->cancelled()) return fail(kNetsockDropped);
  const TcpConnectResult connected =
      tcpConnect(host, std::to_string(port), connection->wait, cancellation ? &cancellation->flag() : nullptr);
  // A cancellation during the connect wins over the connect's result. The descriptor is not yet
  // stored in the connection, so netsock_close would not see it, and it is closed here.
  if (cancellation && cancellation->cancelled()) {
    if (connected.fd >= 0) ::close(connected.fd);
    return fail(kNetsockDropped);
  }
  switch (connected.status) {
    case TcpConnectStatus::Ok:
      break;
    case TcpConnectStatus::CantResolve:
      return fail(kNetsockCantResolveHost);
    case TcpConnectStatus::CantCreateSocket:
      return fail(kNetsockCantCreateSocket);
    case TcpConnectStatus::Refused:
      return fail(kNetsockRefused);
    case TcpConnectStatus::TimedOut:
      return fail(kNetsockCantConnect);
    // These states have no fixed meaning here. They are reported as unexpected, with the
    // platform's error number, and then treated as a failed connect.
    case TcpConnectStatus::Failed:
    case TcpConnectStatus::InProgress:  // tcpConnect waits for the end
      unexpected(formatted("unexpected error %d from winsock", connected.error));
      return fail(kNetsockCantConnect);
  }
  connection->fd = connected.fd;
  // From here a cancellation can reach the socket; netsock_close detaches it again.
  if (cancellation) cancellation->attach(connection->fd);
  // A linger switched off (first member 0) lets close return at once, leaving the system to send
  // any remaining data in the background.
  linger noLinger{0, 0};
  ::setsockopt(connection->fd, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger);
  // Commands and the 512-byte pieces of the message data are small writes
  // that each wait for an answer or follow one another: without this, the
  // small-segment delay holds every piece back until the peer acknowledges.
  int noDelay = 1;
  ::setsockopt(connection->fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
  *out = connection;
  return kNetsockOk;
}

int SocketLayer::netsock_service_port(const std::string& service, std::uint16_t* port) {
  // Decimal digits convert directly (empty counts as digits and converts to
  // nothing); anything else is a TCP service name.
  if (allDigits(service)) {
    // Empty, more than five digits or above 65535 all count as unresolved, and the five-digit cap
    // keeps stoul far from overflow. Example: "587" gives 587, and "70000" gives 4014.
    if (service.empty() || service.size() > 5 || std::stoul(service) > 65535) return kNetsockCantResolveService;
    *port = static_cast<std::uint16_t>(std::stoul(service));
    return kNetsockOk;
  }
  servent entry{}, *found = nullptr;
  char scratch[1024];
  int error = ::getservbyname_r(service.c_str(), "tcp", &entry, scratch, sizeof scratch, &found);
  // A lookup error other than "not found" comes back as an operating-system code, 5000 plus the
  // error number.
  if (error != 0 && error != ENOENT) return kNetsockOsErrorBase + error;
  if (!found) return kNetsockCantResolveService;
  *port = ntohs(static_cast<std::uint16_t>(found->s_port));
  return kNetsockOk;
}

int SocketLayer::fillInput(NetConnection* connection, bool noWait) {
  if (connection->tls) return fillInputTls(connection, noWait);
  int ready = tcpWait(connection->fd, POLLIN, noWait ? std::chrono::milliseconds(0) : waitLeft(*connection));
  if (ready < 0) {
    int error = errno;
    if (error == EINPROGRESS && noWait) return kNetsockWaitABit;
    unexpected(formatted("connection::get_buffer() unexpected error from select: %d", error));
    return kNetsockReadError;
  }
  // Nothing arrived within the wait: the caller gets 4013 and can try again or give up.
  if (ready == 0) return kNetsockWaitABit;
  ssize_t n = ::recv(connection->fd, connection->input.data(), connection->input.size(), 0);
  // recv returning 0 is the peer's orderly close.
  if (n == 0) return kNetsockDropped;
  if (n < 0) {
    switch (errno) {
      case EWOULDBLOCK:
        return kNetsockWaitABit;
      case ENETDOWN:
      case ENETUNREACH:
      case ENETRESET:
      case ECONNABORTED:
      case ECONNRESET:
      case ENOTCONN:
        return kNetsockDropped;
      default:
        unexpected(formatted("connection::get_buffer() unexpected error: %d", errno));
        return kNetsockReadError;
    }
  }
  // A refill replaces the buffer whole; netsock_getchar calls it only once every earlier byte has
  // been read.
  connection->inputCount = static_cast<std::size_t>(n);
  connection->inputPos = 0;
  return kNetsockOk;
}

int SocketLayer::fillInputTls(NetConnection* connection, bool noWait) {
  TlsChannel& tls = *connection->tls;
  for (;;) {
    // Decrypted bytes that TLS already holds are invisible to a poll on the socket, so they are
    // read without waiting.
    if (!tls.pending()) {
      // A TLS read can need the socket writable rather than readable, so the poll takes the
      // direction the channel last asked for.
      int ready = tcpWait(connection->fd, tls.wantsWrite() ? POLLOUT : POLLIN,
                          noWait ? std::chrono::milliseconds(0) : waitLeft(*connection));
      if (ready == 0) return kNetsockWaitABit;
      if (ready < 0) return kNetsockReadError;
    }
    ssize_t n = tls.read(connection->input.data(), connection->input.size());
    if (n > 0) {
      connection->inputCount = static_cast<std::size_t>(n);
      connection->inputPos = 0;
      return kNetsockOk;
    }
    // EAGAIN loops back to wait again; a closed peer or any other failure counts as dropped.
    if (n == 0 || errno != EAGAIN) return kNetsockDropped;
  }
}

int SocketLayer::netsock_start_tls(NetConnection* connection, const std::string& host, const TlsOptions& options) {
  if (!connection) return kNetsockNotSocket;
  std::string error;
  // Unread bytes in the plain input buffer would otherwise be handed out as if they had come
  // through TLS.
  if (connection->inputPos < connection->inputCount) {
    // Bytes that came with the answer to STARTTLS were sent before the
    // handshake: whoever sent them could make them look like the server's
    // replies under TLS.
    error = "TLS: the server sent data before the TLS handshake";
    lastError_ = error;
    ui_.message(error, "TLS", Buttons::Ok);
    return kNetsockTlsFailed;
  }
  // The handshake gets the connection's full wait, not what a deadline leaves.
  connection->tls = TlsChannel::open(connection->fd, host, options, connection->wait, error);
  if (connection->tls) return kNetsockOk;
  lastError_ = error;
  ui_.message(error, "TLS", Buttons::Ok);
  return kNetsockTlsFailed;
}

int SocketLayer::netsock_getchar(NetConnection* connection, bool noWait, char* out) {
  if (!connection) return kNetsockNotSocket;
  // A refill happens only once the buffer is used up, so a reply is read byte by byte with at most
  // one receive for each 512 bytes.
  if (connection->inputPos >= connection->inputCount) {
    if (int code = fillInput(connection, noWait); code != kNetsockOk) return code;
  }
  *out = connection->input[connection->inputPos++];
  return kNetsockOk;
}

int SocketLayer::netsock_put_data(NetConnection* connection, const char* data, std::size_t count) {
  if (!connection) return kNetsockNotSocket;
  while (count > 0) {
    // Each piece waits for writability; a peer that accepts nothing for the whole wait ends the
    // write with 4013.
    const int ready = tcpWait(connection->fd, POLLOUT, waitLeft(*connection));
    if (ready < 0) {
      unexpected(formatted("connection::put_data() unexpected error from select: %d", errno));
      return kNetsockSendError;
    }
    if (ready == 0) return kNetsockWaitABit;  // the peer stopped reading
    // Example: 2500 bytes go out as 1024, 1024 and 452, in more pieces when send or TLS takes only
    // part of one.
    const std::size_t chunk = count < kNetsockSendChunk ? count : kNetsockSendChunk;
    if (connection->tls) {
      ssize_t n = connection->tls->write(data, chunk);
      if (n <= 0) {
        // On EAGAIN the same data and size are retried once the socket is ready in the direction
        // TLS asks for, as OpenSSL requires for a repeated write.
        if (n < 0 && errno == EAGAIN) {
          if (tcpWait(connection->fd, connection->tls->wantsWrite() ? POLLOUT : POLLIN, waitLeft(*connection)) <= 0)
            return kNetsockWaitABit;
          continue;
        }
        return kNetsockDropped;
      }
      data += n;
      count -= static_cast<std::size_t>(n);
      continue;
    }
    // MSG_NOSIGNAL turns a write to a closed peer into EPIPE, reported here as 4016, instead of a
    // SIGPIPE signal.
    ssize_t n = ::send(connection->fd, data, chunk, MSG_NOSIGNAL);
    if (n < 0) {
      int error = errno;
      // These errors retry at once; the poll at the top of the loop does the waiting.
      if (error == EWOULDBLOCK || error == EINPROGRESS || error == EINTR) continue;
      if (error == ENOTCONN || error == EPIPE || error == ECONNRESET) return kNetsockDropped;
      unexpected(formatted("connection::put_data() unexpected error from send: %d", error));
      return kNetsockSendError;
    }
    data += n;
    count -= static_cast<std::size_t>(n);
  }
  return kNetsockOk;
}

int SocketLayer::netsock_put_data_buffered(NetConnection* connection, const char* data, std::size_t count) {
  if (!connection) return kNetsockNotSocket;
  while (count > 0) {
    // Example: with 500 bytes buffered and 30 to add, 12 fill the buffer and its 512 bytes go out.
    // The other 18 stay buffered for the next call or the flush.
    std::size_t room = kNetsockBufferBytes - connection->outputCount;
    std::size_t take = count < room ? count : room;
    std::memcpy(connection->output.data() + connection->outputCount, data, take);
    connection->outputCount += take;
    data += take;
    count -= take;
    if (connection->outputCount == kNetsockBufferBytes) {
      // The count is reset before the send, so after a failed send the buffer counts as empty.
      connection->outputCount = 0;
      if (int code = netsock_put_data(connection, connection->output.data(), kNetsockBufferBytes); code != 0)
        return code;
    }
  }
  return kNetsockOk;
}

int SocketLayer::netsock_put_data_flush(NetConnection* connection) {
  if (!connection) return kNetsockNotSocket;
  std::size_t count = connection->outputCount;
  connection->outputCount = 0;
  // An empty buffer writes nothing.
  return count ? netsock_put_data(connection, connection->output.data(), count) : kNetsockOk;
}

int SocketLayer::netsock_close(NetConnection* connection) {
  if (!connection) return kNetsockNotSocket;
  int code = kNetsockOk;
  // The TLS channel goes first, while its descriptor is still open.
  connection->tls.reset();
  if (cancellation && connection->fd >= 0) cancellation->detach();
  if (connection->fd >= 0 && ::close(connection->fd) != 0) code = kNetsockCloseError;
  delete connection;
  // Balances the increment in netsock_connect, including for connections that failed there.
  --open_;
  return code;
}

int SocketLayer::netsock_gethostname(char* buffer, std::size_t size) {
  if (::gethostname(buffer, size) != 0) return kNetsockHostNameFailed;
  // gethostname need not terminate a name it cut short, so the last byte is forced to end the
  // text. A size of 0 leaves the buffer untouched.
  if (size) buffer[size - 1] = '\0';
  return kNetsockOk;
}

}  // namespace zuv::net
