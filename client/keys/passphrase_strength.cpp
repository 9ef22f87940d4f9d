/*
 * Rates a typed passphrase in four steps. Anything below kMinPassphraseChars UTF-8 characters is
 * too short. A string of one repeated byte is weak. Otherwise the rating rises with the length and
 * with how many kinds of bytes appear. Each byte above 0x7F counts as the non-ASCII kind.
 */
#include "keys/passphrase_strength.h"

#include "keys/key_package.h"

namespace zuv {

PassphraseStrength passphraseStrength(std::string_view utf8) {
  const std::size_t chars = passphraseChars(utf8);
  if (chars < kMinPassphraseChars) return PassphraseStrength::TooShort;
  bool lower = false, upper = false, digit = false, other = false, wide = false, repeated = true;
  // The string is non-empty here, since the length check returned first, so front() is valid.
  for (unsigned char c : utf8) {
    if (c != static_cast<unsigned char>(utf8.front())) repeated = false;
    if (c >= 'a' && c <= 'z') lower = true;
    else if (c >= 'A' && c <= 'Z') upper = true;
    else if (c >= '0' && c <= '9') digit = true;
    else if (c < 0x80) other = true;
    else wide = true;
  }
  if (repeated) return PassphraseStrength::Weak;
  const int kinds = lower + upper + digit + other + wide;
  // Twenty characters of one kind reach Strong. Fourteen characters need three kinds, such as
  // lower case, upper case and digits. Twelve characters with lower case and digits give Fair.
  if (chars >= 20 || (chars >= 14 && kinds >= 3)) return PassphraseStrength::Strong;
  if (chars >= 12 && kinds >= 2) return PassphraseStrength::Fair;
  return PassphraseStrength::Weak;
}

}  // namespace zuv
