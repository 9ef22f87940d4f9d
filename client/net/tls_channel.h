// TLS over an already connected socket, for the SMTP client (implicit TLS on
// 465, STARTTLS) and the POP3 download (implicit TLS on 995). Plain
// connections never touch this module.
//
// The peer's certificate is verified against the system trust store, or
// against one CA file when the user names it, and must match the host the
// user configured (a dotted address is matched against the certificate's IP
// addresses). A failed handshake or verification ends the connection; its
// reason is in the error text, never ignored.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include <sys/types.h>

namespace zuv::net {

enum class TlsMode {
  Off,       // plain
  Implicit,  // TLS from the first byte (SMTP 465, POP3 995)
  StartTls,  // plain greeting, then STARTTLS (SMTP) / STLS (POP3)
  Auto,      // by the port connected: Implicit on 465 and 995, else
             // STARTTLS / STLS when the server offers it
};

struct TlsOptions {
  TlsMode mode = TlsMode::Auto;
  std::string caFile;  // empty: the system trust store
};

// "off", "implicit", "starttls" or "auto"; nothing for another text.
std::optional<TlsMode> parseTlsMode(const std::string& text);

// The mode in effect on `port` (the port actually connected): a chosen mode
// as it is; Auto becomes Implicit on 465 and 995 and stays Auto elsewhere.
TlsMode tlsModeForPort(TlsMode chosen, const std::string& port);

// The reason given when a handshake did not end within its time.
inline constexpr const char* kTlsHandshakeTimedOut = "TLS: the server did not complete the handshake in time";

class TlsChannel {
 public:
  // Runs the handshake on the connected socket `fd` (blocking or not) to its
  // end, within `wait` for the whole of it: a server that sends its part a
  // byte at a time gets no more time than one that is silent. Nothing and
  // `error` set on failure.
  static std::unique_ptr<TlsChannel> open(int fd, const std::string& host, const TlsOptions& options,
                                          std::chrono::milliseconds wait, std::string& error);

  // The same in steps, for a caller that waits on the socket itself (an
  // event loop) and keeps the time: begin() sets the channel up (nothing and
  // `error` set when it cannot be); handshake() then takes the handshake as
  // far as the socket allows, until it says Done or Failed (`error` set).
  // While it says Waiting, wait until the socket is writable (wantsWrite())
  // or readable.
  enum class Handshake { Done, Waiting, Failed };
  static std::unique_ptr<TlsChannel> begin(int fd, const std::string& host, const TlsOptions& options,
                                           std::string& error);
  Handshake handshake(std::string& error);
  ~TlsChannel();
  TlsChannel(const TlsChannel&) = delete;
  TlsChannel& operator=(const TlsChannel&) = delete;

  // Like recv/send on a non-blocking socket: bytes moved; 0 when the peer
  // closed; -1 with errno EAGAIN when the socket must become readable
  // (wantsWrite() false) or writable (true) first; -1 with errno EIO else.
  ssize_t read(char* buffer, std::size_t size);
  ssize_t write(const char* data, std::size_t size);
  bool wantsWrite() const { return wantsWrite_; }
  // Decrypted bytes already buffered (a poll would not report them).
  bool pending() const;

 private:
  struct Impl;
  explicit TlsChannel(std::unique_ptr<Impl> impl);
  ssize_t finish(int result);

  std::unique_ptr<Impl> impl_;
  bool wantsWrite_ = false;
};

}  // namespace zuv::net
