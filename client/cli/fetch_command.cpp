// zuv fetch: one POP3 download run with the POP3 settings of the start
// directory; messages on standard error, new rows in the mail database.
// Exit status 0 when the run completed (no new mail included), 1 when the
// connection failed or was lost, 2 when the server refused the greeting,
// user or password, 3 on another protocol failure, 4 when TLS failed.
// Messages over --max-size megabytes (default 100) are skipped and named.
#include <cstdlib>

#include "cli/mail_commands.h"
#include "cli/tls_options.h"
#include "net/pop3_download.h"

namespace zuv::cli {

namespace {

int fetch(Context& context) {
  Args args(context.words, {});
  if (!args.positional().empty()) throw UsageError{"fetch takes options only"};
  MailStore store = openMailStore(context);
  net::Pop3Options options;
  options.tls = tlsOptions(args);
  if (auto text = args.value("max-size")) {
    char* end = nullptr;
    const unsigned long long megabytes = std::strtoull(text->c_str(), &end, 10);
    if (text->empty() || *end != '\0' || megabytes == 0 || megabytes > (1ull << 20))
      throw UsageError{"--max-size takes a number of megabytes"};
    options.maxMessageBytes = megabytes << 20;
  }
  switch (net::runPop3Download(store.settings, *store.doc, context.ui, options)) {
    case net::Pop3Outcome::Completed:
    case net::Pop3Outcome::NothingNew:
      return 0;
    case net::Pop3Outcome::Refused:
      return 2;
    case net::Pop3Outcome::ProtocolFailed:
      return 3;
    case net::Pop3Outcome::TlsFailed:
      return 4;
    case net::Pop3Outcome::ConnectFailed:
    case net::Pop3Outcome::ConnectionLost:
    case net::Pop3Outcome::Cancelled:
      break;
  }
  return 1;
}

int runFetch(Context& context) { return runMailCommand("fetch", context, fetch); }

const Registration registration{{"fetch", "fetch [--tls off|implicit|starttls|auto] [--ca-file FILE] [--max-size MB]", runFetch}};

}  // namespace
}  // namespace zuv::cli
