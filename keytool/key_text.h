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

// The key bytes of a key text: its first 32 characters, each a hexadecimal
// digit (upper or lower case). Whatever follows them (a line end from a key
// file) is ignored. Nothing when the text is shorter or holds another
// character among the first 32: such a text is refused rather than turned
// into a weak or unintended key.
std::optional<Misty1::Key> keyFromText(const std::string& text);

}  // namespace zuv::keytool
