// Our side of bench/mime.sh: loads and splits messages the way a mail
// window does (CMailMessage::LoadMessage: read, header decode, multipart
// split, part records), and decodes the largest base64 part of a message.
//
//   mime-bench split LISTFILE     every message named in LISTFILE, one a line
//   mime-bench decode FILE [OUT]  one message, then its largest base64 part
//
// Prints "<best seconds of ROUNDS rounds> <check>", the check being the
// number of part records (split) or of decoded bytes (decode), so the
// script can see that every peer did the same work. With OUT, one more
// (untimed) decode writes the decoded bytes there for the script to compare.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "mime/plain_display.h"
#include "platform/local_encoding.h"
#include "support/recording_ui.h"

namespace {

constexpr int kRounds = 5;

std::vector<std::string> listed(const char* listFile) {
  std::vector<std::string> paths;
  std::ifstream in(listFile);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) paths.push_back(zuv::localFromUtf8(line));
  }
  return paths;
}

long long split(const std::vector<std::string>& paths, zuv::Ui& ui) {
  long long parts = 0;
  for (const std::string& path : paths) {
    zuv::CMailMessage message(ui);
    if (message.LoadMessage(path) != 1) return -1;
    parts += message.GetPartCount();
  }
  return parts;
}

long long decodeLargest(const std::string& path, zuv::Ui& ui, const char* out = nullptr) {
  zuv::CMailMessage message(ui);
  if (message.LoadMessage(path) != 1) return -1;
  int largest = -1;
  long long lines = -1;
  for (int i = 0; i < message.GetPartCount(); ++i) {
    const zuv::MULTIPART_STRUCT& part = message.Parts()[static_cast<std::size_t>(i)];
    if (part.encoding == zuv::kEncodingBase64 && part.bodyEnd - part.headerEnd > lines) {
      largest = i;
      lines = part.bodyEnd - part.headerEnd;
    }
  }
  if (largest < 0) return -1;
  const zuv::CByteBuffer decoded = zuv::DecodePart(message, largest, ui);
  if (out != nullptr) {
    std::ofstream file(out, std::ios::binary);
    if (!file.write(decoded.Data(), static_cast<std::streamsize>(decoded.Length()))) return -1;
  }
  return static_cast<long long>(decoded.Length());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 4 && std::string(argv[1]) == "decode")) {
    std::fprintf(stderr, "usage: mime-bench split LISTFILE | decode FILE [OUT]\n");
    return 2;
  }
  const std::string mode = argv[1];
  const std::vector<std::string> paths = mode == "split" ? listed(argv[2]) : std::vector<std::string>{argv[2]};
  zuv::RecordingUi ui;
  double best = 1e30;
  long long check = 0;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    check = mode == "split" ? split(paths, ui) : decodeLargest(paths.front(), ui);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (took.count() < best) best = took.count();
  }
  if (argc == 4 && decodeLargest(paths.front(), ui, argv[3]) != check) check = -1;
  if (check < 0 || !ui.messages.empty()) {
    std::fprintf(stderr, "mime-bench: a message was refused\n");
    return 1;
  }
  std::printf("%.6f %lld\n", best, check);
  return 0;
}
