// openStoredMessage: the one mail_commands.h function that needs the mime
// library, kept apart so that a build without it can still link the other
// commands (see CMakeLists.txt).
#include <sqlite3.h>

#include "cli/mail_commands.h"
#include "mime/plain_display.h"

namespace zuv::cli {

namespace {

std::int64_t messageIdArg(const Context& context) {
  const Args args(context.words, {});
  if (args.positional().size() != 1) throw UsageError{"which message?"};
  return numberArg(args.positional()[0], "ID", "message");
}

}  // namespace

StoredMessage openStoredMessage(Context& context) {
  StoredMessage stored;
  stored.id = messageIdArg(context);
  stored.store = openMailStore(context);
  const int rc = WriteMessageFile(*stored.store.doc, stored.id);
  if (rc == SQLITE_NOTFOUND) throw MailCommandFailure{"no message " + std::to_string(stored.id)};
  if (rc != SQLITE_OK) {
    throw MailCommandFailure{std::string("cannot write .\\temp\\mimedata.txt: ") + sqlite3_errstr(rc)};
  }
  stored.message = std::make_unique<CMailMessage>(context.ui);
  stored.loaded = stored.message->LoadMessage(kMimeDataFile);
  return stored;
}

}  // namespace zuv::cli
