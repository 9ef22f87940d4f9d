#include "crypt/encrypted_send.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <set>

#include "core/address_book.h"
#include "core/smtp_profile.h"
#include "crypt/cipher_cascade.h"
#include "mime/message_builder.h"
#include "net/smtp_client.h"
#include "platform/file_io.h"
#include "platform/local_encoding.h"
#include "platform/utf8_text.h"
#include "platform/paths.h"
#include "platform/registry.h"

namespace zuv {

namespace fs = std::filesystem;

namespace {

constexpr char kNotSentText[] = "暗号化に失敗したため、送信を中止しました。";

constexpr char kAbortNoServer[] =
    "aborting, nothing sent\nto set the SMTP server's address and the user name at that address use\n"
    "設定 - SMTPHost設定\naborting, nothing sent\n";

// The first line of a compose field, as far as the window hands it over.
std::string firstLine(const std::string& field) {
  return cutUtf8ForLocal(std::string_view(field).substr(0, field.find_first_of("\r\n")), kComposeLineBytes);
}

// The body as the builder takes it for a plain message: the lines as
// contents.txt holds them, UTF-8.
std::string bodyText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text + "\r\n";
}

// Before a character the message cannot carry (`where`) is turned into
// "?", the user hears which and may go back to the window: false.
bool acceptReplacement(const std::vector<std::string>& characters, const char* where, const SendOptions& options,
                       Ui& ui) {
  if (characters.empty()) return true;
  std::string list;
  for (const std::string& character : characters) list += character + " ";
  const std::string question = std::string(where) + "次の文字は送れません（「?」になります）。\n\n" + list +
                               "\n\nこのまま送信しますか？\n「キャンセル」で編集に戻ります。";
  const Answer answer =
      options.askUtf8 ? options.askUtf8(question) : ui.message(localFromUtf8(question), {}, Buttons::OkCancel);
  return answer == Answer::Ok;
}

std::string sendStartTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
  return text;
}

// contents.txt, the chain's input: every line in CP932 with CR LF, and one
// empty line after the last. It holds the plain body: private.
bool writeContents(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += cutLocalText(localFromUtf8(line), kBodyLineBytes) + "\r\n";
  text += "\r\n";
  return writePrivateFile(kContentsFile, text);
}


// An attachment's name in the working folders: its file name without blanks,
// since a blank would split the tool's command line on the system the
// installations share key files with. Only the ASCII blank splits there; a
// full-width blank is an ordinary character of the name.
std::string workNameOf(const std::string& path) {
  std::string name = localName(nativePath(path).filename());
  std::erase(name, ' ');
  return name;
}

// Removes the plain files of a send from the start directory.
void removePlainFiles(CipherCascade& cascade) {
  cascade.RemoveBitmapFiles();
  cascade.EmptyEncryptionFolders();
  removeLocalFile(kContentsFile);
}

// Ends a send that got past writing the body: neither the plain body, the
// chain's files nor the stage files (ec0 holds plain copies of the
// attachments) outlive it.
class SendCleanup {
 public:
  explicit SendCleanup(CipherCascade& cascade) : cascade_(cascade) {}
  ~SendCleanup() { removePlainFiles(cascade_); }
  SendCleanup(const SendCleanup&) = delete;
  SendCleanup& operator=(const SendCleanup&) = delete;

 private:
  CipherCascade& cascade_;
};

