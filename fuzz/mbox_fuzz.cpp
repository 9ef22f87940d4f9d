// The mbox reader on arbitrary bytes, fed whole and in pieces of a size the
// input chooses: the same messages either way, begin and end always paired,
// never more bytes out than came in (only '>' and the separators go), and
// each message starting just after a "From " line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "mime/mbox_reader.h"

namespace {

struct Collect : zuv::MboxSink {
  std::vector<std::string> messages;
  bool open = false;
  void beginMessage() override {
    if (open) std::abort();
    open = true;
    messages.emplace_back();
  }
  void messageData(std::string_view bytes) override {
    if (!open || bytes.empty()) std::abort();
    messages.back().append(bytes);
  }
  void endMessage() override {
    if (!open) std::abort();
    open = false;
  }
};

struct Outcome {
  std::vector<std::string> messages;
  bool notMbox;
};

Outcome read(std::string_view input, std::size_t piece) {
  Collect sink;
  zuv::MboxReader reader(sink);
  bool fed = true;
  for (std::size_t at = 0; at < input.size() && fed; at += piece) fed = reader.feed(input.substr(at, piece));
  if (fed) {
    reader.finish();
    if (sink.open) std::abort();
  }
  return {reader.notMbox() ? std::vector<std::string>{} : sink.messages, reader.notMbox()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 17;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Outcome whole = read(input, input.size() + 1);
  const Outcome pieces = read(input, piece);
  if (whole.notMbox != pieces.notMbox || whole.messages != pieces.messages) std::abort();
  std::size_t out = 0;
  for (const std::string& m : whole.messages) out += m.size();
  if (out > input.size()) std::abort();
  std::size_t separators = 0;
  for (std::size_t at = 0; (at = input.find("From ", at)) != std::string_view::npos; ++at) ++separators;
  if (whole.messages.size() > separators) std::abort();
  return 0;
}
