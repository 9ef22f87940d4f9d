// Reading a key package. The first byte picks what the rest is:
//   even: a whole package, opened with a fixed passphrase. Costs inside the
//         bounds are lowered to the least (a slow derivation is the design,
//         not a find); costs outside stay, and must be refused.
//   odd:  the content text alone (behind the seal, out of reach of random
//         bytes otherwise): what is read back must write and read again to
//         the same content, and keep to the address rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "keys/key_folder.h"
#include "keys/key_package.h"

using namespace zuv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] % 2 == 0) {
    if (rest.size() >= kPackageHeaderSize) {
      auto field = [&rest](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(rest[at + static_cast<std::size_t>(i)]);
        return v;
      };
      const bool inBounds = field(23) >= kLeastCost.passes && field(23) <= kMostCost.passes &&
                            field(27) >= kLeastCost.memoryKiB && field(27) <= kMostCost.memoryKiB;
      if (inBounds) {
        rest.replace(23, 8, std::string("\x01\0\0\0\x00\x20\0\0", 8));
      }
    }
    const OpenedPackage opened = openKeyPackage(rest, "fuzz passphrase");
    if (opened.fault == PackageFault::None && keyAddressProblem(opened.content.address)) std::abort();
    return 0;
  }
  const std::optional<KeyPackageContent> content = readKeyPackageContent(rest);
  if (!content) return 0;
  if (keyAddressProblem(content->address)) std::abort();
  const std::optional<KeyPackageContent> again = readKeyPackageContent(keyPackageContentText(*content));
  if (!again || !(*again == *content)) std::abort();
  return 0;
}
