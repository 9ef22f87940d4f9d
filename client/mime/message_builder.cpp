#include "mime/message_builder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <system_error>

#include "core/address_book.h"
#include "mime/byte_buffer.h"
#include "mime/header_encoding.h"
#include "mime/mime_types.h"
#include "mime/transfer_encoding.h"
#include "platform/local_encoding.h"
#include "platform/utf8_text.h"
#include "platform/paths.h"

namespace zuv {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kAddressNameLimit = 48;
constexpr std::size_t kSubjectLimit = 45;
// The header up to the end of the first part header normally fits here, so
// the buffer grows only for the body and the attachments.
constexpr std::size_t kHeaderBytes = 16384;
constexpr char kBoundaryPrefix[] = "DadeRazivavu-";
constexpr char kBoundaryAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kBoundaryCharacters = 21;
// 62^32 ids: two messages never share one.
constexpr int kMessageIdCharacters = 32;

// Reads a whole file. The outcome says why it could not be read: a folder
// cannot be opened as a file; a device, a pipe or a socket is no disk file
// (and opening a pipe could block the send for ever).
BuildStatus readWholeFile(const std::string& path, std::string& bytes) {
  const fs::path native = nativePath(path);
  std::error_code ec;
  const fs::file_status status = fs::status(native, ec);
  if (fs::is_directory(status)) return BuildStatus::CannotOpen;
  if (fs::exists(status) && !fs::is_regular_file(status)) return BuildStatus::NotDiskFile;
  std::ifstream in(native, std::ios::binary);
  if (!in) return BuildStatus::CannotOpen;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size < 0 || !in) return BuildStatus::ReadFailed;
  bytes.resize(static_cast<std::size_t>(size));
  if (!in.read(bytes.data(), size)) return BuildStatus::ReadFailed;
  return BuildStatus::Ok;
}

std::string failureText(BuildStatus status, const std::string& path) {
  if (status == BuildStatus::BodyMissing) return path + " does not exist\n";
  if (status == BuildStatus::NotDiskFile) return "Sorry, I can only mail messages from disk files...\n";
  return "error reading " + path + ", aborting\n";
}

// The name of a file as the system reports it, in the local encoding.
std::string fileNameOf(const std::string& path) { return localName(nativePath(path).filename()); }

// The body's name for the Base64 and Uuencode methods: the part after the
// last "\" (or "/") and the last ":". Neither ":" nor "/" can be a CP932
// trail byte; nativePath() has already told "\" from trail bytes.
std::string bodyNameOf(const std::string& path) {
  const std::string name = fileNameOf(path);
  const std::size_t colon = name.rfind(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

// A parameter value inside quotes: a quote or a backslash is escaped. Only
// a plain ASCII name keeps such characters (encoded words have none), so no
// CP932 trail byte is touched.
std::string quotedValue(const std::string& value) {
  std::string quoted;
  for (char c : value) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted;
}

// The header lines of the body part (multipart) or of the message (single
// part) after MIME-Version, by encode method.
std::string bodyPartHeader(EncodeMethod method, bool multipart, bool utf8, const std::string& encodedBodyName) {
  switch (method) {
    case EncodeMethod::Mime:
      return "Content-Type: text/plain; charset=ISO-8859-1\r\nContent-Transfer-Encoding: quoted-printable\r\n";
    case EncodeMethod::Base64:
      return "Content-Type: application/octet-stream;\r\n name=\"" + encodedBodyName +
             "\"\r\nContent-Disposition: attachment;\r\n filename=\"" + encodedBodyName +
             "\"\r\nContent-Transfer-Encoding: BASE64\r\n";
    case EncodeMethod::Auto:
    case EncodeMethod::Uuencode:
      break;
  }
  if (utf8) return "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n";
  if (!multipart) return "Content-Type: text/plain; charset=iso-2022-jp\r\n";
  return "Content-Type: text/plain; charset=ISO-2022-JP\r\nContent-Transfer-Encoding: 7BIT\r\n"
         "Content-description: Mail message body\r\n";
}

// The text body of the Auto method in the charset it goes out in: the
// ISO-2022-JP text, or (for a body ISO-2022-JP cannot carry) the UTF-8 text.
struct TextBody {
  std::string text;
  bool utf8 = false;
  bool failed = false;
};

TextBody autoBody(const std::string& body, bool unicode) {
  if (unicode) {
    if (std::optional<std::string> jis = JisTextOfUtf8(body)) return {std::move(*jis), false, false};
    if (!isUtf8(body)) return {{}, true, true};
    return {body, true, false};
  }
  if (std::optional<std::string> jis = JisText(body)) return {std::move(*jis), false, false};
  std::optional<std::string> utf8 = Utf8Text(body);
  if (!utf8) return {{}, true, true};
  return {std::move(*utf8), true, false};
}

// A local-encoding file name as encoded words.
std::string encodedFileName(const std::string& localName, TextOutcome& outcome) {
  const std::optional<std::string> utf8 = Utf8Text(localName);
  if (!utf8) {
    outcome.failed = true;
    return {};
  }
  return quotedValue(EncodeHeaderWords(*utf8, kUnlimitedWord, outcome));
}

// The domain part of an address, "localhost" when there is none.
std::string domainOf(const std::string& address) {
  const std::size_t at = address.rfind('@');
  std::string domain = at == std::string::npos ? std::string() : address.substr(at + 1);
  const bool usable = !domain.empty() && std::all_of(domain.begin(), domain.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
  });
  return usable ? domain : "localhost";
}

// Message ids ("<a@b> <c@d>") as they may stand in a header: printable
// ASCII on one line, without the blanks around; else nothing, so a received
// header can never add a line of its own.
std::string headerMessageIds(const std::string& text) {
  const std::string line = SingleLine(text);
  const bool usable = std::all_of(line.begin(), line.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
  });
  const std::size_t first = line.find_first_not_of(' ');
  if (!usable || first == std::string::npos) return {};
  return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

std::string randomCharacters(int count) {
  std::random_device source;
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kBoundaryAlphabet) - 2);
  std::string text;
  for (int i = 0; i < count; ++i) text += kBoundaryAlphabet[pick(source)];
  return text;
}

