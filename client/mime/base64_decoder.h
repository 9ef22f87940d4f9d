// Base64 decoding of received mail, in pieces: a part of many megabytes is
// decoded straight from the loaded message into a file, a block at a time,
// so the decoder keeps the state of a group cut by the end of a piece.
//
// The alphabet rules: characters outside the alphabet (line ends, blanks,
// stray bytes) are skipped; "=" ends a group, and a group cut short by it or
// by the end of the text gives its whole bytes (two digits one byte, three
// digits two), so missing padding loses nothing and padded chunks joined
// together decode one after the other.
//
// Runs of four digits are decoded by table look-ups, 32 digits at a time
// with AVX2 where the processor has it (chosen at run time); anything else
// goes through the byte-by-byte rules above. Both give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zuv {

class Base64Decoder {
 public:
  // The most bytes Feed can write for `count` characters.
  static std::size_t MaxDecoded(std::size_t count) { return count / 4 * 3 + 3; }

  // Decodes `count` characters, writing at most MaxDecoded(count) bytes to
  // `out`; returns how many it wrote. A group left open at the end waits
  // for the next Feed or for Finish.
  std::size_t Feed(const unsigned char* in, std::size_t count, unsigned char* out);
  // Ends the text: the bytes of a group left open (at most 2); the decoder
  // is ready for a new text after it.
  std::size_t Finish(unsigned char* out);

 private:
  std::size_t FlushPartial(unsigned char* out);

  std::uint32_t bits_ = 0;
  int digits_ = 0;  // digits of the open group taken so far
};

}  // namespace zuv
