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
// The GUI drives the same session from its event loop; this loop is the one
// the command line and the tests use. Messages go through the Ui.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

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

Pop3Outcome runPop3Download(const AppSettings& settings, CSQMailBoxDoc& doc, Ui& ui, const Pop3Options& options = {});

}  // namespace zuv::net