void appendBody(std::string& body, EncodeMethod method, const std::string& bodyName, const TextBody& text,
                CByteBuffer& out) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(body.data());
  switch (method) {
    case EncodeMethod::Base64:
      Base64Lines(bytes, body.size(), out);
      return;
    case EncodeMethod::Uuencode:
      Uuencode(bytes, body.size(), bodyName, out);
      return;
    case EncodeMethod::Mime:
      break;
    case EncodeMethod::Auto:
      if (text.utf8) {
        Base64Lines(reinterpret_cast<const unsigned char*>(text.text.data()), text.text.size(), out);
      } else {
        out.Append(text.text);
      }
      return;
  }
  int column = 0;
  out.Reserve(out.Length() + body.size() + body.size() / 8);
  for (unsigned char b : body) QuotedPrintableByte(b, column, out);
}

std::tm localTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace

std::string DateLine(const std::tm& local) {
  const int zoneMinutesEast = static_cast<int>(local.tm_gmtoff / 60);
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const int offset = zoneMinutesEast < 0 ? -zoneMinutesEast : zoneMinutesEast;
  char line[80];
  std::snprintf(line, sizeof line, "Date: %s, %.2d %s %.2d %.2d:%.2d:%.2d %c%.2d%.2d\r\n", kDays[local.tm_wday % 7],
                local.tm_mday, kMonths[local.tm_mon % 12], local.tm_year + 1900, local.tm_hour, local.tm_min,
                local.tm_sec, zoneMinutesEast < 0 ? '-' : '+', offset / 60, offset % 60);
  return line;
}

std::string MakeBoundary() { return kBoundaryPrefix + randomCharacters(kBoundaryCharacters); }

std::string MakeMessageId(const std::string& senderAddress) {
  return "<" + randomCharacters(kMessageIdCharacters) + "@" + domainOf(senderAddress) + ">";
}

