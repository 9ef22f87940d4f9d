// The POP3 protocol engine (see pop3_session.h for the states).
#include "net/pop3_session.h"

#include <cctype>
#include <cstdio>
#include <utility>

#include "platform/local_encoding.h"

namespace zuv::net {
namespace {

struct Refusal {
  const char* text;  // UTF-8
  const char* caption;
  int result;  // the run result it sets; kPop3RunOk leaves it unchanged
};

Refusal refusalIn(Pop3State state) {
  switch (state) {
    case Pop3State::Greeting: return {"Connection denied", "Error", kPop3RunOk};
    case Pop3State::User: return {"Unknown UserID\r\n", "Error", kPop3RunOk};
    case Pop3State::Pass: return {"Wrong Password", "Error", kPop3RunOk};
    case Pop3State::Stat: return {"STAT command not supported", "Error", kPop3RunOk};
    case Pop3State::Retr: return {"Negative RETR response.", "", kPop3RetrRefused};
    case Pop3State::Quit: return {"QUIT command not supported", "Error", kPop3RunOk};
    case Pop3State::Uidl: return {"未読メールはありません。(UIDL)", "", kPop3UidlRefused};
    case Pop3State::List: return {"未読メールはありません。(LIST)", "", kPop3ListRefused};
    case Pop3State::Dele: return {"DELE command not supported", "Error", kPop3RunOk};
    case Pop3State::Stls: return {"STLS command not supported", "TLS", kPop3TlsFailed};
    case Pop3State::Capa:
    case Pop3State::Idle: break;
  }
  return {"", "", kPop3RunOk};
}

// The two numbers after the status word of a STAT answer (count, total
// size) or a LIST answer (number, octets): "%s %ld %ld".
std::pair<long, long> numbers(const std::string& line) {
  char word[64];
  long first = 0, second = 0;
  std::sscanf(line.c_str(), "%63s %ld %ld", word, &first, &second);
  return {first, second};
}

// The words of an answer line, split at blanks (the line end dropped).
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\r')) ++pos;
    std::size_t end = pos;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
    if (end > pos) out.push_back(line.substr(pos, end - pos));
    pos = end;
  }
  return out;
}

// "+OK n id" for message `number`: the id, whole, or nothing when the answer
// lacks one, names another message, or carries an id the protocol does not
// allow (control characters, blanks) or longer than `limit`.
bool uidOf(const std::string& line, long number, std::size_t limit, std::string& uid) {
  const auto w = words(line);
  if (w.size() < 3 || w[0] != "+OK" || w[1] != std::to_string(number) || w[2].size() > limit) return false;
  for (char c : w[2])
    if (c < 0x21 || c > 0x7e) return false;
  uid.assign(w[2]);
  return true;
}

}  // namespace

void Pop3Session::start(const Pop3Account& account) {
  account_ = account;
  state_ = Pop3State::Greeting;
  refusedIn_ = Pop3State::Idle;
  done_ = reachedEnd_ = skippingLine_ = inBody_ = tooLarge_ = haveNew_ = capaListing_ = stlsOffered_ = false;
  result_ = kPop3RunOk;
  count_ = current_ = stored_ = 0;
  buffer_.clear();
  size_.clear();
  listed_ = 0;
  pendingUid_.clear();
  head_.clear();
}

bool Pop3Session::completed() const {
  if (!done_) return false;
  if (result_ == kPop3ListRefused || result_ == kPop3UidlRefused) return true;
  return result_ == kPop3RunOk && refusedIn_ == Pop3State::Idle && reachedEnd_;
}

void Pop3Session::feed(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size() && !done_) {
    if (inBody_) {
      pos = feedBody(bytes, pos);
      continue;
    }
    const std::size_t lf = bytes.find('\n', pos);
    const std::size_t end = lf == std::string_view::npos ? bytes.size() : lf;
    if (skippingLine_) {
      if (lf == std::string_view::npos) return;
      skippingLine_ = false;
      pos = lf + 1;
      continue;
    }
    buffer_.append(bytes.substr(pos, end - pos));
    if (buffer_.size() > kMaxLineBytes) {
      // No answer is this long: end the run rather than hold it.
      buffer_.clear();
      skippingLine_ = lf == std::string_view::npos;
      if (state_ != Pop3State::Quit) failRun(kPop3LineTooLong, "Buffer overrun, data truncated");
      if (lf == std::string_view::npos) return;
      pos = lf + 1;
      continue;
    }
    if (lf == std::string_view::npos) return;
    pos = lf + 1;
    std::string line;
    line.swap(buffer_);
    if (state_ == Pop3State::Stls && pos < bytes.size() && line.compare(0, 4, "-ERR") != 0) {
      // Bytes that came with the answer to STLS were sent before the
      // handshake: whoever sent them could make them look like the server's
      // answers under TLS.
      ui_.message("TLS: the server sent data before the TLS handshake", "TLS", Buttons::Ok);
      result_ = kPop3TlsFailed;
      done_ = true;
      return;
    }
    onLine(line);
  }
}

