/*
 * Converts HTML into plain text in one left-to-right pass: each '&' is tried as a character
 * reference and each '<' as a comment, a tag or a literal character, while every other byte, UTF-8
 * included, is copied unchanged. A tag is skipped up to its first '>' outside quotes; then a block
 * tag's name adds a line end, and an opening script or style tag also skips everything up to its
 * closing tag. The named references come from a fixed table of twelve.
 */
#include "search/html_text.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/ascii_case.h"
#include "search/search_fold.h"

namespace zuv {
namespace {

struct NamedReference {
  std::string_view name;
  char32_t code;
};
// Names match case-sensitively; nbsp becomes a plain space.
constexpr std::array<NamedReference, 12> kNamed = {{{"amp", '&'},
                                                   {"lt", '<'},
                                                   {"gt", '>'},
                                                   {"quot", '"'},
                                                   {"apos", '\''},
                                                   {"nbsp", ' '},
                                                   {"copy", 0xA9},
                                                   {"reg", 0xAE},
                                                   {"yen", 0xA5},
                                                   {"hellip", 0x2026},
                                                   {"mdash", 0x2014},
                                                   {"ndash", 0x2013}}};

// A character reference at `at` (which holds '&'): appended and `at` moved
// past it; false (nothing done) when the text there is not one.
bool takeReference(std::string_view html, std::size_t& at, std::string& out) {
  const std::size_t semicolon = html.find(';', at + 1);
  // The ';' must lie within 12 bytes of the '&', so a name has at most 11 characters; a bare '&'
  // in running text fails here.
  if (semicolon == std::string_view::npos || semicolon - at > 12) return false;
  const std::string_view name = html.substr(at + 1, semicolon - at - 1);
  if (name.size() >= 2 && name[0] == '#') {
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    // '&#;' and '&#x;' are not references and stay as text.
    if (digits.empty()) return false;
    char32_t code = 0;
    for (const char d : digits) {
      int value = -1;
      if (d >= '0' && d <= '9') value = d - '0';
      if (hex && d >= 'a' && d <= 'f') value = d - 'a' + 10;
      if (hex && d >= 'A' && d <= 'F') value = d - 'A' + 10;
      if (value < 0) return false;
      // Clamping at 0x110000 keeps a long run of digits from overflowing code.
      code = std::min<char32_t>(code * (hex ? 16 : 10) + static_cast<char32_t>(value), 0x110000);
    }
    appendUtf8(out, code);
    at = semicolon + 1;
    return true;
  }
  for (const NamedReference& named : kNamed) {
    if (named.name == name) {
      appendUtf8(out, named.code);
      at = semicolon + 1;
      return true;
    }
  }
  return false;
}

// The tag's name after '<' (and '/'), lower-cased.
std::string tagName(std::string_view html, std::size_t at) {
  // At most 16 ASCII letters or digits are read; '<!DOCTYPE' or '<?' gives an empty name.
  std::size_t i = at + 1;
  if (i < html.size() && html[i] == '/') ++i;
  const std::size_t start = i;
  while (i < html.size() && i - start < 16 &&
         ((html[i] >= 'a' && html[i] <= 'z') || (html[i] >= 'A' && html[i] <= 'Z') || (html[i] >= '0' && html[i] <= '9'))) {
    ++i;
  }
  return lowerAscii(html.substr(start, i - start));
}

bool isBlockTag(std::string_view name) {
  static constexpr std::array<std::string_view, 20> kBlock = {"br", "p",  "div", "tr", "td", "th", "li",
                                                              "h1", "h2", "h3",  "h4", "h5", "h6", "table",
                                                              "ul", "ol", "pre", "blockquote", "hr", "title"};
  // Closing tags count too, since tagName drops the '/', so '</p>' also leaves a line end.
  return std::find(kBlock.begin(), kBlock.end(), name) != kBlock.end();
}

// Where the element whose content is not text ends: after "</name" and its
// '>', or the end of the input.
std::size_t skipRawElement(std::string_view html, std::size_t from, std::string_view name) {
  for (std::size_t at = html.find("</", from); at != std::string_view::npos; at = html.find("</", at + 2)) {
    // Compared by whole name, so '</scripts>' does not end a script element.
    if (tagName(html, at) == name) {
      const std::size_t close = html.find('>', at);
      return close == std::string_view::npos ? html.size() : close + 1;
    }
  }
  return html.size();
}

}  // namespace

std::string htmlToText(std::string_view html) {
  std::string out;
  out.reserve(html.size() / 2);
  std::size_t at = 0;
  while (at < html.size()) {
    const char c = html[at];
    if (c == '&') {
      // A failed reference leaves the '&' as text and scanning resumes after it.
      if (!takeReference(html, at, out)) out += html[at++];
      continue;
    }
    if (c != '<') {
      out += c;
      ++at;
      continue;
    }
    if (html.substr(at, 4) == "<!--") {
      const std::size_t end = html.find("-->", at + 4);
      at = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    const std::string name = tagName(html, at);
    const bool closing = at + 1 < html.size() && html[at + 1] == '/';
    // An empty name is still treated as a tag when it starts '</' or '<!', and is skipped; e.g. 'a
    // < b' keeps its '<'.
    if (name.empty() && !closing && (at + 1 >= html.size() || html[at + 1] != '!')) {
      out += html[at++];  // a lone '<' in text
      continue;
    }
    // Quoted attribute values may hold '>'.
    char quote = 0;
    // The scan starts after '<'; when no '>' is found outside quotes, at moves to the end of the
    // input.
    std::size_t end = at + 1;
    for (; end < html.size(); ++end) {
      if (quote != 0) {
        if (html[end] == quote) quote = 0;
      } else if (html[end] == '"' || html[end] == '\'') {
        quote = html[end];
      } else if (html[end] == '>') {
        break;
      }
    }
    at = end < html.size() ? end + 1 : html.size();
    // Only an opening script or style skips its content; a stray closing one is removed like any
    // other tag.
    if (!closing && (name == "script" || name == "style")) {
      at = skipRawElement(html, at, name);
      continue;
    }
    // The line end is added where the tag stood, so the text on either side is kept apart.
    if (isBlockTag(name)) out += '\n';
  }
  return out;
}

}  // namespace zuv
