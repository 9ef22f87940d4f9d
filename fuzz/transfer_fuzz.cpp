// The base64 and quoted-printable decoders on arbitrary text.
#include <cstdlib>

#include "mime/charset.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const zuv::CByteBuffer in(data, size);
  zuv::CByteBuffer base64, qp;
  zuv::u_Base64Decode(in, base64);
  zuv::u_QPDecode(in, qp);
  // Three bytes at most per four digits; quoted-printable never grows.
  if (base64.Length() > size / 4 * 3 + 2) std::abort();
  if (qp.Length() > size) std::abort();
  return 0;
}
