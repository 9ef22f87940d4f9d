// Header unfolding, encoded-word decoding and field extraction.
//
// The patterns are compiled once per process with REG_EXTENDED | REG_NEWLINE
// (REG_ICASE only for the Content-Type parameters) and matched without
// execution flags. They are compiled and run in the C locale whatever the
// process locale is (a GUI toolkit switches to the user's UTF-8 locale, in
// which CP932 bytes would be invalid characters that no bracket expression
// matches): CP932 bytes are plain bytes to them, and a CP932 trail byte is
// never '?' (0x3F), so the encoded-word structure cannot be faked by a
// double-byte character.
#include "mime/mail_header.h"

#include <locale.h>
#include <regex.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "mime/byte_buffer.h"
#include "mime/charset.h"
#include "mime/header_parameter.h"
#include "mime/text_file.h"
#include "platform/ascii_case.h"

namespace zuv {

namespace {

// Makes the C locale the calling thread's locale for the life of the object.
class CLocaleScope {
 public:
  CLocaleScope() : previous_(uselocale(cLocale())) {}
  ~CLocaleScope() { uselocale(previous_); }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  static locale_t cLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
  }
  locale_t previous_;
};

class Pattern {
 public:
  Pattern(const char* text, bool ignoreCase) {
    const CLocaleScope c;
    const int flags = REG_EXTENDED | REG_NEWLINE | (ignoreCase ? REG_ICASE : 0);
    if (regcomp(&regex_, text, flags) != 0) throw std::logic_error(std::string("bad header pattern: ") + text);
  }
  ~Pattern() { regfree(&regex_); }
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;

  // Leftmost match in the zero-terminated `text`; groups[0] is the whole match.
  bool find(const char* text, regmatch_t* groups, std::size_t count) const {
    const CLocaleScope c;
    return regexec(&regex_, text, count, groups, 0) == 0;
  }

