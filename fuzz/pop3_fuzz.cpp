// The POP3 engine on arbitrary server bytes, cut into pieces of a size the
// input chooses: no crash, no command that no received line caused, and no
// message byte handed on past the size limit or outside a message.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/pop3_session.h"
#include "support/recording_ui.h"

namespace {

constexpr std::uint64_t kLimit = 4096;

struct CheckingSink : zuv::net::Pop3Sink {
  std::size_t commands = 0;
  std::uint64_t received = 0;
  bool inMessage = false;

  void send(const std::string&) override { ++commands; }
  bool knownId(const std::string& uid) override { return uid.size() % 2 == 0; }
  bool beginMessage() override {
    if (inMessage) std::abort();
    inMessage = true;
    received = 0;
    return true;
  }
  void messageData(std::string_view bytes) override {
    if (!inMessage) std::abort();
    received += bytes.size();
    if (received > kLimit) std::abort();
  }
  bool storeMessage(const std::string&) override {
    if (!inMessage) std::abort();
    inMessage = false;
    return true;
  }
  void dropMessage() override { inMessage = false; }
  void recordId(const std::string& uid) override {
    if (uid.empty() || uid.size() > zuv::net::Pop3Session::kMaxUidBytes) std::abort();
  }
  void refillInbox() override {}
  bool startTls() override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t piece = data[0] % 16 + 1;
  const std::uint8_t flags = data[1];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  zuv::RecordingUi ui;
  CheckingSink sink;
  zuv::net::Pop3Session session(sink, ui);
  zuv::net::Pop3Account account{"u", "p", (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0};
  account.maxMessageBytes = kLimit;
  session.start(account);
  for (std::size_t at = 0; at < bytes.size() && !session.done(); at += piece) session.feed(bytes.substr(at, piece));
  // Every command answers one received line (or the one over-long line).
  std::size_t lines = 0;
  for (char c : bytes) lines += c == '\n';
  if (sink.commands > lines + 1) std::abort();
  return 0;
}
