// CMailHeaderInfo: the parsed header of one received message or of one MIME
// part of it. The POP3 download takes subject, from, to and date from it; the
// multipart parser takes media type, boundary, charset, name and transfer
// encoding from it for the message and for every part.
//
// Parsing runs in two steps over the raw lines (each ending in CR LF, in
// the local encoding): unfolding (only the line break before a continuation
// line goes, its white space stays, RFC 5322), then one walk over each line
// that decodes the RFC 2047 encoded words into the local encoding and drops
// the white space between adjacent ones; then the known fields are picked
// out of the decoded lines. Both steps take time linear in the header. The
// Content-Type media type, boundary, charset and protocol go through the
// POSIX regular-expression interface, extended and newline-sensitive, as
// mail_header.cpp gives them; the part names (Content-Type name,
// Content-Disposition filename) through HeaderParameter, which knows the
// RFC 2231 forms. The media type is kept in lower case, and one that is no
// media type becomes text/plain.
//
// A record is reused: every ParseHeaderLines starts from an empty record.
// After a parse the media type is never empty ("text/plain" by default) and
// neither is the charset ("US-ASCII " with a trailing blank by default).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mime/byte_buffer.h"
#include "mime/charset.h"
#include "mime/message_text.h"
#include "platform/ui.h"

namespace zuv {

// Content-Transfer-Encoding codes. 2 is not used: the codes are those the
// stored part records and their callers have always used.
enum TransferEncoding : int {
  kEncoding7Bit = 0,  // also: no header, or a value not listed here
  kEncoding8Bit = 1,
  kEncodingBinary = 3,  // only the exact value "bin"
  kEncodingBase64 = 4,  // "base64" and "x-gzip64"
  kEncodingQuotedPrintable = 5,
};


// Whether `line` belongs to a header section: a field (a name of printable
// characters, blanks allowed before its colon) or a continuation (it begins
// with a blank or a tab); `first` also lets an mbox envelope line
// ("From ...") or the POP3 status line a download stores ("+OK ...") open
// the section. The section ends at the first line that is
// neither (RFC 5322 2.2): an empty line, which goes with the header, or the
// first line of a body that lacks the empty line before it.
bool IsHeaderSectionLine(std::string_view line, bool first);

class CMailHeaderInfo {
 public:
  CMailHeaderInfo() = default;
  virtual ~CMailHeaderInfo() = default;
  CMailHeaderInfo(const CMailHeaderInfo&) = default;
  CMailHeaderInfo& operator=(const CMailHeaderInfo&) = default;

  // Resets the record, takes the lines of the header section (up to, not
  // including, the first line that IsHeaderSectionLine refuses, such as
  // "\r\n"; all lines when there is none) as the raw lines, decodes and
  // parses them. True when at least one header line was taken.
  bool ParseHeaderLines(std::span<const std::string> lines, Ui& ui);
  bool ParseHeaderLines(const MessageLines& lines, Ui& ui);

  // Decoded lines from the raw lines: unfold, decode encoded words. Each raw line left after unfolding gives exactly
  // one decoded line.
  void DecodeHeader(Ui& ui);
  // Fields from the decoded lines; the last occurrence of a field wins; the
  // media type and charset defaults are applied at the end.
  void ParseFields(Ui& ui);

  // For callers that fill the raw lines themselves before DecodeHeader.
  std::vector<std::string>& RawLines() { return rawLines_; }

  const std::string& GetContentType() const { return mediaType_; }
  const std::string& GetDate() const { return date_; }
  const std::string& GetEncrypted() const { return encrypted_; }
  const std::string& GetXMailer() const { return xMailer_; }
  const std::string& GetCc() const { return cc_; }
  const std::string& GetBcc() const { return bcc_; }
  const std::string& GetFrom() const { return from_; }
  const std::string& GetTo() const { return to_; }
  const std::string& GetSubject() const { return subject_; }
  const std::string& GetReplyTo() const { return replyTo_; }
  const std::string& GetMessageId() const { return messageId_; }
  const std::string& GetInReplyTo() const { return inReplyTo_; }
  // Whole decoded header lines, name included.
  const std::string& GetContentTypeLine() const { return contentTypeLine_; }
  const std::string& GetContentDisposition() const { return contentDispositionLine_; }
  const std::string& GetContentTransferEncoding() const { return contentTransferEncodingLine_; }
  // Content-Type parameters.
  const std::string& GetBoundary() const { return boundary_; }
  const std::string& GetCharset() const { return charset_; }
  const std::string& GetName() const { return name_; }
  // Content-Disposition filename parameter.
  const std::string& GetDispositionFileName() const { return fileName_; }
  // The part's name: the Content-Disposition filename, else the
  // Content-Type name (RFC 2183 2.3).
  const std::string& GetFileName() const { return fileName_.empty() ? name_ : fileName_; }
  const std::string& GetProtocol() const { return protocol_; }
  const std::string& GetXPopfileLink() const { return xPopfileLink_; }
  const std::vector<std::string>& GetDecodedLines() const { return decodedLines_; }
  const std::vector<std::string>& GetRawLines() const { return rawLines_; }
  int GetTransferEncoding() const { return transferEncoding_; }
  // A multipart with a boundary: a boundary parameter on any other type
  // means nothing.
  bool HasBoundary() const { return mediaType_.starts_with("multipart/") && !boundary_.empty(); }

 private:
  void Reset();
  template <typename Lines>
  bool TakeHeaderLines(const Lines& lines, Ui& ui);
  void ParseContentTypeLine(Ui& ui);

  // Declaration order is the record's field order.
  std::string mediaType_;
  std::string date_, encrypted_, xMailer_, cc_, bcc_, from_, to_, subject_, replyTo_, messageId_, inReplyTo_;
  std::string contentTypeLine_, contentDispositionLine_, contentTransferEncodingLine_;
  std::string boundary_, charset_, name_, protocol_;
  std::string fileName_;
  std::string xPopfileLink_;
  std::vector<std::string> decodedLines_;
  std::vector<std::string> rawLines_;
  int transferEncoding_ = kEncoding7Bit;
};

}  // namespace zuv
