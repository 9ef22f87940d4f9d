#include "mime/message_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/cpu_features.h"
#include "platform/paths.h"

namespace zuv {

std::string_view MessageLines::Text() const {
  if (count_ == 0) return {};
  const std::string_view first = text_->Line(first_);
  const std::string_view last = text_->Line(first_ + count_ - 1);
  return std::string_view(first.data(), static_cast<std::size_t>(last.data() + last.size() - first.data()));
}

MessageLines MessageLines::Sub(std::size_t first, std::size_t count) const {
  first = std::min(first, count_);
  return MessageLines(*text_, first_ + first, std::min(count, count_ - first));
}

MessageLines MessageText::Lines(std::size_t first, std::size_t count) const {
  first = std::min(first, LineCount());
  return MessageLines(*this, first, std::min(count, LineCount() - first));
}

void MessageText::Clear() {
  data_.reset();
  size_ = capacity_ = 0;
  starts_ = {};
}

void MessageText::Grow(std::size_t capacity) {
  if (capacity <= capacity_) return;
  char* grown = static_cast<char*>(std::realloc(data_.get(), capacity));
  if (grown == nullptr) throw std::bad_alloc();
  static_cast<void>(data_.release());
  data_.reset(grown);
  capacity_ = capacity;
}

void MessageText::Assign(std::string_view bytes) {
  Clear();
  Grow(bytes.size() + 2);
  if (!bytes.empty()) std::memcpy(data_.get(), bytes.data(), bytes.size());
  size_ = bytes.size();
  Normalise();
}

bool MessageText::ReadFile(const std::string& path) {
  Clear();
  std::ifstream in(nativePath(path), std::ios::binary | std::ios::ate);
  if (!in) return false;
  // Read in one go where the size is known: one byte more is asked for, so
  // the first read meets the end, and 2 bytes stay spare for a CR LF the
  // last line may need. Files whose size is not known grow as they come.
  const std::streamoff known = in.tellg();
  in.seekg(0);
  Grow(std::max<std::size_t>(known > 0 ? static_cast<std::size_t>(known) + 3 : 0, 64 * 1024));
  while (in) {
    if (capacity_ - size_ <= 2) Grow(2 * capacity_);
    in.read(data_.get() + size_, static_cast<std::streamsize>(capacity_ - size_ - 2));
    size_ += static_cast<std::size_t>(in.gcount());
  }
  Normalise();
  return true;
}

namespace {

// Notes the line after the LF at `at`; true when that LF lacks its CR.
inline bool noteLineFeed(const char* text, std::size_t at, std::vector<std::size_t>& starts) {
  starts.push_back(at + 1);
  return at == 0 || text[at - 1] != '\r';
}

std::size_t indexFrom(const char* text, std::size_t from, std::size_t size, std::vector<std::size_t>& starts) {
  std::size_t bare = 0;
  for (const char* p = text + from; (p = static_cast<const char*>(std::memchr(p, '\n', size - (p - text)))); ++p) {
    bare += noteLineFeed(text, static_cast<std::size_t>(p - text), starts);
  }
  return bare;
}

#if defined(__x86_64__)
// 32 bytes a turn: one compare gives every LF in them. Lines of mail are
// short, so this beats a search call per line.
__attribute__((target("avx2,bmi"))) std::size_t indexAvx2(const char* text, std::size_t size,
                                                          std::vector<std::size_t>& starts) {
  const __m256i lineFeed = _mm256_set1_epi8('\n');
  std::size_t bare = 0;
  std::size_t at = 0;
  for (; size - at >= 32; at += 32) {
    const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at));
    for (auto found = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(chunk, lineFeed))); found;
         found &= found - 1) {
      bare += noteLineFeed(text, at + static_cast<std::size_t>(__builtin_ctz(found)), starts);
    }
  }
  return bare + indexFrom(text, at, size, starts);
}
#endif

}  // namespace

std::size_t MessageText::IndexLines() {
  starts_.clear();
  // Mail lines are 78 bytes at most by custom: a guess that spares most
  // regrowth of the index.
  starts_.reserve(size_ / 64 + 2);
  starts_.push_back(0);
#if defined(__x86_64__)
  if (cpuHasAvx2()) return indexAvx2(data_.get(), size_, starts_);
#endif
  return indexFrom(data_.get(), 0, size_, starts_);
}

void MessageText::Normalise() {
  starts_.clear();
  if (size_ == 0) return;
  const bool lastLineOpen = data_.get()[size_ - 1] != '\n';
  // Most mail has every CR in place and needs no change.
  if (const std::size_t bareLineFeeds = IndexLines(); bareLineFeeds > 0) {
    // Every bare LF gets its CR, moving the text up from the back, in place.
    Grow(size_ + bareLineFeeds + 2);
    char* text = data_.get();
    std::size_t from = size_;
    std::size_t to = size_ + bareLineFeeds;
    while (from > 0) {
      const char c = text[--from];
      text[--to] = c;
      if (c == '\n' && (from == 0 || text[from - 1] != '\r')) text[--to] = '\r';
    }
    size_ += bareLineFeeds;
    IndexLines();
  }
  // The last start is the end of the text, or the start of a last line
  // without an LF, which gets its CR LF now.
  if (lastLineOpen) {
    data_.get()[size_++] = '\r';
    data_.get()[size_++] = '\n';
    starts_.push_back(size_);
  }
}

}  // namespace zuv
