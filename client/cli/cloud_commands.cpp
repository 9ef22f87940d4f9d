#include "cli/cloud_commands.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/mail_commands.h"
#include "cloud/cloud_transfer.h"
#include "cloud/selection.h"
#include "crypt/cipher_cascade.h"
#include "platform/local_encoding.h"
#include "platform/paths.h"

namespace zuv::cli {
namespace {

struct KindInfo {
  const char* name;
  const char* addressOption;
  bool encrypt;
  CloudKind cloudKind;
};

KindInfo infoOf(CloudCommandKind kind) {
  switch (kind) {
    case CloudCommandKind::EncryptFiles:
      return {"encrypt-files", "to", true, CloudKind::Files};
    case CloudCommandKind::DecryptFiles:
      return {"decrypt-files", "from", false, CloudKind::Files};
    case CloudCommandKind::EncryptFolder:
      return {"encrypt-folder", "to", true, CloudKind::Folders};
    case CloudCommandKind::DecryptFolder:
      break;
  }
  return {"decrypt-folder", "from", false, CloudKind::Folders};
}

// A path from the command line as the dialogs list it: full, local encoding.
std::string listedPath(const std::string& word) {
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(nativePath(localFromUtf8(word)), ec);
  return localName(ec ? nativePath(localFromUtf8(word)) : absolute.lexically_normal());
}

const char* outcomeText(TransferOutcome outcome) {
  switch (outcome) {
    case TransferOutcome::StagesRefused:
      return "the correspondent's cipher stages cannot be used";
    case TransferOutcome::Incomplete:
      return "not every entry reached the output folder";
    default:
      return "stopped (see the message above)";
  }
}

int runCloud(Context& context, CloudCommandKind kind) {
  const KindInfo info = infoOf(kind);
  Args args(context.words, {"yes"});
  const auto address = args.value(info.addressOption);
  if (!address) throw UsageError{std::string("--") + info.addressOption + " ADDR is required"};
  if (args.positional().empty()) throw UsageError{"nothing to work on"};
  context.ui.assumeYes = args.has("yes");

  std::vector<std::string> items;
  for (const std::string& word : args.positional()) items.push_back(listedPath(word));
  CloudSelection selection;
  selection.address = localFromUtf8(*address);
  selection.outputFolder = localFromUtf8(args.value("out").value_or(""));

  // The folder commands take their entries the way their dialogs' drops do.
  if (kind == CloudCommandKind::EncryptFolder) {
    PackedFolderList list(context.ui);
    list.Drop(items);
    if (list.entries().size() != items.size()) {
      list.Cancel();
      throw MailCommandFailure{"not every folder could be packed"};
    }
    selection.paths = list.Accept();
  } else if (kind == CloudCommandKind::DecryptFolder) {
    ContainerDropList list(context.ui);
    list.Drop(items);
    if (list.entries().size() != items.size()) throw MailCommandFailure{"not every name is a container (.zuv)"};
    selection.paths = list.Accept();
  } else {
    selection.paths = TakeSelection(items, context.ui);
  }

  MailStore store;
  try {
    store = openMailStore(context);
  } catch (const MailCommandFailure&) {
    if (kind == CloudCommandKind::EncryptFolder) DeleteContainers(selection.paths);
    throw;
  }
  CipherCascade cascade(store.settings, context.ui);
  const TransferResult result =
      info.encrypt ? EncryptForUpload(*store.doc, cascade, selection, info.cloudKind, context.ui)
                   : DecryptForDownload(*store.doc, cascade, selection, info.cloudKind, context.ui);
  for (const std::string& written : result.written) printLocal(written + "\n");
  for (const std::string& failed : result.failed)
    std::fprintf(stderr, "zuv %s: no result for %s\n", info.name, utf8FromLocal(failed).c_str());
  if (result.outcome != TransferOutcome::Done) throw MailCommandFailure{outcomeText(result.outcome)};
  return 0;
}

}  // namespace

int runCloudCommand(Context& context, CloudCommandKind kind) {
  try {
    return runCloud(context, kind);
  } catch (const MailCommandFailure& failure) {
    std::fprintf(stderr, "zuv %s: %s\n", infoOf(kind).name, failure.text.c_str());
    return 1;
  }
}

}  // namespace zuv::cli
