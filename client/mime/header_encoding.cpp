#include "mime/header_encoding.h"

#include <algorithm>
#include <vector>

#include "mime/byte_buffer.h"
#include "mime/charset.h"
#include "mime/transfer_encoding.h"
#include "platform/local_encoding.h"

namespace zuv {

namespace {

// Every encoded word after the first is measured against this limit.
constexpr std::size_t kNextWordLimit = 54;
// The limit of a comment in parentheses.
constexpr std::size_t kCommentLimit = 52;

// Swallows the converter's messages while a chunk is only being measured;
// the word that is finally taken is converted again in front of the real Ui.
class SilentUi : public Ui {
 public:
  Answer message(const std::string&, const std::string&, Buttons) override { return Answer::Ok; }
  void status(const std::string&) override {}
  std::optional<std::string> chooseFile(const FileChoice&) override { return std::nullopt; }
  std::optional<std::string> chooseFolder(const std::string&) override { return std::nullopt; }
  bool sendDialog(SendDialogValues&) override { return false; }
};

std::string encodedWord(const std::string& chunk, Ui& ui) {
  CByteBuffer jis;
  u_SjisToJis(CByteBuffer(chunk.data(), chunk.size()), jis, ui);
  return "=?ISO-2022-JP?B?" + Base64Encode(std::string_view(jis.Data(), jis.Length())) + "?=";
}

std::string trimBlanks(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Splits at the commas that are neither inside apostrophes (each one toggles)
// nor between an opening parenthesis and the next closing one. None of these
// characters can be a CP932 trail byte, so the walk may go byte by byte.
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

std::string encodeAddress(const std::string& element, std::size_t nameLimit, Ui& ui) {
  std::string inside, outside;
  if (element.find('<') != std::string::npos) {
    separate(element, '<', '>', inside, outside);
    return EncodeHeaderWords(trimBlanks(outside), nameLimit, ui) + "\r\n <" + trimBlanks(inside) + ">";
  }
  if (element.find('(') != std::string::npos) {
    separate(element, '(', ')', inside, outside);
    return trimBlanks(outside) + "\r\n (" + EncodeHeaderWords(trimBlanks(inside), kCommentLimit, ui) + ")";
  }
  return element;
}

}  // namespace

std::string EncodeHeaderWords(const std::string& text, std::size_t firstLimit, Ui& ui) {
  const bool plain = std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  if (plain) return text;

  SilentUi measuring;
  std::string result;
  std::size_t limit = firstLimit;
  std::size_t start = 0;
  std::size_t end = 0;
  const auto take = [&](std::size_t stop) {
    if (!result.empty()) result += "\r\n ";
    result += encodedWord(text.substr(start, stop - start), ui);
    start = stop;
  };
  while (end < text.size()) {
    end += localCharLength(text, end);
    if (encodedWord(text.substr(start, end - start), measuring).size() > limit) {
      take(end);
      limit = kNextWordLimit;
    }
  }
  if (start < text.size()) take(text.size());
  return result;
}

std::string EncodeAddressList(const std::string& text, std::size_t nameLimit, Ui& ui) {
  std::string result;
  for (const std::string& element : splitAddresses(text)) {
    const std::string address = trimBlanks(element);
    if (address.empty()) continue;
    if (!result.empty()) result += ",\r\n ";
    result += encodeAddress(address, nameLimit, ui);
  }
  return result;
}

}  // namespace zuv
