// Walking the parameter list of a field line and putting RFC 2231 values
// back together.
#include "mime/header_parameter.h"

#include <algorithm>
#include <map>
#include <vector>

#include "mime/byte_buffer.h"
#include "mime/charset.h"
#include "platform/ascii_case.h"
#include "platform/local_encoding.h"

namespace zuv {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// One "attribute=value" of the list, the value unquoted.
struct RawParameter {
  std::string attribute;  // lower case
  std::string value;
};

// The value starting at `at` (blanks skipped): a quoted string, whose
// backslash escapes are undone (a string never closed runs to the line's
// end), or a token up to the next ';'. `at` moves past it.
std::string readValue(std::string_view line, std::size_t& at) {
  while (at < line.size() && isBlank(line[at])) ++at;
  if (at >= line.size() || line[at] != '"') {
    const std::size_t end = std::min(line.find(';', at), line.size());
    const std::string value(trimmed(line.substr(at, end - at)));
    at = end;
    return value;
  }
  std::string value;
  ++at;
  while (at < line.size()) {
    const std::size_t length = localCharLength(line, at);
    if (length == 1 && line[at] == '"') {
      ++at;
      break;
    }
    if (length == 1 && line[at] == '\\' && at + 1 < line.size()) {
      ++at;  // the escaped character is taken whole, whatever it is
      const std::size_t escaped = localCharLength(line, at);
      value.append(line.substr(at, escaped));
      at += escaped;
      continue;
    }
    value.append(line.substr(at, length));
    at += length;
  }
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
  return value;
}

// Every parameter after the field's first value (the media type or the
// disposition type), in order.
std::vector<RawParameter> parameters(std::string_view line) {
  std::vector<RawParameter> out;
  std::size_t at = line.find(';');
  while (at < line.size()) {
    ++at;  // past the ';'
    const std::size_t equals = line.find_first_of("=;", at);
    if (equals == std::string_view::npos || line[equals] == ';') {
      at = equals;
      continue;
    }
    RawParameter parameter{lowerAscii(trimmed(line.substr(at, equals - at))), {}};
    at = equals + 1;
    parameter.value = readValue(line, at);
    out.push_back(std::move(parameter));
    at = line.find(';', at);
  }
  return out;
}

void appendPercentDecoded(std::string_view text, std::string& out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 && HexDigitValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigitValue(text[i + 1]) << 4 | HexDigitValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
}

// A section of an RFC 2231 value: its text and whether it is percent-encoded.
struct Section {
  std::string text;
  bool extended = false;
};

}  // namespace

std::optional<std::string> HeaderParameter(std::string_view line, std::string_view name, Ui& ui) {
  std::optional<std::string> plain;
  std::map<unsigned, Section> sections;  // "name*" alone is section 0
  const std::string extendedName = std::string(name) + "*";
  for (RawParameter& p : parameters(line)) {
    if (p.attribute == name) {
      if (!plain) plain = std::move(p.value);
      continue;
    }
    if (p.attribute == extendedName) {
      sections.try_emplace(0u, Section{std::move(p.value), true});
      continue;
    }
    if (!p.attribute.starts_with(extendedName)) continue;
    std::string_view number = std::string_view(p.attribute).substr(extendedName.size());
    const bool extended = number.ends_with('*');
    if (extended) number.remove_suffix(1);
    if (number.empty() || number.size() > 4 || number.find_first_not_of("0123456789") != std::string_view::npos ||
        (number.size() > 1 && number[0] == '0')) {
      continue;
    }
    sections.try_emplace(static_cast<unsigned>(std::stoul(std::string(number))), Section{std::move(p.value), extended});
  }
  if (sections.empty() || sections.begin()->first != 0) return plain;

  // The charset and language come first in an extended section 0.
  std::string charset;
  std::string bytes;
  unsigned expected = 0;
  for (auto& [number, section] : sections) {
    if (number != expected++) break;
    std::string_view text = section.text;
    if (section.extended && number == 0) {
      const std::size_t first = text.find('\'');
      const std::size_t second = first == std::string_view::npos ? first : text.find('\'', first + 1);
      if (second != std::string_view::npos) {
        charset = text.substr(0, first);
        text.remove_prefix(second + 1);
      }
    }
    if (section.extended) {
      appendPercentDecoded(text, bytes);
    } else {
      bytes.append(text);
    }
  }
  if (charset.empty()) return std::string(bytes.c_str());
  const CByteBuffer converted = u_ConvertCharset(charset, CByteBuffer(bytes.data(), bytes.size()), ui);
  return std::string(converted.Data());
}

}  // namespace zuv
