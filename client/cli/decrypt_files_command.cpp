// zuv decrypt-files --from ADDR [--out DIR] FILE...
// Decrypts each file with the correspondent's cascade into the output folder (default WebDecrypt).
#include "cli/cloud_commands.h"

namespace zuv::cli {
namespace {

int runDecryptFiles(Context& context) { return runCloudCommand(context, CloudCommandKind::DecryptFiles); }

const Registration registration{{"decrypt-files", "decrypt-files --from ADDR [--out DIR] FILE...", runDecryptFiles}};

}  // namespace
}  // namespace zuv::cli