// The rest of the send once the dialog is confirmed and the start directory
// is the current folder; `dialog.attachments` holds the user's files.
int sendConfirmed(const std::string& composeTo, const std::vector<std::string>& bodyLines,
                  const std::string& inReplyTo, const std::string& references,
                  const SendDialogValues& dialog, AppSettings& settings, CSQMailBoxDoc& doc, Ui& ui,
                  const SendOptions& options, const fs::path& startDirectory) {
  const bool chatty = settings.quietMode == 0;

  // Two attachments under one work name would share their stage files, the
  // later overwriting the earlier: the message would carry one file twice.
  std::vector<std::string> workNames;
  std::set<std::string> stageFiles;
  for (const std::string& path : dialog.attachments) {
    workNames.push_back(workNameOf(path));
    if (!stageFiles.insert(CipherCascade::StageFile(CascadeDirection::Encrypt, 5, workNames.back())).second) {
      ui.message("Two attachments have the same name once blanks are removed (" + workNames.back() +
                     "):\n" + path + "\nRename one of them. Nothing was sent.\n",
                 {}, Buttons::Ok);
      return kSendCancelled;
    }
  }

  // The recipient as typed in the compose window decides the stages, not
  // what the dialog may have changed.
  const bool known = doc.FindAddressRow(localFromUtf8(composeTo)) > 0;
  const bool encrypting = settings.groupMode == 1 || known;
  // The body goes through the chain in CP932.
  if (encrypting && !acceptReplacement(charactersLocalLacks(bodyText(bodyLines)), "暗号メールの本文では", options, ui)) {
    return kSendCancelled;
  }

  CipherCascade cascade(settings, ui, startDirectory);
  const SendCleanup cleanup(cascade);
  // Without the body file there is nothing to encrypt or send: the send
  // ends as a failure, never as "delivered".
  if (encrypting && !writeContents(bodyLines)) {
    ui.message("Error::unable to creat file.", {}, Buttons::Ok);
    return kSendNoContents;
  }
  const SentRecord record{localFromUtf8(dialog.subject), localFromUtf8(dialog.from), localFromUtf8(dialog.to),
                          sendStartTime()};
  cascade.RemoveBitmapFiles();

  if (settings.groupMode == 1) {
    ui.message(localFromUtf8("グループモードです。\n 暗号化ソフトは \n\n グループ共通のものが使われます。"), {},
               Buttons::Ok);
  }
  const AddressRow& row = doc.CurrentAddressRow();
  StageList stages{};
  int score = 0;
  if (encrypting) {
    const std::optional<StageList> loaded = cascade.LoadEncryptionStages(row, true);
    // The cascade has said why; going on would send the mail unencrypted.
    if (!loaded) return kSendCancelled;
    stages = *loaded;
    const BitmapChainRun chain = cascade.RunBitmapChain(stages);
    score = chain.score;
    // A marked message without its cipher body (or with one a failed stage
    // did not produce) must not go out: the stage has said which file is
    // missing.
    if (score >= kEncryptedScore && (chain.failedStage != 0 || !localFileExists(kCipherBodyName))) {
      ui.message(localFromUtf8(kNotSentText), {}, Buttons::Ok);
      return kSendNotEncrypted;
    }
  }
  const bool encrypted = score >= kEncryptedScore;

  // Every attachment goes out as its cascade's result or not at all: never
  // in plain, never silently left out of the message.
  std::vector<std::string> attachments;
  for (std::size_t i = 0; i < dialog.attachments.size(); ++i) {
    const std::optional<std::string> sealed = cascade.EncryptFile(stages, dialog.attachments[i], workNames[i]);
    if (!sealed) {
      ui.message(localFromUtf8("添付ファイルを暗号化できません。\n") + dialog.attachments[i] + "\n\n" +
                     localFromUtf8(kNotSentText),
                 {}, Buttons::Ok);
      return kSendNotEncrypted;
    }
    attachments.push_back(*sealed);
  }
  if (encrypted) attachments.push_back(kCipherBodyName);

  Registry registry;
  SmtpProfile profile;
  profile.clearValues();
  const RegistryResult profileRead = readProfile(registry, profile, ui, !chatty);
  const std::string senderAddress = ExtractAddress(dialog.from);

  const std::string bodyFile = encrypted ? settings.dummyTextPath : std::string(kContentsFile);
  if (encrypted && !localFileExists(bodyFile)) {
    if (chatty) ui.message(bodyFile + " does not exist\n", {}, Buttons::Ok);
    return kSendNoBody;
  }
  if (profileRead == RegistryResult::ReadFailed && chatty) {
    ui.message("Failed to open registry key for Rovu", {}, Buttons::Ok);
  }
  if (profile.server.empty() || senderAddress.empty()) {
    if (chatty) ui.message(localFromUtf8(kAbortNoServer), {}, Buttons::Ok);
    return kSendNoServer;
  }

  const std::string recipients = net::recipientListFromTo(dialog.to);
  OutgoingMessage message;
  message.from = dialog.from;
  message.to = dialog.to;
  message.subject = dialog.subject;
  message.organisation = dialog.organisation;
  message.bodyFile = bodyFile;
  if (!encrypted) message.bodyText = bodyText(bodyLines);
  message.inReplyTo = inReplyTo;
  message.references = references;
  message.attachments = std::move(attachments);
  message.markerLine = encrypted ? MarkerLine(settings.xMailerStyle) : std::string();
  message.loginName = senderAddress;
  const BuildResult built = BuildMessage(std::move(message), recipients, settings, ui);
  if (built.status != BuildStatus::Ok) return static_cast<int>(built.status);
  if (!acceptReplacement(built.replaced, "この送信方式（コード選択）では", options, ui)) return kSendCancelled;

  net::SmtpDelivery delivery;
  delivery.server = profile.server;
  delivery.port = profile.port;
  delivery.tries = profile.tries;
  delivery.mailAddress = settings.mailAddress;
  delivery.pop3User = settings.pop3User;
  delivery.pop3Password = settings.pop3Password;
  delivery.recipients = recipients;
  delivery.message = built.text;
  delivery.quietMode = settings.quietMode;
  delivery.tls = options.tlsFor ? options.tlsFor(profile.port) : net::TlsOptions{};
  net::SmtpClient client(ui);
  client.pause = options.pause;
  client.sockets().cancellation = options.cancellation;
  const int result = client.DeliverMessage(delivery, [&] { return StoreSentMessage(doc, built.text, record) == 0; });
  if (result != net::kSmtpDelivered && options.cancellation && options.cancellation->cancelled()) {
    return kSendCancelled;
  }
  return std::abs(result);
}

}  // namespace

