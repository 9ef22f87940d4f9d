// CMailMessage on arbitrary messages, then every part decoded as the
// display decodes it.
#include <cstdlib>

#include "fuzz_lines.h"
#include "mime/plain_display.h"
#include "support/recording_ui.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zuv::RecordingUi ui;
  zuv::CMailMessage message(ui);
  message.LoadMessage(fuzzFile(data, size));
  const int lines = static_cast<int>(message.Lines().size());
  for (const std::string_view line : message.Lines()) {
    if (line.size() < 2 || !line.ends_with("\r\n")) std::abort();
  }
  for (int i = 0; i < message.GetPartCount(); ++i) {
    const zuv::MULTIPART_STRUCT& part = message.Parts()[static_cast<std::size_t>(i)];
    if (part.headerStart < 0 || part.bodyEnd >= lines || part.headerEnd < 0) std::abort();
    // A part's body is its lines, one after another.
    const zuv::MessageLines body = message.GetPartBody(i);
    std::size_t length = 0;
    for (const std::string_view line : body) length += line.size();
    if (length != body.Text().size()) std::abort();
    zuv::DecodePart(message, i, ui);
  }
  return 0;
}
