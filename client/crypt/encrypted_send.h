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
// Files left in the start directory afterwards: contents.txt (the plain
// body) and sending.bin (the message text of the last accepted envelope).
// mdata01.bmp .. mdata05.bmp and the encryption working folders are emptied
// at the end of every send that got as far as writing the body, so no plain
// copy of an attachment stays in ecws\ec0.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "core/app_settings.h"
#include "core/mail_store.h"
#include "net/tls_channel.h"
#include "platform/paths.h"
#include "platform/ui.h"

namespace zuv {

// What a send returns; the compose window shows it. Codes 2 to 5 are also
// the builder's (BuildStatus): 2 the body file does not exist, 3 a file
// cannot be opened, 4 it is not a disk file, 5 reading it failed.
enum SendCode : int {
  kSendCancelled = -1,  // the send dialog was cancelled, or the send was refused before anything was sent
  kSendDelivered = 0,   // delivered, or contents.txt could not be created
  kSendFailed = 1,      // the SMTP delivery failed
  kSendNoBody = 2,
  kSendNoServer = 12,   // no SMTP server or no sender address
};

// The user's own attachments; mdata05.bmp makes the 21st.
inline constexpr std::size_t kMaxChosenAttachments = 20;
// The most bytes of the To or Subject line read from the compose window, and
// of each body line written to contents.txt.
inline constexpr std::size_t kComposeLineBytes = 127;
inline constexpr std::size_t kBodyLineBytes = 1023;

inline constexpr const char* kSendingFile = "sending.bin";

// The compose window's three fields, local-encoding text. The body is held
// as the editor holds it: one element per line, without line ends.
struct ComposeView {
  std::string to;
  std::string subject;
  std::vector<std::string> bodyLines;
};

struct SendOptions {
  // TLS for the delivery, chosen once the profile's port is known; unset:
  // implicit TLS on 465, else none.
  std::function<net::TlsOptions(const std::string& port)> tlsFor;
  // The pause between delivery attempts.
  std::chrono::milliseconds pause{15000};
  // Empty: the current folder when the send starts.
  std::filesystem::path startDirectory;
};

// "X-Mailer: ZUV-BmpMail-Ver.1\r\n" (Fine) or "X-Mailer: ZUV-BmpMail\r\n"
// (Middle): the header line that marks a message as encrypted.
std::string MarkerLine(XMailerStyle style);

// The send of a compose window. `attachments` is the window's attachment
// list (local-encoding paths); the send dialog may replace it, and it is
// empty when the send returns, whatever the outcome. `settings` may have its
// encode method switched by the builder. Returns a SendCode or a builder
// code (2 to 5).
int SendComposedMessage(const ComposeView& compose, std::vector<std::string>& attachments, AppSettings& settings,
                        CSQMailBoxDoc& doc, Ui& ui, const SendOptions& options = {});

// The sent-mail folder's columns that come from the send rather than from
// the message: the send dialog's texts and the time the send began
// ("%Y/%m/%d %H:%M:%S").
struct SentRecord {
  std::string subject, from, to, date;
};

// Stores one delivered message in the sent-mail folder: sending.bin is
// replaced by the message text and becomes the row's alldata. The old file is
// deleted first, so a write that fails can never store an earlier message.
// Returns StoreMessage's result. Inline so that `zuv deliver` shares it
// without linking the encryption pipeline.
inline int StoreSentMessage(CSQMailBoxDoc& doc, const std::string& messageText, const SentRecord& record) {
  const std::filesystem::path file = nativePath(kSendingFile);
  std::error_code ec;
  std::filesystem::remove(file, ec);
  std::ofstream(file, std::ios::binary).write(messageText.data(), static_cast<std::streamsize>(messageText.size()));
  const std::pair<MailColumn, const std::string*> values[] = {
      {MailColumn::Subject, &record.subject}, {MailColumn::AddressFrom, &record.from},
      {MailColumn::AddressTo, &record.to},    {MailColumn::Date, &record.date}};
  for (MailColumn empty : {MailColumn::Attach, MailColumn::Size, MailColumn::Read}) doc.SetPending(empty, "");
  for (const auto& [column, value] : values) doc.SetPending(column, *value);
  doc.SetPending(MailColumn::Priority, "2");
  doc.SetPending(MailColumn::State, "2");
  return doc.StoreMessage(kSendingFile);
}

}  // namespace zuv