 private:
  regex_t regex_;
};

std::string_view groupText(const std::string& line, std::size_t base, const regmatch_t& g) {
  return std::string_view(line).substr(base + static_cast<std::size_t>(g.rm_so),
                                       static_cast<std::size_t>(g.rm_eo - g.rm_so));
}

// Continuation lines (beginning with a blank or a tab) are joined to the
// line before them: only the line break goes, the blanks stay. The first
// line has nothing to join to and stays as it is.
std::vector<std::string> unfold(std::vector<std::string> lines) {
  std::vector<std::string> out;
  out.reserve(lines.size());
  for (std::string& line : lines) {
    if (out.empty() || line.empty() || (line[0] != ' ' && line[0] != '\t')) {
      out.push_back(std::move(line));
      continue;
    }
    std::string& previous = out.back();
    const std::size_t end = previous.find_last_not_of("\r\n");
    previous.erase(end == std::string::npos ? 0 : end + 1);
    previous += line;
  }
  return out;
}

// One encoded word "=?charset?X?text?=" found in a line.
struct EncodedWord {
  std::size_t end;  // one past its "?="
  std::string_view charset;
  char encoding;
  std::string_view text;
};

// The encoded word starting at `at`, if there is one: a charset of at least
// one character, B or Q (either case), a text; none of them holds "?" or a
// line end. Each search stops at the next "?", so a line is walked once.
std::optional<EncodedWord> encodedWordAt(std::string_view line, std::size_t at) {
  if (line.substr(at, 2) != "=?") return std::nullopt;
  const std::size_t charsetEnd = line.find_first_of("?\r\n", at + 2);
  if (charsetEnd == std::string_view::npos || line[charsetEnd] != '?' || charsetEnd == at + 2) return std::nullopt;
  if (charsetEnd + 2 >= line.size() || line[charsetEnd + 2] != '?') return std::nullopt;
  const char encoding = line[charsetEnd + 1];
  if (std::string_view("BbQq").find(encoding) == std::string_view::npos) return std::nullopt;
  const std::size_t textStart = charsetEnd + 3;
  const std::size_t textEnd = line.find_first_of("?\r\n", textStart);
  if (textEnd == std::string_view::npos || line[textEnd] != '?' || line.substr(textEnd, 2) != "?=") return std::nullopt;
  std::string_view charset = line.substr(at + 2, charsetEnd - at - 2);
  charset = charset.substr(0, charset.find('*'));  // "utf-8*ja": the language goes
  return EncodedWord{textEnd + 2, charset, encoding, line.substr(textStart, textEnd - textStart)};
}

// The local-encoding text of one encoded word. Header lines are texts: the
// decoded bytes end at their first zero byte.
std::string decodeWord(const EncodedWord& word, Ui& ui) {
  CByteBuffer decoded;
  if (word.encoding == 'B' || word.encoding == 'b') {
    u_Base64Decode(CByteBuffer(word.text.data(), word.text.size()), decoded);
  } else {
    std::string spaced(word.text);
    std::replace(spaced.begin(), spaced.end(), '_', ' ');
    u_QPDecode(CByteBuffer(spaced.data(), spaced.size()), decoded);
  }
  const CByteBuffer converted = u_ConvertCharset(word.charset, std::move(decoded), ui);
  return std::string(converted.Data());
}

bool onlyBlanks(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

// Replaces every encoded word by its decoded text in one walk over the
// line; the blanks between two adjacent encoded words go (RFC 2047), any
// other text stays. A decoded text is never decoded again.
std::string decodeWords(const std::string& line, Ui& ui) {
  if (line.find("=?") == std::string::npos) return line;
  std::string out;
  out.reserve(line.size());
  std::size_t from = 0;
  std::size_t lastWordEnd = std::string::npos;
  for (std::size_t at = line.find("=?"); at != std::string::npos; at = line.find("=?", at + 1)) {
    const std::optional<EncodedWord> word = encodedWordAt(line, at);
    if (!word) continue;
    const std::string_view between = std::string_view(line).substr(from, at - from);
    if (from != lastWordEnd || between.empty() || !onlyBlanks(between)) out.append(between);
    out += decodeWord(*word, ui);
    from = lastWordEnd = word->end;
    at = word->end - 1;
  }
  out.append(line, from, std::string::npos);
  return out;
}

// Content-Transfer-Encoding values and their codes; other values leave the
// code as it was.
struct EncodingName {
  std::string_view value;
  int code;
};
constexpr EncodingName kEncodingNames[] = {
    {"7bit", kEncoding7Bit},     {"8bit", kEncoding8Bit},       {"bin", kEncodingBinary},
    {"base64", kEncodingBase64}, {"x-gzip64", kEncodingBase64}, {"quoted-printable", kEncodingQuotedPrintable},
};

}  // namespace

void CMailHeaderInfo::Reset() { *this = CMailHeaderInfo(); }

bool IsHeaderSectionLine(std::string_view line, bool first) {
  if (line.starts_with(' ') || line.starts_with('\t')) return true;
  // An mbox envelope line ("From sender date") may open a message, and so
  // may the POP3 status line ("+OK 1234 octets") that a downloaded message
  // is stored with.
  if (first && (line.starts_with("From ") || line.starts_with("+OK"))) return true;
  std::size_t at = 0;
  while (at < line.size() && line[at] > ' ' && line[at] < 0x7F && line[at] != ':') ++at;
  if (at == 0) return false;
  // Older mail puts blanks between the name and the colon (RFC 5322 4.5.3).
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  return at < line.size() && line[at] == ':';
}

template <typename Lines>
bool CMailHeaderInfo::TakeHeaderLines(const Lines& lines, Ui& ui) {
  Reset();
  for (const std::string_view line : lines) {
    if (line == "\r\n" || !IsHeaderSectionLine(line, rawLines_.empty())) break;
    rawLines_.emplace_back(line);
  }
  DecodeHeader(ui);
  ParseFields(ui);
  return !rawLines_.empty();
}

bool CMailHeaderInfo::ParseHeaderLines(std::span<const std::string> lines, Ui& ui) { return TakeHeaderLines(lines, ui); }

bool CMailHeaderInfo::ParseHeaderLines(const MessageLines& lines, Ui& ui) { return TakeHeaderLines(lines, ui); }

void CMailHeaderInfo::DecodeHeader(Ui& ui) {
  std::vector<std::string> lines = unfold(rawLines_);
  decodedLines_.clear();
  decodedLines_.reserve(lines.size());
  for (const std::string& line : lines) decodedLines_.push_back(decodeWords(line, ui));
}

void CMailHeaderInfo::ParseFields(Ui& ui) {
  enum class Kind { Value, TransferEncoding, ContentType, Disposition };
  struct Field {
    std::string_view name;
    Kind kind;
    std::string CMailHeaderInfo::*target;
  };
  static const Field kFields[] = {
      {"subject", Kind::Value, &CMailHeaderInfo::subject_},
      {"cc", Kind::Value, &CMailHeaderInfo::cc_},
      {"bcc", Kind::Value, &CMailHeaderInfo::bcc_},
      {"from", Kind::Value, &CMailHeaderInfo::from_},
      {"to", Kind::Value, &CMailHeaderInfo::to_},
      {"encrypted", Kind::Value, &CMailHeaderInfo::encrypted_},
      {"x-mailer", Kind::Value, &CMailHeaderInfo::xMailer_},
      {"reply-to", Kind::Value, &CMailHeaderInfo::replyTo_},
      {"date", Kind::Value, &CMailHeaderInfo::date_},
      {"content-transfer-encoding", Kind::TransferEncoding, &CMailHeaderInfo::contentTransferEncodingLine_},
      {"message-id", Kind::Value, &CMailHeaderInfo::messageId_},
      {"in-reply-to", Kind::Value, &CMailHeaderInfo::inReplyTo_},
      {"content-type", Kind::ContentType, &CMailHeaderInfo::contentTypeLine_},
      {"content-disposition", Kind::Disposition, &CMailHeaderInfo::contentDispositionLine_},
      {"x-popfile-link", Kind::Value, &CMailHeaderInfo::xPopfileLink_},
  };

  for (const std::string& line : decodedLines_) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string name = lowerAscii(std::string_view(line).substr(0, colon));
    for (const Field& field : kFields) {
      if (field.name != name) continue;
      std::string& target = this->*field.target;
      // A value field keeps what follows the colon; the line fields keep the
      // whole line.
      target = field.kind == Kind::Value ? line.substr(colon + 1) : line;
      u_TrimHeaderValue(target);
      if (field.kind == Kind::TransferEncoding) {
        std::string value = lowerAscii(std::string_view(line).substr(colon + 1));
        u_TrimHeaderValue(value);
        for (const EncodingName& known : kEncodingNames) {
          if (known.value == value) transferEncoding_ = known.code;
        }
      } else if (field.kind == Kind::ContentType) {
        ParseContentTypeLine(ui);
      } else if (field.kind == Kind::Disposition) {
        if (std::optional<std::string> name = HeaderParameter(line, "filename", ui)) fileName_ = std::move(*name);
      }
      break;
    }
  }
  if (mediaType_.empty()) mediaType_ = "text/plain";
  if (charset_.empty()) charset_ = "US-ASCII ";
}

