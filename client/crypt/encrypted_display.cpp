#include "crypt/encrypted_display.h"

#include <fstream>

#include "crypt/cipher_cascade.h"
#include "mime/plain_display.h"
#include "platform/file_io.h"
#include "platform/local_encoding.h"
#include "platform/paths.h"

namespace zuv {

namespace {

constexpr const char* kNoCipherPartText = "暗号化されたデータ(mdata05.bmp)が \nありません。";
constexpr const char* kUnknownRecipientText = "受信者のアドレスに誤りがあります。\n復号化ソフトが利用できません。";
constexpr const char* kSaveDecryptedQuestion = "保存しますか？ \n mdata05.bmp 以外の名前をつけて下さい。";
constexpr const char* kSaveAsIsQuestion = "保存しますか？ \n復号化せずに保存されます。";

// Decrypts part `index` of an encrypted message into `destination` through
// the correspondent's decryption cascade. The result replaces the destination
// only once it is complete (moved there, or copied beside it and renamed), so
// a failure leaves the destination as it was; the stage files of the work
// name are gone either way.
bool decryptPart(DisplayContext& context, int index, const std::string& workName, const std::string& destination,
                 PartText text) {
  // The correspondent: whoever encrypted the message for us, or for a sent
  // message the recipient it was encrypted for (the sender's decryption
  // slots for that row undo what the send path's encryption slots did).
  const bool sent = context.folder == kStateSent;
  const std::string& correspondent = sent ? context.to : context.from;
  // Without a row (and outside group mode) there is nothing to decrypt with:
  // passing the cipher text on as if decrypted would show it as the body.
  if (context.doc.FindAddressRow(correspondent) == 0 && context.settings.groupMode != 1) {
    context.ui.message(localFromUtf8(sent ? kUnknownRecipientText : kUnknownSenderText), {}, Buttons::Ok);
    return false;
  }

  CipherCascade cascade(context.settings, context.ui);
  bool decrypted = false;
  bool copied = false;
  if (DecodePartToFile(context.message, index, CipherCascade::StageFile(CascadeDirection::Decrypt, 5, workName),
                       context.ui, text)) {
    if (const std::optional<StageList> stages = cascade.LoadDecryptionStages(context.doc.CurrentAddressRow(), true)) {
      if (const std::optional<std::string> result = cascade.DecryptFile(*stages, workName, true)) {
        decrypted = true;
        copied = replaceWithPrivateFile(*result, destination);
      }
    }
    if (!decrypted) context.ui.message(localFromUtf8(kDecryptFailedText), {}, Buttons::Ok);
  }
  cascade.RemoveStageFiles(CascadeDirection::Decrypt, workName);
  return copied;
}

int findPartNamed(const CMailMessage& message, const std::string& name) {
  for (int i = 0; i < message.GetPartCount(); ++i) {
    if (message.GetPartFileName(i) == name) return i;
  }
  return -1;
}

bool canOpen(const std::string& localPath) { return std::ifstream(nativePath(localPath), std::ios::binary).is_open(); }

// The save dialog's default extension follows the whole message's media type.
std::string defaultExtension(const CMailMessage& message) {
  const std::string& type = message.MessageHeader().GetContentType();
  if (type == "text/html") return "htm";
  if (type == "text/plain") return "txt";
  return {};
}

SaveOutcome savePart(DisplayContext& context, int part, bool decrypt) {
  const CMailMessage& message = context.message;
  if (part < 0 || part >= message.GetPartCount()) return SaveOutcome::Failed;
  const bool encrypted = IsEncryptedMessage(message);
  if (encrypted &&
      context.ui.message(localFromUtf8(decrypt ? kSaveDecryptedQuestion : kSaveAsIsQuestion), {}, Buttons::YesNo) !=
          Answer::Yes) {
    return SaveOutcome::Declined;
  }
  FileChoice choice;
  choice.save = true;
  // Only the part's own name, made safe: a name with folders in it must not
  // choose where the dialog opens or which existing file it proposes.
  choice.defaultName = PlainPartName(message.GetPartFileName(part), part, true);
  choice.defaultExtension = defaultExtension(message);
  const std::optional<std::string> target = context.ui.chooseFile(choice);
  if (!target) return SaveOutcome::Cancelled;

  // Part 0 of an encrypted message is the visible (dummy) text: never
  // decrypted.
  const bool saved = decrypt && encrypted && part != 0
                         ? decryptPart(context, part, message.GetPartFileName(part), *target, PartText::ForSaving)
                         : DecodePartToFile(message, part, *target, context.ui, PartText::ForSaving);
  return saved ? SaveOutcome::Saved : SaveOutcome::Failed;
}

}  // namespace

bool SelectStoredMessage(DisplayContext& context, std::int64_t id) {
  for (int folder : {kStateInbox, kStateSent, kStateJunk, kStateTrash}) {
    for (const MailListRow& row : context.doc.ListFolder(folder)) {
      if (row.id != id) continue;
      context.folder = folder;
      context.from = row.addressFrom;
      context.to = row.addressTo;
      return true;
    }
  }
  return false;
}

bool IsEncryptedMessage(const CMailMessage& message) {
  return message.MessageHeader().GetXMailer().starts_with(kEncryptedMarker);
}

std::optional<std::string> ShowMail(DisplayContext& context) {
  if (!context.message.LoadMessage(kMimeDataFile)) return std::nullopt;
  return ShowLoadedMail(context, false);
}

std::optional<std::string> ShowAsEncrypted(DisplayContext& context) {
  if (!context.message.LoadMessage(kMimeDataFile)) return std::nullopt;
  return ShowLoadedMail(context, true);
}

std::optional<std::string> ShowLoadedMail(DisplayContext& context, bool asEncrypted) {
  const bool encrypted = asEncrypted || IsEncryptedMessage(context.message);
  if (context.settings.showDummy == 0 && encrypted) {
    const int cipherPart = findPartNamed(context.message, kCipherBodyName);
    if (cipherPart < 0) {
      context.ui.message(localFromUtf8(kNoCipherPartText), {}, Buttons::Ok);
      return std::nullopt;
    }
    context.bodyFile = kBodyTextFile;
    // A display that fails must not leave the previous message's body to be
    // shown in its place.
    removeLocalFile(kBodyTextFile);
    if (!decryptPart(context, cipherPart, kCipherBodyName, kBodyTextFile, PartText::ByCharset)) return std::nullopt;
  } else {
    const std::optional<std::string> body = ShowPlainMail(context.message, context.ui);
    if (!body) return std::nullopt;
    context.bodyFile = *body;
  }
  if (!canOpen(context.bodyFile)) return std::nullopt;
  return context.bodyFile;
}

SaveOutcome SaveAttachment(DisplayContext& context, int part) { return savePart(context, part, true); }

SaveOutcome SaveAttachmentAsIs(DisplayContext& context, int part) { return savePart(context, part, false); }

}  // namespace zuv
