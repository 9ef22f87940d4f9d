#include "cloud/favourites.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "core/address_book_model.h"
#include "platform/ascii_case.h"
#include "platform/paths.h"

namespace zuv {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kShortcutSuffix = ".url";

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool hidden(const fs::path& path) { return path.filename().native().starts_with('.'); }

// Position after every title already kept that is less than or equal to
// `title`, ignoring case.
template <typename T, typename Title>
std::size_t sortedPosition(const std::vector<T>& kept, const std::string& title, Title titleOf) {
  std::size_t at = 0;
  while (at < kept.size() && compareLocalNoCase(titleOf(kept[at]), title) <= 0) ++at;
  return at;
}

int fill(FavouritePopup& popup, const fs::path& folder, int next, std::vector<std::string>& urls) {
  std::error_code ec;
  std::vector<fs::path> subfolders;
  const int first = next;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    if (hidden(path)) continue;
    std::error_code typeError;
    if (it->is_directory(typeError) && !it->is_symlink(typeError)) {
      subfolders.push_back(path);
      continue;
    }
    const std::string name = path.filename().native();
    if (!it->is_regular_file(typeError) || !name.ends_with(kShortcutSuffix) || name.size() == kShortcutSuffix.size())
      continue;
    std::string title = localName(path.filename());
    title.resize(title.size() - kShortcutSuffix.size());
    const std::size_t at = sortedPosition(popup.items, title, [](const FavouritePopup::Item& i) { return i.title; });
    popup.items.insert(popup.items.begin() + static_cast<std::ptrdiff_t>(at), {title, 0});
    urls.insert(urls.begin() + first + static_cast<std::ptrdiff_t>(at), ReadShortcutUrl(path));
    ++next;
  }
  for (std::size_t i = 0; i < popup.items.size(); ++i) popup.items[i].entry = first + static_cast<int>(i);

  for (const fs::path& sub : subfolders) {
    FavouritePopup child;
    const int after = fill(child, sub, next, urls);
    if (after == next) continue;
    next = after;
    const std::string title = localName(sub.filename());
    const std::size_t at =
        sortedPosition(popup.subPopups, title, [](const FavouritePopup::SubPopup& s) { return s.title; });
    popup.subPopups.insert(popup.subPopups.begin() + static_cast<std::ptrdiff_t>(at), {title, std::move(child)});
  }
  return next;
}

}  // namespace

fs::path FavouritesFolder() {
  fs::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = fs::path(home) / ".local" / "share";
  } else {
    return {};
  }
  return base / "zuvenna" / "Favorites";
}

Favourites ScanFavourites(const fs::path& folder) {
  Favourites favourites;
  if (!folder.empty()) fill(favourites.popup, folder, 0, favourites.urls);
  return favourites;
}

std::optional<std::string> FavouriteAddress(const Favourites& favourites, int command) {
  if (command < kFirstFavouriteCommand || command > kLastFavouriteCommand) return std::nullopt;
  const auto entry = static_cast<std::size_t>(command - kFirstFavouriteCommand);
  if (entry >= favourites.urls.size()) return std::nullopt;
  return favourites.urls[entry];
}

std::string ReadShortcutUrl(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  bool inSection = false;
  while (std::getline(in, line)) {
    const std::string_view text = trimmed(line);
    if (text.starts_with('[')) {
      const auto close = text.find(']');
      inSection = close != std::string_view::npos && lowerAscii(trimmed(text.substr(1, close - 1))) == "internetshortcut";
      continue;
    }
    const auto equals = text.find('=');
    if (!inSection || equals == std::string_view::npos || lowerAscii(trimmed(text.substr(0, equals))) != "url")
      continue;
    return std::string(trimmed(text.substr(equals + 1)).substr(0, kMaxFavouriteUrl));
  }
  return {};
}

}  // namespace zuv
