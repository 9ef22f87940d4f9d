/*
 * Collects a message's header from pieces as they arrive, until the empty line or the byte cap.
 * Once done, add ignores further bytes until clear. lines() then splits what was kept after each
 * LF.
 */
#include "mime/arriving_header.h"

#include <algorithm>

namespace zuv {

void ArrivingHeader::add(std::string_view bytes) {
  if (done_) return;
  // The empty line may straddle two pieces: look back over the last bytes.
  const std::size_t from = text_.size() < 3 ? 0 : text_.size() - 3;
  // Appends only up to the cap, so text_ never grows past kArrivingHeaderBytes.
  text_.append(bytes.substr(0, kArrivingHeaderBytes - std::min(kArrivingHeaderBytes, text_.size())));
  std::size_t blank = text_.find("\n\r\n", from);
  if (blank == std::string::npos) blank = text_.find("\n\n", from);
  if (blank != std::string::npos) text_.resize(blank + 1);
  done_ = blank != std::string::npos || text_.size() >= kArrivingHeaderBytes;
}

std::vector<std::string> ArrivingHeader::lines() const {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text_.size();) {
    const std::size_t lf = text_.find('\n', start);
    // A final line without LF can occur when the cap cut the header; it is kept whole as the last
    // line.
    const std::size_t end = lf == std::string::npos ? text_.size() : lf + 1;
    lines.push_back(text_.substr(start, end - start));
    start = end;
  }
  return lines;
}

}  // namespace zuv
