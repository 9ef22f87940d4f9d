// Typed text on its way into an outgoing header, on arbitrary bytes: the
// UTF-8 walk covers the text exactly, cutting keeps a prefix, and the
// encoded header text never starts a line of its own (every line end is a
// fold followed by a blank) nor holds a zero byte.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mime/header_encoding.h"
#include "platform/utf8_text.h"

namespace {

void checkHeaderText(const std::string& encoded) {
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] == '\0') std::abort();
    if (encoded[i] == '\n' && (i == 0 || encoded[i - 1] != '\r')) std::abort();
    if (encoded[i] == '\r' && (i + 2 >= encoded.size() || encoded[i + 1] != '\n' || encoded[i + 2] != ' ')) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t walked = 0;
  for (std::size_t length; (length = zuv::utf8CharLength(text, walked)) != 0;) walked += length;
  if (walked != text.size()) std::abort();
  const std::string cut = zuv::cutUtf8ForLocal(text, size % 64);
  if (text.compare(0, cut.size(), cut) != 0) std::abort();

  zuv::TextOutcome outcome;
  checkHeaderText(zuv::EncodeHeaderWords(text, 45, outcome));
  if (!outcome.failed && !zuv::isUtf8(text)) std::abort();
  checkHeaderText(zuv::EncodeAddressList(text, 48, outcome));
  return 0;
}
