// The transfer encodings of outgoing mail: base64 (a header's encoded words
// and the 72-character lines of a part), the quoted-printable byte rule of
// the Mime encode method, and uuencode.
//
// Every function appends to a CByteBuffer (or returns a string) and never
// fails: any byte sequence has an encoding. Decoding lives beside the
// character sets (charset.h); nothing here reads files or shows messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "mime/byte_buffer.h"

namespace zuv {

// Plain base64 of `bytes`, "=" padded, without line breaks (encoded words).
std::string Base64Encode(std::string_view bytes);

// u_Base64Decode (charset.h) on a string: for short texts such as the
// server's challenges and test vectors.
std::string Base64Decode(std::string_view text);

// Base64 of a part: a CR LF before every group of 3 input bytes whose offset
// is a multiple of 54 (the first group too), so the text starts with CR LF,
// every line holds 72 characters and the last line has no line end. Empty
// input gives nothing.
void Base64Lines(const unsigned char* bytes, std::size_t count, CByteBuffer& out);

// The quoted-printable byte rule, one call per byte with one line counter
// (`column`, starting at 0) for a whole body: CR is dropped; LF becomes CR LF
// and restarts the line; a byte below 33, "=" or above 126 becomes "=XY"
// (upper-case hexadecimal, three columns); any other byte is itself. With
// soft breaks, "=" CR LF follows the byte after which the line has reached
// 72 columns.
void QuotedPrintableByte(unsigned char byte, int& column, CByteBuffer& out, bool softBreaks = true);

// "begin 644 NAME" CR LF, lines of up to 45 input bytes (a length character,
// then four characters per 3 bytes, the last group padded with zero bytes;
// 6-bit value + 32 with "`" for the blank), each ending in CR LF, then
// "`" CR LF "end" CR LF.
void Uuencode(const unsigned char* bytes, std::size_t count, const std::string& name, CByteBuffer& out);

}  // namespace zuv
