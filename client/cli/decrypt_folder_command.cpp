// zuv decrypt-folder --from ADDR [--out DIR] CONTAINER... [--yes]
// Decrypts each container into the output folder (default WebDecrypt) and unpacks it there;
// --yes answers the question about overwriting existing folders.
#include "cli/cloud_commands.h"

namespace zuv::cli {
namespace {

int runDecryptFolder(Context& context) { return runCloudCommand(context, CloudCommandKind::DecryptFolder); }

const Registration registration{{"decrypt-folder", "decrypt-folder --from ADDR [--out DIR] CONTAINER... [--yes]", runDecryptFolder}};

}  // namespace
}  // namespace zuv::cli
