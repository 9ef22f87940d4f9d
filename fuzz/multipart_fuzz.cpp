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
    if (part.headerStart < 0 || part.bodyEnd >= lines || part.headerEnd < -1) std::abort();
    if (part.headerEnd >= part.bodyStart || part.bodyStart > part.bodyEnd + 1) std::abort();
    // A part's body is its lines, one after another; its text the same, less
    // the line break a delimiter takes.
    const zuv::MessageLines body = message.GetPartBody(i);
    std::size_t length = 0;
    for (const std::string_view line : body) length += line.size();
    if (length != body.Text().size()) std::abort();
    const std::string_view text = message.GetPartText(i);
    if (text.data() != body.Text().data() && !text.empty()) std::abort();
    if (text.size() + (part.delimited && length > 0 ? 2 : 0) != length) std::abort();
    for (const auto rule : {zuv::PartText::ByCharset, zuv::PartText::ForSaving, zuv::PartText::Unicode}) {
      zuv::DecodePart(message, i, ui, rule);
    }
  }
  return 0;
}
