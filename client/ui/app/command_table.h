// The menus of ZUVMJ as data: one table per menu resource, built into menu
// bars by MainWindow and read as they are by the menu test. An entry with an
// id is a command; an entry with children is a pop-up; an entry with
// neither is a separator. A text after '\t' is the accelerator shown beside
// the item, exactly as the menu has always written it.
#pragma once

#include <utility>
#include <vector>

namespace zuv::ui {

struct MenuEntry {
  MenuEntry() = default;
  MenuEntry(int commandId, const char* itemText, std::vector<MenuEntry> items = {})
      : id(commandId), text(itemText), children(std::move(items)) {}

  int id = 0;
  const char* text = nullptr;
  std::vector<MenuEntry> children;
};

// Menu resources.
inline constexpr int kMenuMain = 128;         // no child window active
inline constexpr int kMenuMailBox = 126;      // the mailbox window
inline constexpr int kMenuAddressBook = 28;   // the address book window
inline constexpr int kMenuEditor = 129;       // the dummy-text editor
inline constexpr int kMenuReply = 310;        // the reply window
inline constexpr int kMenuNewMessage = 311;   // the new-message window
inline constexpr int kMenuCryptedMessage = 46;  // the crypted-message window

// The pop-ups of a menu resource (empty for an unknown one).
const std::vector<MenuEntry>& menuTable(int menu);

struct Accelerator {
  const char* keys;  // QKeySequence portable text
  int id;
};
// The frame's accelerators, active whatever window is in front.
const std::vector<Accelerator>& frameAccelerators();

}  // namespace zuv::ui
