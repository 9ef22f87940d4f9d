// The one form in which mail text is indexed and queries are compared, so
// that a search finds a word whichever of its everyday spellings the mail
// used:
//   - width: full-width ASCII (Ａ, １, ＠) is ASCII, half-width katakana
//     (ｶﾞ) is full-width (ガ), the sound marks joined to their kana;
//   - case: ASCII, Latin-1, Greek and Cyrillic capitals are small letters;
//   - the JIS / CP932 twins that Japanese mail software writes for one
//     character: ～ U+FF5E and 〜 U+301C, － U+FF0D and − U+2212 (both "-"),
//     ∥ U+2225 and ‖ U+2016, ― U+2015 and — U+2014, ￠￡￢ and ¢£¬;
//   - space: a run of blanks and line ends is one space, and none at all
//     between two characters that are not ASCII (Japanese text wraps
//     anywhere, so a line end inside a sentence must not hide a word);
//   - bytes that are not UTF-8 become U+FFFD.
// The same function folds the text and the query; changing what it does
// changes every stored index, so kFoldVersion must change with it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zuv {

inline constexpr int kFoldVersion = 1;

std::string foldForSearch(std::string_view utf8);

// Appends one character as UTF-8; a value that is no character (a surrogate,
// beyond U+10FFFF, or zero) as U+FFFD.
void appendUtf8(std::string& out, char32_t c);

// Number of characters (code points) of valid UTF-8 text.
std::size_t utf8Length(std::string_view utf8);

// The byte offset of the character `chars` characters into `utf8` (the
// size when the text is shorter).
std::size_t utf8Advance(std::string_view utf8, std::size_t from, std::size_t chars);

// The byte offset `chars` characters back from `from` (0 at the start).
std::size_t utf8Retreat(std::string_view utf8, std::size_t from, std::size_t chars);

}  // namespace zuv