namespace {

// A media type is type "/" subtype, both RFC 2045 tokens.
bool isMediaType(std::string_view type) {
  constexpr std::string_view kSpecials = "()<>@,;:\\\"/[]?=";
  const std::size_t slash = type.find('/');
  if (slash == 0 || slash == std::string_view::npos || slash + 1 == type.size()) return false;
  for (std::size_t i = 0; i < type.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(type[i]);
    if (i == slash) continue;
    if (c <= ' ' || c >= 0x7F || kSpecials.find(static_cast<char>(c)) != std::string_view::npos) return false;
  }
  return true;
}

}  // namespace

// Media type and parameters from the stored Content-Type line. The
// boundary, charset and protocol patterns are not anchored, so they also
// match at the end of a longer parameter name; a field whose pattern does
// not match keeps its value. The name needs the RFC 2231 forms, which no
// pattern can put together, and is read by HeaderParameter.
void CMailHeaderInfo::ParseContentTypeLine(Ui& ui) {
  struct Parameter {
    const char* pattern;
    std::string CMailHeaderInfo::*target;
  };
  static const Parameter kParameters[] = {
      {"^content-type: *([^;\r\n]+).*$", &CMailHeaderInfo::mediaType_},
      {"boundary= *\"*([^\";\r\n]+)\"*", &CMailHeaderInfo::boundary_},
      {"charset= *\"*([^\";\r\n]+)\"*", &CMailHeaderInfo::charset_},
      {"protocol= *\"*([^\";\r\n]+)\"*", &CMailHeaderInfo::protocol_},
  };
  static const Pattern kPatterns[] = {
      {kParameters[0].pattern, true},
      {kParameters[1].pattern, true},
      {kParameters[2].pattern, true},
      {kParameters[3].pattern, true},
  };
  static_assert(std::size(kParameters) == std::size(kPatterns));

  regmatch_t g[2];
  for (std::size_t i = 0; i < std::size(kParameters); ++i) {
    if (kPatterns[i].find(contentTypeLine_.c_str(), g, 2)) {
      this->*kParameters[i].target = std::string(groupText(contentTypeLine_, 0, g[1]));
    }
  }
  if (std::optional<std::string> name = HeaderParameter(contentTypeLine_, "name", ui)) name_ = std::move(*name);
  // Media types are compared as written in lower case ("Text/HTML" is
  // text/html); one that is no media type at all ("<html>") is text/plain
  // (RFC 2045 5.2).
  mediaType_ = lowerAscii(mediaType_.substr(0, mediaType_.find_last_not_of(" \t") + 1));
  if (!isMediaType(mediaType_)) mediaType_ = "text/plain";
}

}  // namespace zuv
