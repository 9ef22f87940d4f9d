// The outgoing message builder: one text of CR LF lines from the values of
// the send dialog, a body file and attachment files.
//
// Layout of a built message:
//   Date, From, Subject, To, [Organization], Message-ID, [In-Reply-To,
//   References], the MIME lines of the encode
//   method, [the marker line], then either an empty line and the body
//   (single part) or, for a message with attachments or in the Base64
//   method, a Multipart/Mixed body: the body part first, then one base64
//   part per attachment, each after the delimiter CR LF "--" boundary CR LF,
//   and the closing delimiter.
// The boundary is "DadeRazivavu-" and 21 random letters and digits.
//
// Header text is UTF-8 text from the dialog, encoded here
// (header_encoding.h): CR, LF and zero bytes in it become blanks, and a text
// ISO-2022-JP cannot carry goes out in UTF-8 words. The body is the bytes of
// a local-encoding (CP932) file or a UTF-8 text held in memory; in the Auto
// method it goes out in ISO-2022-JP, or as UTF-8 in base64 when ISO-2022-JP
// cannot carry it; nothing is ever cut. The other methods send the body's
// CP932 bytes, so a UTF-8 body's characters CP932 lacks become "?" there
// and are named in the result. Bodies and attachments are read
// whole, so their size is bounded by memory only. Paths are local-encoding
// paths taken literally (no wildcards); they reach the file system through
// nativePath(). Progress and failure messages go through the Ui only when
// quiet mode is 0; "File not found" for a missing attachment and a text that
// cannot be converted are shown always.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "platform/ui.h"

namespace zuv {

// What the send path can hand over: 20 attachments chosen by the user plus
// the encrypted body, each path at most 255 characters.
inline constexpr std::size_t kMaxAttachments = 21;
inline constexpr std::size_t kMaxAttachmentPath = 255;

// The texts (from, to, subject, organisation, bodyText) are UTF-8.
struct OutgoingMessage {
  std::string from;          // "送信者", by default senderName "<" mailAddress ">"
  std::string to;            // "宛　先": one or more addresses
  std::string subject;       // may be empty: the body file's path is named instead
  std::string organisation;  // may be empty: no Organization line
  std::string bodyFile;      // path of the file whose bytes become the body
  // When set, the body itself (CR LF lines); bodyFile then only names it.
  std::optional<std::string> bodyText;
  // The Message-ID ("<...>") of the message this one answers; empty for a
  // new message. `references` is the answered message's References line.
  std::string inReplyTo;
  std::string references;
  std::vector<std::string> attachments;
  std::string markerLine;    // empty, or one whole header line with its CR LF
  std::string loginName;     // the sender's address, named in a progress message
  EncodeMethod encodeMethod = EncodeMethod::Auto;
  int quietMode = 1;
};

// The outcome of a build; the values are the codes the send path returns.
enum class BuildStatus : int {
  Ok = 0,
  BodyMissing = 2,  // the body file does not exist
  CannotOpen = 3,   // the body file or an attachment cannot be opened for reading
  NotDiskFile = 4,  // ... is a device, a pipe or a socket
  ReadFailed = 5,   // reading it failed
  TextNotConvertible = 6,  // a text holds bytes that are no CP932 characters
};

struct BuildResult {
  BuildStatus status = BuildStatus::Ok;
  std::string text;  // the message; empty when the build failed
  // A header text or the body did not fit ISO-2022-JP and went out in UTF-8.
  bool utf8 = false;
  // Characters of a UTF-8 body that went out as "?" (methods other than
  // Auto send CP932), each once.
  std::vector<std::string> replaced;
  std::string messageId;  // "<...>", as in the Message-ID line
};

// Builds the message. `recipients` (UTF-8) is the envelope recipient list,
// named only in the first progress message ("<unspecified>" when empty).
BuildResult BuildMessage(const OutgoingMessage& message, const std::string& recipients, Ui& ui);

// The same with the encode method and quiet mode of `settings`.
BuildResult BuildMessage(OutgoingMessage message, const std::string& recipients, AppSettings& settings, Ui& ui);

// "Date: Tue, 15 Jan 2013 10:00:00 +0900" CR LF for a local time, with the
// offset east of UTC in force at that moment (daylight saving time
// included), as localtime_r gives it.
std::string DateLine(const std::tm& local);

// "<" 32 random letters and digits "@" domain ">", the domain being that of
// `senderAddress` ("localhost" when it has none).
std::string MakeMessageId(const std::string& senderAddress);

// "DadeRazivavu-" and 21 characters of A-Z, a-z, 0-9 drawn from the
// system's random source.
std::string MakeBoundary();

}  // namespace zuv
