// The main window's placement as the profile keeps it: "Settings" /
// "WindowPos", ten numbers "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d" = flags (2 when
// maximised), show command, minimised x and y, maximised x and y, and the
// normal rectangle left, top, right, bottom. An entry with fewer than ten
// numbers is not a placement and is ignored.
#pragma once

#include <optional>
#include <string>

namespace zuv::ui {

// Show commands as the profile stores them.
inline constexpr unsigned kShowNormal = 1, kShowMinimized = 2, kShowMaximized = 3;
inline constexpr unsigned kPlacementMaximized = 2;

struct WindowPlacement {
  unsigned flags = 0;
  unsigned showCmd = kShowNormal;
  int minX = -1, minY = -1, maxX = -1, maxY = -1;
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const WindowPlacement&) const = default;
};

std::string formatWindowPos(const WindowPlacement& placement);
std::optional<WindowPlacement> parseWindowPos(const std::string& text);

// The show command the window starts with: the saved one, unless the
// program was asked for something other than a plain normal show.
unsigned startShowCommand(const WindowPlacement& saved, unsigned requested);

}  // namespace zuv::ui