// The message body: lines stream to the sink as they arrive, a leading dot
// is unstuffed, and "." alone on a line ends the message. Returns the
// position after the bytes consumed.
std::size_t Pop3Session::feedBody(std::string_view bytes, std::size_t pos) {
  while (pos < bytes.size()) {
    if (lineStart_) {
      const char c = bytes[pos];
      if (head_.empty() && c != '.') {
        lineStart_ = false;
        continue;
      }
      head_ += c;
      ++pos;
      if (head_ == "." || head_ == ".\r") continue;
      if (head_ == ".\n" || head_ == ".\r\n") {
        head_.clear();
        messageEnd();
        return pos;
      }
      emit(head_ == ".." ? std::string_view(".") : std::string_view(head_));
      head_.clear();
      lineStart_ = false;
      continue;
    }
    const std::size_t lf = bytes.find('\n', pos);
    const std::size_t end = lf == std::string_view::npos ? bytes.size() : lf + 1;
    emit(bytes.substr(pos, end - pos));
    pos = end;
    lineStart_ = lf != std::string_view::npos;
  }
  return pos;
}

void Pop3Session::emit(std::string_view bytes) {
  if (tooLarge_) return;
  received_ += bytes.size();
  if (received_ > account_.maxMessageBytes) {
    tooLarge_ = true;
    sink_.dropMessage();
    return;
  }
  sink_.messageData(bytes);
}

void Pop3Session::command(const std::string& text, Pop3State next) {
  state_ = next;
  sink_.send(text);
}

void Pop3Session::commandFor(const char* verb, Pop3State next) {
  command(std::string(verb) + " " + std::to_string(current_) + "\r\n", next);
}

void Pop3Session::failRun(int result, const std::string& text) {
  ui_.message(text, "Error", Buttons::Ok);
  result_ = result;
  haveNew_ = false;
  pendingUid_.clear();
  command("QUIT\r\n", Pop3State::Quit);
}

void Pop3Session::negative() {
  if (state_ == Pop3State::Uidl && current_ > count_) {
    // UIDL past the last message: every message has been looked at.
    reachedEnd_ = true;
    if (stored_ > 0) return command("QUIT\r\n", Pop3State::Quit);
  }
  const Refusal refusal = refusalIn(state_);
  ui_.message(localFromUtf8(refusal.text), refusal.caption, Buttons::Ok);
  if (refusal.result != kPop3RunOk) result_ = refusal.result;
  if (refusedIn_ == Pop3State::Idle) refusedIn_ = state_;
  haveNew_ = false;
  pendingUid_.clear();
  if (state_ == Pop3State::Quit) {
    done_ = true;  // a refused QUIT is not sent again
    return;
  }
  command("QUIT\r\n", Pop3State::Quit);
}

// The answer to CAPA: a refusal or the capability list, whose "." line
// decides between STLS and USER.
void Pop3Session::onCapability(const std::string& line) {
  if (!capaListing_) {
    if (line.compare(0, 3, "+OK") != 0) return command("USER " + account_.user + "\r\n", Pop3State::User);
    capaListing_ = true;
    return;
  }
  if (line == "." || line == ".\r") {
    capaListing_ = false;
    if (stlsOffered_) return command("STLS\r\n", Pop3State::Stls);
    return command("USER " + account_.user + "\r\n", Pop3State::User);
  }
  const auto w = words(line);
  if (!w.empty() && w[0].size() == 4) {
    std::string tag(w[0]);
    for (char& c : tag) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (tag == "STLS") stlsOffered_ = true;
  }
}

