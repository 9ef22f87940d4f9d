// A raw message as the mail code reads it: one buffer holding the whole
// text, every line ending in CR LF, and its lines as views into that buffer.
//
// A message of many megabytes is never split into separate line strings:
// a line, a run of lines (a part's header or body) and the whole text are
// views, so a part can be decoded straight from here.
//
// The line rule (the client's text mode): the file is cut after every LF; a
// line that ends in CR LF keeps it, an LF alone becomes CR LF, and a last
// line without an LF gets CR LF added (a CR it ends in stays). A CR inside a
// line is part of it. An empty file has no lines.
//
// Invariants: the text is the lines one after another with nothing between
// them; every line is at least "\r\n" long and ends in it; views stay valid
// until the next load or Clear.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "platform/large_buffer.h"

namespace zuv {

class MessageText;

// A run of consecutive lines of a MessageText, as views. Used where callers
// want the lines as an array (range-for, size, [i]) and as one text.
class MessageLines {
 public:
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;

    Iterator() = default;
    Iterator(const MessageText* text, std::size_t line) : text_(text), line_(line) {}
    std::string_view operator*() const;
    Iterator& operator++() {
      ++line_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator was = *this;
      ++line_;
      return was;
    }
    bool operator==(const Iterator& other) const { return line_ == other.line_; }

   private:
    const MessageText* text_ = nullptr;
    std::size_t line_ = 0;
  };

  MessageLines() = default;
  MessageLines(const MessageText& text, std::size_t first, std::size_t count)
      : text_(&text), first_(first), count_(count) {}

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  std::string_view operator[](std::size_t i) const;
  Iterator begin() const { return Iterator(text_, first_); }
  Iterator end() const { return Iterator(text_, first_ + count_); }
  // The lines as one text, line ends included.
  std::string_view Text() const;

 private:
  const MessageText* text_ = nullptr;
  std::size_t first_ = 0;
  std::size_t count_ = 0;
};

class MessageText {
 public:
  MessageText() = default;
  MessageText(const MessageText&) = delete;
  MessageText& operator=(const MessageText&) = delete;
  // A moved-from text is empty.
  MessageText(MessageText&& other) noexcept { *this = std::move(other); }
  MessageText& operator=(MessageText&& other) noexcept;

  // Reads the file at `path` (a local-encoding path). False, with the text
  // empty, when it cannot be opened or read.
  bool ReadFile(const std::string& path);
  // Takes a copy of `bytes` as the text.
  void Assign(std::string_view bytes);
  // For a text read straight into the buffer, with no copy on the way:
  // returns room for exactly `size` raw bytes (the old text goes), which the
  // caller fills. Text() gives them as they are until Complete() brings them
  // to the line rule; nothing else may be used before that.
  char* Prepare(std::size_t size);
  void Complete() { Normalise(); }
  void Clear();

  std::size_t LineCount() const { return lineCount_; }
  std::string_view Line(std::size_t index) const {
    const std::size_t* starts = Starts();
    return std::string_view(text_.data() + starts[index], starts[index + 1] - starts[index]);
  }
  // Lines [first, first + count), clipped to the text.
  MessageLines Lines(std::size_t first, std::size_t count) const;
  MessageLines AllLines() const { return MessageLines(*this, 0, LineCount()); }
  std::string_view Text() const { return std::string_view(text_.data(), size_); }

 private:
  // Grows the buffer to `capacity` bytes (the content stays); throws
  // std::bad_alloc when it cannot.
  void Grow(std::size_t capacity);
  // Brings the `size_` raw bytes in the buffer to the line rule and indexes
  // the lines.
  void Normalise();
  // The line index of the text as it is, with room for one line more;
  // returns how many LFs lack their CR.
  std::size_t IndexLines();
  std::size_t* Starts() const { return reinterpret_cast<std::size_t*>(index_.data()); }

  LargeBuffer text_;
  std::size_t size_ = 0;
  LargeBuffer index_;  // each line's offset, then size_
  std::size_t lineCount_ = 0;
};

inline std::string_view MessageLines::Iterator::operator*() const { return text_->Line(line_); }
inline std::string_view MessageLines::operator[](std::size_t i) const { return text_->Line(first_ + i); }

}  // namespace zuv
