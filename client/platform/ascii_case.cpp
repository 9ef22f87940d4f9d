#include "platform/ascii_case.h"

#include "platform/local_encoding.h"

namespace zuv {

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(out[i]);
    if (localCharLength(out, i) == 2) {
      ++i;  // a double-byte character: its trail byte may be a letter's code
    } else if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

}  // namespace zuv
