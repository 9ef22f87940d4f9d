// The chunk routine of the RSA tools: a run of stream bytes in, each chunk
// raised to the key's exponent modulo the key's modulus, the results out.
//
// Sizes follow from the key size b: nb = ceil(b / 8) bytes a ciphertext chunk,
// k = nb - 1 bytes a plaintext chunk. A chunk is an unsigned little-endian
// integer; the modulus must be exactly nb bytes long (256^k <= N < 256^nb), so
// every plaintext chunk is below it and every result fits nb bytes. The one
// exception is a zero modulus, which is left for the arithmetic to refuse (or
// not, under a zero exponent, which maps every chunk to 1).
//
// The routine never throws: arithmetic failures come back as negative results
// with a fixed message each, which the tools print on standard error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zuv::tools::rsa {

// The three words of a key file, as read.
struct RsaKeyText {
  int keyBits = 0;
  std::string exponent;
  std::string modulus;
};

constexpr int kMinKeyBits = 32;
// Longest number text of a key file.
constexpr std::size_t kMaxNumberTextChars = 649;
// The widest modulus such a text can hold is 4 * 649 = 2596 bits, 325 bytes;
// a larger key size could never match its modulus.
constexpr int kMaxKeyBits = 8 * ((4 * static_cast<int>(kMaxNumberTextChars) + 7) / 8);
constexpr std::size_t kChunksPerSegment = 20;

struct ChunkSizes {
  std::size_t cipher;  // nb
  std::size_t plain;   // k = nb - 1
};
ChunkSizes chunkSizes(int keyBits);

enum ChunkResult : int {
  kChunkOk = 0,
  kChunkNoMemory = -1,
  kChunkAccess = -2,
  kChunkCalculation = -3,
  kChunkKeyLength = -4,
  kChunkOther = -5,
  kChunkKeyExponent = -6,  // exponent 0 or 1: no key, the output could not be restored
};

// The message printed for a failed result ("Not enough memory.\n", ...).
const char* chunkMessage(int result);

// Encrypting: k-byte chunks in (the last one filled up with zero bytes),
// nb bytes out for each. `produced` is replaced by the results.
int sealChunks(const RsaKeyText& key, std::span<const std::uint8_t> stream, std::vector<std::uint8_t>& produced);
// Decrypting: nb-byte chunks in (a short last one read as if zero-filled),
// the k low bytes of each result out.
int openChunks(const RsaKeyText& key, std::span<const std::uint8_t> data, std::vector<std::uint8_t>& produced);

}  // namespace zuv::tools::rsa
