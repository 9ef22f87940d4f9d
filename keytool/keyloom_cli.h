// KeyLoom without the dialog, for scripts and for machines without a
// display: the same session, messages and log on standard error in UTF-8.
//
//   KeyLoom make-key [--enc FILE] [--dec FILE] [--force]
//   KeyLoom encrypt KEYFILE FILE... [--out DIR]
//   KeyLoom decrypt KEYFILE FILE... [--out DIR]
//   KeyLoom --help
#pragma once

namespace zuv::keytool {

// Runs the command named by argv[1]; returns the exit status (0 only when
// everything asked for was done).
int runCommandLine(int argc, char** argv);

// The usage text that --help prints.
const char* usageText();

}  // namespace zuv::keytool
