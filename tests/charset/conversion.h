// Running the mail layer's conversions on plain strings, for the charset
// tests: input and output as std::string (bytes), messages recorded.
#pragma once

#include <string>
#include <vector>

#include "mime/byte_buffer.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace zuv::test {

struct Conversion {
  std::string out;
  bool ok = true;
  std::vector<std::string> messages;
};

// For u_JisToSjis and u_SjisToJis.
inline Conversion convertShown(bool (*convert)(const CByteBuffer&, CByteBuffer&, Ui&), const std::string& in) {
  RecordingUi ui;
  CByteBuffer input(in.data(), in.size()), output;
  Conversion r;
  r.ok = convert(input, output, ui);
  r.out = output.ToString();
  r.messages = ui.texts();
  return r;
}

// For the conversions that show nothing.
inline std::string convertQuiet(void (*convert)(const CByteBuffer&, CByteBuffer&), const std::string& in) {
  CByteBuffer input(in.data(), in.size()), output;
  convert(input, output);
  return output.ToString();
}

inline std::string bytesOfHex(const std::string& hex) {
  const Bytes b = fromHex(hex);
  return std::string(b.begin(), b.end());
}

inline std::string hexOf(const std::string& bytes) { return toHex(Bytes(bytes.begin(), bytes.end())); }

}  // namespace zuv::test
