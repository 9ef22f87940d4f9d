// Splitting an mbox file into its messages as the file streams past, never
// holding more than a few bytes of it: a file of any size, a line of any
// length, cost the same small memory.
//
// The reading follows the usual mbox layout (the "From " separator line of
// RFC 4155, the mboxrd quoting):
// - a message begins at a line starting "From " that opens the file (blank
//   lines before it aside) or follows an empty line; the date text on it
//   is not read, and a "From " line in the middle of a paragraph is body
//   text, not a new message;
// - the empty line before a separator, and the one at the end of the file,
//   were put there by the writer and are not part of the message;
// - a line of one or more '>' followed by "From " loses one '>' (mboxrd; an
//   mboxo file reads the same, its one-'>' lines unquoted);
// - Content-Length fields are not trusted, so not read;
// - line ends are kept as they are (LF or CR LF); a last message without a
//   final line end is delivered as it stands.
// Text other than blank lines before the first separator means the input
// is not an mbox at all: the reader stops and says so.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zuv {

// Where the messages go, one at a time: begin, its bytes in order, end.
class MboxSink {
 public:
  virtual ~MboxSink() = default;
  virtual void beginMessage() = 0;
  virtual void messageData(std::string_view bytes) = 0;
  virtual void endMessage() = 0;
};

class MboxReader {
 public:
  explicit MboxReader(MboxSink& sink) : sink_(sink) {}

  // The next bytes of the file. False (and nothing more is read) once the
  // input has shown it is not an mbox.
  bool feed(std::string_view bytes);
  // The end of the file: the message under way is ended.
  void finish();

  bool notMbox() const { return notMbox_; }

 private:
  enum class At { LineStart, Body, SkipLine };

  void emit(std::string_view bytes);
  void emitQuotes(std::uint64_t count);
  void flushPendingBlank();
  // The bytes held while the start of a line was being matched, as they came.
  void flushLineStart();
  void blankLine(std::string_view lineEnd);
  void fromMatched();

  MboxSink& sink_;
  At at_ = At::LineStart;
  std::uint64_t quotes_ = 0;  // '>' at the start of the current line
  int matched_ = 0;           // bytes of "From " matched after them
  bool carriageReturn_ = false;  // the line so far is one CR
  bool afterBlank_ = false;      // the line before this one was empty
  bool inMessage_ = false;
  bool notMbox_ = false;
  std::string pendingBlank_;  // an empty line held back: the writer's, if a separator follows
};

}  // namespace zuv
