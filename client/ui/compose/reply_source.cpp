#include "compose/reply_source.h"

#include <cctype>

namespace zuv::ui {

std::string replySubject(const std::string& subject) {
  const std::size_t start = subject.find_first_not_of(' ');
  const std::string text = start == std::string::npos ? std::string() : subject.substr(start);
  const bool replied = text.size() >= 3 && std::tolower(static_cast<unsigned char>(text[0])) == 'r' &&
                       std::tolower(static_cast<unsigned char>(text[1])) == 'e' && text[2] == ':';
  return replied ? text : "Re: " + text;
}

std::string quotedText(const std::string& text) {
  std::string quoted;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    quoted += "> " + line + "\n";
    start = end + 1;
  }
  return quoted;
}

}  // namespace zuv::ui
