// SMTP delivery over the socket layer (see smtp_client.h).
#include "net/smtp_client.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "mime/transfer_encoding.h"
#include "platform/local_encoding.h"

namespace zuv::net {

// One attempt: its connection and what the exchange learnt on the way.
struct SmtpClient::Attempt {
  // Holds the delivery by reference, so an Attempt must not outlive it; DeliverMessage makes a
  // fresh one for each try inside its loop, so nothing learnt on one try carries into the next.
  explicit Attempt(const SmtpDelivery& d) : delivery(d) {}
  const SmtpDelivery& delivery;
  // Null until connect succeeds; failWith closes it and sets it back to null, so DeliverMessage
  // closes only connections still open.
  NetConnection* connection = nullptr;
  bool esmtp = false;       // replies of the ESMTP exchange may set cramMd5
  bool cramMd5 = false;     // an EHLO continuation line offered CRAM-MD5
  bool dead = false;        // a read failed: nothing more can be said
  std::string hostName;
  std::string host, port;   // where to connect: the server text split at its ":"
  TlsMode tls = TlsMode::Off;  // the mode in effect for that port
  std::string lastLine;     // last reply line, line end removed
  bool startTlsOffered = false;
};

namespace {

// A stored reply line keeps at most this much; the rest of a longer line is
// read and dropped.
constexpr std::size_t kReplyLineBytes = 1023;
// No reply has more lines than this: a server that goes on is not answering.
constexpr int kReplyLines = 1000;

// Formats up to two integers into a 128-byte buffer; snprintf cuts off any longer result rather
// than overflowing.
std::string printfText(const char* pattern, int a, int b) {
  char text[128];
  std::snprintf(text, sizeof text, pattern, a, b);
  return text;
}

// A server text "host:port" names its port; "[address]:port" and a bare
// IPv6 address (more than one ":") are read so that an address of that
// family can be given too.
void splitServerText(std::string& host, std::string& port) {
  // "[::1]:2525" gives host "::1" and port "2525"; "[::1]" alone gives host "::1" and leaves the
  // given port as it was.
  if (!host.empty() && host.front() == '[') {
    const auto close = host.find(']');
    if (close != std::string::npos) {
      if (host.compare(close + 1, 1, ":") == 0) port = host.substr(close + 2);
      host = host.substr(1, close - 1);
      return;
    }
  }
  const auto colon = host.find(':');
  // With no colon, or with two or more ("fe80::1"), the text stays whole as the host and the
  // configured port is kept; "host:25" gives "host" and "25".
  if (colon == std::string::npos || host.find(':', colon + 1) != std::string::npos) return;
  port = host.substr(colon + 1);
  host.resize(colon);
}

}  // namespace

// The comparison is case-insensitive because the text is upper-cased first.
int parseTries(std::string_view text) {
  std::string upper;
  for (char c : text) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper == "ONCE") return 1;
  if (upper == "TWICE") return 2;
  if (upper == "THRICE") return 3;
  if (upper == "INFINITE" || upper == "-1") return kUnlimitedTries;
  // Any other text keeps only its digits, read as one number ("3x" gives 3, "1 0" gives 10). The
  // value is clamped at INT_MAX so it cannot overflow; no digits or zero gives a single try.
  long long number = 0;
  for (char c : upper)
    if (c >= '0' && c <= '9') number = number * 10 + (c - '0') > INT_MAX ? INT_MAX : number * 10 + (c - '0');
  return number <= 0 ? 1 : static_cast<int>(number);
}

// Takes the text between the first "<" and the first ">", or failing that between "(" and ")", or
// else the whole text without its leading blanks. Spaces and parenthesised parts are then dropped,
// so "Name <a@b>" gives "a@b".
std::string recipientListFromTo(std::string_view to) {
  std::string_view inner;
  auto between = [&](char open, char close) {
    auto a = to.find(open), b = to.find(close);
    if (a == std::string_view::npos || b == std::string_view::npos || b < a) return false;
    inner = to.substr(a + 1, b - a - 1);
    return true;
  };
  if (!between('<', '>') && !between('(', ')')) {
    std::size_t start = 0;
    while (start < to.size() && std::isspace(static_cast<unsigned char>(to[start]))) ++start;
    inner = to.substr(start);
  }
  std::string out;
  int depth = 0;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    char c = inner[i];
    if (c == ' ') continue;
    if (c == '(') {
      ++depth;
    } else if (c == ')' && depth > 0) {
      --depth;
    } else if (c == '\\') {
      // Outside a comment the backslash itself is dropped and the character after it is kept.
      if (depth > 0) ++i;  // protects the next character inside a comment
    } else if (depth == 0) {
      out += c;
    }
  }
  return out;
}

