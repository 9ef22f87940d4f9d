// The loaded message of a mail window: its lines, its header and its part
// list. LoadMessage reads a raw message file (".\temp\mimedata.txt", written
// by the mailbox window), separates the header from the body and splits a
// multipart body into parts, nested multiparts at any depth up to
// kMaxNesting levels.
//
// Nothing is decoded here: part bodies stay transfer-encoded and in their
// own charset; the display and attachment code decodes them by the values
// kept in the part records.
//
// The message is kept as one buffer (MessageText): lines and part bodies
// are views into it, valid until the next load.
//
// Invariants after a successful load:
// - every message line ends in CR LF, whatever line end the file had;
// - the part records are in message order, a nested multipart's parts in
//   its place (container parts are replaced by their contents);
// - a single-part message has exactly one record for the whole message;
// - a multipart whose structure is broken (its boundary never appears as a
//   delimiter) is one text/plain record over its body; one whose closing
//   delimiter is missing has its last part run to the end.
// Delimiter lines are "--" boundary (closing: "--" boundary "--"), compared
// exactly apart from blanks before the line end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mime/mail_header.h"
#include "mime/message_text.h"
#include "platform/ui.h"

namespace zuv {

// How deep multiparts may nest inside the message before it is refused.
inline constexpr int kMaxNesting = 32;

// One part of a loaded message; indices point into the message lines.
struct MULTIPART_STRUCT {
  int headerStart = 0;  // the part's first line (its first header line)
  int bodyEnd = 0;      // the part's last line (the line before the next delimiter)
  // The part's last header line. For a part without header lines this is
  // the delimiter line before the part (-1 for a message without header).
  int headerEnd = 0;
  // The part's first body line: after the empty line that ends the header,
  // or the line that ended the header without one. Past bodyEnd when the
  // body is empty.
  int bodyStart = 0;
  // Whether a delimiter follows the part: the line break before it then
  // belongs to the delimiter, not to the body (RFC 2046 5.1.1).
  bool delimited = false;
  // Content-Disposition filename, else Content-Type name (RFC 2183 2.3).
  std::string fileName;
  std::string contentType;  // media type, "text/plain" when absent
  std::string charset;      // "US-ASCII " (trailing blank) when absent
  int encoding = kEncoding7Bit;
  std::string contentTypeLine;
  std::string encodingLine;
  std::string dispositionLine;
};

class CMailMessage {
 public:
  explicit CMailMessage(Ui& ui) : ui_(ui) {}
  CMailMessage(const CMailMessage&) = delete;
  CMailMessage& operator=(const CMailMessage&) = delete;

  // Reads the message file at `path` (a local-encoding path) and splits it.
  // 1 when loaded, 0 after a failure that was shown through the Ui:
  // "%s が存在しないため開けません" (no such file), "メールが壊れてます
  // （ヘッダが見当たりません）" (the first line is empty, or the file is),
  // "MIMEの入れ子が深すぎます" (multiparts nested deeper than kMaxNesting).
  // A broken structure shows "MIMEの構造が変です" and still loads (1).
  int LoadMessage(const std::string& path);
  // The same from a message's raw bytes (the file's content).
  int LoadMessageText(std::string_view bytes);
  // The same from raw bytes read straight into a MessageText (filled
  // through Prepare, not yet completed), taken over without a copy.
  int LoadMessageText(MessageText&& raw);

  int GetPartCount() const { return static_cast<int>(parts_.size()); }
  // The raw body lines of part `index`: bodyStart to bodyEnd, each with its
  // CR LF (the last one's may belong to the following delimiter), as views
  // into the message; Text() gives them as one.
  MessageLines GetPartBody(int index) const;
  // The part's raw body as the part holds it: the body lines without the
  // line break that belongs to a following delimiter. What is decoded and
  // saved.
  std::string_view GetPartText(int index) const;
  const std::string& GetPartFileName(int index) const { return parts_.at(static_cast<std::size_t>(index)).fileName; }
  const std::string& GetPartContentType(int index) const {
    return parts_.at(static_cast<std::size_t>(index)).contentType;
  }
  const std::string& GetPartCharset(int index) const { return parts_.at(static_cast<std::size_t>(index)).charset; }
  const std::string& GetPartDisposition(int index) const {
    return parts_.at(static_cast<std::size_t>(index)).dispositionLine;
  }
  int GetPartEncoding(int index) const { return parts_.at(static_cast<std::size_t>(index)).encoding; }
  // The size of part `index` in bytes once decoded: exact for base64, the
  // body as it stands for the other encodings. Counted without decoding.
  std::uint64_t GetPartSize(int index) const;

  const std::vector<MULTIPART_STRUCT>& Parts() const { return parts_; }
  // Every line of the message, as views into it.
  MessageLines Lines() const { return text_.AllLines(); }
  // The header of the whole message, parsed once per load.
  const CMailHeaderInfo& MessageHeader() const { return messageHeader_; }
  // Parsed again for every part: holds the last part's header after a load.
  const CMailHeaderInfo& WorkingHeader() const { return workingHeader_; }
  const std::string& MessageBoundary() const { return messageBoundary_; }

 private:
  // Parses the header section of lines [first, end) into the working
  // header; returns its last line's index and sets the body's first line.
  int TakeHeader(int first, int end, int& bodyStart);
  bool Split(int first, int end, bool endIsDelimiter, const std::string& boundary, int depth, bool& broken);
  void AddPart(int headerStart, int headerEnd, int bodyStart, int bodyEnd, bool delimited,
               const CMailHeaderInfo& header);
  void AddTextPart(int headerStart, int headerEnd, int bodyStart, int bodyEnd, bool delimited,
                   const CMailHeaderInfo& header);
  int Refuse(const char* utf8Text);
  int SplitLoaded();

  Ui& ui_;
  MessageText text_;
  CMailHeaderInfo messageHeader_;
  CMailHeaderInfo workingHeader_;
  std::string messageBoundary_;
  std::vector<MULTIPART_STRUCT> parts_;
};

}  // namespace zuv
