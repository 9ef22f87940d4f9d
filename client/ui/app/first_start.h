// The first start in a folder that is not a start directory: rather than
// failing to open the mailbox, ZUVMJ offers to make the start directory
// there (what `zuv init` does) or in a folder the user chooses, and moves
// into it before anything reads the settings. A new start directory has no
// account yet: the caller then shows the SMTP and POP3 dialogs.
#pragma once

#include "platform/ui.h"

namespace zuv::ui {

// Asks (in a folder that is not a start directory) and makes the start
// directory; true when a new one was made and is now the current folder.
// "キャンセル" goes on in the folder as it is.
bool offerStartDirectory(Ui& ui);

}  // namespace zuv::ui
