// zuv build --to T --subject S --body FILE [--from F] [--org O] [--attach FILE]...
//           [--encode auto|mime|base64|uuencode] [--body-encoding utf-8|cp932] [--verbose]
//           [--allow-replacement] -o OUT
// Writes the message that sending would deliver, built by the same builder
// with the settings of the start directory (the current folder).
//
// Texts on the command line and a UTF-8 body file stay UTF-8, as the send
// path keeps a typed text (the body with CR LF line ends, held in memory:
// no plain copy is written); with --body-encoding cp932 the file's bytes
// are the body as they are. The From text defaults to senderName "<"
// mailAddress ">" as in the send dialog. --verbose turns quiet mode off, so
// the builder's progress shows on standard error; so does a note when a
// text went out in UTF-8 because ISO-2022-JP cannot carry it. An encode
// method that sends CP932 would turn characters it lacks into "?": the
// build then writes nothing and exits 7, naming them, unless
// --allow-replacement is given. The exit status is otherwise the builder's
// code (0, 2 to 6), 1 when the output cannot be written, 2 for a usage
// error.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/mail_commands.h"
#include "core/address_book.h"
#include "core/start_up.h"
#include "mime/message_builder.h"
#include "platform/local_encoding.h"
#include "platform/paths.h"

namespace zuv::cli {
namespace {

namespace fs = std::filesystem;

// The name a typed body goes by, as in a real send.
constexpr char kBodyName[] = "contents.txt";
// The exit status of a build that would have sent "?" for a character.
constexpr int kWouldReplace = 7;

std::string required(const Args& args, const std::string& name) {
  auto value = args.value(name);
  if (!value) throw UsageError{"--" + name + " is required"};
  return *value;
}

// A UTF-8 text file as the client holds a body: CR LF line ends (a
// byte-order mark is dropped).
std::string crlfBodyText(const std::string& utf8) {
  std::string_view text = utf8;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::string crlf;
  crlf.reserve(text.size() + text.size() / 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) crlf += '\r';
    crlf += text[i];
  }
  return crlf;
}

const char* failureReason(BuildStatus status) {
  switch (status) {
    case BuildStatus::BodyMissing:
      return "the body file does not exist";
    case BuildStatus::CannotOpen:
      return "a file cannot be opened for reading";
    case BuildStatus::NotDiskFile:
      return "a file is not a disk file";
    case BuildStatus::ReadFailed:
      return "reading a file failed";
    case BuildStatus::TextNotConvertible:
      return "a text holds bytes that are no characters";
    case BuildStatus::Ok:
      break;
  }
  return "";
}

int runBuild(Context& context) {
  // "-o OUT" is the one short option; Args knows only "--name".
  std::vector<std::string> words = context.words;
  for (auto& word : words) {
    if (word == "-o") word = "--output";
  }
  const Args args(words, {"verbose", "allow-replacement"});
  if (!args.positional().empty()) throw UsageError{"unexpected '" + args.positional()[0] + "'"};
  const std::string output = required(args, "output");
  const std::string bodyArg = required(args, "body");
  const std::string bodyEncoding = args.value("body-encoding").value_or("utf-8");
  if (bodyEncoding != "utf-8" && bodyEncoding != "cp932") throw UsageError{"--body-encoding takes utf-8 or cp932"};

  AppSettings settings;
  loadSettings(settings, context.ui);
  if (auto method = args.value("encode")) settings.encodeMethod = encodeMethodArg(*method);
  if (args.has("verbose")) settings.quietMode = 0;

  OutgoingMessage message;
  message.to = required(args, "to");
  message.subject = required(args, "subject");  // "" for none
  message.organisation = args.value("org").value_or("");
  message.from = args.value("from").value_or(utf8FromLocal(settings.senderName) + "<" + settings.mailAddress + ">");
  message.loginName = ExtractAddress(message.from);
  message.attachments = attachmentOptions(args);

  if (bodyEncoding == "cp932") {
    message.bodyFile = localName(fs::path(bodyArg));
  } else {
    std::ifstream in(fs::path(bodyArg), std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "zuv build: cannot read %s\n", bodyArg.c_str());
      return static_cast<int>(BuildStatus::BodyMissing);
    }
    const std::string utf8{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    message.bodyText = crlfBodyText(utf8);
    message.bodyFile = kBodyName;
  }

  const BuildResult result = BuildMessage(message, message.to, settings, context.ui);
  if (result.status != BuildStatus::Ok) {
    std::fprintf(stderr, "zuv build: nothing written: %s\n", failureReason(result.status));
    return static_cast<int>(result.status);
  }
  if (!result.replaced.empty()) {
    std::string lacking;
    for (const std::string& character : result.replaced) lacking += " " + character;
    std::fprintf(stderr, "zuv build: this encode method sends CP932, which lacks:%s\n", lacking.c_str());
    if (!args.has("allow-replacement")) {
      std::fprintf(stderr, "zuv build: nothing written (--allow-replacement sends \"?\" for them)\n");
      return kWouldReplace;
    }
  }
  if (result.utf8) {
    std::fprintf(stderr, "zuv build: text ISO-2022-JP cannot carry went out in UTF-8\n");
  }
  std::ofstream out(fs::path(output), std::ios::binary | std::ios::trunc);
  out.write(result.text.data(), static_cast<std::streamsize>(result.text.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "zuv build: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}

const Registration registration{
    {"build",
     "build --to T --subject S --body FILE [--from F] [--org O] [--attach FILE]... "
     "[--encode auto|mime|base64|uuencode] [--body-encoding utf-8|cp932] [--verbose] [--allow-replacement] -o OUT",
     runBuild}};

}  // namespace
}  // namespace zuv::cli