// Spaces, commas, tabs, CR and LF all separate, and runs of them make no empty entries: "a@b, c@d"
// gives two recipients.
std::vector<std::string> splitRecipients(std::string_view list) {
  std::vector<std::string> pieces;
  std::string piece;
  for (char c : list) {
    if (c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n') {
      if (!piece.empty()) pieces.push_back(std::move(piece));
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) pieces.push_back(std::move(piece));
  return pieces;
}

// Returns the HMAC-MD5 of the message under the key as lower-case hex, two digits per byte; MD5's
// 16 bytes give 32 characters.
std::string hmacMd5Hex(std::string_view key, std::string_view message) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_md5(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
       message.size(), digest, &length);
  std::string hex;
  char pair[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

void SmtpClient::show(const Attempt& attempt, const std::string& text) {
  if (attempt.delivery.quietMode == 0) ui_.message(text, {}, Buttons::Ok);
}

void SmtpClient::showCode(const Attempt& attempt, int code, const std::string& operation) {
  show(attempt, netsockMessage(code, operation));
}

int SmtpClient::DeliverMessage(const SmtpDelivery& delivery, const std::function<bool()>& onAccepted) {
  // The server text may carry its own port, which then replaces the configured one before the TLS
  // mode is chosen.
  const int tries = parseTries(delivery.tries);
  std::string host = delivery.server, port = delivery.port;
  splitServerText(host, port);
  // The TLS default follows the port actually connected; implicit TLS (465)
  // is a submission port, where the server expects authentication.
  const TlsMode tls = tlsModeForPort(delivery.tls.mode, port);
  // Authentication over ESMTP is used when the configured port is 587 or when TLS starts on
  // connect; any other case goes through HELO with no authentication.
  const bool esmtp = std::atoi(delivery.port.c_str()) == 587 || tls == TlsMode::Implicit;
  int result = kSmtpFailed;
  attempts_ = 0;
  // Only a try whose message the server accepted stops the loop early; otherwise the result of the
  // last try made is returned. attempts_ counts the tries started.
  for (int number = 1; tries == kUnlimitedTries || number <= tries; ++number) {
    if (sockets_.cancellation && sockets_.cancellation->cancelled()) break;
    attempts_ = number;
    if (delivery.quietMode == 0 && tries > 1)
      ui_.message(printfText("Try number %d of %d.\n", number, tries), {}, Buttons::Ok);
    // The pause comes before every try after the first. A cancellable pause that returns false
    // ends the loop, and the result of the previous try is kept.
    if (number >= 2) {
      if (!sockets_.cancellation) {
        std::this_thread::sleep_for(pause);
      } else if (!sockets_.cancellation->pause(pause)) {
        break;
      }
    }
    Attempt attempt(delivery);
    attempt.host = host;
    attempt.port = port;
    attempt.tls = tls;
    if (esmtp) {
      result = EsmtpExchange(attempt);
      const bool cancelled = sockets_.cancellation && sockets_.cancellation->cancelled();
      if (result != 0 && !cancelled)
        ui_.message(localFromUtf8("ポート番号587での接続に失敗しました。\n 設定--SMTPHost設定で\n ポート番号を 25 にしてください。"),
                    {}, Buttons::Ok);
    } else {
      result = SmtpExchange(attempt);
    }
    bool last = false;
    if (result == 0) {
      result = SendMessageData(attempt);
      if (result == 0) {
        // The server has taken the message: this is the one time it was sent.
        if (onAccepted && !onAccepted())
          ui_.message("The message was delivered, but its copy could not be stored in the sent folder.", {},
                      Buttons::Ok);
        SendQuit(attempt);
        last = true;
      }
    }
    // A failed exchange may already have closed and cleared the connection through failWith; only
    // what is still open is closed here.
    if (attempt.connection) sockets_.netsock_close(attempt.connection);
    if (last) break;
  }
  return result;
}

int SmtpClient::connect(Attempt& attempt, const char* service, const char* fallback) {
  const std::string& host = attempt.host;
  const std::string& port = attempt.port;
  // The service name is tried first and the numeric fallback only when that name cannot be
  // resolved; an explicit port is used in both calls.
  int code = sockets_.netsock_connect(host, port.empty() ? service : port, &attempt.connection);
  if (code == kNetsockCantResolveService)
    code = sockets_.netsock_connect(host, port.empty() ? fallback : port, &attempt.connection);
  if (code != 0) {
    showCode(attempt, code, "netsock_connect");
    return kSmtpFailed;
  }
  char name[1024];
  // The local host name is what HELO and EHLO announce.
  code = SocketLayer::netsock_gethostname(name, sizeof name);
  if (code != 0) {
    showCode(attempt, code, "netsock_gethostname");
    return kSmtpFailed;
  }
  attempt.hostName = name;
  // With implicit TLS the handshake runs right after connecting, before the greeting is read.
  if (attempt.tls == TlsMode::Implicit &&
      sockets_.netsock_start_tls(attempt.connection, host, attempt.delivery.tls) != 0)
    return kSmtpFailed;
  return 0;
}

// STARTTLS after the greeting: always when it was chosen, and by default
// whenever the server offers it.
int SmtpClient::startTls(Attempt& attempt) {
  if (attempt.tls != TlsMode::StartTls && attempt.tls != TlsMode::Auto) return 0;
  if (sendCommand(attempt, "EHLO " + attempt.hostName + "\r\n") != 0) return kSmtpFailed;
  attempt.startTlsOffered = false;
  // startTlsOffered is cleared first so that only this EHLO reply can set it. In Auto mode a reply
  // without STARTTLS lets the exchange go on plain, unless the connection has died.
  if (readReply(attempt) != 250 || !attempt.startTlsOffered) {
    if (attempt.tls == TlsMode::Auto && !attempt.dead) return 0;  // not offered: the exchange goes on plain
    if (!attempt.dead) ui_.message("The mail server does not offer STARTTLS.", "TLS", Buttons::Ok);
    return failWith(attempt, {});
  }
  if (sendCommand(attempt, "STARTTLS\r\n") != 0) return kSmtpFailed;
  if (readReply(attempt) != 220) return failWith(attempt, "SMTP server error");
  if (sockets_.netsock_start_tls(attempt.connection, attempt.host, attempt.delivery.tls) != 0) return kSmtpFailed;
  // The EHLO before TLS may have set cramMd5; it is cleared so that only the EHLO sent after the
  // handshake decides the mechanism.
  attempt.cramMd5 = false;  // only what the server offers under TLS counts
  return 0;
}

int SmtpClient::sendCommand(Attempt& attempt, const std::string& command, const char* operation) {
  int code = sockets_.netsock_put_data(attempt.connection, command.data(), command.size());
  if (code != 0) showCode(attempt, code, operation);
  return code;
}

// Reads one reply (continuation lines included) and returns the code of its
// last line, or -1 after a read failure (shown as a socket-layer message).
// The whole reply must arrive within one wait and kReplyLines lines.
int SmtpClient::readReply(Attempt& attempt) {
  NetConnection& connection = *attempt.connection;
  // One deadline covers the whole reply. The guard's destructor clears it on every return path, so
  // later reads are not bound by it.
  connection.deadline = std::chrono::steady_clock::now() + connection.wait;
  struct EndDeadline {
    NetConnection& connection;
    ~EndDeadline() { connection.deadline = {}; }
  } endDeadline{connection};
  for (int lines = 0;; ++lines) {
    if (lines == kReplyLines) {
      showCode(attempt, kNetsockReadError, "netsock_getchar");
      attempt.dead = true;
      return -1;
    }
    std::string line;
    for (;;) {
      char c = 0;
      int code = sockets_.netsock_getchar(attempt.connection, false, &c);
      if (code != 0) {
        showCode(attempt, code, "netsock_getchar");
        attempt.dead = true;
        return -1;
      }
      if (c == '\n') break;
      // Characters past kReplyLineBytes are still read up to the line feed and dropped, so the
      // next line starts at the right place.
      if (line.size() < kReplyLineBytes) line += c;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    attempt.lastLine = line;
    if (line.find("STARTTLS") != std::string::npos) attempt.startTlsOffered = true;
    // Offered on any line of the reply, the last one included.
    if (attempt.esmtp && line.find("CRAM-MD5") != std::string::npos) attempt.cramMd5 = true;
    // "250-SIZE" continues the reply, "250 OK" ends it and gives 250. A line of three or fewer
    // characters also ends it, and text that is not a number gives 0.
    bool continuation = line.size() > 3 && line[3] == '-';
    if (!continuation) return std::atoi(line.c_str());
  }
}

int SmtpClient::failWith(Attempt& attempt, const std::string& text) {
  // After a read failure nothing more is sent; otherwise the text is shown and QUIT is tried, with
  // its reply read and ignored.
  if (!attempt.dead) {
    if (!text.empty()) show(attempt, text);
    if (sendCommand(attempt, "QUIT\r\n") == 0) readReply(attempt);
  }
  sockets_.netsock_close(attempt.connection);
  attempt.connection = nullptr;
  return kSmtpFailed;
}

int SmtpClient::SmtpExchange(Attempt& attempt) {
  if (connect(attempt, "smtp", "25") != 0) return kSmtpFailed;
  if (readReply(attempt) != 220) return failWith(attempt, "SMTP server error");
  if (startTls(attempt) != 0) return kSmtpFailed;
  if (sendCommand(attempt, "HELO " + attempt.hostName + "\r\n") != 0) return kSmtpFailed;
  if (readReply(attempt) != 250) return failWith(attempt, "SMTP server error");
  return envelope(attempt, "The mail server doesn't like the sender name,\nhave you set your mail address correctly?");
}

int SmtpClient::EsmtpExchange(Attempt& attempt) {
  const SmtpDelivery& d = attempt.delivery;
  attempt.esmtp = true;
  attempt.cramMd5 = false;
  if (connect(attempt, "smtp-auth", "587") != 0) return kSmtpFailed;
  if (readReply(attempt) != 220) return failWith(attempt, "ESMTP server error");
  if (startTls(attempt) != 0) return kSmtpFailed;
  if (sendCommand(attempt, "EHLO " + attempt.hostName + "\r\n") != 0) return kSmtpFailed;
  if (readReply(attempt) != 250) return failWith(attempt, "ESMTP server error 250");
  // The password and address are checked only after EHLO was answered, so the connection is
  // already open when these messages are shown.
  if (d.pop3Password.empty()) {
    ui_.message(localFromUtf8("設定 － POP3サーバー から、\nパスワードを入力してください。"), localFromUtf8("警告 PassWord"),
                Buttons::Ok);
    return kSmtpFailed;
  }
  if (d.mailAddress.empty()) {
    ui_.message(localFromUtf8("設定 － SMTPHost設定 から、\n電子メールアドレスを\n入力してください。"),
                localFromUtf8("警告 Address"), Buttons::Ok);
    return kSmtpFailed;
  }

  std::string failure;
  if (attempt.cramMd5) {
    if (sendCommand(attempt, "AUTH CRAM-MD5\r\n") != 0) return kSmtpFailed;
    if (readReply(attempt) < 0) return kSmtpFailed;
    // A first digit above '3' is a 4xx or 5xx refusal. The challenge comes in a 334 reply such as
    // "334 <base64>", and its text starts after the first four characters.
    if (attempt.lastLine.empty() || attempt.lastLine[0] > '3') {
      ui_.message("AUTH CRAM-MD5 error", {}, Buttons::Ok);
      return kSmtpFailed;
    }
    std::string_view reply = attempt.lastLine;
    std::string challenge = Base64Decode(reply.size() > 4 ? reply.substr(4) : std::string_view{});
    // The response is the base64 of the user, a space and the hex HMAC of the decoded challenge,
    // keyed with the password.
    std::string response = Base64Encode(d.pop3User + " " + hmacMd5Hex(d.pop3Password, challenge));
    if (sendCommand(attempt, response + "\r\n") != 0) return kSmtpFailed;
    failure = localFromUtf8("認証 error");
  } else {
    // The identity is address NUL address NUL password; any tab in these is also turned into a NUL
    // byte before encoding.
    std::string identity = d.mailAddress + '\0' + d.mailAddress + '\0' + d.pop3Password;
    for (char& c : identity)
      if (c == '\t') c = '\0';
    if (sendCommand(attempt, "AUTH PLAIN " + Base64Encode(identity) + "\r\n") != 0) return kSmtpFailed;
    failure = "AUTH PLAIN error";
  }
  if (readReply(attempt) < 0) return kSmtpFailed;
  // The one reply read here answers either the CRAM-MD5 response or AUTH PLAIN, and a refusal
  // returns kSmtpAuthRefused rather than kSmtpFailed.
  if (attempt.lastLine.empty() || attempt.lastLine[0] > '3') {
    ui_.message(failure, {}, Buttons::Ok);
    return kSmtpAuthRefused;
  }
  return envelope(attempt, "The mail server does,n't like the sender name,\nhave you set your mail address correctly?");
}

// MAIL FROM, RCPT To for each recipient, DATA.
int SmtpClient::envelope(Attempt& attempt, const std::string& senderRefusal) {
  if (sendCommand(attempt, "MAIL FROM:<" + attempt.delivery.mailAddress + ">\r\n") != 0) return kSmtpFailed;
  if (readReply(attempt) != 250) return failWith(attempt, senderRefusal);
  for (const std::string& recipient : splitRecipients(attempt.delivery.recipients)) {
    const std::string command = "RCPT To: <" + recipient + ">\r\n";
    int code = sockets_.netsock_put_data(attempt.connection, command.data(), command.size());
    // A write failure is only shown here; the reply read that follows decides whether the envelope
    // goes on.
    if (code != 0)
      showCode(attempt, code, code == kNetsockDropped ? "SMTP server has closed the connection" : "netsock_put_data");
    if (readReply(attempt) != 250) {
      // A recipient long enough to fill the 600 bytes is cut off in the shown text.
      char text[600];
      std::snprintf(text, sizeof text, "The mail server doesn't like the name %s.\nHave you set the 'To: ' field correctly?",
                    recipient.c_str());
      return failWith(attempt, text);
    }
  }
  if (sendCommand(attempt, "DATA\r\n") != 0) return kSmtpFailed;
  if (readReply(attempt) != 354) return failWith(attempt, "Mail server error accepting message data");
  return 0;
}

int SmtpClient::SendMessageData(Attempt& attempt) {
  const std::string& message = attempt.delivery.message;
  std::string out;
  // The extra size/32 + 8 bytes leave room for added CRs, doubled dots and the terminator without
  // regrowing.
  out.reserve(message.size() + message.size() / 32 + 8);
  char previous = '\0';  // none yet
  for (char c : message) {
    // "\r\r\n" goes out as one "\r\n", a bare "\n" becomes "\r\n", and a dot after a line feed is
    // doubled: "a\n.b" gives "a\r\n..b\r\n.\r\n".
    if (c == '\r' && previous == '\r') {
      // a CR directly after a CR is not sent
    } else if (c == '\n' && previous != '\r') {
      out += "\r\n";  // a line ending in LF alone goes out as CR LF
    } else if (c == '.' && previous == '\n') {
      out += "..";
    } else {
      out += c;
    }
    previous = c;
  }
  // A message already ending in a line feed only needs ".\r\n"; otherwise its last line is ended
  // first.
  out += (!message.empty() && message.back() == '\n') ? ".\r\n" : "\r\n.\r\n";
  // The whole text is buffered and then flushed; the 250 reply is awaited only after the flush
  // succeeded.
  int code = sockets_.netsock_put_data_buffered(attempt.connection, out.data(), out.size());
  if (code == 0) code = sockets_.netsock_put_data_flush(attempt.connection);
  if (code != 0) {
    showCode(attempt, code, "netsock_put_data");
    return kSmtpFailed;
  }
  if (readReply(attempt) != 250) return failWith(attempt, "Message not accepted by server");
  return 0;
}

void SmtpClient::SendQuit(Attempt& attempt) {
  // The reply to QUIT is read and ignored; the message was already accepted.
  if (sendCommand(attempt, "QUIT\r\n") == 0) readReply(attempt);
}

}  // namespace zuv::net
