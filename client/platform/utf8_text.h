// UTF-8 text measured against the local encoding (CP932): the texts a user
// types stay UTF-8 on their way to the message builder, and these say where
// a character ends, how such a text is cut where a fixed-size field of the
// core would cut it, and which of its characters CP932 cannot hold.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zuv {

// Bytes of the UTF-8 character at `at` (1 to 4; 0 at or past the end); a
// byte that starts no well-formed character counts alone.
std::size_t utf8CharLength(std::string_view text, std::size_t at);

// Whether `text` is well-formed UTF-8.
bool isUtf8(std::string_view text);

// The longest prefix of whole characters of `text` whose CP932 form takes
// at most `maxLocalBytes` bytes; a character CP932 lacks counts as the one
// byte of its "?".
std::string cutUtf8ForLocal(std::string_view text, std::size_t maxLocalBytes);

// The characters of `text` that CP932 lacks, each once, in the order of
// their first appearance.
std::vector<std::string> charactersLocalLacks(std::string_view text);

}  // namespace zuv
