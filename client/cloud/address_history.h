// The address history the four cloud dialogs share: addhistory.dat in the
// current folder (the start directory while a dialog is open), one address
// per CR LF line, most recent first, at most ten.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace zuv {

inline constexpr const char* kAddressHistoryFile = "addhistory.dat";
inline constexpr std::size_t kHistoryEntries = 10;
inline constexpr std::size_t kHistoryLineChars = 255;

// The combo box's entries on opening: the file's lines up to the first
// empty one (a line longer than 255 characters runs on into the next
// entry), or "文字列1", "文字列2", "文字列3" when there is no file.
std::vector<std::string> LoadAddressHistory();

// The "保存" button: a non-empty `address` goes to the top of `entries`,
// then the first ten entries are written. False when the file could not
// be opened or closed (the error was shown).
bool SaveAddressHistory(std::vector<std::string>& entries, const std::string& address, Ui& ui);

}  // namespace zuv
