#include "cli/mail_commands.h"

#include <cstdio>
#include <string_view>
#include <utility>

#include "core/start_up.h"
#include "crypt/encrypted_send.h"
#include "mime/message_builder.h"
#include "platform/local_encoding.h"

namespace zuv::cli {

int runMailCommand(const char* name, Context& context, int (*body)(Context&)) {
  try {
    return body(context);
  } catch (const MailCommandFailure& failure) {
    std::fprintf(stderr, "zuv %s: %s\n", name, failure.text.c_str());
    return 1;
  }
}

MailStore openMailStore(Context& context) {
  MailStore store;
  loadSettings(store.settings, context.ui);
  store.doc = std::make_unique<CSQMailBoxDoc>(store.settings, context.ui);
  if (!store.doc->IsMailOpen()) throw MailCommandFailure{"the mail database cannot be opened"};
  return store;
}

namespace {

std::string hexEscape(const char* prefix, unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%s%02X", prefix, value);
  return text;
}

// A converted field with its control characters made visible. The check
// runs on the UTF-8 text, where a control character is never part of
// another character (C1 controls are the pairs C2 80 .. C2 9F).
std::string visibleOnTerminal(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const unsigned char next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
    if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c == 0x7F) {
      out += hexEscape("\\x", c);
    } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
      out += hexEscape("\\u00", next);
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

void printRecord(const std::vector<std::string>& fields) {
  std::vector<std::string> utf8;
  for (const std::string& field : fields) utf8.push_back(utf8FromLocal(field));
  printUtf8Record(utf8);
}

void printUtf8Record(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += '\t';
    line += visibleOnTerminal(fields[i]);
  }
  line += '\n';
  std::fputs(line.c_str(), stdout);
}

namespace {

struct Folder {
  std::string_view word;
  int state;
};
constexpr Folder kFolders[] = {
    {"inbox", kStateInbox}, {"sent", kStateSent}, {"junk", kStateJunk}, {"trash", kStateTrash}};

}  // namespace

int folderArg(const std::string& word) {
  for (const Folder& folder : kFolders) {
    if (folder.word == word) return folder.state;
  }
  throw UsageError{"no folder '" + word + "'"};
}

std::string folderWord(int state) {
  for (const Folder& folder : kFolders) {
    if (folder.state == state) return std::string(folder.word);
  }
  return std::to_string(state);
}

std::string localOptionText(const char* command, const std::string& option, const std::string& utf8) {
  bool lossless = true;
  std::string local = localFromUtf8(utf8, &lossless);
  if (!lossless) std::fprintf(stderr, "zuv %s: --%s: characters CP932 lacks became \"?\"\n", command, option.c_str());
  return local;
}

std::string localPathArg(const std::string& utf8) {
  bool lossless = true;
  std::string local = localFromUtf8(utf8, &lossless);
  if (!lossless) throw MailCommandFailure{utf8 + ": the name has a character CP932 cannot write"};
  return local;
}

std::int64_t numberArg(const std::string& text, const std::string& name, const std::string& kind) {
  const bool digits = !text.empty() && text.size() <= 18 && text.find_first_not_of("0123456789") == std::string::npos;
  if (!digits) throw UsageError{name + " must be a " + kind + " number, not '" + text + "'"};
  return std::stoll(text);
}

std::vector<std::string> attachmentOptions(const Args& args) {
  std::vector<std::string> attachments;
  for (const std::string& file : args.values("attach")) {
    bool lossless = true;
    attachments.push_back(localFromUtf8(file, &lossless));
    if (!lossless) throw UsageError{"--attach " + file + ": the name has characters the local encoding (CP932) lacks"};
    if (attachments.back().size() > kMaxAttachmentPath) {
      throw UsageError{"an attachment path has at most " + std::to_string(kMaxAttachmentPath) + " bytes (CP932)"};
    }
  }
  if (attachments.size() > kMaxChosenAttachments) {
    throw UsageError{"at most " + std::to_string(kMaxChosenAttachments) + " attachments"};
  }
  return attachments;
}

EncodeMethod encodeMethodArg(const std::string& word) {
  const std::pair<const char*, EncodeMethod> methods[] = {{"auto", EncodeMethod::Auto},
                                                          {"mime", EncodeMethod::Mime},
                                                          {"base64", EncodeMethod::Base64},
                                                          {"uuencode", EncodeMethod::Uuencode}};
  for (const auto& [name, method] : methods) {
    if (word == name) return method;
  }
  throw UsageError{"--encode takes auto, mime, base64 or uuencode"};
}

}  // namespace zuv::cli
