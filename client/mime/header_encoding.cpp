#include "mime/header_encoding.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "mime/byte_buffer.h"
#include "mime/charset.h"
#include "mime/transfer_encoding.h"
#include "platform/local_encoding.h"
#include "platform/utf8_text.h"
#include "platform/silent_ui.h"

namespace zuv {

namespace {

// Every encoded word after the first is measured against this limit.
constexpr std::size_t kNextWordLimit = 54;
// The limit of a comment in parentheses.
constexpr std::size_t kCommentLimit = 52;

std::string jisWord(const std::string& chunk) {
  return "=?ISO-2022-JP?B?" + Base64Encode(*JisTextOfUtf8(chunk)) + "?=";
}

std::string utf8Word(const std::string& chunk) { return "=?UTF-8?B?" + Base64Encode(chunk) + "?="; }

std::string trimBlanks(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Splits at the commas that are neither inside apostrophes (each one toggles)
// nor between an opening parenthesis and the next closing one. None of these
// characters can be part of a longer UTF-8 character, so the walk may go
// byte by byte.
std::vector<std::string> splitAddresses(const std::string& text) {
  std::vector<std::string> elements(1);
  bool quoted = false;
  bool commented = false;
  for (char c : text) {
    if (c == '\'') quoted = !quoted;
    if (c == '(') commented = true;
    if (c == ')') commented = false;
    if (c == ',' && !quoted && !commented) {
      elements.emplace_back();
    } else {
      elements.back() += c;
    }
  }
  return elements;
}

// The characters between `open` and `close` (all such stretches) and the
// characters outside them.
void separate(const std::string& element, char open, char close, std::string& inside, std::string& outside) {
  bool in = false;
  for (char c : element) {
    if (c == open) {
      in = true;
    } else if (c == close && in) {
      in = false;
    } else {
      (in ? inside : outside) += c;
    }
  }
}

std::string encodeAddress(const std::string& element, std::size_t nameLimit, TextOutcome& outcome) {
  std::string inside, outside;
  if (element.find('<') != std::string::npos) {
    separate(element, '<', '>', inside, outside);
    return EncodeHeaderWords(trimBlanks(outside), nameLimit, outcome) + "\r\n <" + trimBlanks(inside) + ">";
  }
  if (element.find('(') != std::string::npos) {
    separate(element, '(', ')', inside, outside);
    return trimBlanks(outside) + "\r\n (" + EncodeHeaderWords(trimBlanks(inside), kCommentLimit, outcome) + ")";
  }
  return element;
}

}  // namespace

std::optional<std::string> JisText(const std::string& local) {
  // A text that ISO-2022-JP cannot carry goes out in UTF-8 instead, so the
  // converter's complaint is no error.
  SilentUi silent;
  CByteBuffer jis;
  if (!u_SjisToJis(CByteBuffer(local.data(), local.size()), jis, silent)) return std::nullopt;
  return jis.ToString();
}

std::optional<std::string> Utf8Text(const std::string& local) {
  std::string utf8 = utf8FromLocal(local);
  // U+FFFD stands for bytes that are no CP932; CP932 itself has no such
  // character, so its presence means the text was not kept.
  if (utf8.find("\xEF\xBF\xBD") != std::string::npos) return std::nullopt;
  return utf8;
}

std::optional<std::string> JisTextOfUtf8(const std::string& utf8) {
  bool lossless = true;
  const std::string local = localFromUtf8(utf8, &lossless);
  if (!lossless) return std::nullopt;
  return JisText(local);
}

std::string SingleLine(std::string text) {
  // Neither a CP932 trail byte nor a UTF-8 continuation byte is below 0x40,
  // so these bytes are always characters.
  for (char& c : text) {
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  }
  return text;
}

std::string EncodeHeaderWords(const std::string& rawText, std::size_t firstLimit, TextOutcome& outcome) {
  const std::string text = SingleLine(rawText);
  const bool plain = std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  if (plain) return text;

  if (!isUtf8(text)) {
    outcome.failed = true;
    return {};
  }
  const bool jis = JisTextOfUtf8(text).has_value();
  if (!jis) outcome.utf8 = true;
  const auto word = jis ? jisWord : utf8Word;
  std::string result;
  std::size_t limit = firstLimit;
  std::size_t start = 0;
  std::size_t end = 0;
  const auto take = [&](std::size_t stop) {
    if (!result.empty()) result += "\r\n ";
    result += word(text.substr(start, stop - start));
    start = stop;
  };
  while (end < text.size()) {
    end += utf8CharLength(text, end);
    if (word(text.substr(start, end - start)).size() > limit) {
      take(end);
      limit = kNextWordLimit;
    }
  }
  if (start < text.size()) take(text.size());
  return result;
}

std::string EncodeAddressList(const std::string& text, std::size_t nameLimit, TextOutcome& outcome) {
  std::string result;
  for (const std::string& element : splitAddresses(SingleLine(text))) {
    const std::string address = trimBlanks(element);
    if (address.empty()) continue;
    if (!result.empty()) result += ",\r\n ";
    result += encodeAddress(address, nameLimit, outcome);
  }
  return result;
}

}  // namespace zuv
