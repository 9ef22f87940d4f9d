// Part decoding and the body choice of a plain (not encrypted) display.
#include "mime/plain_display.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "mime/base64_decoder.h"
#include "mime/charset.h"
#include "platform/background_writer.h"
#include "platform/file_io.h"
#include "platform/large_buffer.h"
#include "platform/local_encoding.h"
#include "platform/paths.h"

namespace zuv {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

bool writeBytes(std::FILE* file, const void* bytes, std::size_t count) {
  return count == 0 || std::fwrite(bytes, 1, count, file) == count;
}

// How much encoded text is decoded at a time into a file: as much base64 as
// fills one large buffer.
constexpr std::size_t kPieceSize = (kLargeBufferBytes - 3) / 3 * 4;

// Base64 in pieces of any size: the decoder carries a group cut between two.
// Two buffers take turns: one piece is decoded while the one before it is
// written out beside it.
bool writeBase64(std::string_view text, std::FILE* file) {
  const std::size_t room = Base64Decoder::MaxDecoded(std::min(text.size(), kPieceSize));
  const LargeBuffer decoded[2] = {LargeBuffer(room), LargeBuffer(room)};
  BackgroundWriter writer(fileno(file));
  Base64Decoder decoder;
  std::size_t turn = 0;
  for (std::size_t at = 0; at < text.size(); at += kPieceSize, turn ^= 1) {
    const std::size_t count = std::min(kPieceSize, text.size() - at);
    // The buffer's last piece, two pieces back, must be out before it is reused.
    writer.waitPending(1);
    unsigned char* out = reinterpret_cast<unsigned char*>(decoded[turn].data());
    const std::size_t written = decoder.Feed(reinterpret_cast<const unsigned char*>(text.data() + at), count, out);
    writer.write(decoded[turn].data(), written);
  }
  unsigned char rest[3];
  writer.write(reinterpret_cast<const char*>(rest), decoder.Finish(rest));
  return writer.finish();
}

// Quoted-printable in pieces that end after a line end: an escape or a
// soft line break never reaches over one, so each piece decodes alone.
bool writeQuotedPrintable(std::string_view text, std::FILE* file) {
  CByteBuffer decoded;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.size();
    if (text.size() - at > kPieceSize) {
      const std::size_t lineEnd = text.find('\n', at + kPieceSize - 1);
      if (lineEnd != std::string_view::npos) end = lineEnd + 1;
    }
    decoded.Empty();
    QPDecodeText(text.substr(at, end - at), decoded);
    if (!writeBytes(file, decoded.Data(), decoded.Length())) return false;
    at = end;
  }
  return true;
}

// Whether a part's decoded bytes are converted from its charset afterwards:
// a text shown is, whatever carried it; saved attachments and everything
// that is not text keep their bytes.
bool convertedAfterDecoding(const CMailMessage& message, int index, PartText rule) {
  return rule != PartText::ForSaving && message.GetPartContentType(index).starts_with("text/");
}

bool transferEncoded(int encoding) { return encoding == kEncodingBase64 || encoding == kEncodingQuotedPrintable; }

CByteBuffer convertText(const std::string& charset, CByteBuffer text, Ui& ui, PartText rule) {
  if (rule != PartText::Unicode) return u_ConvertCharset(charset, std::move(text), ui);
  const std::string utf8 = u_ReceivedTextToUtf8(charset, {text.Data(), text.Length()}, ui);
  return CByteBuffer(utf8.data(), utf8.size());
}

// A name whose ending makes the browser take the file as a page (with its
// scripts, frames and links) or as a document that can hold one.
bool isPageName(const std::string& name) {
  static constexpr std::string_view kPageEndings[] = {".htm", ".html", ".shtm", ".shtml", ".xht", ".xhtml", ".xml",
                                                      ".xsl", ".xslt", ".svg",  ".svgz",  ".mht", ".mhtml"};
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ending = name.substr(dot);
  std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return std::tolower(c); });
  return std::find(std::begin(kPageEndings), std::end(kPageEndings), ending) != std::end(kPageEndings);
}

bool isBodyImage(const CMailMessage& message, int index) { return message.GetPartContentType(index) == "image/gif"; }

}  // namespace

CByteBuffer DecodePart(const CMailMessage& message, int index, Ui& ui, PartText rule) {
  const int encoding = message.GetPartEncoding(index);
  const std::string_view text = message.GetPartText(index);
  if (!transferEncoded(encoding)) {
    const std::string& charset = message.GetPartCharset(index);
    if (rule == PartText::ForSaving && !IsJisCharset(charset)) return CByteBuffer(text.data(), text.size());
    return convertText(charset, CByteBuffer(text.data(), text.size()), ui, rule);
  }
  CByteBuffer decoded;
  if (encoding == kEncodingBase64) {
    Base64DecodeText(text, decoded);
  } else {
    QPDecodeText(text, decoded);
  }
  if (convertedAfterDecoding(message, index, rule)) {
    return convertText(message.GetPartCharset(index), std::move(decoded), ui, rule);
  }
  return decoded;
}

