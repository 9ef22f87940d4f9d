// zuv encrypt-files --to ADDR [--out DIR] FILE...
// Encrypts each file with the correspondent's cascade into the output folder (default WebEncrypt).
#include "cli/cloud_commands.h"

namespace zuv::cli {
namespace {

int runEncryptFiles(Context& context) { return runCloudCommand(context, CloudCommandKind::EncryptFiles); }

const Registration registration{{"encrypt-files", "encrypt-files --to ADDR [--out DIR] FILE...", runEncryptFiles}};

}  // namespace
}  // namespace zuv::cli
