// What a reply window takes from the message it answers: the To text, the
// subject, the ids a reply's In-Reply-To and References name, and the text
// to quote, which stays empty for an encrypted original (a reply may go out
// in clear).
#pragma once

#include <string>

namespace zuv::ui {

struct ReplySource {
  std::string from;        // the original's From text, local encoding: the reply's To
  std::string subject;     // UTF-8
  std::string messageId;   // "<...>", empty when the original has none
  std::string references;  // the original's References
  std::string quoted;      // UTF-8 body text to quote with "> "
};

// "Re: " and the subject, once: a subject that already starts with "Re:"
// (any case) keeps its own.
std::string replySubject(const std::string& subject);

// The text with "> " before each of its lines.
std::string quotedText(const std::string& text);

}  // namespace zuv::ui
