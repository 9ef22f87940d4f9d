// The cascade work of an encrypted send and of saving an attachment, timed
// without the mail around it: CipherCascade::EncryptFile over a file (what
// the send path does with each attachment, then EmptyEncryptionFolders), and
// DecryptFile over its ciphertext followed by putting the result in place at
// the destination and RemoveStageFiles (what saving an attachment does after
// the part has been decoded into the dc5 stage file). bench/crypt.sh runs the
// same five tools by hand on the same file and prints the ratio.
//
//   cascade-bench START_DIR encrypt SOURCE CIPHER_OUT PRG1 KEY1 ... PRG5 KEY5
//   cascade-bench START_DIR decrypt CIPHER_IN PLAIN_OUT PRG1 KEY1 ... PRG5 KEY5
//
// START_DIR is a start directory (zuv init) holding the tools and key files;
// program and key names are taken as a row would hold them. Prints the
// seconds of the cascade call and of the call with the work around it.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "cli/cli_ui.h"
#include "core/address_book.h"
#include "core/app_settings.h"
#include "crypt/cipher_cascade.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kWorkName = "big.bin";

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

int usage() {
  std::fputs(
      "usage: cascade-bench START_DIR encrypt|decrypt IN OUT PRG1 KEY1 PRG2 KEY2 PRG3 KEY3 PRG4 KEY4 PRG5 KEY5\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 + 2 * zuv::kCipherStages) return usage();
  const std::string direction = argv[2];
  if (direction != "encrypt" && direction != "decrypt") return usage();
  const fs::path in = fs::absolute(argv[3]);
  const fs::path out = fs::absolute(argv[4]);
  zuv::StageList stages;
  for (int k = 0; k < zuv::kCipherStages; ++k) stages[k] = {argv[5 + 2 * k], argv[6 + 2 * k]};

  fs::current_path(argv[1]);
  zuv::AppSettings settings;
  zuv::CliUi ui;
  zuv::CipherCascade cascade(settings, ui);

  // The cascade call itself, and the same with what the mail path does
  // around it (clean-up on send; on save the result put in place at the
  // destination as a save puts it, and the removal of the stage files).
  Clock::duration call{}, around{};
  if (direction == "encrypt") {
    const Clock::time_point start = Clock::now();
    const std::optional<std::string> result = cascade.EncryptFile(stages, in.string(), kWorkName);
    call = Clock::now() - start;
    if (!result) {
      std::fputs("cascade-bench: the encryption produced no result\n", stderr);
      return 1;
    }
    fs::copy_file(zuv::nativePath(*result), out, fs::copy_options::overwrite_existing);
    const Clock::time_point cleanup = Clock::now();
    cascade.EmptyEncryptionFolders();
    around = Clock::now() - cleanup;
  } else {
    fs::copy_file(in, zuv::nativePath(zuv::CipherCascade::StageFile(zuv::CascadeDirection::Decrypt, 5, kWorkName)),
                  fs::copy_options::overwrite_existing);
    const Clock::time_point start = Clock::now();
    const std::optional<std::string> result = cascade.DecryptFile(stages, kWorkName, true);
    const Clock::time_point done = Clock::now();
    call = done - start;
    if (!result) {
      std::fputs("cascade-bench: the decryption produced no result\n", stderr);
      return 1;
    }
    if (!zuv::replaceWithPrivateFile(*result, out.string())) {
      std::fputs("cascade-bench: the result could not be put in place\n", stderr);
      return 1;
    }
    cascade.RemoveStageFiles(zuv::CascadeDirection::Decrypt, kWorkName);
    around = Clock::now() - done;
  }
  std::printf("%.4f %.4f\n", seconds(call), seconds(call + around));
  return 0;
}
