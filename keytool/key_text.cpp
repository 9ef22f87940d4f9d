#include "keytool/key_text.h"

#include <sys/random.h>

#include <cerrno>
#include <string_view>
#include <system_error>

#include "common/hex_digit.h"

namespace zuv::keytool {

std::string makeKeyText() {
  Misty1::Key key{};
  std::size_t got = 0;
  while (got < key.size()) {
    const ssize_t n = getrandom(key.data() + got, key.size() - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : key) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0f];
  }
  volatile std::uint8_t* wipe = key.data();
  for (std::size_t i = 0; i < key.size(); ++i) wipe[i] = 0;
  return text;
}

std::optional<Misty1::Key> keyFromText(const std::string& text) {
  if (text.size() < kKeyTextDigits) return std::nullopt;
  const std::string_view rest = std::string_view(text).substr(kKeyTextDigits);
  if (!rest.empty() && rest != "\n" && rest != "\r\n") return std::nullopt;
  Misty1::Key key{};
  for (std::size_t i = 0; i < key.size(); ++i) {
    const int high = tools::hexDigitValue(text[2 * i]);
    const int low = tools::hexDigitValue(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    key[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return key;
}

}  // namespace zuv::keytool
