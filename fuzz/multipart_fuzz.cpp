// CMailMessage on arbitrary messages, then every part decoded as the
// display decodes it.
#include <cstdlib>

#include "fuzz_lines.h"
#include "mime/plain_display.h"
#include "support/recording_ui.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zuv::RecordingUi ui;
  zuv::CMailMessage message(ui);
  message.LoadMessageLines(fuzzLines(data, size));
  const int lines = static_cast<int>(message.Lines().size());
  for (int i = 0; i < message.GetPartCount(); ++i) {
    const zuv::MULTIPART_STRUCT& part = message.Parts()[static_cast<std::size_t>(i)];
    if (part.headerStart < 0 || part.bodyEnd >= lines || part.headerEnd < 0) std::abort();
    std::vector<std::string> body;
    message.GetPartBody(i, body);
    zuv::DecodePart(message, i, ui);
  }
  return 0;
}
