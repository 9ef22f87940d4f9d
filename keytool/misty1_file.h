// The MISTY1 file layout of KeyLoom's cipher files.
//
//   offset 0      4 bytes  L, the plain file's size, least significant byte first
//   offset 4      L bytes  the plain file's bytes
//   offset 4 + L  padding  zero bytes up to the end of the last 8-byte block
//
// All of it, n = ceil((L + 4) / 8) blocks, is encrypted with MISTY1 in ECB
// mode; the cipher file is those 8n bytes. L is 32 bits wide, so a plain
// file holds at most 4 GiB - 1 bytes.
//
// Both directions work in place on one buffer, so a file is read once into
// its final position and written out from there. Opening never trusts the
// cipher file: its size and its length field are checked before a plain
// byte is handed out, so a damaged file or a wrong key cannot make anyone
// read past the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/length_header.h"
#include "keytool/misty1.h"

namespace zuv::keytool {

constexpr std::uint64_t kMaxPlainSize = 0xFFFFFFFFu;
constexpr std::size_t kHeaderBytes = tools::kLengthHeaderBytes;

// Size of the cipher file for a plain file of `plainSize` bytes.
constexpr std::uint64_t cipherSizeFor(std::uint64_t plainSize) {
  return (plainSize + kHeaderBytes + Misty1::kBlockBytes - 1) / Misty1::kBlockBytes * Misty1::kBlockBytes;
}

// `buffer` holds cipherSizeFor(plainSize) bytes with the plain bytes already
// at offset 4. Writes the length field and the zero padding, then encrypts
// the whole buffer.
void sealInPlace(const Misty1& cipher, std::span<std::uint8_t> buffer, std::uint32_t plainSize);

enum class OpenResult {
  Ok,
  NotWholeBlocks,    // empty, or a size that is not a multiple of 8
  LengthBeyondData,  // the length field claims more bytes than the file holds (damage or a wrong key)
};

// Decrypts a whole cipher file in place. On Ok, *plainSize is L and the plain
// bytes are at offset 4 of `buffer`; otherwise *plainSize is 0. A file that
// is not whole blocks is left untouched.
OpenResult openInPlace(const Misty1& cipher, std::span<std::uint8_t> buffer, std::uint32_t* plainSize);

}  // namespace zuv::keytool
