// OpenSSL behind TlsChannel (see tls_channel.h).
#include "net/tls_channel.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace zuv::net {

// Owns both OpenSSL objects; the connection object is freed before the context it was made from.
struct TlsChannel::Impl {
  SSL_CTX* context = nullptr;
  SSL* ssl = nullptr;
  ~Impl() {
    if (ssl) SSL_free(ssl);
    if (context) SSL_CTX_free(context);
  }
};

namespace {

// Only the oldest queued OpenSSL error is added to the text. The whole queue is then cleared, so
// later failures do not report stale reasons.
std::string openSslError(const char* what) {
  std::string text = what;
  if (unsigned long code = ERR_get_error(); code != 0) {
    char reason[256];
    ERR_error_string_n(code, reason, sizeof reason);
    text += ": ";
    text += reason;
  }
  ERR_clear_error();
  return text;
}

// Sixteen bytes hold an IPv6 address; the converted value itself is not used.
bool isAddress(const std::string& host) {
  unsigned char scratch[16];
  return inet_pton(AF_INET, host.c_str(), scratch) == 1 || inet_pton(AF_INET6, host.c_str(), scratch) == 1;
}

}  // namespace

// The port is read as a number: "465" gives Implicit, while "587" stays Auto, and so does a
// service name such as "smtps", which atoi reads as 0.
TlsMode tlsModeForPort(TlsMode chosen, const std::string& port) {
  if (chosen != TlsMode::Auto) return chosen;
  const int number = std::atoi(port.c_str());
  return number == 465 || number == 995 ? TlsMode::Implicit : TlsMode::Auto;
}

// Only exact lower-case texts match; "Auto", for example, gives nothing.
std::optional<TlsMode> parseTlsMode(const std::string& text) {
  if (text == "off") return TlsMode::Off;
  if (text == "implicit") return TlsMode::Implicit;
  if (text == "starttls") return TlsMode::StartTls;
  if (text == "auto") return TlsMode::Auto;
  return std::nullopt;
}

TlsChannel::TlsChannel(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TlsChannel::~TlsChannel() = default;

std::unique_ptr<TlsChannel> TlsChannel::begin(int fd, const std::string& host, const TlsOptions& options,
                                              std::string& error) {
  auto impl = std::make_unique<Impl>();
  impl->context = SSL_CTX_new(TLS_client_method());
  if (!impl->context) {
    error = openSslError("TLS: cannot create a context");
    return nullptr;
  }
  // TLS below 1.2 is refused. With SSL_VERIFY_PEER and no callback, a certificate that does not
  // verify ends the handshake.
  SSL_CTX_set_min_proto_version(impl->context, TLS1_2_VERSION);
  SSL_CTX_set_verify(impl->context, SSL_VERIFY_PEER, nullptr);
  const bool loaded = options.caFile.empty()
                          ? SSL_CTX_set_default_verify_paths(impl->context) == 1
                          : SSL_CTX_load_verify_locations(impl->context, options.caFile.c_str(), nullptr) == 1;
  if (!loaded) {
    error = openSslError(("TLS: cannot load the trusted certificates" +
                          (options.caFile.empty() ? std::string() : " from " + options.caFile))
                             .c_str());
    return nullptr;
  }
  impl->ssl = SSL_new(impl->context);
  X509_VERIFY_PARAM* param = SSL_get0_param(impl->ssl);
  // An address is matched against the certificate's IP entries and sent without SNI, which carries
  // only names. A name must match exactly or through a wildcard that covers a whole label, and it
  // is also sent as SNI.
  if (isAddress(host)) {
    X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
  } else {
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size());
    SSL_set_tlsext_host_name(impl->ssl, host.c_str());
  }
  SSL_set_fd(impl->ssl, fd);
  std::unique_ptr<TlsChannel> channel(new TlsChannel(std::move(impl)));
  channel->wantsWrite_ = true;  // the client speaks first
  return channel;
}

TlsChannel::Handshake TlsChannel::handshake(std::string& error) {
  // The direction is cleared and set again only when OpenSSL asks to wait.
  wantsWrite_ = false;
  const int result = SSL_connect(impl_->ssl);
  if (result == 1) return Handshake::Done;
  const int why = SSL_get_error(impl_->ssl, result);
  if (why == SSL_ERROR_WANT_READ || why == SSL_ERROR_WANT_WRITE) {
    wantsWrite_ = why == SSL_ERROR_WANT_WRITE;
    return Handshake::Waiting;
  }
  // A verify result other than OK shows the certificate was the reason, so its text is given
  // instead of the error queue, which is cleared.
  const long verify = SSL_get_verify_result(impl_->ssl);
  if (verify != X509_V_OK) {
    error = std::string("TLS: the server's certificate was refused: ") + X509_verify_cert_error_string(verify);
    ERR_clear_error();
  } else {
    error = openSslError("TLS: handshake failed");
  }
  return Handshake::Failed;
}

std::unique_ptr<TlsChannel> TlsChannel::open(int fd, const std::string& host, const TlsOptions& options,
                                             std::chrono::milliseconds wait, std::string& error) {
  using Clock = std::chrono::steady_clock;
  // One deadline covers the whole handshake, so each poll gets only what remains of `wait`.
  const Clock::time_point deadline = Clock::now() + wait;
  std::unique_ptr<TlsChannel> channel = begin(fd, host, options, error);
  if (!channel) return nullptr;
  for (;;) {
    switch (channel->handshake(error)) {
      case Handshake::Done:
        return channel;
      case Handshake::Failed:
        return nullptr;
      case Handshake::Waiting:
        break;
    }
    // Rounded up, so a remainder under one millisecond still polls instead of timing out at once.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd p{fd, static_cast<short>(channel->wantsWrite() ? POLLOUT : POLLIN), 0};
    const int ready = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
    // An interrupted poll runs the handshake step again against the same deadline.
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      error = kTlsHandshakeTimedOut;
      return nullptr;
    }
  }
}

// Maps an SSL_read or SSL_write result to the recv/send style; wantsWrite_ ends up true only after
// WANT_WRITE.
ssize_t TlsChannel::finish(int result) {
  wantsWrite_ = false;
  if (result > 0) return result;
  switch (SSL_get_error(impl_->ssl, result)) {
    case SSL_ERROR_ZERO_RETURN:
      return 0;
    case SSL_ERROR_WANT_READ:
      errno = EAGAIN;
      return -1;
    case SSL_ERROR_WANT_WRITE:
      wantsWrite_ = true;
      errno = EAGAIN;
      return -1;
    // read and write clear errno before calling, so an errno still 0 here means the peer closed
    // the socket without close_notify, which counts as end of data.
    case SSL_ERROR_SYSCALL:
      ERR_clear_error();
      if (errno == 0) return 0;  // the peer closed without close_notify
      return -1;
    default:
      ERR_clear_error();
      errno = EIO;
      return -1;
  }
}

ssize_t TlsChannel::read(char* buffer, std::size_t size) {
  errno = 0;
  return finish(SSL_read(impl_->ssl, buffer, static_cast<int>(size)));
}

ssize_t TlsChannel::write(const char* data, std::size_t size) {
  errno = 0;
  return finish(SSL_write(impl_->ssl, data, static_cast<int>(size)));
}

bool TlsChannel::pending() const { return SSL_pending(impl_->ssl) > 0; }

}  // namespace zuv::net
