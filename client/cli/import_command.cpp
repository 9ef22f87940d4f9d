// zuv import: brings mail into a folder of the store (the inbox unless
// --folder names another), each message stored as the POP3 download stores
// what it retrieves: subject, from, to and date from the header, priority
// 2, the size in bytes.
//   zuv import FILE...           message files (a folder: its *.eml files);
//                                prints each new id
//   zuv import --mbox FILE       every message of an mbox file
//   zuv import --maildir DIR     every message in DIR/new and DIR/cur
// A message that cannot be stored is reported on standard error with its
// place and the run goes on; one already stored (the same bytes) is
// skipped. An mbox or Maildir run ends with the counts on standard output.
// The exit status is 1 when anything failed.
#include <cstdio>

#include "cli/mail_commands.h"
#include "mime/mail_import.h"
#include "platform/local_encoding.h"

namespace zuv::cli {
namespace {

int importMail(Context& context) {
  const Args args(context.words, {});
  const std::optional<std::string> mbox = args.value("mbox");
  const std::optional<std::string> maildir = args.value("maildir");
  if (mbox && maildir) throw UsageError{"--mbox or --maildir, not both"};
  if ((mbox || maildir) && !args.positional().empty()) throw UsageError{"files go with neither --mbox nor --maildir"};
  if (!mbox && !maildir && args.positional().empty()) throw UsageError{"which files?"};
  const int folder = folderArg(args.value("folder").value_or("inbox"));
  std::string input;
  std::vector<std::string> files;
  if (mbox || maildir) {
    input = localPathArg(mbox ? *mbox : *maildir);
  } else {
    for (const std::string& file : args.positional()) files.push_back(localPathArg(file));
  }

  MailStore store = openMailStore(context);
  const bool quiet = mbox || maildir;
  const std::string where = mbox ? *mbox + ": " : maildir ? *maildir + ": " : "";
  MailImporter importer(*store.doc, context.ui, folder, [&](const ImportStep& step) {
    if (step.outcome == ImportOutcome::Failed) {
      const std::string place = quiet ? "message " + std::to_string(step.position) + ": " : "";
      std::fprintf(stderr, "zuv import: %s%s%s\n", where.c_str(), place.c_str(), utf8FromLocal(step.problem).c_str());
    } else if (step.outcome == ImportOutcome::Stored && !quiet) {
      std::printf("%lld\n", static_cast<long long>(step.id));
    }
    return true;
  });
  const ImportResult result =
      mbox ? importer.importMbox(input) : maildir ? importer.importMaildir(input) : importer.importFiles(files);
  if (!result.problem.empty()) throw MailCommandFailure{where + result.problem};
  if (quiet) std::printf("stored %zu, skipped %zu, failed %zu\n", result.stored, result.skipped, result.failed);
  return result.failed == 0 ? 0 : 1;
}

int runImport(Context& context) { return runMailCommand("import", context, importMail); }

const Registration registration{
    {"import", "import [--folder inbox|sent|junk|trash] FILE... | --mbox FILE | --maildir DIR", runImport}};

}  // namespace
}  // namespace zuv::cli
