// Opening a KeyLoom cipher file: the first 16 bytes of the input are the key,
// the rest the file. Whatever the bytes, the opener stays inside them (the
// sanitizers watch the buffer, which is exactly the file's size), hands out
// no more plain bytes than the file holds, and what it hands out seals and
// opens back to the same bytes. The key text parser gets the input as text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "keytool/key_text.h"
#include "keytool/misty1_file.h"

using namespace zuv::keytool;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)keyFromText(std::string(reinterpret_cast<const char*>(data), size));
  if (size < Misty1::kKeyBytes) return 0;
  Misty1::Key key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = data[i];
  const Misty1 cipher(key);
  std::vector<std::uint8_t> file(data + key.size(), data + size);
  std::uint32_t length = 0;
  if (openInPlace(cipher, file, &length) != OpenResult::Ok) {
    if (length != 0) std::abort();
    return 0;
  }
  if (length + kHeaderBytes > file.size()) std::abort();
  const std::vector<std::uint8_t> plain(file.begin() + kHeaderBytes, file.begin() + kHeaderBytes + length);
  std::vector<std::uint8_t> again(cipherSizeFor(length));
  std::copy(plain.begin(), plain.end(), again.begin() + kHeaderBytes);
  sealInPlace(cipher, again, length);
  std::uint32_t back = 0;
  if (openInPlace(cipher, again, &back) != OpenResult::Ok || back != length ||
      !std::equal(plain.begin(), plain.end(), again.begin() + kHeaderBytes))
    std::abort();
  return 0;
}
