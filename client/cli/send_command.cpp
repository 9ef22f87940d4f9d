// zuv send --to T --subject S --body FILE [--from F] [--org O] [--attach FILE]...
//          [--encode auto|mime|base64|uuencode] [--body-encoding utf-8|cp932] [--verbose]
//          [--tls off|implicit|starttls|auto] [--ca-file FILE]
// The compose window's send command: encrypts for the recipient's
// address-book row (or the group), delivers through the registry's SMTP
// profile and keeps the message in the sent folder.
//
// --to and --subject fill both the compose fields and the send dialog;
// --from defaults to senderName "<" mailAddress ">" as in the dialog. The body
// file is UTF-8 (or CP932 with --body-encoding cp932) and is split into lines
// as the compose window holds them; texts stay UTF-8 as in the windows.
// --verbose turns quiet mode off. Where the send would turn a character
// into "?" (an encrypted body, or an encode method that sends CP932), it
// stops with 255 unless --allow-replacement is given. Prints "code number
// N " with the send's code and exits with that code (-1, a cancelled or
// refused send, as 255).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/mail_commands.h"
#include "cli/tls_options.h"
#include "crypt/encrypted_send.h"
#include "mime/message_builder.h"
#include "platform/local_encoding.h"

namespace zuv::cli {
namespace {

namespace fs = std::filesystem;

std::string option(const Args& args, const std::string& name, const std::string& fallback = {}) {
  return args.value(name).value_or(fallback);
}

// The body as the compose window's editor holds it: the lines of the text
// (CR LF, LF or a lone CR end a line), the part after the last line end
// being the last line, so a final line end leaves an empty last line.
std::vector<std::string> editorLines(std::string_view text) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += text[i];
    }
  }
  return lines;
}

int send(Context& context) {
  const Args args(context.words, {"verbose", "allow-replacement"});
  if (!args.positional().empty()) throw UsageError{"unexpected '" + args.positional()[0] + "'"};
  for (const char* name : {"to", "subject", "body"}) {
    if (!args.value(name)) throw UsageError{std::string("--") + name + " is required"};
  }
  const std::string bodyEncoding = args.value("body-encoding").value_or("utf-8");
  if (bodyEncoding != "utf-8" && bodyEncoding != "cp932") throw UsageError{"--body-encoding takes utf-8 or cp932"};
  const std::optional<std::string> encode = args.value("encode");
  if (encode) encodeMethodArg(*encode);  // checked before anything happens, as --tls below
  tlsOptions(args);

  std::ifstream in(fs::path(*args.value("body")), std::ios::binary);
  if (!in) throw MailCommandFailure{"cannot read " + *args.value("body")};
  std::string body{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bodyEncoding == "utf-8") {
    if (body.starts_with("\xEF\xBB\xBF")) body.erase(0, 3);
  } else {
    body = utf8FromLocal(body);
  }

  MailStore store = openMailStore(context);
  AppSettings& settings = store.settings;
  // A send that was killed may have left plain files.
  RemoveSendLeftovers(settings, context.ui, fs::current_path());
  if (encode) settings.encodeMethod = encodeMethodArg(*encode);
  if (args.has("verbose")) settings.quietMode = 0;

  const ComposeView compose{option(args, "to"), option(args, "subject"), editorLines(body), {}, {}};
  std::vector<std::string> attachments = attachmentOptions(args);
  context.ui.sendValues = SendDialogValues{
      compose.to, compose.subject,
      option(args, "from", utf8FromLocal(settings.senderName) + "<" + settings.mailAddress + ">"),
      option(args, "org"), attachments};

  SendOptions options;
  options.tlsFor = [&args](const std::string&) { return tlsOptions(args); };
  // Whether to send "?" for characters the body cannot carry: the option
  // answers; without it the send stops.
  const bool allowReplacement = args.has("allow-replacement");
  options.askUtf8 = [allowReplacement](const std::string& question) {
    std::fprintf(stderr, "%s\n", question.c_str());
    return allowReplacement ? Answer::Ok : Answer::Cancel;
  };
  const int code = SendComposedMessage(compose, attachments, settings, *store.doc, context.ui, options);
  std::printf("code number %d \n", code);
  return code & 0xFF;
}

int runSend(Context& context) { return runMailCommand("send", context, send); }

const Registration registration{
    {"send",
     "send --to T --subject S --body FILE [--from F] [--org O] [--attach FILE]... "
     "[--encode auto|mime|base64|uuencode] [--body-encoding utf-8|cp932] [--verbose] [--allow-replacement] "
     "[--tls off|implicit|starttls|auto] [--ca-file FILE]",
     runSend}};

}  // namespace
}  // namespace zuv::cli
