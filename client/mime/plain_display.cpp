// Part decoding and the body choice of a plain (not encrypted) display.
#include "mime/plain_display.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

#include "mime/charset.h"
#include "platform/paths.h"

namespace zuv {

namespace {

// A name that stays one plain name on disk. isPlainFileName judges the CP932
// bytes; the native form is checked too, because a byte the converter cannot
// read is replaced on its own and the byte after it (which the CP932 walk
// took for a trail byte) then stands alone, '/' included.
bool staysPlainOnDisk(const std::string& name) {
  if (!isPlainFileName(name)) return false;
  const std::string native = nativePath(name).string();
  return native.find('/') == std::string::npos && native != "." && native != "..";
}

// The part's body lines (as GetPartBody gives them) in one buffer, sized
// once: a 15 MB attachment is not copied line array -> text -> buffer.
CByteBuffer joinedBody(const CMailMessage& message, int index) {
  const MULTIPART_STRUCT& part = message.Parts().at(static_cast<std::size_t>(index));
  const std::vector<std::string>& lines = message.Lines();
  const std::size_t first = static_cast<std::size_t>(part.headerEnd + 2);
  const std::size_t end = part.bodyEnd < 0 ? 0 : std::min(static_cast<std::size_t>(part.bodyEnd) + 1, lines.size());
  CByteBuffer text;
  std::size_t total = 0;
  for (std::size_t i = first; i < end; ++i) total += lines[i].size();
  text.Reserve(total);
  for (std::size_t i = first; i < end; ++i) text.Append(lines[i]);
  return text;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

CByteBuffer DecodePart(const CMailMessage& message, int index, Ui& ui, PartText rule) {
  const int encoding = message.GetPartEncoding(index);
  CByteBuffer text = joinedBody(message, index);
  if (encoding != kEncodingBase64 && encoding != kEncodingQuotedPrintable) {
    const std::string_view charset =
        rule == PartText::AlwaysJis ? std::string_view("iso-2022-jp") : std::string_view(message.GetPartCharset(index));
    return u_ConvertCharset(charset, std::move(text), ui);
  }
  CByteBuffer decoded;
  if (encoding == kEncodingBase64) {
    u_Base64Decode(text, decoded);
  } else {
    u_QPDecode(text, decoded);
  }
  // A text shown is converted from its charset whatever carried it; saved
  // attachments and everything that is not text keep their bytes.
  if (rule == PartText::ByCharset && message.GetPartContentType(index).starts_with("text/")) {
    return u_ConvertCharset(message.GetPartCharset(index), std::move(decoded), ui);
  }
  return decoded;
}

bool DecodePartToFile(const CMailMessage& message, int index, const std::string& path, Ui& ui, PartText rule) {
  const CByteBuffer bytes = DecodePart(message, index, ui, rule);
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(nativePath(path).c_str(), "wb"));
  if (!file) return false;
  const bool written =
      bytes.Length() == 0 || std::fwrite(bytes.Data(), 1, bytes.Length(), file.get()) == bytes.Length();
  return std::fclose(file.release()) == 0 && written;
}

std::string TempPartPath(const std::string& partName, int index) {
  const std::string fallback = "part" + std::to_string(index) + ".bin";
  std::string name = partName;
  if (!staysPlainOnDisk(name)) name = sanitizeFileName(name, fallback);
  if (!staysPlainOnDisk(name)) name = fallback;
  return std::string(".\\temp\\") + name;
}

int WriteMessageFile(CSQMailBoxDoc& doc, std::int64_t id) {
  removeLocalFile(kMimeDataFile);
  return doc.FetchMessage(id, kMimeDataFile);
}

std::optional<std::string> ShowPlainMail(const CMailMessage& message, Ui& ui) {
  const int count = message.GetPartCount();
  if (count == 0) return std::nullopt;

  // The first text/html part is the body unless it is an attachment; either
  // way the search for an HTML body ends there.
  int body = -1;
  for (int i = 0; i < count; ++i) {
    if (message.GetPartContentType(i) != "text/html") continue;
    if (message.GetPartDisposition(i).find("attachment") == std::string::npos) body = i;
    break;
  }
  std::string bodyFile;
  if (body >= 0) {
    bodyFile = kBodyHtmlFile;
    // The HTML refers to its images by part name, so they go beside it first.
    for (int i = 0; i < count; ++i) {
      if (message.GetPartContentType(i) != "image/gif") continue;
      if (!DecodePartToFile(message, i, TempPartPath(message.GetPartFileName(i), i), ui)) return std::nullopt;
    }
  } else {
    bodyFile = kBodyTextFile;
    body = 0;
    for (int i = 0; i < count; ++i) {
      if (message.GetPartContentType(i) == "text/plain") {
        body = i;
        break;
      }
    }
  }
  if (!DecodePartToFile(message, body, bodyFile, ui)) return std::nullopt;
  return bodyFile;
}

}  // namespace zuv
