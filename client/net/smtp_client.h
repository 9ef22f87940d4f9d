// The SMTP client: delivers one finished message to one server over the
// socket layer, attempt after attempt up to the configured tries.
//
// The port picks the dialect once per delivery: 587, and implicit TLS,
// mean ESMTP with AUTH (CRAM-MD5 whenever the EHLO reply offers it, else
// PLAIN); any other port a plain HELO exchange without authentication. Each
// attempt uses a fresh connection:
//
//   connect -> 220 -> HELO/EHLO -> [AUTH] -> MAIL FROM -> RCPT To... -> DATA
//     -> 354 -> message data "." -> 250 -> accepted callback -> QUIT
//
// Every wait is bounded: the connect, each write, and each reply (its time
// and its number of lines). A Cancellation set on sockets() ends the
// delivery from another thread at once, with no attempt after it.
//
// A server-side refusal ends the attempt with QUIT and -1 (an AUTH refusal
// with 1 and no QUIT); the next attempt follows after `pause`.
//
// Texts shown: the socket layer's code messages and the server-refusal texts
// only while quiet mode is 0; the 587 hint, the AUTH failure texts and the
// missing password / address warnings always.
//
// TLS: implicit TLS right after the connect, or STARTTLS after the greeting
// (EHLO, STARTTLS, 220, handshake), then the exchange as above. By default
// (TlsMode::Auto) the port connected decides: implicit on 465, else
// STARTTLS whenever the server offers it. A server that does not offer
// STARTTLS when it was asked for fails the attempt: mail is never sent in the
// clear once TLS was chosen.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "net/socket_layer.h"
#include "platform/ui.h"

namespace zuv::net {

inline constexpr int kUnlimitedTries = -1;

// "ONCE" 1, "TWICE" 2, "THRICE" 3, "INFINITE" or "-1" unlimited (any case);
// else the number of all decimal digits in order; 0 or below -1 become 1.
int parseTries(std::string_view text);

// The recipients of a To text: the first <...> address, else the first
// (...) one, else the text without leading white space; blanks and
// parenthesised comments removed, backslashes outside comments dropped.
std::string recipientListFromTo(std::string_view to);

// The pieces of a recipient list split at blanks, commas, tabs, CR and LF.
std::vector<std::string> splitRecipients(std::string_view list);

// RFC 2104 HMAC-MD5 as 32 lower-case hexadecimal digits.
std::string hmacMd5Hex(std::string_view key, std::string_view message);

struct SmtpDelivery {
  std::string server, port, tries;         // SmtpProfile
  std::string mailAddress;                 // MAIL FROM and the PLAIN identity
  std::string pop3User, pop3Password;      // CRAM-MD5 user; password of both mechanisms
  std::string recipients;                  // comma-separated recipient list
  std::string message;                     // the finished message text
  int quietMode = 1;
  TlsOptions tls;
};

enum SmtpResult : int { kSmtpDelivered = 0, kSmtpAuthRefused = 1, kSmtpFailed = -1 };

class SmtpClient {
 public:
  explicit SmtpClient(Ui& ui) : sockets_(ui), ui_(ui) {}

  // The pause before every attempt after the first (tests shorten it).
  std::chrono::milliseconds pause{15000};
  // The socket layer, for its wait and its counters.
  SocketLayer& sockets() { return sockets_; }

  // Returns the last attempt's SmtpResult. `onAccepted` runs once, when the
  // server has accepted the message data (the reply to the final "."), and
  // returns false when the sent copy could not be stored (then reported).
  int DeliverMessage(const SmtpDelivery& delivery, const std::function<bool()>& onAccepted);

  // How many attempts the last delivery made.
  int attempts() const { return attempts_; }

 private:
  struct Attempt;
  int SmtpExchange(Attempt& attempt);
  int EsmtpExchange(Attempt& attempt);
  int SendMessageData(Attempt& attempt);
  void SendQuit(Attempt& attempt);

  int connect(Attempt& attempt, const char* service, const char* fallback);
  int startTls(Attempt& attempt);
  int sendCommand(Attempt& attempt, const std::string& command, const char* operation = "netsock_put_data");
  int readReply(Attempt& attempt);
  int failWith(Attempt& attempt, const std::string& text);
  int envelope(Attempt& attempt, const std::string& senderRefusal);
  void show(const Attempt& attempt, const std::string& text);
  void showCode(const Attempt& attempt, int code, const std::string& operation);

  SocketLayer sockets_;
  Ui& ui_;
  int attempts_ = 0;
};

}  // namespace zuv::net
