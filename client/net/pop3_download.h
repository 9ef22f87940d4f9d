// One POP3 download run ("取り込み"): takes working copies of the POP3
// settings, connects (through the platform's TCP layer, within the wait) and
// drives a Pop3Session from a poll loop until the answer to QUIT, storing
// every new message in MailTbl (state 1, or 3 for a sender missing from the
// address book while the mail filter is on): the message streams into
// test2.bin as it arrives and StoreMessage takes it from there.
//
// TLS: implicit TLS right after the connect (by default on port 995), or STLS
// after the greeting when chosen, and by default whenever CAPA lists it; the
// certificate must match the configured server.
//
// Pop3Run is one run as steps for a caller that waits on the socket itself
// (the windows' event loop); runPop3Download is the poll loop over it that
// the command line and the tests use. Messages go through the Ui.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/app_settings.h"
#include "core/mail_store.h"
#include "net/tls_channel.h"
#include "platform/ui.h"

namespace zuv::net {

enum class Pop3Outcome {
  Completed,       // the last message was handled ("受信終了しました。")
  NothingNew,      // LIST 1 or UIDL n+1 refused: empty mailbox or all known
  ConnectFailed,   // resolution or connection failed
  Refused,         // greeting, USER or PASS answered -ERR
  ProtocolFailed,  // another -ERR, an over-long line, a store failure
  ConnectionLost,  // the server closed, a receive error, or the wait ran out
  TlsFailed,       // STLS refused, handshake or certificate check failed
  Cancelled,       // the user ended the run (Pop3Run::cancel)
};

struct Pop3Options {
  // Longest silence of the server before the run gives up.
  std::chrono::milliseconds wait{30000};
  // Refills the inbox list after a completed run (the mailbox window's hook).
  std::function<void()> refillInbox;
  TlsOptions tls;
  // Messages larger than this are skipped (named, and not fetched again).
  std::uint64_t maxMessageBytes = std::uint64_t{100} << 20;
};

// One run, driven from outside:
//   start()                 texts, working copies, connect started
//   while (!finished()):    wait until fd() is ready for wantsWrite() ? write
//                           and read : read (at most waitLimit()), then
//                           ready(readable, writable), or timedOut()
// Name resolution in start() may block; the connection and a TLS handshake
// (implicit TLS, STLS) never do. A handshake ends within options.wait from
// its start, however the server spreads its bytes.
class Pop3Run {
 public:
  Pop3Run(const AppSettings& settings, CSQMailBoxDoc& doc, Ui& ui, const Pop3Options& options = {});
  ~Pop3Run();
  Pop3Run(const Pop3Run&) = delete;
  Pop3Run& operator=(const Pop3Run&) = delete;

  void start();
  int fd() const;
  bool wantsWrite() const;
  // Decrypted bytes are waiting: call ready(true, false) without waiting.
  bool readPending() const;
  void ready(bool readable, bool writable);
  // How long the caller may wait for the socket now: options.wait, or what
  // is left of a TLS handshake's time.
  std::chrono::milliseconds waitLimit() const;
  // The server was silent for the whole wait.
  void timedOut();
  // Ends the run at once (the user's cancel): the connection is closed, a
  // message not yet stored is not stored, and the outcome is Cancelled.
  void cancel();

  bool finished() const;
  Pop3Outcome outcome() const;
  // Progress: the message being looked at and how many the server holds.
  long currentMessage() const;
  long messageCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

Pop3Outcome runPop3Download(const AppSettings& settings, CSQMailBoxDoc& doc, Ui& ui, const Pop3Options& options = {});

}  // namespace zuv::net
