// zuv deliver FILE --to ADDRS: delivers a complete message file through the
// SMTP profile of the registry, as the send path does: once the server has
// accepted the message data, the message goes into the sent folder (through
// sending.bin, removed once stored with state 2). Exit status 0 delivered, 1
// failed, 3 authentication refused, 5 delivered but the sent copy could not
// be stored.
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>

#include "cli/mail_commands.h"
#include "cli/tls_options.h"
#include "core/mail_store.h"
#include "core/smtp_profile.h"
#include "mime/mail_header.h"
#include "mime/text_file.h"
#include "net/smtp_client.h"
#include "platform/paths.h"

namespace zuv::cli {
namespace {

// The sent-mail record of the delivered message; the header of the message
// stands in for the send dialog's subject, sender and To texts.
int storeSentMessage(CSQMailBoxDoc& doc, const std::string& message, const std::string& sendStart, Ui& ui) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < message.size();) {
    std::size_t end = message.find('\n', start);
    end = end == std::string::npos ? message.size() : end + 1;
    lines.push_back(message.substr(start, end - start));
    start = end;
  }
  CMailHeaderInfo header;
  header.ParseHeaderLines(lines, ui);
  return StoreSentMessage(doc, message, SentRecord{header.GetSubject(), header.GetFrom(), header.GetTo(), sendStart});
}

}  // namespace

net::TlsOptions tlsOptions(const Args& args) {
  net::TlsOptions tls{net::TlsMode::Auto, args.value("ca-file").value_or("")};
  if (auto text = args.value("tls")) {
    auto mode = net::parseTlsMode(*text);
    if (!mode) throw UsageError{"--tls takes off, implicit, starttls or auto"};
    tls.mode = *mode;
  }
  return tls;
}

namespace {

int deliver(Context& context) {
  Args args(context.words, {});
  if (args.positional().size() != 1 || !args.value("to")) throw UsageError{"a message file and --to are needed"};
  std::ifstream in(args.positional()[0], std::ios::binary);
  if (!in) throw MailCommandFailure{"cannot read " + args.positional()[0]};
  const std::string message{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  MailStore store = openMailStore(context);
  Registry registry;
  SmtpProfile profile;
  profile.clearValues();
  if (readProfile(registry, profile, context.ui, store.settings.quietMode != 0) != RegistryResult::Ok)
    throw MailCommandFailure{"the SMTP profile cannot be read (zuv smtp-host set)"};

  char sendStart[32];
  const std::time_t now = std::time(nullptr);
  std::strftime(sendStart, sizeof sendStart, "%Y/%m/%d %H:%M:%S", std::localtime(&now));

  const AppSettings& s = store.settings;
  net::SmtpDelivery delivery{profile.server, profile.port, profile.tries, s.mailAddress, s.pop3User, s.pop3Password,
                             net::recipientListFromTo(*args.value("to")), message, s.quietMode, {}};
  delivery.tls = tlsOptions(args);
  net::SmtpClient client(context.ui);
  bool sentCopyStored = true;
  const int result = client.DeliverMessage(delivery, [&] {
    return sentCopyStored = storeSentMessage(*store.doc, message, sendStart, context.ui) == 0;
  });
  if (result == net::kSmtpDelivered) return sentCopyStored ? 0 : 5;
  char text[40];
  std::snprintf(text, sizeof text, "code number %d ", result < 0 ? -result : result);
  context.ui.message(text, {}, Buttons::Ok);
  return result == net::kSmtpAuthRefused ? 3 : 1;
}

int runDeliver(Context& context) { return runMailCommand("deliver", context, deliver); }

const Registration registration{{"deliver", "deliver FILE --to ADDRS [--tls off|implicit|starttls|auto] [--ca-file FILE]", runDeliver}};

}  // namespace
}  // namespace zuv::cli
