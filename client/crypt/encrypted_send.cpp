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
#include "platform/local_encoding.h"
#include "platform/registry.h"

namespace zuv {

namespace fs = std::filesystem;

namespace {

constexpr char kAbortNoServer[] =
    "aborting, nothing sent\nto set the SMTP server's address and the user name at that address use\n"
    "設定 - SMTPHost設定\naborting, nothing sent\n";

// The first line of a compose field, as far as the window hands it over.
std::string firstLine(const std::string& field) {
  return fitLocalField(std::string_view(field).substr(0, field.find_first_of("\r\n")), kComposeLineBytes);
}

std::string sendStartTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
  return text;
}

// contents.txt as the compose window writes it: every line with CR LF, and
// one empty line after the last.
bool writeContents(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += fitLocalField(line, kBodyLineBytes) + "\r\n";
  text += "\r\n";
  std::ofstream out(nativePath(kContentsFile), std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  return static_cast<bool>(out);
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

// Ends a send that got past writing the body: neither the chain's files nor
// the stage files (ec0 holds plain copies of the attachments) outlive it.
class SendCleanup {
 public:
  explicit SendCleanup(CipherCascade& cascade) : cascade_(cascade) {}
  ~SendCleanup() {
    cascade_.RemoveBitmapFiles();
    cascade_.EmptyEncryptionFolders();
  }
  SendCleanup(const SendCleanup&) = delete;
  SendCleanup& operator=(const SendCleanup&) = delete;

 private:
  CipherCascade& cascade_;
};

// The rest of the send once the dialog is confirmed and the start directory
// is the current folder; `dialog.attachments` holds the user's files.
int sendConfirmed(const std::string& composeTo, const std::vector<std::string>& bodyLines,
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

  if (!writeContents(bodyLines)) {
    ui.message("Error::unable to creat file.", {}, Buttons::Ok);
    return kSendDelivered;
  }
  const SentRecord record{dialog.subject, dialog.from, dialog.to, sendStartTime()};
  CipherCascade cascade(settings, ui, startDirectory);
  cascade.RemoveBitmapFiles();
  const SendCleanup cleanup(cascade);

  if (settings.groupMode == 1) {
    ui.message(localFromUtf8("グループモードです。\n 暗号化ソフトは \n\n グループ共通のものが使われます。"), {},
               Buttons::Ok);
  }
  // The recipient as typed in the compose window decides the stages, not
  // what the dialog may have changed.
  const int rows = doc.FindAddressRow(composeTo);
  const AddressRow& row = doc.CurrentAddressRow();
  StageList stages{};
  int score = 0;
  if (settings.groupMode == 1 || (rows > 0 && AddressOccursIn(row, composeTo))) {
    const std::optional<StageList> loaded = cascade.LoadEncryptionStages(row, true);
    // The cascade has said why; going on would send the mail unencrypted.
    if (!loaded) return kSendCancelled;
    stages = *loaded;
    score = cascade.RunBitmapChain(stages);
  }
  const bool encrypted = score >= kEncryptedScore;

  std::vector<std::string> attachments;
  for (std::size_t i = 0; i < dialog.attachments.size(); ++i) {
    // A file the cascade could not produce stays missing: the builder leaves
    // it out with a message rather than sending the original.
    attachments.push_back(cascade.EncryptFile(stages, dialog.attachments[i], workNames[i])
                              .value_or(CipherCascade::StageFile(CascadeDirection::Encrypt, 5, workNames[i])));
  }
  if (encrypted && localFileExists(kCipherBodyName)) attachments.push_back(kCipherBodyName);

  Registry registry;
  SmtpProfile profile;
  profile.clearValues();
  const RegistryResult profileRead = readProfile(registry, profile, ui, !chatty);
  const std::string senderAddress = ExtractAddress(dialog.from);

  const std::string bodyFile = encrypted ? settings.dummyTextPath : std::string(kContentsFile);
  if (!localFileExists(bodyFile)) {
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
  message.attachments = std::move(attachments);
  message.markerLine = encrypted ? MarkerLine(settings.xMailerStyle) : std::string();
  message.loginName = senderAddress;
  const BuildResult built = BuildMessage(std::move(message), recipients, settings, ui);
  if (built.status != BuildStatus::Ok) return static_cast<int>(built.status);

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
  const int result = client.DeliverMessage(delivery, [&] { return StoreSentMessage(doc, built.text, record) == 0; });
  return std::abs(result);
}

}  // namespace

std::string MarkerLine(XMailerStyle style) {
  return style == XMailerStyle::Middle ? "X-Mailer: ZUV-BmpMail\r\n" : "X-Mailer: ZUV-BmpMail-Ver.1\r\n";
}

int SendComposedMessage(const ComposeView& compose, std::vector<std::string>& attachments, AppSettings& settings,
                        CSQMailBoxDoc& doc, Ui& ui, const SendOptions& options) {
  // The window's list is spent by every send, a cancelled one included.
  struct ForgetAttachments {
    std::vector<std::string>& list;
    ~ForgetAttachments() { list.clear(); }
  } forget{attachments};

  const std::string to = firstLine(compose.to);
  if (to.empty()) ui.message(localFromUtf8("宛先を入力してください。"), {}, Buttons::Ok);
  const std::string subject = firstLine(compose.subject);
  if (subject.empty()) ui.message(localFromUtf8("件名を入力してください。"), {}, Buttons::Ok);

  SendDialogValues dialog{to, subject, settings.senderName + "<" + settings.mailAddress + ">", "", attachments};
  if (!ui.sendDialog(dialog)) return kSendCancelled;
  if (dialog.attachments.size() > kMaxChosenAttachments) dialog.attachments.resize(kMaxChosenAttachments);

  std::error_code ec;
  const fs::path startDirectory = options.startDirectory.empty() ? fs::current_path(ec) : options.startDirectory;
  fs::current_path(startDirectory, ec);
  return sendConfirmed(to, compose.bodyLines, dialog, settings, doc, ui, options, startDirectory);
}

}  // namespace zuv
