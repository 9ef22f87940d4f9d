// The TLS options of the mail commands (zuv fetch, deliver, send).
#pragma once

#include <string>

#include "cli/command.h"
#include "net/tls_channel.h"

namespace zuv::cli {

// --tls off|implicit|starttls|auto (default auto: implicit on 465 and 995,
// else STARTTLS when the SMTP server offers it) and --ca-file FILE (default:
// the system trust store). Throws UsageError for another --tls word.
net::TlsOptions tlsOptions(const Args& args);

}  // namespace zuv::cli