void Pop3Session::onLine(const std::string& line) {
  if (state_ == Pop3State::Capa) return onCapability(line);
  if (line.compare(0, 4, "-ERR") == 0) return negative();
  switch (state_) {
    case Pop3State::Greeting:
      if (account_.startTls) return command("STLS\r\n", Pop3State::Stls);
      if (account_.startTlsIfOffered) return command("CAPA\r\n", Pop3State::Capa);
      return command("USER " + account_.user + "\r\n", Pop3State::User);
    case Pop3State::Stls:
      if (!sink_.startTls()) {
        result_ = kPop3TlsFailed;
        done_ = true;  // nothing more can be said on this connection
        return;
      }
      return command("USER " + account_.user + "\r\n", Pop3State::User);
    case Pop3State::User:
      return command("PASS " + account_.password + "\r\n", Pop3State::Pass);
    case Pop3State::Pass:
      return command("STAT\r\n", Pop3State::Stat);
    case Pop3State::Stat:
      if (current_ == 0) count_ = numbers(line).first;
      current_ = 1;
      return commandFor("LIST", Pop3State::List);
    case Pop3State::List: {
      const long octets = numbers(line).second;
      size_ = std::to_string(octets);
      listed_ = octets > 0 ? static_cast<std::uint64_t>(octets) : 0;
      if (!haveNew_) return commandFor("UIDL", Pop3State::Uidl);
      if (skipIfTooLarge(listed_)) return;
      return commandFor("RETR", Pop3State::Retr);
    }
    case Pop3State::Uidl: {
      std::string uid;
      if (!uidOf(line, current_, kMaxUidBytes, uid))
        return failRun(kPop3BadAnswer, "The server's UIDL answer carries no valid unique id.");
      if (sink_.knownId(uid)) {
        ++current_;
        return commandFor("UIDL", Pop3State::Uidl);
      }
      haveNew_ = true;
      pendingUid_ = uid;
      if (current_ > 1) return commandFor("LIST", Pop3State::List);
      if (skipIfTooLarge(listed_)) return;
      return commandFor("RETR", Pop3State::Retr);
    }
    case Pop3State::Retr:
      // The status line: from here on every byte is mail until the "." line.
      inBody_ = true;
      lineStart_ = true;
      tooLarge_ = false;
      received_ = 0;
      head_.clear();
      if (!sink_.beginMessage()) {
        result_ = kPop3StoreFailed;
        tooLarge_ = true;  // drop the bytes; the run ends at the "." line
      }
      emit(line + "\n");
      return;
    case Pop3State::Dele:
      return nextMessage();
    case Pop3State::Quit:
      done_ = true;
      if (completed() && result_ == kPop3RunOk) {
        sink_.refillInbox();
        ui_.message(localFromUtf8("受信終了しました。"), localFromUtf8("終了"), Buttons::Ok);
      }
      return;
    case Pop3State::Capa:
    case Pop3State::Idle:
      return;
  }
}

// Skips the current (new) message when `bytes` is over the limit: it is
// named, its id recorded so that later runs do not fetch it again, and the
// run goes on with the next message.
bool Pop3Session::skipIfTooLarge(std::uint64_t bytes) {
  if (bytes <= account_.maxMessageBytes) return false;
  ui_.message("Message " + std::to_string(current_) + " (id " + pendingUid_ + ") is larger than the limit of " +
                  std::to_string(account_.maxMessageBytes) + " bytes and was not downloaded.",
              "Size limit", Buttons::Ok);
  sink_.recordId(pendingUid_);
  haveNew_ = false;
  pendingUid_.clear();
  nextMessage();
  return true;
}

void Pop3Session::messageEnd() {
  inBody_ = false;
  if (result_ == kPop3StoreFailed) return failRun(kPop3StoreFailed, "The message could not be stored.");
  if (tooLarge_ && skipIfTooLarge(received_)) return;
  if (!sink_.storeMessage(size_)) return failRun(kPop3StoreFailed, "The message could not be stored.");
  ++stored_;
  sink_.recordId(pendingUid_);
  haveNew_ = false;
  pendingUid_.clear();
  if (!account_.leaveOnServer) return commandFor("DELE", Pop3State::Dele);
  nextMessage();
}

void Pop3Session::nextMessage() {
  if (current_ < count_) {
    ++current_;
    return commandFor("UIDL", Pop3State::Uidl);
  }
  reachedEnd_ = true;
  command("QUIT\r\n", Pop3State::Quit);
}

}  // namespace zuv::net
