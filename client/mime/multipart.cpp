// Loading a raw message and splitting it into part records.
#include "mime/multipart.h"

#include <algorithm>
#include <utility>

#include "mime/text_file.h"
#include "platform/local_encoding.h"

namespace zuv {

namespace {

// Index of the first empty line in [first, end), or `end` when none.
int firstEmptyLine(const MessageText& text, int first, int end) {
  for (int i = first; i < end; ++i) {
    if (text.Line(static_cast<std::size_t>(i)).size() == 2) return i;  // "\r\n" alone
  }
  return end;
}

MessageLines lineRange(const MessageText& text, int first, int end) {
  if (end <= first) return {};
  return text.Lines(static_cast<std::size_t>(first), static_cast<std::size_t>(end - first));
}

}  // namespace

int CMailMessage::Refuse(const char* utf8Text) {
  ui_.message(localFromUtf8(utf8Text), {}, Buttons::Ok);
  return 0;
}

int CMailMessage::LoadMessage(const std::string& path) {
  parts_.clear();
  messageBoundary_.clear();
  text_.Clear();
  if (!u_FileExists(path) || !text_.ReadFile(path)) {
    ui_.message(path + localFromUtf8(" が存在しないため開けません"), {}, Buttons::Ok);
    return 0;
  }
  return SplitLoaded();
}

int CMailMessage::LoadMessageText(std::string_view bytes) {
  parts_.clear();
  messageBoundary_.clear();
  text_.Assign(bytes);
  return SplitLoaded();
}

int CMailMessage::LoadMessageText(MessageText&& raw) {
  parts_.clear();
  messageBoundary_.clear();
  text_ = std::move(raw);
  text_.Complete();
  return SplitLoaded();
}

int CMailMessage::SplitLoaded() {

  // The header is everything before the first empty line; a message without
  // one is taken to have a one-line header. An empty file has no header at
  // all and is refused like one whose first line is empty.
  const int lineCount = static_cast<int>(text_.LineCount());
  const int emptyLine = firstEmptyLine(text_, 0, lineCount);
  if (lineCount == 0 || emptyLine == 0) return Refuse("メールが壊れてます（ヘッダが見当たりません）");
  const int headerEnd = emptyLine == lineCount ? 0 : emptyLine - 1;

  const MessageLines header = lineRange(text_, 0, headerEnd + 1);
  workingHeader_.ParseHeaderLines(header, ui_);
  messageHeader_ = workingHeader_;

  if (!workingHeader_.HasBoundary()) {
    AddPart(0, headerEnd, lineCount - 1, workingHeader_);
    return 1;
  }
  messageBoundary_ = workingHeader_.GetBoundary();
  bool broken = false;
  if (!Split(headerEnd + 2, lineCount, messageBoundary_, 1, broken)) {
    parts_.clear();
    return Refuse("MIMEの入れ子が深すぎます");
  }
  if (broken) {
    // Whatever could not be split is still shown, as text.
    ui_.message(localFromUtf8("MIMEの構造が変です"), {}, Buttons::Ok);
    if (parts_.empty()) AddTextPart(0, headerEnd, lineCount - 1, messageHeader_);
  }
  return 1;
}

namespace {

// Whether `line` is the delimiter line of `boundary` ("--" boundary, or the
// closing "--" boundary "--"), blanks before the line end allowed.
bool isDelimiter(std::string_view line, const std::string& boundary, bool& closing) {
  if (line.size() < boundary.size() + 4 || line.compare(0, 2, "--") != 0 ||
      line.compare(2, boundary.size(), boundary) != 0) {
    return false;
  }
  std::size_t rest = boundary.size() + 2;
  closing = line.compare(rest, 2, "--") == 0;
  if (closing) rest += 2;
  while (rest < line.size() && (line[rest] == ' ' || line[rest] == '\t')) ++rest;
  return line.size() - rest == 2 && line.compare(rest, 2, "\r\n") == 0;
}

}  // namespace

// Splits the lines [first, end) at the delimiter lines of `boundary`,
// stopping at the first closing delimiter. Text before the first and after
// the last delimiter belongs to no part. A part that is itself a multipart
// is split in its turn, its parts taking its place; one whose structure is
// broken (fewer than two delimiters) becomes one text part and sets
// `broken`. False when the nesting goes deeper than kMaxNesting levels.
bool CMailMessage::Split(int first, int end, const std::string& boundary, int depth, bool& broken) {
  if (depth > kMaxNesting) return false;
  std::vector<int> marks;
  for (int i = std::max(first, 0); i < end; ++i) {
    bool closing = false;
    if (!isDelimiter(text_.Line(static_cast<std::size_t>(i)), boundary, closing)) continue;
    marks.push_back(i);
    if (closing) break;
  }
  if (marks.size() < 2) {
    broken = true;
    return true;
  }

  for (std::size_t k = 0; k + 1 < marks.size(); ++k) {
    const int partStart = marks[k] + 1;
    const int partEnd = marks[k + 1];  // the next delimiter
    // A part without an empty line is all header, with an empty body.
    const int emptyLine = firstEmptyLine(text_, partStart, partEnd);
    const int headerEnd = emptyLine == partEnd ? partEnd - 1 : emptyLine - 1;
    workingHeader_.ParseHeaderLines(lineRange(text_, partStart, partEnd), ui_);
    if (!workingHeader_.HasBoundary()) {
      AddPart(partStart, headerEnd, partEnd - 1, workingHeader_);
      continue;
    }
    const CMailHeaderInfo container = workingHeader_;
    const std::size_t before = parts_.size();
    bool innerBroken = false;
    if (!Split(headerEnd + 2, partEnd, container.GetBoundary(), depth + 1, innerBroken)) return false;
    if (innerBroken) {
      parts_.resize(before);
      AddTextPart(partStart, headerEnd, partEnd - 1, container);
      broken = true;
    }
  }
  return true;
}

void CMailMessage::AddPart(int headerStart, int headerEnd, int bodyEnd, const CMailHeaderInfo& header) {
  MULTIPART_STRUCT& part = parts_.emplace_back();
  part.headerStart = headerStart;
  part.bodyEnd = bodyEnd;
  part.headerEnd = headerEnd;
  part.fileName = header.GetName();
  part.contentType = header.GetContentType();
  part.charset = header.GetCharset();
  part.encoding = header.GetTransferEncoding();
  part.contentTypeLine = header.GetContentTypeLine();
  part.encodingLine = header.GetContentTransferEncoding();
  part.dispositionLine = header.GetContentDisposition();
}

void CMailMessage::AddTextPart(int headerStart, int headerEnd, int bodyEnd, const CMailHeaderInfo& header) {
  AddPart(headerStart, headerEnd, bodyEnd, header);
  parts_.back().contentType = "text/plain";
  parts_.back().fileName.clear();
}

MessageLines CMailMessage::GetPartBody(int index) const {
  const MULTIPART_STRUCT& part = parts_.at(static_cast<std::size_t>(index));
  return lineRange(text_, part.headerEnd + 2, part.bodyEnd + 1);
}

std::uint64_t CMailMessage::GetPartSize(int index) const {
  std::uint64_t bytes = 0, base64Digits = 0;
  const bool base64 = GetPartEncoding(index) == kEncodingBase64;
  for (std::string_view line : GetPartBody(index)) {
    if (!base64) {
      bytes += line.size();
      continue;
    }
    for (const char c : line) {
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/')
        ++base64Digits;
    }
  }
  // Six bits a digit; the padding adds none.
  if (base64) return base64Digits * 6 / 8;
  // The last line's CR LF belongs to the delimiter that follows.
  return bytes >= 2 ? bytes - 2 : 0;
}

}  // namespace zuv
