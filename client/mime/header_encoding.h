// Header text of outgoing mail: UTF-8 text becomes RFC 2047 encoded words,
// in ISO-2022-JP where the text fits it ("=?ISO-2022-JP?B?...?="), else in
// UTF-8 ("=?UTF-8?B?...?="), and address lists are laid out one address per
// folded line. The texts are UTF-8 so that a character CP932 lacks (鷗, 𠮷,
// an emoji) reaches the receiver as typed.
//
// Results are header text without the field name and without the final CR
// LF; folding is CR LF and one blank. CR, LF and zero bytes in a text become
// blanks first, so no text can start a header line of its own.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>

namespace zuv {

// What the encoding of the texts of one message came to: `utf8` once a text
// did not fit ISO-2022-JP and went out in UTF-8; `failed` once a text could
// not be converted at all (bytes that are no CP932 in a local text, or no
// UTF-8 in a header text).
struct TextOutcome {
  bool utf8 = false;
  bool failed = false;
};

// A first-word limit that is never reached: the whole text becomes one word.
inline constexpr std::size_t kUnlimitedWord = std::numeric_limits<std::size_t>::max();

// Local text in ISO-2022-JP, or nothing when a character has no ISO-2022-JP
// form (the IBM extension kanji of CP932, such as 髙 and 﨑).
std::optional<std::string> JisText(const std::string& local);
// Local text in UTF-8, or nothing when it holds bytes that are no CP932.
std::optional<std::string> Utf8Text(const std::string& local);
// UTF-8 text in ISO-2022-JP, or nothing when a character has no ISO-2022-JP
// form (or no CP932 form on the way there).
std::optional<std::string> JisTextOfUtf8(const std::string& utf8);
// The text with CR, LF and zero bytes made blanks.
std::string SingleLine(std::string text);

// Text without a byte of 0x80 or above comes back unchanged, unfolded. Other
// text is cut into encoded words from its start: a chunk grows one character
// at a time, and as soon as its word is longer than the limit (`firstLimit`
// for the first word, 54 after it) that word, with the character that made
// it too long, is taken; the rest of the text forms the last word. The
// words are joined with CR LF and a blank. A text that is no UTF-8 gives
// nothing and sets `outcome.failed`.
std::string EncodeHeaderWords(const std::string& text, std::size_t firstLimit, TextOutcome& outcome);

// An address list for From and To: split at the commas outside apostrophes
// and parentheses; "name <address>" becomes the encoded name, then
// CR LF " <address>"; "address (comment)" becomes the address, then
// CR LF " (" encoded comment ")" (comment limit 52); anything else stays.
// Blanks around an element, a name or a comment are dropped; empty elements
// are left out; the rest are joined with "," CR LF and a blank.
std::string EncodeAddressList(const std::string& text, std::size_t nameLimit, TextOutcome& outcome);

}  // namespace zuv
