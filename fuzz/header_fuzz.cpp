// CMailHeaderInfo on arbitrary header lines.
#include <cstdlib>

#include "fuzz_lines.h"
#include "mime/mail_header.h"
#include "support/recording_ui.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zuv::RecordingUi ui;
  zuv::CMailHeaderInfo header;
  const std::vector<std::string> lines = fuzzLines(data, size);
  const bool taken = header.ParseHeaderLines(lines, ui);
  // Unfolding only joins lines, and each joined line gives one decoded line.
  if (header.GetDecodedLines().size() > header.GetRawLines().size()) std::abort();
  if (taken != !header.GetRawLines().empty()) std::abort();
  if (header.GetContentType().empty() || header.GetCharset().empty()) std::abort();
  return 0;
}
