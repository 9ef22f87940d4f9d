#include "window_placement.h"

#include <cstdio>

namespace zuv::ui {

std::string formatWindowPos(const WindowPlacement& p) {
  char text[160];
  std::snprintf(text, sizeof text, "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", p.flags, p.showCmd, p.minX, p.minY, p.maxX, p.maxY,
                p.left, p.top, p.right, p.bottom);
  return text;
}

std::optional<WindowPlacement> parseWindowPos(const std::string& text) {
  WindowPlacement p;
  int consumed = 0;
  const int fields = std::sscanf(text.c_str(), "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d%n", &p.flags, &p.showCmd, &p.minX, &p.minY,
                                 &p.maxX, &p.maxY, &p.left, &p.top, &p.right, &p.bottom, &consumed);
  if (fields != 10) return std::nullopt;
  return p;
}

unsigned startShowCommand(const WindowPlacement& saved, unsigned requested) {
  return requested == kShowNormal ? saved.showCmd : requested;
}

}  // namespace zuv::ui
