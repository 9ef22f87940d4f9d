// A correspondent's cascade keys in the start directory and the address
// book: putting a key set in place (made here or taken from a key package)
// and reading the set back for a package.
//
// Putting in place, in this order, so that a refusal or a failure before the
// last step leaves everything as it was:
//   1. the address and the keys are checked (key_folder.h, key_forms.h);
//   2. when the address already has a row with a stage in it, the user is
//      asked through the Ui; "no" stops here;
//   3. keys/ and keys/ADDRESS are made with mode 0700 where missing, and the
//      new key files are written beside their final names, each created with
//      mode 0600 (a failure removes what was written);
//   4. key files of an earlier set in keys/ADDRESS are renamed with the date
//      ("ec1.key" -> "ec1.2026-12-14.key"), because older mail needs them;
//   5. the new files take their names, and the row gets the programs and key
//      files of every stage (stages without a key emptied), the address and,
//      when the row has none, the name.
// Key text never reaches a message: the Ui hears only addresses and paths.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/mail_store.h"
#include "keys/key_forms.h"
#include "platform/ui.h"

namespace zuv {

enum class KeyInstall { Done, Declined, Failed };

struct KeyInstallOutcome {
  KeyInstall result = KeyInstall::Failed;
  std::string problem;                // why it failed (English, ASCII)
  std::vector<std::string> keptFiles; // old key files kept under their dated names
};

// `address` is ASCII (key_folder.h), `nameLocal` the row's name in the local
// encoding, `date` the day for kept files ("2026-12-14"). The question and
// the note about kept files go through `ui`, caption "暗号鍵".
KeyInstallOutcome installCascadeKeys(CSQMailBoxDoc& doc, Ui& ui, const std::string& address,
                                     const std::string& nameLocal, const CascadeKeys& keys, const std::string& date);

// Today's local date as installCascadeKeys wants it.
std::string keyDateToday();

struct LoadedKeys {
  std::optional<CascadeKeys> keys;
  std::string problem;  // when there are none (English, may name a path)
};

// The key set of the row for `address`: every stage whose program and key
// file are both filled must be a Serpent, MARS or Camellia tool of the right
// direction with a key file in its form.
LoadedKeys loadCascadeKeys(CSQMailBoxDoc& doc, const std::string& address);

}  // namespace zuv
