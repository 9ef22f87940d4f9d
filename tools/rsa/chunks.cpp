#include "rsa/chunks.h"

#include <algorithm>
#include <new>

#include "rsa/number.h"

namespace zuv::tools::rsa {

namespace {

int resultFor(const aError& e) {
  switch (e.code) {
    case kErrorMemory:
      return kChunkNoMemory;
    case kErrorAccess:
      return kChunkAccess;
    case kErrorDivisionByZero:
    case kErrorUndefined:
      return kChunkCalculation;
    default:
      return kChunkOther;
  }
}

Number keyNumber(const std::string& text) {
  if (text.size() > kMaxNumberTextChars) throw aError{kErrorBadText, "key text", text.size()};
  return Number::fromText(text);
}

// A chunk of `width` bytes, of which `available` are present, as base-65536
// digits (pairs of bytes, low byte first; what is missing reads as zero).
void chunkDigits(const std::uint8_t* bytes, std::size_t available, std::vector<std::uint16_t>& digits) {
  std::fill(digits.begin(), digits.end(), std::uint16_t{0});
  for (std::size_t i = 0; i < available; ++i) digits[i / 2] |= static_cast<std::uint16_t>(bytes[i] << (8 * (i % 2)));
}

int runChunks(const RsaKeyText& key, std::span<const std::uint8_t> in, bool sealing, std::vector<std::uint8_t>& produced) {
  if (key.keyBits < kMinKeyBits || key.keyBits > kMaxKeyBits) return kChunkKeyLength;
  const ChunkSizes sizes = chunkSizes(key.keyBits);
  const std::size_t inChunk = sealing ? sizes.plain : sizes.cipher;
  const std::size_t outChunk = sealing ? sizes.cipher : sizes.plain;
  try {
    const Number modulus = keyNumber(key.modulus);
    const Number exponent = keyNumber(key.exponent);
    if (!modulus.isZero() && modulus.byteLength() != sizes.cipher) return kChunkKeyLength;
    // Exponent 0 maps every chunk to 1 and exponent 1 leaves it as it is:
    // neither is a key, and a file "encrypted" so is lost or readable by all.
    if (exponent.isZero() || exponent == Number::fromSmall(1)) return kChunkKeyExponent;
    const ModularPower power(exponent, modulus);
    const std::size_t chunks = (in.size() + inChunk - 1) / inChunk;
    produced.assign(chunks * outChunk, 0);
    std::vector<std::uint16_t> digits((inChunk + 1) / 2);
    for (std::size_t c = 0; c < chunks; ++c) {
      const std::size_t offset = c * inChunk;
      chunkDigits(in.data() + offset, std::min(inChunk, in.size() - offset), digits);
      Number result = power.apply(Number::fromDigits(digits.data(), digits.size()));
      // Results stay below the modulus, so nb bytes hold them; a decrypted
      // chunk keeps its k low bytes.
      result.trim().toLittleEndian(std::span(produced).subspan(c * outChunk, outChunk));
    }
    return kChunkOk;
  } catch (const aError& e) {
    return resultFor(e);
  } catch (const std::bad_alloc&) {
    return kChunkNoMemory;
  }
}

}  // namespace

ChunkSizes chunkSizes(int keyBits) {
  const std::size_t nb = (static_cast<std::size_t>(keyBits) + 7) / 8;
  return {nb, nb - 1};
}

const char* chunkMessage(int result) {
  switch (result) {
    case kChunkNoMemory:
      return "Not enough memory.\n";
    case kChunkAccess:
      return "Access error.\n";
    case kChunkCalculation:
      return "Calculation error.\n";
    case kChunkKeyLength:
      return "Key length error.\n";
    case kChunkKeyExponent:
      return "Key exponent error.\n";
    default:
      return "Another error.\n";
  }
}

int sealChunks(const RsaKeyText& key, std::span<const std::uint8_t> stream, std::vector<std::uint8_t>& produced) {
  return runChunks(key, stream, true, produced);
}

int openChunks(const RsaKeyText& key, std::span<const std::uint8_t> data, std::vector<std::uint8_t>& produced) {
  return runChunks(key, data, false, produced);
}

}  // namespace zuv::tools::rsa
