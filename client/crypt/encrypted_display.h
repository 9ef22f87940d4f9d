// Showing the selected message and saving its parts, encrypted or not.
//
// A message whose X-Mailer value begins with "ZUV-BmpMail" is encrypted: its
// body travels as the cipher attachment "mdata05.bmp", which the display
// decodes into the dc5 working folder, passes backwards through the
// correspondent's decryption cascade and shows from .\temp\bodydata.txt.
// The correspondent is the sender, except in the sent-mail folder, where it
// is the recipient. Every other message (and every encrypted one while
// showDummy is 1, which then shows the dummy text the sender made visible)
// gets the plain display of plain_display.h.
//
// A decryption that yields no result (a tool failed, the address-book row
// does not fit, the stage list was refused) never leaves an earlier file in
// its place: the old body file is removed, a save target keeps what it held
// (the result goes to a temporary file beside it and is renamed over it only
// when complete), and "復号化に失敗しました。..." tells the user to check the
// address book. A correspondent without an address-book row is told as such
// ("送信者のアドレスに誤りがあります。...") and nothing is decrypted: the cipher
// text is never shown or saved as if it were the message.
// The working folders hold nothing of an operation once it has ended.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/app_settings.h"
#include "core/mail_store.h"
#include "mime/multipart.h"
#include "platform/ui.h"

namespace zuv {

inline constexpr const char* kEncryptedMarker = "ZUV-BmpMail";
// Told whenever a decryption gave no result (UTF-8).
inline constexpr const char* kDecryptFailedText = "復号化に失敗しました。\n\n アドレス帳の登録内容を確認してください。";

// What a display and the save commands work on: the mail document's parse of
// .\temp\mimedata.txt and the mailbox window's selection.
struct DisplayContext {
  DisplayContext(CMailMessage& message, CSQMailBoxDoc& doc, const AppSettings& settings, Ui& ui)
      : message(message), doc(doc), settings(settings), ui(ui) {}

  CMailMessage& message;
  CSQMailBoxDoc& doc;           // the address book's FindAddressRow
  const AppSettings& settings;  // showDummy, groupMode and the group programs
  Ui& ui;
  std::string from;             // the selected row's From and To
  std::string to;
  int folder = kStateInbox;     // the current mailbox folder, 1..4
  // The body file of the current display; kept so that the view can open it
  // again when it is updated.
  std::string bodyFile;
};

// Makes the stored message `id` the selection, as a click on its row in the
// mailbox window does: its folder (the row's state) becomes the current
// folder, its addressfrom and addressto the selected From and To. False when
// none of the four folders holds it.
bool SelectStoredMessage(DisplayContext& context, std::int64_t id);

// The marker test on the message's top-level X-Mailer value.
bool IsEncryptedMessage(const CMailMessage& message);

// Parses .\temp\mimedata.txt into the context's message and shows it. The
// body file to show (a local path relative to the start directory), or
// nothing: the message cannot be parsed, it is encrypted but has no
// mdata05.bmp part, its decryption failed, or a file cannot be written.
std::optional<std::string> ShowMail(DisplayContext& context);
// The same, with the message counted as encrypted whatever its X-Mailer is
// (web mail that replaced the line).
std::optional<std::string> ShowAsEncrypted(DisplayContext& context);
// The display of a message already loaded into the context (the two above
// without their parse).
std::optional<std::string> ShowLoadedMail(DisplayContext& context, bool asEncrypted);

enum class SaveOutcome {
  Saved,
  Declined,   // the question was not answered Yes
  Cancelled,  // the save dialog was cancelled
  Failed,     // nothing (or, for a failed decryption, nothing new) was written
};

// Saves part `part` of the loaded message where the save dialog says: an
// encrypted message's parts other than part 0 (its visible text) decrypted,
// everything else decoded. A text that is not transfer-encoded is saved as
// it arrived, ISO-2022-JP text converted into the local encoding.
SaveOutcome SaveAttachment(DisplayContext& context, int part);
// The same without decryption: an encrypted part is saved as the cipher
// file that arrived.
SaveOutcome SaveAttachmentAsIs(DisplayContext& context, int part);

}  // namespace zuv
