// zuv keys: cipher keys for a correspondent, made here or handed over.
//
//   zuv keys new ADDRESS --stages serpent,mars,camellia [--name NAME] [--force]
//   zuv keys export ADDRESS -o FILE [--from ADDR] [--name NAME] [--passphrase-stdin]
//   zuv keys import FILE [--passphrase-stdin] [--force]
//
// new makes fresh keys for every stage and direction into keys/ADDRESS and
// fills the row; export seals the other side's view of that set (our
// sealing keys as its opening keys, our address and name from the settings
// or --from / --name) into a key package; import opens one and puts its
// keys in place for the writer's address. Replacing a row that already has
// stages needs --force (the old key files are kept under dated names).
//
// The passphrase is never an argument (ps and the shell history would show
// it): it is read without echo, twice for export, or as one line from
// standard input with --passphrase-stdin. It is taken as the UTF-8 bytes
// typed, as the windows take it.
#include <sodium.h>

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/mail_commands.h"
#include "core/mail_store.h"
#include "core/start_up.h"
#include "keys/key_folder.h"
#include "keys/key_package.h"
#include "keys/key_store.h"
#include "platform/file_io.h"
#include "platform/local_encoding.h"
#include "platform/secret_input.h"

namespace zuv::cli {
namespace {

// Wiped when it goes.
struct Passphrase {
  std::string text;
  ~Passphrase() { sodium_memzero(text.data(), text.size()); }
};

std::vector<KeyFamily> stagesOption(const std::string& list) {
  std::vector<KeyFamily> stages;
  std::size_t at = 0;
  while (true) {
    const std::size_t comma = list.find(',', at);
    const std::string word = list.substr(at, comma - at);
    const std::optional<KeyFamily> family = keyFamilyNamed(word);
    if (!family) throw UsageError{"--stages: '" + word + "' is not serpent, mars or camellia"};
    stages.push_back(*family);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  if (stages.size() > kKeyStages) throw UsageError{"--stages: at most five stages"};
  return stages;
}

std::string asciiAddress(const std::string& address, const std::string& whose) {
  if (const auto problem = keyAddressProblem(address)) throw MailCommandFailure{whose + " '" + address + "': " + *problem};
  return address;
}

std::string localPathOption(const std::string& utf8, const char* what) {
  bool lossless = true;
  std::string local = localFromUtf8(utf8, &lossless);
  if (!lossless) throw UsageError{std::string(what) + ": a character of the name has no CP932 form"};
  return local;
}

Passphrase readPassphrase(bool fromStdin, bool twice) {
  Passphrase first;
  if (fromStdin) {
    first.text = readSecretLine("").value_or("");
    return first;
  }
  first.text = readSecretLine("Passphrase: ").value_or("");
  if (twice) {
    Passphrase second{readSecretLine("Passphrase again: ").value_or("")};
    if (second.text != first.text) throw MailCommandFailure{"the two passphrases differ; nothing written"};
  }
  return first;
}

void report(const KeyInstallOutcome& outcome, const std::string& address) {
  if (outcome.result == KeyInstall::Declined) {
    throw MailCommandFailure{"nothing changed: " + address +
                             " already has cipher stages; --force replaces them (the old key files are kept)"};
  }
  if (outcome.result == KeyInstall::Failed) throw MailCommandFailure{outcome.problem};
}

// The row count of the document, or the reason it is not open.
std::unique_ptr<CSQMailBoxDoc> openAddressBook(Context& context, AppSettings& settings) {
  loadSettings(settings, context.ui);
  auto doc = std::make_unique<CSQMailBoxDoc>(settings, context.ui);
  if (!doc->IsAddressBookOpen()) throw MailCommandFailure{"the address book cannot be opened"};
  return doc;
}

int runNew(Context& context, const Args& args) {
  if (args.positional().size() != 2) throw UsageError{"new takes one ADDRESS"};
  const std::optional<std::string> list = args.value("stages");
  if (!list) throw UsageError{"new needs --stages"};
  const std::vector<KeyFamily> stages = stagesOption(*list);
  const std::string address = asciiAddress(args.positional()[1], "the address");
  const std::string name = localPathOption(args.value("name").value_or(""), "--name");
  context.ui.assumeYes = args.has("force");

  AppSettings settings;
  const auto doc = openAddressBook(context, settings);
  const KeyInstallOutcome outcome =
      installCascadeKeys(*doc, context.ui, address, name, makeCascadeKeys(stages), keyDateToday());
  report(outcome, address);
  std::printf("%zu stage(s) for %s: key files in %s, address-book row filled\n", stages.size(), address.c_str(),
              keyFolderPath(address).c_str());
  return 0;
}

int runExport(Context& context, const Args& args) {
  if (args.positional().size() != 2) throw UsageError{"export takes one ADDRESS"};
  const std::optional<std::string> out = args.value("out");
  if (!out) throw UsageError{"export needs -o FILE"};
  const std::string outLocal = localPathOption(*out, "-o");

  AppSettings settings;
  const auto doc = openAddressBook(context, settings);
  KeyPackageContent content;
  content.address = asciiAddress(args.value("from").value_or(utf8FromLocal(settings.mailAddress)),
                                 "your own address (mailAddress in the settings, or --from)");
  content.name = args.value("name").value_or(utf8FromLocal(settings.senderName));
  const LoadedKeys loaded = loadCascadeKeys(*doc, args.positional()[1]);
  if (!loaded.keys) throw MailCommandFailure{loaded.problem};
  content.keys = mirrored(*loaded.keys);

  const Passphrase passphrase = readPassphrase(args.has("passphrase-stdin"), true);
  if (passphraseChars(passphrase.text) < kMinPassphraseChars) {
    throw MailCommandFailure{"the passphrase has fewer than " + std::to_string(kMinPassphraseChars) +
                             " characters; nothing written"};
  }
  std::string package;
  try {
    package = sealKeyPackage(content, passphrase.text);
  } catch (const std::exception& e) {
    throw MailCommandFailure{e.what()};
  }
  if (!writePrivateFile(outLocal, package)) throw MailCommandFailure{"cannot write " + *out};
  std::printf("key package for %s written to %s; give the passphrase by another way (say it on the phone)\n",
              args.positional()[1].c_str(), out->c_str());
  return 0;
}

int runImport(Context& context, const Args& args) {
  if (args.positional().size() != 2) throw UsageError{"import takes one FILE"};
  const std::string& file = args.positional()[1];
  const std::optional<std::string> package = readSmallFile(localPathOption(file, "FILE"), kMaxPackageSize);
  if (!package) throw MailCommandFailure{"cannot read " + file + " as a key package (missing, or far too large)"};
  context.ui.assumeYes = args.has("force");

  const Passphrase passphrase = readPassphrase(args.has("passphrase-stdin"), false);
  const OpenedPackage opened = openKeyPackage(*package, passphrase.text);
  if (opened.fault != PackageFault::None) throw MailCommandFailure{packageFaultText(opened.fault) + "; nothing written"};

  AppSettings settings;
  const auto doc = openAddressBook(context, settings);
  const KeyPackageContent& content = opened.content;
  bool lossless = true;
  const std::string name = localFromUtf8(content.name, &lossless);
  const KeyInstallOutcome outcome = installCascadeKeys(*doc, context.ui, content.address, lossless ? name : "",
                                                       content.keys, keyDateToday());
  report(outcome, content.address);
  std::printf("keys from %s taken in: key files in %s, address-book row filled\n", content.address.c_str(),
              keyFolderPath(content.address).c_str());
  return 0;
}

int runSubcommand(Context& context) {
  std::vector<std::string> words = context.words;
  for (std::string& w : words) {
    if (w == "-o") w = "--out";
  }
  const Args args(words, {"force", "passphrase-stdin"});
  if (args.positional().empty()) throw UsageError{"new, export or import?"};
  const std::string& what = args.positional()[0];
  const std::vector<std::string> allowed = what == "new"      ? std::vector<std::string>{"stages", "name", "force"}
                                           : what == "export" ? std::vector<std::string>{"out", "from", "name", "passphrase-stdin"}
                                           : what == "import" ? std::vector<std::string>{"passphrase-stdin", "force"}
                                                              : std::vector<std::string>{};
  if (allowed.empty()) throw UsageError{"unknown subcommand '" + what + "'"};
  for (const std::string& name : args.names()) {
    if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) throw UsageError{"--" + name + " is not an option of " + what};
  }
  if (what == "new") return runNew(context, args);
  if (what == "export") return runExport(context, args);
  return runImport(context, args);
}

int runKeys(Context& context) { return runMailCommand("keys", context, runSubcommand); }

const Registration registration{
    {"keys",
     "keys new ADDRESS --stages serpent,mars,camellia [--name NAME] [--force]\n"
     "      | export ADDRESS -o FILE [--from ADDR] [--name NAME] [--passphrase-stdin]\n"
     "      | import FILE [--passphrase-stdin] [--force]",
     runKeys}};

}  // namespace
}  // namespace zuv::cli