BuildResult BuildMessage(const OutgoingMessage& message, const std::string& recipients, Ui& ui) {
  BuildResult result;
  const auto show = [&](const std::string& text) {
    if (message.quietMode == 0) ui.message(text, {}, Buttons::Ok);
  };
  const auto fail = [&](BuildStatus status, const std::string& path) {
    show(failureText(status, path));
    result.status = status;
    return result;
  };

  const bool unicodeBody = message.bodyText.has_value();
  if (!unicodeBody && !localFileExists(message.bodyFile)) return fail(BuildStatus::BodyMissing, message.bodyFile);
  show("Sending " + message.bodyFile + " to " + (recipients.empty() ? "<unspecified>" : localFromUtf8(recipients)) +
       "\n");
  if (!message.subject.empty()) show("Subject:" + localFromUtf8(message.subject) + "\n");
  if (!message.loginName.empty()) show("Login name is " + message.loginName + "\n");
  std::string body;
  if (unicodeBody) {
    body = *message.bodyText;
  } else if (const BuildStatus read = readWholeFile(message.bodyFile, body); read != BuildStatus::Ok) {
    return fail(read, message.bodyFile);
  }

  const EncodeMethod method = message.encodeMethod;
  TextOutcome outcome;
  CByteBuffer text;
  text.Reserve(kHeaderBytes);
  text.Append(DateLine(localTimeNow()));
  text.Append("From: " + EncodeAddressList(message.from, kAddressNameLimit, outcome) + "\r\n");
  if (message.subject.empty()) {
    text.Append("Subject: Contents of file: " + SingleLine(message.bodyFile) + "\r\n");
  } else {
    text.Append("Subject: " + EncodeHeaderWords(message.subject, kSubjectLimit, outcome) + "\r\n");
  }
  text.Append("To: " + EncodeAddressList(message.to, kAddressNameLimit, outcome) + "\r\n");
  if (!message.organisation.empty()) {
    text.Append("Organization: " + EncodeHeaderWords(message.organisation, kSubjectLimit, outcome) + "\r\n");
  }
  const std::string sender = message.loginName.empty() ? ExtractAddress(message.from) : message.loginName;
  result.messageId = MakeMessageId(sender);
  text.Append("Message-ID: " + result.messageId + "\r\n");
  if (const std::string answered = headerMessageIds(message.inReplyTo); !answered.empty()) {
    const std::string earlier = headerMessageIds(message.references);
    text.Append("In-Reply-To: " + answered + "\r\n");
    text.Append("References: " + (earlier.empty() ? answered : earlier + "\r\n " + answered) + "\r\n");
  }

  // A zero byte would end a text body early for many readers.
  if (method == EncodeMethod::Auto || method == EncodeMethod::Mime) std::replace(body.begin(), body.end(), '\0', ' ');
  TextBody textBody;
  if (method == EncodeMethod::Auto) {
    textBody = autoBody(body, unicodeBody);
    outcome.utf8 = outcome.utf8 || textBody.utf8;
    outcome.failed = outcome.failed || textBody.failed;
  } else if (unicodeBody) {
    // These methods send CP932 bytes.
    if (!isUtf8(body)) outcome.failed = true;
    result.replaced = charactersLocalLacks(body);
    body = localFromUtf8(body);
  }

  const std::string bodyName = bodyNameOf(message.bodyFile);
  const bool multipart = !message.attachments.empty() || method == EncodeMethod::Base64;
  const std::string delimiter = "\r\n--" + MakeBoundary();
  text.Append("MIME-Version: 1.0\r\n");
  if (multipart) text.Append("Content-Type: Multipart/Mixed; boundary=" + delimiter.substr(4) + "\r\n");
  const std::string encodedBodyName =
      method == EncodeMethod::Base64 ? encodedFileName(bodyName, outcome) : std::string();
  if (multipart) {
    text.Append(message.markerLine);
    text.Append(delimiter + "\r\n");
    text.Append(bodyPartHeader(method, true, textBody.utf8, encodedBodyName) + "\r\n");
  } else {
    text.Append(bodyPartHeader(method, false, textBody.utf8, encodedBodyName));
    text.Append(message.markerLine);
    text.Append("\r\n");
  }
  appendBody(body, method, bodyName, textBody, text);
  body = std::string();
  textBody = TextBody();

  for (const std::string& path : message.attachments) {
    show("Attached binary file: " + path + "\n");
    // The path is taken as it is: a "?" or "*" in it is a character of the
    // name, never a pattern.
    if (!localFileExists(path)) {
      // Left out, but the user must know the message goes without it.
      ui.message("File not found: " + path + "\n", {}, Buttons::Ok);
      continue;
    }
    std::string bytes;
    if (const BuildStatus read = readWholeFile(path, bytes); read != BuildStatus::Ok) return fail(read, path);
    const std::string name = fileNameOf(path);
    const std::string encodedName = encodedFileName(name, outcome);
    text.Append(delimiter + "\r\n");
    text.Append(ContentTypeLine(name, encodedName));
    text.Append("Content-Disposition: attachment; filename=\"" + encodedName + "\"\r\n");
    text.Append("Content-Transfer-Encoding: BASE64\r\n\r\n");
    Base64Lines(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), text);
  }
  if (multipart) text.Append(delimiter + "--\r\n");

  if (outcome.failed) {
    ui.message("A text of the message holds bytes that are no characters: the message was not built.\n", {}, Buttons::Ok);
    result.status = BuildStatus::TextNotConvertible;
    return result;
  }
  result.utf8 = outcome.utf8;
  result.text = text.ToString();
  return result;
}

BuildResult BuildMessage(OutgoingMessage message, const std::string& recipients, AppSettings& settings, Ui& ui) {
  message.encodeMethod = settings.encodeMethod;
  message.quietMode = settings.quietMode;
  return BuildMessage(message, recipients, ui);
}

}  // namespace zuv
