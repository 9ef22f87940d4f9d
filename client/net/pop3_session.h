// The POP3 download's protocol engine: turns received bytes into lines and
// every line into the next command. It knows nothing of sockets or of the
// mail store: commands leave through Pop3Sink::send, message bytes through
// Pop3Sink::messageData as they arrive, and the texts through the Ui.
//
// States (a "-ERR" answer in any state shows that state's text, sends QUIT
// and enters Quit; in Retr only the status line is an answer, every later
// line is mail):
//
//   Greeting --STLS--> Stls --+OK, handshake: USER--> User   (STLS chosen)
//   Greeting --CAPA--> Capa --STLS listed: STLS--> Stls       (TLS by default)
//                      Capa --not listed, or -ERR: USER--> User
//   Greeting --USER--> User --PASS--> Pass --STAT--> Stat --LIST 1--> List
//   List  --(no id waiting) UIDL n--> Uidl
//   List  --(new id waiting) RETR n--> Retr
//   Uidl  --known id: UIDL n+1--> Uidl
//   Uidl  --new id, n = 1: RETR n--> Retr      (size known from LIST 1)
//   Uidl  --new id, n > 1: LIST n--> List      (each message its own size)
//   Retr  --"." : store, record id, DELE n--> Dele     (mail not left on server)
//   Retr  --"." : store, record id--> next     Dele --+OK--> next
//   next  = UIDL n+1 --> Uidl while n < count, else QUIT --> Quit
//   Quit  --answer--> done
//
// A message larger than the size limit (by its LIST size, or by the bytes
// that arrive) is skipped: its id is recorded, a message names it, and the
// run goes on. A unique id is recorded only once its message is stored or
// skipped, the DELE answer is awaited before the next command, and an answer
// line over kMaxLineBytes ends the run (QUIT). Message lines have no length
// limit: they stream to the sink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui.h"

namespace zuv::net {

enum class Pop3State : int {
  Idle = 0,
  Greeting = 1,
  User = 2,
  Pass = 3,
  Stat = 4,
  Retr = 5,
  Quit = 6,
  Uidl = 7,
  List = 8,
  Dele = 9,   // our own: waiting for the DELE answer
  Stls = 10,  // our own: waiting for the STLS answer
  Capa = 11,  // our own: reading the capabilities (is STLS offered?)
};

// Run results: 0 and the three negative answers the protocol foresees, then
// our own.
enum Pop3RunResult : int {
  kPop3RunOk = 0,
  kPop3RetrRefused = -5,
  kPop3ListRefused = -7,  // LIST 1 refused: empty mailbox
  kPop3UidlRefused = -8,  // UIDL past the last message: nothing new
  kPop3LineTooLong = -9,
  kPop3StoreFailed = -10,
  kPop3TlsFailed = -11,
  kPop3BadAnswer = -12,  // an answer without what it must carry (a UIDL without an id)
};

class Pop3Sink {
 public:
  virtual ~Pop3Sink() = default;
  virtual void send(const std::string& command) = 0;
  // FindMessageId: true when the id was downloaded before.
  virtual bool knownId(const std::string& uid) = 0;
  // A message begins; false when it cannot be received (the reason was shown).
  virtual bool beginMessage() = 0;
  // The next bytes of the message: the RETR status line first, then the
  // lines as received (line ends kept, leading dots unstuffed).
  virtual void messageData(std::string_view bytes) = 0;
  // The message is complete: store it with its size text; true once it is
  // durably stored.
  virtual bool storeMessage(const std::string& size) = 0;
  // The message begun is given up (too large, or the run ended).
  virtual void dropMessage() = 0;
  // AddMessageId.
  virtual void recordId(const std::string& uid) = 0;
  // The run ended after the last message: refill the inbox list.
  virtual void refillInbox() = 0;
  // STLS was accepted: run the TLS handshake; false when it failed (the
  // reason was shown).
  virtual bool startTls() = 0;
};

struct Pop3Account {
  std::string user, password;
  bool leaveOnServer = true;
  bool startTls = false;  // send STLS after the greeting
  bool startTlsIfOffered = false;  // ask CAPA, then STLS when it is listed
  // Messages larger than this are skipped.
  std::uint64_t maxMessageBytes = std::uint64_t{100} << 20;
};

class Pop3Session {
 public:
  // The longest answer line accepted; a longer one ends the run.
  static constexpr std::size_t kMaxLineBytes = 64 * 1024;
  // The longest unique id accepted (the protocol allows 70).
  static constexpr std::size_t kMaxUidBytes = 512;

  Pop3Session(Pop3Sink& sink, Ui& ui) : sink_(sink), ui_(ui) {}

  // Resets counters and run result; waits for the greeting.
  void start(const Pop3Account& account);
  // Received bytes, in any pieces.
  void feed(std::string_view bytes);

  Pop3State state() const { return state_; }
  // The answer to QUIT has been handled: the connection may close.
  bool done() const { return done_; }
  int runResult() const { return result_; }
  // The state whose command was answered "-ERR" (Idle when none was).
  Pop3State refusedIn() const { return refusedIn_; }
  // The run reached the end of the mailbox (or found nothing new).
  bool completed() const;
  long messageCount() const { return count_; }
  // The number of the message being looked at (0 before STAT is answered).
  long currentMessage() const { return current_; }
  long storedMessages() const { return stored_; }

 private:
  void onLine(const std::string& line);
  void onCapability(const std::string& line);
  std::size_t feedBody(std::string_view bytes, std::size_t pos);
  void emit(std::string_view bytes);
  void negative();
  void failRun(int result, const std::string& text);
  void command(const std::string& text, Pop3State next);
  void commandFor(const char* verb, Pop3State next);
  void newMessage(const std::string& uid);
  bool skipIfTooLarge(std::uint64_t bytes);
  void messageEnd();
  void nextMessage();

  Pop3Sink& sink_;
  Ui& ui_;
  Pop3Account account_;
  Pop3State state_ = Pop3State::Idle;
  Pop3State refusedIn_ = Pop3State::Idle;
  bool done_ = false;
  bool reachedEnd_ = false;     // every message was looked at
  bool skippingLine_ = false;   // the rest of a refused over-long line
  bool inBody_ = false;         // RETR status line seen: bytes are mail
  bool capaListing_ = false;    // CAPA accepted: capability lines follow
  bool stlsOffered_ = false;    // CAPA listed STLS
  bool lineStart_ = true;       // in the body: at the start of a line
  bool tooLarge_ = false;       // in the body: over the limit, bytes dropped
  std::string head_;            // in the body: a line's leading "." held back
  std::uint64_t received_ = 0;  // bytes of the current message
  int result_ = kPop3RunOk;
  long count_ = 0, current_ = 0, stored_ = 0;
  std::string buffer_;      // received text not yet ending in a line feed
  std::string size_;        // octet count of the current message (LIST)
  std::uint64_t listed_ = 0;  // the same as a number
  bool haveNew_ = false;    // the current message has a new id
  std::string pendingUid_;  // that id, recorded once stored
};

}  // namespace zuv::net
