#include "mime/message_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <utility>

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

MessageLines MessageText::Lines(std::size_t first, std::size_t count) const {
  first = std::min(first, LineCount());
  return MessageLines(*this, first, std::min(count, LineCount() - first));
}

void MessageText::Clear() {
  text_ = LargeBuffer();
  index_ = LargeBuffer();
  size_ = lineCount_ = 0;
}

MessageText& MessageText::operator=(MessageText&& other) noexcept {
  if (this != &other) {
    text_ = std::move(other.text_);
    index_ = std::move(other.index_);
    size_ = std::exchange(other.size_, 0);
    lineCount_ = std::exchange(other.lineCount_, 0);
  }
  return *this;
}

void MessageText::Grow(std::size_t capacity) {
  if (capacity <= text_.size()) return;
  LargeBuffer grown(capacity);
  if (size_ > 0) std::memcpy(grown.data(), text_.data(), size_);
  text_ = std::move(grown);
}

char* MessageText::Prepare(std::size_t size) {
  Clear();
  // 2 bytes spare for a CR LF the last line may need.
  Grow(size + 2);
  size_ = size;
  return text_.data();
}

void MessageText::Assign(std::string_view bytes) {
  char* to = Prepare(bytes.size());
  if (!bytes.empty()) std::memcpy(to, bytes.data(), bytes.size());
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
    if (text_.size() - size_ <= 2) Grow(2 * text_.size());
    in.read(text_.data() + size_, static_cast<std::streamsize>(text_.size() - size_ - 2));
    size_ += static_cast<std::size_t>(in.gcount());
  }
  Normalise();
  return true;
}

namespace {

struct LineFeeds {
  std::size_t all = 0;
  std::size_t bare = 0;  // without a CR before them
};

bool bareAt(const char* text, std::size_t at) { return at == 0 || text[at - 1] != '\r'; }

LineFeeds countFrom(const char* text, std::size_t from, std::size_t size) {
  LineFeeds feeds;
  for (const char* p = text + from; (p = static_cast<const char*>(std::memchr(p, '\n', size - (p - text)))); ++p) {
    ++feeds.all;
    feeds.bare += bareAt(text, static_cast<std::size_t>(p - text));
  }
  return feeds;
}

std::size_t* indexFrom(const char* text, std::size_t from, std::size_t size, std::size_t* starts) {
  for (const char* p = text + from; (p = static_cast<const char*>(std::memchr(p, '\n', size - (p - text)))); ++p) {
    *starts++ = static_cast<std::size_t>(p - text) + 1;
  }
  return starts;
}

#if defined(__x86_64__)
// 32 bytes a turn: one compare gives every LF in them, another every CR;
// an LF is bare when the byte before it (the previous turn's last, for the
// first) is no CR. Lines of mail are short, so this beats a search per line.
__attribute__((target("avx2,bmi"))) LineFeeds countAvx2(const char* text, std::size_t size) {
  const __m256i lineFeed = _mm256_set1_epi8('\n');
  const __m256i carriageReturn = _mm256_set1_epi8('\r');
  LineFeeds feeds;
  std::uint32_t crBefore = 0;  // whether the byte before this turn is a CR
  std::size_t at = 0;
  for (; size - at >= 32; at += 32) {
    const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at));
    const auto lf = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(chunk, lineFeed)));
    const auto cr = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(chunk, carriageReturn)));
    const std::uint32_t afterCr = cr << 1 | crBefore;
    feeds.all += static_cast<std::size_t>(__builtin_popcount(lf));
    feeds.bare += static_cast<std::size_t>(__builtin_popcount(lf & ~afterCr));
    crBefore = cr >> 31;
  }
  const LineFeeds rest = countFrom(text, at, size);
  feeds.all += rest.all;
  feeds.bare += rest.bare;
  return feeds;
}

__attribute__((target("avx2,bmi"))) std::size_t* indexAvx2(const char* text, std::size_t size, std::size_t* starts) {
  const __m256i lineFeed = _mm256_set1_epi8('\n');
  std::size_t at = 0;
  for (; size - at >= 32; at += 32) {
    const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at));
    for (auto found = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(chunk, lineFeed))); found;
         found &= found - 1) {
      *starts++ = at + static_cast<std::size_t>(__builtin_ctz(found)) + 1;
    }
  }
  return indexFrom(text, at, size, starts);
}
#endif

}  // namespace

std::size_t MessageText::IndexLines() {
  const char* text = text_.data();
#if defined(__x86_64__)
  const bool wide = cpuHasAvx2();
  const LineFeeds feeds = wide ? countAvx2(text, size_) : countFrom(text, 0, size_);
#else
  const LineFeeds feeds = countFrom(text, 0, size_);
#endif
  // Every LF ends a line; a last line without one, and the end, take two more.
  index_ = LargeBuffer((feeds.all + 2) * sizeof(std::size_t));
  std::size_t* starts = Starts();
  *starts++ = 0;
#if defined(__x86_64__)
  const std::size_t* end = wide ? indexAvx2(text, size_, starts) : indexFrom(text, 0, size_, starts);
#else
  const std::size_t* end = indexFrom(text, 0, size_, starts);
#endif
  lineCount_ = static_cast<std::size_t>(end - Starts()) - 1;
  return feeds.bare;
}

void MessageText::Normalise() {
  lineCount_ = 0;
  if (size_ == 0) return;
  const bool lastLineOpen = text_.data()[size_ - 1] != '\n';
  // Most mail has every CR in place and needs no change.
  if (const std::size_t bareLineFeeds = IndexLines(); bareLineFeeds > 0) {
    // Every bare LF gets its CR, moving the text up from the back, in place.
    Grow(size_ + bareLineFeeds + 2);
    char* text = text_.data();
    std::size_t from = size_;
    std::size_t to = size_ + bareLineFeeds;
    while (from > 0) {
      const char c = text[--from];
      text[--to] = c;
      if (c == '\n' && bareAt(text, from)) text[--to] = '\r';
    }
    size_ += bareLineFeeds;
    IndexLines();
  }
  // The index ends with the end of the text, or with the start of a last
  // line without an LF, which gets its CR LF now.
  if (lastLineOpen) {
    text_.data()[size_++] = '\r';
    text_.data()[size_++] = '\n';
    ++lineCount_;
    Starts()[lineCount_] = size_;
  }
}

}  // namespace zuv
