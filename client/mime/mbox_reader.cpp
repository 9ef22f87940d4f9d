// The reader is a small machine over bytes. Most lines start with a byte
// that can begin nothing special; those run straight through to the sink
// as long stretches of the input. Only lines starting with '>', 'F', CR or
// LF are looked at byte by byte, and what such a line start holds is kept
// as counts, so a line of a million '>' costs no memory either.
#include "mime/mbox_reader.h"

#include <cstring>

namespace zuv {

namespace {

constexpr std::string_view kFrom = "From ";
constexpr std::size_t kNone = std::string_view::npos;

bool mayStartSomething(char c) { return c == '>' || c == 'F' || c == '\r' || c == '\n'; }

}  // namespace

void MboxReader::emit(std::string_view bytes) {
  if (bytes.empty()) return;
  if (!inMessage_) {
    notMbox_ = true;
    return;
  }
  sink_.messageData(bytes);
}

void MboxReader::emitQuotes(std::uint64_t count) {
  static const std::string kQuotes(4096, '>');
  while (count > 0 && !notMbox_) {
    const std::size_t n = count < kQuotes.size() ? static_cast<std::size_t>(count) : kQuotes.size();
    emit(std::string_view(kQuotes).substr(0, n));
    count -= n;
  }
}

void MboxReader::flushPendingBlank() {
  if (pendingBlank_.empty()) return;
  const std::string held = std::move(pendingBlank_);
  pendingBlank_.clear();
  emit(held);
}

void MboxReader::flushLineStart() {
  flushPendingBlank();
  if (carriageReturn_) emit("\r");
  emitQuotes(quotes_);
  emit(kFrom.substr(0, static_cast<std::size_t>(matched_)));
  carriageReturn_ = false;
  quotes_ = 0;
  matched_ = 0;
  afterBlank_ = false;
}

void MboxReader::blankLine(std::string_view lineEnd) {
  // Before the first message blank lines are allowed and dropped.
  if (inMessage_) {
    flushPendingBlank();
    pendingBlank_.assign(lineEnd);
  }
  afterBlank_ = true;
}

void MboxReader::fromMatched() {
  if (quotes_ == 0 && (afterBlank_ || !inMessage_)) {
    // A separator: the empty line before it was the writer's.
    pendingBlank_.clear();
    if (inMessage_) sink_.endMessage();
    inMessage_ = true;
    sink_.beginMessage();
    at_ = At::SkipLine;
  } else {
    flushPendingBlank();
    emitQuotes(quotes_ == 0 ? 0 : quotes_ - 1);
    emit(kFrom);
    at_ = At::Body;
  }
  quotes_ = 0;
  matched_ = 0;
  afterBlank_ = false;
}

bool MboxReader::feed(std::string_view bytes) {
  // bytes[run, i) are still to be passed on as they stand.
  std::size_t run = kNone;
  const auto flushRun = [&](std::size_t end) {
    if (run != kNone && end > run) emit(bytes.substr(run, end - run));
    run = kNone;
  };
  std::size_t i = 0;
  while (i < bytes.size() && !notMbox_) {
    if (at_ == At::Body || at_ == At::SkipLine) {
      const void* lf = std::memchr(bytes.data() + i, '\n', bytes.size() - i);
      const std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data()) + 1 : bytes.size();
      if (at_ == At::Body && run == kNone) run = i;
      if (at_ == At::SkipLine) run = kNone;
      if (lf) at_ = At::LineStart;
      i = end;
      continue;
    }
    const char c = bytes[i];
    const bool fresh = quotes_ == 0 && matched_ == 0 && !carriageReturn_;
    if (fresh && !mayStartSomething(c)) {
      // An ordinary line: it joins the run.
      if (!pendingBlank_.empty()) {
        flushRun(i);
        flushPendingBlank();
      }
      afterBlank_ = false;
      if (run == kNone) run = i;
      at_ = At::Body;
      continue;
    }
    flushRun(i);
    if (carriageReturn_) {
      if (c == '\n') {
        carriageReturn_ = false;
        blankLine("\r\n");
        ++i;
      } else {
        flushLineStart();
        at_ = At::Body;
      }
      continue;
    }
    if (fresh && c == '\n') {
      blankLine("\n");
      ++i;
    } else if (fresh && c == '\r') {
      carriageReturn_ = true;
      ++i;
    } else if (matched_ == 0 && c == '>') {
      ++quotes_;
      ++i;
    } else if (c == kFrom[static_cast<std::size_t>(matched_)]) {
      ++matched_;
      ++i;
      if (matched_ == static_cast<int>(kFrom.size())) fromMatched();
    } else {
      flushLineStart();
      at_ = At::Body;
    }
  }
  flushRun(bytes.size());
  return !notMbox_;
}

void MboxReader::finish() {
  if (notMbox_) return;
  if (carriageReturn_ || quotes_ > 0 || matched_ > 0) flushLineStart();
  if (!inMessage_) return;
  // The empty line that ends the file is the writer's, as before a separator.
  pendingBlank_.clear();
  inMessage_ = false;
  sink_.endMessage();
}

}  // namespace zuv
