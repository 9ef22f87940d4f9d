// What the four cloud commands share: reading their words into a
// selection, running the transfer over the start directory's address book
// and cipher cascade, and reporting the outcome.
#pragma once

#include "cli/command.h"

namespace zuv::cli {

enum class CloudCommandKind { EncryptFiles, DecryptFiles, EncryptFolder, DecryptFolder };

// zuv encrypt-files|decrypt-files|encrypt-folder|decrypt-folder: exit 0
// when every entry reached the output folder (and was unpacked), else 1.
int runCloudCommand(Context& context, CloudCommandKind kind);

}  // namespace zuv::cli
