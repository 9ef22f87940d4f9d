// The header of a message that arrives as a stream of bytes (a POP3
// download, an import): kept in memory up to its empty line, or up to
// kArrivingHeaderBytes for a header without one, while the message itself
// goes on to a file. Only the header is needed, for the list columns.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zuv {

inline constexpr std::size_t kArrivingHeaderBytes = 256 * 1024;

class ArrivingHeader {
 public:
  void clear() {
    text_.clear();
    done_ = false;
  }
  // The next bytes of the message.
  void add(std::string_view bytes);
  // The header so far, its empty line left out.
  const std::string& text() const { return text_; }
  // The header as lines, each with its line end, as CMailHeaderInfo takes them.
  std::vector<std::string> lines() const;

 private:
  std::string text_;
  bool done_ = false;
};

}  // namespace zuv
