// How strong a key package's passphrase looks, for the hint beside the
// password field. A rough guide, not a measure: it counts characters and
// the kinds of them (lower case, upper case, digits, other ASCII, and
// non-ASCII such as kana and kanji), and calls a run of one repeated
// character weak whatever its length.
#pragma once

#include <string_view>

namespace zuv {

enum class PassphraseStrength { TooShort, Weak, Fair, Strong };

// `utf8` as typed; TooShort below kMinPassphraseChars characters.
PassphraseStrength passphraseStrength(std::string_view utf8);

}  // namespace zuv
