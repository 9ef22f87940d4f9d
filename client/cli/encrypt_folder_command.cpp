// zuv encrypt-folder --to ADDR [--out DIR] FOLDER...
// Packs each folder into FOLDER/NAME.zuv, encrypts the containers into the output folder
// (default WebEncrypt) and deletes them.
#include "cli/cloud_commands.h"

namespace zuv::cli {
namespace {

int runEncryptFolder(Context& context) { return runCloudCommand(context, CloudCommandKind::EncryptFolder); }

const Registration registration{{"encrypt-folder", "encrypt-folder --to ADDR [--out DIR] FOLDER...", runEncryptFolder}};

}  // namespace
}  // namespace zuv::cli
