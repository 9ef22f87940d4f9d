// zuv build --to T --subject S --body FILE [--from F] [--org O] [--attach FILE]...
//           [--encode auto|mime|base64|uuencode] [--body-encoding utf-8|cp932] [--verbose] -o OUT
// Writes the message that sending would deliver, built by the same builder
// with the settings of the start directory (the current folder).
//
// Texts on the command line are UTF-8 and become local-encoding text. A UTF-8
// body file is converted and written, with CR LF line ends, to contents.txt
// in the start directory, as the send path does with a typed body; with
// --body-encoding cp932 the file's bytes are the body as they are. The From
// text defaults to senderName "<" mailAddress ">" as in the send dialog.
// --verbose turns quiet mode off, so the builder's progress shows on
// standard error; so does a note when a text went out in UTF-8 because
// ISO-2022-JP cannot carry it. The exit status is the builder's code (0, 2
// to 6), 1 when
// the output cannot be written, 2 for a usage error.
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
#include "mime/text_file.h"
#include "platform/local_encoding.h"
#include "platform/paths.h"

namespace zuv::cli {
namespace {

namespace fs = std::filesystem;

// Where the converted body goes, as in a real send.
constexpr char kContentsFile[] = "contents.txt";

std::string localText(const std::string& option, const std::string& utf8) {
  return localOptionText("build", option, utf8);
}

std::string required(const Args& args, const std::string& name) {
  auto value = args.value(name);
  if (!value) throw UsageError{"--" + name + " is required"};
  return *value;
}

// A UTF-8 text file as the client writes a body: CP932 with CR LF line ends
// (a byte-order mark is dropped).
std::string localBodyText(const std::string& utf8) {
  std::string_view text = utf8;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const std::string local = localText("body", std::string(text));
  std::string crlf;
  crlf.reserve(local.size() + local.size() / 32);
  for (std::size_t i = 0; i < local.size(); ++i) {
    if (local[i] == '\n' && (i == 0 || local[i - 1] != '\r')) crlf += '\r';
    crlf += local[i];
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
      return "a text holds bytes that are no CP932 characters";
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
  const Args args(words, {"verbose"});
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
  message.to = localText("to", required(args, "to"));
  message.subject = localText("subject", required(args, "subject"));  // "" for none
  message.organisation = localText("org", args.value("org").value_or(""));
  message.from = args.value("from") ? localText("from", *args.value("from"))
                                    : settings.senderName + "<" + settings.mailAddress + ">";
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
    if (!u_String2File(localBodyText(utf8), kContentsFile, context.ui)) return 1;
    message.bodyFile = kContentsFile;
  }

  const BuildResult result = BuildMessage(message, message.to, settings, context.ui);
  if (result.status != BuildStatus::Ok) {
    std::fprintf(stderr, "zuv build: nothing written: %s\n", failureReason(result.status));
    return static_cast<int>(result.status);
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
     "[--encode auto|mime|base64|uuencode] [--body-encoding utf-8|cp932] [--verbose] -o OUT",
     runBuild}};

}  // namespace
}  // namespace zuv::cli
