// The favourites of the mail view: Internet shortcut files ("*.url", INI
// form, the address under "URL" in the section "InternetShortcut") in the
// user's favourites folder and its subfolders, as the favourites pop-up
// shows them and the favourite commands reach them.
//
// In a folder the shortcuts come in case-insensitive order of their titles
// (the file name without ".url") and take the entry numbers from the first
// free one on, in that order; then each subfolder, in the order the file
// system lists them, takes the following numbers. In the pop-up the
// subfolders that hold at least one shortcut (at any depth) stand first, in
// case-insensitive order of their names, then the shortcuts. Entry i is
// command 3584 + i; only commands up to 4095 reach a favourite.
//
// Left out: names ending in another case (".URL"), hidden entries (names
// starting with '.'), anything but regular files, and folders reached
// through a symbolic link (a link back up the tree would never end).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zuv {

inline constexpr int kFirstFavouriteCommand = 3584;
inline constexpr int kLastFavouriteCommand = 4095;
// The most characters of an address read from a shortcut.
inline constexpr std::size_t kMaxFavouriteUrl = 2047;

struct FavouritePopup {
  struct Item {
    std::string title;  // local encoding
    int entry = 0;
  };
  struct SubPopup;
  std::vector<SubPopup> subPopups;  // shown first
  std::vector<Item> items;
};

struct FavouritePopup::SubPopup {
  std::string title;  // the folder's name, local encoding
  FavouritePopup popup;
};

struct Favourites {
  FavouritePopup popup;
  std::vector<std::string> urls;  // urls[i]: the address of entry i, as the file holds it
};

// $XDG_DATA_HOME/zuvenna/Favorites ($HOME/.local/share/... when unset).
std::filesystem::path FavouritesFolder();

// Scans `folder`; a missing or unreadable folder gives no favourites.
Favourites ScanFavourites(const std::filesystem::path& folder);

// The address behind favourite command `command`; nothing outside 3584 to
// 4095 or past the last entry.
std::optional<std::string> FavouriteAddress(const Favourites& favourites, int command);

// The value of "URL" in the section "InternetShortcut" of a shortcut file
// (names compared ignoring ASCII case, blanks around them dropped; at most
// kMaxFavouriteUrl characters); empty when missing or unreadable.
std::string ReadShortcutUrl(const std::filesystem::path& file);

}  // namespace zuv
