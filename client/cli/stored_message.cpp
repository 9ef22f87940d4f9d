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

StoredMessage openStoredMessage(Context& context, RowUpdate update) {
  StoredMessage stored;
  stored.id = messageIdArg(context);
  stored.store = openMailStore(context);
  // SQLite rewrites the whole row, the stored message included, and holds
  // it twice while it does: done before the message is loaded, that peak
  // does not come on top of the loaded copy.
  if (update == RowUpdate::MarkRead) stored.store.doc->MarkRead(stored.id);
  stored.message = std::make_unique<CMailMessage>(context.ui);
  const int rc = LoadStoredMessage(*stored.store.doc, stored.id, *stored.message, stored.loaded);
  if (rc == SQLITE_NOTFOUND) throw MailCommandFailure{"no message " + std::to_string(stored.id)};
  if (rc != SQLITE_OK) {
    throw MailCommandFailure{std::string("cannot write .\\temp\\mimedata.txt: ") + sqlite3_errstr(rc)};
  }
  return stored;
}

}  // namespace zuv::cli
