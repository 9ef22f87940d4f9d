// zuv export FOLDER -o FILE.mbox | --maildir DIR: every message of one
// folder (inbox, sent, junk, trash), as stored, into an mbox file (mboxrd)
// or a Maildir folder; prints how many went out.
#include <cstdio>

#include "cli/mail_commands.h"
#include "mime/mail_export.h"

namespace zuv::cli {
namespace {

int exportMail(Context& context) {
  // "-o FILE" is the one short option; everything else is read by Args.
  std::optional<std::string> mbox;
  std::vector<std::string> words;
  for (std::size_t i = 0; i < context.words.size(); ++i) {
    if (context.words[i] != "-o") {
      words.push_back(context.words[i]);
    } else if (i + 1 < context.words.size()) {
      mbox = context.words[++i];
    } else {
      throw UsageError{"option -o needs a value"};
    }
  }
  const Args args(words, {});
  if (args.positional().size() != 1) throw UsageError{"which folder?"};
  const int folder = folderArg(args.positional()[0]);
  const std::optional<std::string> maildir = args.value("maildir");
  if (mbox.has_value() == maildir.has_value()) throw UsageError{"-o FILE.mbox or --maildir DIR"};
  const std::string target = localPathArg(mbox ? *mbox : *maildir);

  MailStore store = openMailStore(context);
  const ExportResult result =
      mbox ? ExportMbox(*store.doc, folder, target, {}) : ExportMaildir(*store.doc, folder, target, {});
  if (!result.problem.empty()) throw MailCommandFailure{(mbox ? *mbox : *maildir) + ": " + result.problem};
  std::printf("exported %zu\n", result.written);
  return 0;
}

int runExport(Context& context) { return runMailCommand("export", context, exportMail); }

const Registration registration{{"export", "export inbox|sent|junk|trash -o FILE.mbox | --maildir DIR", runExport}};

}  // namespace
}  // namespace zuv::cli
