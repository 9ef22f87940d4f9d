#include "keytool/misty1_file.h"

#include <algorithm>

namespace zuv::keytool {

void sealInPlace(const Misty1& cipher, std::span<std::uint8_t> buffer, std::uint32_t plainSize) {
  tools::putLengthHeader(buffer.data(), plainSize);
  std::fill(buffer.begin() + kHeaderBytes + plainSize, buffer.end(), std::uint8_t{0});
  cipher.encryptBlocks(buffer.data(), buffer.size() / Misty1::kBlockBytes);
}

OpenResult openInPlace(const Misty1& cipher, std::span<std::uint8_t> buffer, std::uint32_t* plainSize) {
  *plainSize = 0;
  if (buffer.empty() || buffer.size() % Misty1::kBlockBytes != 0) return OpenResult::NotWholeBlocks;
  cipher.decryptBlocks(buffer.data(), buffer.size() / Misty1::kBlockBytes);
  const std::uint32_t length = tools::getLengthHeader(buffer.data());
  if (length > buffer.size() - kHeaderBytes) return OpenResult::LengthBeyondData;
  *plainSize = length;
  return OpenResult::Ok;
}

}  // namespace zuv::keytool
