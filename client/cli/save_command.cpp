// zuv save ID PART DEST [--as-is] [--yes]: the attachment list's two save
// commands for part PART of a stored message. DEST (UTF-8) is what the save
// dialog returns. Without --as-is an encrypted message's parts other than
// part 0 are decrypted through the correspondent's cascade; with it every
// part is saved as it arrived. An encrypted message asks first; the question
// is answered Yes only with --yes.
#include "cli/mail_commands.h"
#include "crypt/encrypted_display.h"
#include "platform/local_encoding.h"

namespace zuv::cli {
namespace {

int savePart(Context& context) {
  const Args args(context.words, {"as-is", "yes"});
  if (args.positional().size() != 3) throw UsageError{"ID, PART and DEST are needed"};
  const std::int64_t part = numberArg(args.positional()[1], "PART", "part");
  bool lossless = false;
  context.ui.chosenPath = localFromUtf8(args.positional()[2], &lossless);
  if (!lossless) throw MailCommandFailure{"DEST has characters the local encoding lacks"};
  context.ui.assumeYes = args.has("yes");
  context.words = {args.positional()[0]};

  const StoredMessage stored = openStoredMessage(context);
  const std::string which = "message " + std::to_string(stored.id);
  if (!stored.loaded) throw MailCommandFailure{which + " cannot be read as a mail message"};
  if (part >= stored.message->GetPartCount()) throw MailCommandFailure{which + " has no part " + std::to_string(part)};

  DisplayContext display(*stored.message, *stored.store.doc, stored.store.settings, context.ui);
  if (!SelectStoredMessage(display, stored.id)) throw MailCommandFailure{which + " is in no mailbox folder"};
  const int index = static_cast<int>(part);  // below the part count
  switch (args.has("as-is") ? SaveAttachmentAsIs(display, index) : SaveAttachment(display, index)) {
    case SaveOutcome::Saved:
      return 0;
    case SaveOutcome::Declined:
      throw MailCommandFailure{"nothing saved: " + which + " is encrypted and the question was answered No (--yes)"};
    case SaveOutcome::Cancelled:
      throw MailCommandFailure{"nothing saved: no file was chosen"};
    case SaveOutcome::Failed:
      break;
  }
  throw MailCommandFailure{"part " + std::to_string(part) + " of " + which + " could not be saved"};
}

int runSave(Context& context) { return runMailCommand("save", context, savePart); }

const Registration registration{{"save", "save ID PART DEST [--as-is] [--yes]", runSave}};

}  // namespace
}  // namespace zuv::cli
