// zuv show ID [--as-encrypted]: what the mail view shows for a stored
// message, as text. Like a click in the mailbox window it marks the message
// read, writes .\temp\mimedata.txt and selects the row (its folder is the
// current folder, its From and To the correspondents), then shows it: an
// encrypted message decrypted into .\temp\bodydata.txt, any other from its
// HTML or text part. The body is printed in UTF-8, up to its first zero
// byte as a text view shows it. --as-encrypted is the mailbox menu's display
// of web mail whose X-Mailer line was replaced; --show-dummy is the menu's
// "ダミー表示" switch (an encrypted message then shows its visible text).
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "cli/mail_commands.h"
#include "crypt/encrypted_display.h"
#include "mime/plain_display.h"
#include "platform/local_encoding.h"
#include "platform/paths.h"

namespace zuv::cli {
namespace {

int showMessage(Context& context) {
  const Args args(context.words, {"as-encrypted", "show-dummy"});
  context.words = args.positional();
  StoredMessage stored = openStoredMessage(context, RowUpdate::MarkRead);
  if (args.has("show-dummy")) stored.store.settings.showDummy = 1;
  const std::string which = "message " + std::to_string(stored.id);
  if (!stored.loaded) throw MailCommandFailure{which + " cannot be read as a mail message"};

  DisplayContext display(*stored.message, *stored.store.doc, stored.store.settings, context.ui);
  if (!SelectStoredMessage(display, stored.id)) throw MailCommandFailure{which + " is in no mailbox folder"};
  const std::optional<std::string> bodyFile = ShowLoadedMail(display, args.has("as-encrypted"));
  if (!bodyFile) throw MailCommandFailure{which + " could not be shown"};

  std::ifstream in(nativePath(*bodyFile), std::ios::binary);
  std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  body.erase(std::min(body.find('\0'), body.size()));
  const std::string text = BodyFileUtf8(body);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

int runShow(Context& context) { return runMailCommand("show", context, showMessage); }

const Registration registration{{"show", "show ID [--as-encrypted] [--show-dummy]", runShow}};

}  // namespace
}  // namespace zuv::cli
