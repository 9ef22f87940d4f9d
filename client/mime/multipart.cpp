// Loading a raw message and splitting it into part records.
#include "mime/multipart.h"

#include <algorithm>
#include <utility>

#include "mime/text_file.h"
#include "platform/local_encoding.h"

namespace zuv {

namespace {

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
  // The header is the header section at the top (IsHeaderSectionLine); the
  // body follows the empty line after it, or starts at the first line that
  // ends the section without one. An empty file has no header at all and is
  // refused like one whose first line is empty.
  const int lineCount = static_cast<int>(text_.LineCount());
  if (lineCount == 0 || text_.Line(0) == "\r\n") return Refuse("メールが壊れてます（ヘッダが見当たりません）");
  int bodyStart = 0;
  const int headerEnd = TakeHeader(0, lineCount, bodyStart);
  messageHeader_ = workingHeader_;

  if (!workingHeader_.HasBoundary()) {
    AddPart(0, headerEnd, bodyStart, lineCount - 1, false, workingHeader_);
    return 1;
  }
  messageBoundary_ = workingHeader_.GetBoundary();
  bool broken = false;
  if (!Split(bodyStart, lineCount, false, messageBoundary_, 1, broken)) {
    parts_.clear();
    return Refuse("MIMEの入れ子が深すぎます");
  }
  if (broken) {
    // Whatever could not be split is still shown, as text.
    ui_.message(localFromUtf8("MIMEの構造が変です"), {}, Buttons::Ok);
    if (parts_.empty()) AddTextPart(0, headerEnd, bodyStart, lineCount - 1, false, messageHeader_);
  }
  return 1;
}

int CMailMessage::TakeHeader(int first, int end, int& bodyStart) {
  workingHeader_.ParseHeaderLines(lineRange(text_, first, end), ui_);
  const int headerEnd = first + static_cast<int>(workingHeader_.GetRawLines().size()) - 1;
  bodyStart = headerEnd + 1;
  if (bodyStart < end && text_.Line(static_cast<std::size_t>(bodyStart)) == "\r\n") ++bodyStart;
  return headerEnd;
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
// stopping at the first closing delimiter. Text before the first delimiter
// and after the closing one belongs to no part; without a closing delimiter
// (a truncated download, some list software) the last part runs to `end`
// (RFC 2046 5.1.1), which is itself a delimiter line of the enclosing
// multipart when `endIsDelimiter`. A part that is itself a multipart is
// split in its turn, its parts taking its place; one without a single
// delimiter becomes one text part and sets `broken`. False when the nesting
// goes deeper than kMaxNesting levels.
bool CMailMessage::Split(int first, int end, bool endIsDelimiter, const std::string& boundary, int depth,
                         bool& broken) {
  if (depth > kMaxNesting) return false;
  std::vector<int> marks;
  bool closed = false;
  for (int i = std::max(first, 0); i < end && !closed; ++i) {
    bool closing = false;
    if (!isDelimiter(text_.Line(static_cast<std::size_t>(i)), boundary, closing)) continue;
    marks.push_back(i);
    closed = closing;
  }
  if (!closed && !marks.empty()) marks.push_back(end);
  if (marks.size() < 2) {
    broken = true;
    return true;
  }

  for (std::size_t k = 0; k + 1 < marks.size(); ++k) {
    const int partStart = marks[k] + 1;
    const int partEnd = marks[k + 1];
    const bool delimited = partEnd < end || endIsDelimiter;
    int bodyStart = 0;
    const int headerEnd = TakeHeader(partStart, partEnd, bodyStart);
    if (!workingHeader_.HasBoundary()) {
      AddPart(partStart, headerEnd, bodyStart, partEnd - 1, delimited, workingHeader_);
      continue;
    }
    const CMailHeaderInfo container = workingHeader_;
    const std::size_t before = parts_.size();
    bool innerBroken = false;
    if (!Split(bodyStart, partEnd, delimited, container.GetBoundary(), depth + 1, innerBroken)) return false;
    if (innerBroken) {
      parts_.resize(before);
      AddTextPart(partStart, headerEnd, bodyStart, partEnd - 1, delimited, container);
      broken = true;
    }
  }
  return true;
}

void CMailMessage::AddPart(int headerStart, int headerEnd, int bodyStart, int bodyEnd, bool delimited,
                           const CMailHeaderInfo& header) {
  MULTIPART_STRUCT& part = parts_.emplace_back();
  part.headerStart = headerStart;
  part.bodyEnd = bodyEnd;
  part.headerEnd = headerEnd;
  part.bodyStart = bodyStart;
  part.delimited = delimited;
  part.fileName = header.GetFileName();
  part.contentType = header.GetContentType();
  part.charset = header.GetCharset();
  part.encoding = header.GetTransferEncoding();
  part.contentTypeLine = header.GetContentTypeLine();
  part.encodingLine = header.GetContentTransferEncoding();
  part.dispositionLine = header.GetContentDisposition();
}

void CMailMessage::AddTextPart(int headerStart, int headerEnd, int bodyStart, int bodyEnd, bool delimited,
                               const CMailHeaderInfo& header) {
  AddPart(headerStart, headerEnd, bodyStart, bodyEnd, delimited, header);
  parts_.back().contentType = "text/plain";
  parts_.back().fileName.clear();
}

MessageLines CMailMessage::GetPartBody(int index) const {
  const MULTIPART_STRUCT& part = parts_.at(static_cast<std::size_t>(index));
  return lineRange(text_, part.bodyStart, part.bodyEnd + 1);
}

std::string_view CMailMessage::GetPartText(int index) const {
  std::string_view text = GetPartBody(index).Text();
  if (parts_.at(static_cast<std::size_t>(index)).delimited && !text.empty()) text.remove_suffix(2);
  return text;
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