std::string MarkerLine(XMailerStyle style) {
  return style == XMailerStyle::Middle ? "X-Mailer: ZUV-BmpMail\r\n" : "X-Mailer: ZUV-BmpMail-Ver.1\r\n";
}

int SendComposedMessage(const ComposeView& compose, std::vector<std::string>& attachments, AppSettings& settings,
                        CSQMailBoxDoc& doc, Ui& ui, const SendOptions& options) {

  const std::string to = firstLine(compose.to);
  if (to.empty()) ui.message(localFromUtf8("宛先を入力してください。"), {}, Buttons::Ok);
  const std::string subject = firstLine(compose.subject);
  if (subject.empty()) ui.message(localFromUtf8("件名を入力してください。"), {}, Buttons::Ok);

  SendDialogValues dialog{to, subject, utf8FromLocal(settings.senderName) + "<" + settings.mailAddress + ">", "",
                          attachments};
  if (!ui.sendDialog(dialog)) return kSendCancelled;
  if (dialog.attachments.size() > kMaxChosenAttachments) dialog.attachments.resize(kMaxChosenAttachments);
  attachments = dialog.attachments;

  std::error_code ec;
  const fs::path startDirectory = options.startDirectory.empty() ? fs::current_path(ec) : options.startDirectory;
  fs::current_path(startDirectory, ec);
  const auto confirmed = [&] {
    return sendConfirmed(to, compose.bodyLines, compose.inReplyTo, compose.references, dialog, settings, doc, ui,
                         options, startDirectory);
  };
  const int code = options.runConfirmed ? options.runConfirmed(confirmed) : confirmed();
  if (code == kSendDelivered) attachments.clear();
  return code;
}

void RemoveSendLeftovers(const AppSettings& settings, Ui& ui, const fs::path& startDirectory) {
  std::error_code ec;
  const fs::path previous = fs::current_path(ec);
  CipherCascade cascade(settings, ui, startDirectory);
  removePlainFiles(cascade);
  removeLocalFile(kSendingFile);
  if (!ec) fs::current_path(previous, ec);
}

}  // namespace zuv
