#include "mime/base64_decoder.h"

#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/cpu_features.h"

namespace zuv {

namespace {

// Worth of each byte in base64 text: a digit value below 64, or one of the
// markers.
constexpr std::uint8_t kEquals = 64;
constexpr std::uint8_t kOther = 65;  // outside the alphabet: skipped
constexpr std::array<std::uint8_t, 256> kWorth = [] {
  std::array<std::uint8_t, 256> worth{};
  worth.fill(kOther);
  for (int i = 0; i < 26; ++i) {
    worth['A' + i] = static_cast<std::uint8_t>(i);
    worth['a' + i] = static_cast<std::uint8_t>(26 + i);
  }
  for (int i = 0; i < 10; ++i) worth['0' + i] = static_cast<std::uint8_t>(52 + i);
  worth['+'] = 62;
  worth['/'] = 63;
  worth['='] = kEquals;
  return worth;
}();

// A digit's value already moved to its place in a group of four
// (position 0 the highest six bits); anything that is no digit has bit 24
// set, so one test after or-ing the four tells whether the group is whole.
constexpr std::uint32_t kNoDigit = 1u << 24;
using PlacedTable = std::array<std::uint32_t, 256>;
constexpr PlacedTable placed(int position) {
  PlacedTable table{};
  for (int c = 0; c < 256; ++c) {
    const std::uint8_t worth = kWorth[static_cast<std::size_t>(c)];
    table[static_cast<std::size_t>(c)] = worth < 64 ? std::uint32_t{worth} << (18 - 6 * position) : kNoDigit;
  }
  return table;
}
constexpr PlacedTable kPlaced0 = placed(0), kPlaced1 = placed(1), kPlaced2 = placed(2), kPlaced3 = placed(3);

struct Run {
  std::size_t read = 0;
  std::size_t written = 0;
};

#if defined(__x86_64__)
// Each character is checked by its two nibbles: a bit per class of high
// nibble, set in the low-nibble table where that class has no digit; one
// common bit makes the rest (controls, bytes of 0x80 and above) no digit
// whatever their low nibble.
struct Avx2Tables {
  __m256i lowClasses, highClasses, shifts, nibble, slash, equals, pairWeights, quadWeights, byteOrder, laneOrder, places;
};

__attribute__((target("avx2"))) Avx2Tables avx2Tables() {
  Avx2Tables t;
  t.lowClasses = _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B,
                                  0x1B, 0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A,
                                  0x1B, 0x1B, 0x1B, 0x1A);
  t.highClasses = _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10,
                                   0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10,
                                   0x10, 0x10, 0x10, 0x10);
  // What to add to a digit to get its value, by high nibble; "/" (high
  // nibble 2, like "+") is moved to entry 1.
  t.shifts = _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 19, 4, -65, -65, -71,
                              -71, 0, 0, 0, 0, 0, 0, 0, 0);
  t.nibble = _mm256_set1_epi8(0x0F);
  t.slash = _mm256_set1_epi8('/');
  t.equals = _mm256_set1_epi8('=');
  // Digit pairs into 12 bits (a * 64 + b), pairs of those into 24 bits.
  t.pairWeights = _mm256_set1_epi32(0x01400140);
  t.quadWeights = _mm256_set1_epi32(0x00011000);
  // The three bytes of each 32-bit group, highest first, packed to the
  // front of each 128-bit lane, then the two lanes' 12 bytes together.
  t.byteOrder = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1, 0, 6, 5, 4, 10, 9, 8,
                                 14, 13, 12, -1, -1, -1, -1);
  t.laneOrder = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
  t.places = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
                              25, 26, 27, 28, 29, 30, 31);
  return t;
}

// A bit per character of `text` that is no digit.
__attribute__((target("avx2"))) inline std::uint32_t noDigits(const Avx2Tables& t, __m256i text) {
  const __m256i high = _mm256_and_si256(_mm256_srli_epi32(text, 4), t.nibble);
  const __m256i low = _mm256_and_si256(text, t.nibble);
  const __m256i classes = _mm256_and_si256(_mm256_shuffle_epi8(t.lowClasses, low), _mm256_shuffle_epi8(t.highClasses, high));
  return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(classes, _mm256_setzero_si256())));
}

