#include "keytool/keyloom_cli.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "keytool/keyloom_session.h"
#include "platform/local_encoding.h"
#include "platform/paths.h"

namespace zuv::keytool {

namespace {

constexpr int kUsageError = 2;

const char kUsage[] =
    "Usage:\n"
    "  KeyLoom                                  open the KeyLoom dialog\n"
    "  KeyLoom make-key [--enc FILE] [--dec FILE] [--force]\n"
    "        make a random 128-bit MISTY1 key and save it into the encryption and\n"
    "        decryption key files (default KeyLoomEC.bin, KeyLoomDC.bin; mode 0600);\n"
    "        existing key files are kept unless --force is given\n"
    "  KeyLoom encrypt KEYFILE FILE... [--out DIR]\n"
    "        encrypt each FILE with the key in KEYFILE into DIR (default Encrypted/,\n"
    "        which must exist), under the same file name\n"
    "  KeyLoom decrypt KEYFILE FILE... [--out DIR]\n"
    "        decrypt each FILE into DIR (default Decrypted/, which must exist)\n"
    "  KeyLoom --help                           this text\n"
    "Messages and the log go to standard error; the exit status is 0 only when\n"
    "every file was done, 1 when something failed, 2 for a wrong command line.\n";

class CliView : public KeyLoomView {
 public:
  void appendLog(const std::string& text) override { std::cerr << forTerminal(text); }
  void showMessage(const std::string& text) override { std::cerr << "[KeyLoom] " << forTerminal(text) << "\n"; }
  void selectEntry(std::size_t) override {}

 private:
  // The log's "\r\n" line ends as a terminal wants them, trailing line ends
  // of a message dropped.
  static std::string forTerminal(const std::string& local) {
    std::string out;
    for (char c : utf8FromLocal(local))
      if (c != '\r') out += c;
    return out;
  }
};

int usageError(const std::string& why) {
  std::cerr << "KeyLoom: " << why << "\n\n" << kUsage;
  return kUsageError;
}

// A command-line argument (UTF-8) in the local encoding; nothing when a
// character has no CP932 form.
std::optional<std::string> localArgument(const char* arg) {
  bool lossless = true;
  std::string local = localFromUtf8(arg, &lossless);
  if (!lossless) return std::nullopt;
  return local;
}

int makeKey(KeyLoomSession& session, const std::vector<std::string>& args) {
  bool force = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--force") {
      force = true;
    } else if ((args[i] == "--enc" || args[i] == "--dec") && i + 1 < args.size()) {
      (args[i] == "--enc" ? session.fields.encryptionKeyFile : session.fields.decryptionKeyFile) = args[i + 1];
      ++i;
    } else {
      return usageError("make-key: unexpected argument " + utf8FromLocal(args[i]));
    }
  }
  if (!force) {
    for (const std::string& file : {session.fields.encryptionKeyFile, session.fields.decryptionKeyFile}) {
      if (localFileExists(file)) {
        std::cerr << "KeyLoom: " << utf8FromLocal(file)
                  << " exists; it may hold the only copy of a key. Give --force to replace it.\n";
        return 1;
      }
    }
  }
  if (!session.makeKey()) return 1;
  return session.saveKeys() ? 0 : 1;
}

int transformFiles(KeyLoomSession& session, const std::vector<std::string>& args, bool encrypt) {
  std::vector<std::string> positional;
  std::optional<std::string> out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--out") {
      if (i + 1 == args.size()) return usageError("--out needs a folder");
      out = args[++i];
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() < 2) return usageError(std::string(encrypt ? "encrypt" : "decrypt") + " needs KEYFILE and FILE...");
  if (!session.loadKey(positional.front())) return 1;
  session.fields.attachments.assign(positional.begin() + 1, positional.end());
  if (out) (encrypt ? session.encryptedFolder : session.decryptedFolder) = *out;
  const CommandResult result = encrypt ? session.encryptFiles(LogDetail::Short) : session.decryptFiles(LogDetail::Short);
  return result == CommandResult::Done ? 0 : 1;
}

}  // namespace

const char* usageText() { return kUsage; }

int runCommandLine(int argc, char** argv) {
  if (argc < 2) return usageError("no command");
  const std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << kUsage;
    return 0;
  }
  std::vector<std::string> args;
  for (int i = 2; i < argc; ++i) {
    std::optional<std::string> local = localArgument(argv[i]);
    if (!local) return usageError(std::string("cannot use a name with characters outside CP932: ") + argv[i]);
    args.push_back(std::move(*local));
  }
  std::error_code ec;
  const std::filesystem::path start = std::filesystem::current_path(ec);
  if (ec) {
    std::cerr << "KeyLoom: cannot find the current folder: " << ec.message() << "\n";
    return 1;
  }
  CliView view;
  KeyLoomSession session(start, view);
  session.logKeyText = false;
  session.encryptedFolder = "./Encrypted";
  session.decryptedFolder = "./Decrypted";
  if (command == "make-key") return makeKey(session, args);
  if (command == "encrypt") return transformFiles(session, args, true);
  if (command == "decrypt") return transformFiles(session, args, false);
  return usageError("unknown command " + command);
}

}  // namespace zuv::keytool