bool DecodePartToFile(const CMailMessage& message, int index, const std::string& path, Ui& ui, PartText rule) {
  const int encoding = message.GetPartEncoding(index);
  // A part whose bytes only need decoding goes straight from the message
  // into the file, a piece at a time; the rest is decoded whole first.
  const bool streamed = transferEncoded(encoding) && !convertedAfterDecoding(message, index, rule);
  CByteBuffer bytes;
  if (!streamed) bytes = DecodePart(message, index, ui, rule);
  // Decoded (and, through the cascade, decrypted) parts are private.
  std::unique_ptr<std::FILE, FileCloser> file(createPrivateFile(path));
  if (!file) return false;
  bool written = false;
  if (!streamed) {
    written = (rule != PartText::Unicode || writeBytes(file.get(), kUtf8Mark.data(), kUtf8Mark.size())) &&
              writeBytes(file.get(), bytes.Data(), bytes.Length());
  } else {
    const std::string_view text = message.GetPartText(index);
    written = encoding == kEncodingBase64 ? writeBase64(text, file.get()) : writeQuotedPrintable(text, file.get());
  }
  return std::fclose(file.release()) == 0 && written;
}

std::string PlainPartName(const std::string& partName, int index, bool keepEmpty) {
  if (partName.empty() && keepEmpty) return {};
  const std::string fallback = "part" + std::to_string(index) + ".bin";
  std::string name = partName;
  if (!isPlainFileName(name)) name = sanitizeFileName(name, fallback);
  if (!isPlainFileName(name)) name = fallback;
  return name;
}

std::string TempPartPath(const std::string& partName, int index) {
  std::string name = PlainPartName(partName, index);
  // A part is never shown as a page of its own because of its name.
  if (isPageName(name)) name = "part" + std::to_string(index) + ".bin";
  return std::string(".\\temp\\") + name;
}

std::vector<std::string> HtmlBodyImages(const CMailMessage& message) {
  std::vector<std::string> files;
  for (int i = 0; i < message.GetPartCount(); ++i) {
    if (isBodyImage(message, i)) files.push_back(TempPartPath(message.GetPartFileName(i), i));
  }
  return files;
}

int LoadStoredMessage(CSQMailBoxDoc& doc, std::int64_t id, CMailMessage& message, int& loaded) {
  loaded = 0;
  // The file holds the bytes as stored, before the line rule changes any;
  // each piece is written while the next one is read.
  std::unique_ptr<std::FILE, FileCloser> file(createPrivateFile(kMimeDataFile));
  MessageText raw;
  int rc = SQLITE_OK;
  bool written = false;
  {
    std::optional<BackgroundWriter> writer;
    if (file) writer.emplace(fileno(file.get()));
    rc = doc.ReadMessage(
        id, [&raw](std::size_t size) { return raw.Prepare(size); },
        [&writer](const char* piece, std::size_t size) {
          if (writer) writer->write(piece, size);
        });
    written = writer && writer->finish();
  }
  if (rc != SQLITE_OK) {
    file.reset();
    removeLocalFile(kMimeDataFile);
    return rc;
  }
  if (!file) return SQLITE_CANTOPEN;
  if (std::fclose(file.release()) != 0 || !written) return SQLITE_IOERR;
  loaded = message.LoadMessageText(std::move(raw));
  return SQLITE_OK;
}

std::optional<BodyChoice> ChooseBodyPart(const CMailMessage& message) {
  const int count = message.GetPartCount();
  if (count == 0) return std::nullopt;
  for (int i = 0; i < count; ++i) {
    if (message.GetPartContentType(i) != "text/html") continue;
    if (message.GetPartDisposition(i).find("attachment") == std::string::npos) return BodyChoice{i, true};
    break;
  }
  for (int i = 0; i < count; ++i) {
    if (message.GetPartContentType(i) == "text/plain") return BodyChoice{i, false};
  }
  return BodyChoice{0, false};
}

std::optional<std::string> ShowPlainMail(const CMailMessage& message, Ui& ui) {
  const std::optional<BodyChoice> body = ChooseBodyPart(message);
  if (!body) return std::nullopt;
  if (body->html) {
    // The HTML refers to its images by part name, so they go beside it first.
    for (int i = 0; i < message.GetPartCount(); ++i) {
      if (!isBodyImage(message, i)) continue;
      if (!DecodePartToFile(message, i, TempPartPath(message.GetPartFileName(i), i), ui)) return std::nullopt;
    }
  }
  const std::string bodyFile = body->html ? kBodyHtmlFile : kBodyTextFile;
  if (!DecodePartToFile(message, body->part, bodyFile, ui, PartText::Unicode)) return std::nullopt;
  return bodyFile;
}

std::string BodyFileUtf8(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Mark)) return std::string(bytes.substr(kUtf8Mark.size()));
  return utf8FromLocal(std::string(bytes));
}

}  // namespace zuv