// 32 digits into 24 bytes, stored with 8 bytes of no meaning after them.
__attribute__((target("avx2"))) inline void decodeBlock(const Avx2Tables& t, __m256i text, unsigned char* out) {
  const __m256i high = _mm256_and_si256(_mm256_srli_epi32(text, 4), t.nibble);
  const __m256i shift = _mm256_shuffle_epi8(t.shifts, _mm256_add_epi8(_mm256_cmpeq_epi8(text, t.slash), high));
  const __m256i values = _mm256_add_epi8(text, shift);
  const __m256i groups = _mm256_madd_epi16(_mm256_maddubs_epi16(values, t.pairWeights), t.quadWeights);
  const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(groups, t.byteOrder), t.laneOrder);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
}

// 32 digits into 24 bytes per turn, with at least 48 characters left: the
// output then has room for the 32-byte store (the caller gives 3 bytes per
// 4 characters). A block holding one or two adjacent characters to skip (a
// line end) is taken with them cut out: the characters after them are
// loaded again, one or two places on, and put in their place. Anything
// else ("=", more to skip) ends the run.
__attribute__((target("avx2,bmi"))) Run decodeBlocksAvx2(const unsigned char* in, std::size_t count,
                                                        unsigned char* out) {
  static const Avx2Tables t = avx2Tables();
  Run run;
  while (count - run.read >= 48) {
    const unsigned char* at = in + run.read;
    __m256i text = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    std::size_t taken = 32;
    if (const std::uint32_t skip = noDigits(t, text); skip != 0) {
      const int first = __builtin_ctz(skip);
      const std::uint32_t gap = skip >> first;
      if ((gap != 1 && gap != 3) || _mm256_movemask_epi8(_mm256_cmpeq_epi8(text, t.equals)) != 0) break;
      const std::size_t cut = gap == 1 ? 1 : 2;
      const __m256i later = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + cut));
      const __m256i after = _mm256_cmpgt_epi8(t.places, _mm256_set1_epi8(static_cast<char>(first - 1)));
      text = _mm256_blendv_epi8(text, later, after);
      if (noDigits(t, text) != 0) break;
      taken += cut;
    }
    decodeBlock(t, text, out + run.written);
    run.read += taken;
    run.written += 24;
  }
  return run;
}
#endif

// Whole groups of four digits from the start of `in`, up to the first group
// holding anything else.
Run decodeWholeGroups(const unsigned char* in, std::size_t count, unsigned char* out) {
  Run run;
#if defined(__x86_64__)
  if (cpuHasAvx2()) run = decodeBlocksAvx2(in, count, out);
#endif
  while (count - run.read >= 4) {
    const unsigned char* p = in + run.read;
    const std::uint32_t bits = kPlaced0[p[0]] | kPlaced1[p[1]] | kPlaced2[p[2]] | kPlaced3[p[3]];
    if (bits & kNoDigit) break;
    unsigned char* q = out + run.written;
    q[0] = static_cast<unsigned char>(bits >> 16);
    q[1] = static_cast<unsigned char>(bits >> 8);
    q[2] = static_cast<unsigned char>(bits);
    run.read += 4;
    run.written += 3;
  }
  return run;
}

}  // namespace

std::size_t Base64Decoder::FlushPartial(unsigned char* out) {
  std::size_t written = 0;
  if (digits_ >= 2) out[written++] = static_cast<unsigned char>(bits_ >> (6 * digits_ - 8));
  if (digits_ == 3) out[written++] = static_cast<unsigned char>(bits_ >> 2);
  bits_ = 0;
  digits_ = 0;
  return written;
}

std::size_t Base64Decoder::Feed(const unsigned char* in, std::size_t count, unsigned char* out) {
  std::size_t i = 0;
  std::size_t written = 0;
  while (i < count) {
    if (digits_ == 0) {
      const Run run = decodeWholeGroups(in + i, count - i, out + written);
      i += run.read;
      written += run.written;
      if (i == count) break;
    }
    const std::uint8_t worth = kWorth[in[i++]];
    if (worth == kOther) continue;
    if (worth == kEquals) {
      written += FlushPartial(out + written);
      continue;
    }
    bits_ = bits_ << 6 | worth;
    if (++digits_ == 4) {
      out[written++] = static_cast<unsigned char>(bits_ >> 16);
      out[written++] = static_cast<unsigned char>(bits_ >> 8);
      out[written++] = static_cast<unsigned char>(bits_);
      bits_ = 0;
      digits_ = 0;
    }
  }
  return written;
}

std::size_t Base64Decoder::Finish(unsigned char* out) { return FlushPartial(out); }

}  // namespace zuv
