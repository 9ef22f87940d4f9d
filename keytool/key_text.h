// KeyLoom's key as text: 32 hexadecimal digits, two per key byte, the high
// nibble first. This is what the key fields show and the key files hold.
#pragma once

#include <optional>
#include <string>

#include "keytool/misty1.h"

namespace zuv::keytool {

constexpr std::size_t kKeyTextDigits = 2 * Misty1::kKeyBytes;

// A new key from the operating system's cryptographic random source, as 32
// upper-case hexadecimal digits. Throws std::system_error when the source
// cannot be read (a key guessed from the time would protect nothing).
std::string makeKeyText();

// The key bytes of a key text: 32 hexadecimal digits (upper or lower case),
// followed by nothing or by the line end of a key file ("\n" or "\r\n").
// Nothing for any other text (shorter, another character among the digits,
// anything more after them): such a text is refused rather than turned into
// a weak or unintended key.
std::optional<Misty1::Key> keyFromText(const std::string& text);

}  // namespace zuv::keytool
