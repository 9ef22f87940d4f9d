// Case folding of the ASCII letters in local-encoding (CP932) text: how
// header field names, charset names, transfer encodings, file extensions and
// registry names are compared.
#pragma once

#include <string>
#include <string_view>

namespace zuv {

// ASCII letters lower-cased; a CP932 double-byte character is left whole,
// so its second byte (which may be a letter's code) never changes.
std::string lowerAscii(std::string_view text);

}  // namespace zuv
