// The send command of a compose window: what the user typed becomes a
// delivered message and a row in the sent-mail folder.
//
// The body goes to contents.txt in the start directory. When the recipient
// has a usable address-book row (or group mode is on) it is encrypted through
// the cipher cascade's bitmap chain into mdata05.bmp, which travels as the
// last attachment while the visible body is the dummy text; every attachment
// passes through the same stages and is replaced by its ec5 stage file. A
// recipient without a row gets the body in plain text and the attachments
// unchanged. An encrypted message carries the marker line (MarkerLine) that
// the receiving side looks for.
//
// The texts of the window and of the send dialog are UTF-8 down to the
// builder, so a plain message carries every character as typed. The
// encrypted body passes the chain as CP932: characters it lacks are named
// to the user, who may go back and change them, before anything is written.
//
// No plain file of a send outlives it, whatever its result: contents.txt,
// mdata01.bmp .. mdata05.bmp and the encryption working folders (ec0 holds
// plain copies of the attachments) are emptied at its end, and sending.bin
// once the sent folder holds the message. RemoveSendLeftovers() clears what
// a send that never reached its end (a killed program) left.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/mail_store.h"
#include "net/cancellation.h"
#include "net/tls_channel.h"
#include "platform/ui.h"

namespace zuv {

// What a send returns; the compose window shows it. Codes 2 to 5 are also
// the builder's (BuildStatus): 2 the body file does not exist, 3 a file
// cannot be opened, 4 it is not a disk file, 5 reading it failed.
enum SendCode : int {
  kSendCancelled = -1,  // the send dialog was cancelled, or the send was refused before anything was sent
  kSendDelivered = 0,   // delivered
  kSendFailed = 1,      // the SMTP delivery failed
  kSendNoBody = 2,
  kSendNoContents = 6,  // contents.txt could not be written; nothing sent
  kSendNotEncrypted = 7,  // a cascade gave no result for the body or an attachment; nothing sent
  kSendNoServer = 12,   // no SMTP server or no sender address
};

// The user's own attachments; mdata05.bmp makes the 21st.
inline constexpr std::size_t kMaxChosenAttachments = 20;
// The most bytes of the To or Subject line read from the compose window, and
// of each body line written to contents.txt.
inline constexpr std::size_t kComposeLineBytes = 127;
inline constexpr std::size_t kBodyLineBytes = 1023;

// The compose window's three fields, UTF-8 text. The body is held as the
// editor holds it: one element per line, without line ends. A reply also
// names the message it answers (its Message-ID and References).
struct ComposeView {
  std::string to;
  std::string subject;
  std::vector<std::string> bodyLines;
  std::string inReplyTo;
  std::string references;
};

struct SendOptions {
  // TLS for the delivery, chosen once the profile's port is known; unset:
  // implicit TLS on 465, else none.
  std::function<net::TlsOptions(const std::string& port)> tlsFor;
  // The pause between delivery attempts.
  std::chrono::milliseconds pause{15000};
  // Empty: the current folder when the send starts.
  std::filesystem::path startDirectory;
  // Runs the send once its dialog is confirmed (`confirmed`, returning the
  // send's code); the windows run it on a thread of their own behind a
  // progress box. Unset: it runs here.
  std::function<int(const std::function<int()>& confirmed)> runConfirmed;
  // When set, a cancel ends the delivery at once; the send then returns
  // kSendCancelled unless the server had already taken the message.
  net::Cancellation* cancellation = nullptr;
  // Asks an OK/Cancel question whose UTF-8 text names characters CP932
  // lacks (which the Ui's local-encoding messages cannot show). Unset: the
  // Ui asks it, converted.
  std::function<Answer(const std::string& utf8Text)> askUtf8;
};

// "X-Mailer: ZUV-BmpMail-Ver.1\r\n" (Fine) or "X-Mailer: ZUV-BmpMail\r\n"
// (Middle): the header line that marks a message as encrypted.
std::string MarkerLine(XMailerStyle style);

// The send of a compose window. `attachments` is the window's attachment
// list (local-encoding paths); the send dialog may replace it. It is
// emptied by a delivery and kept (as the dialog left it) by a send that
// failed or was cancelled, so the user can try again with the same files. `settings` may have its
// encode method switched by the builder. Returns a SendCode or a builder
// code (2 to 5).
int SendComposedMessage(const ComposeView& compose, std::vector<std::string>& attachments, AppSettings& settings,
                        CSQMailBoxDoc& doc, Ui& ui, const SendOptions& options = {});

// Removes the plain files a send leaves while it runs (see above) from
// `startDirectory`: called at start-up, before any send.
void RemoveSendLeftovers(const AppSettings& settings, Ui& ui, const std::filesystem::path& startDirectory);

}  // namespace zuv
