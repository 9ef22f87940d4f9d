#include "cloud/address_box.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/paths.h"

namespace zuv {

const std::string& AddressBoxHistory::enter(const std::string& text) { return entries_.emplace_back(text); }

ShowTarget ResolveShowTarget(const std::string& bodyFileName) {
  if (!bodyFileName.empty()) {
    const std::filesystem::path path = nativePath(bodyFileName);
    std::error_code ec;
    // Only a regular file is "opened": a folder or a device is no page.
    if (std::filesystem::is_regular_file(path, ec) && std::ifstream(path, std::ios::binary).is_open()) {
      const std::filesystem::path full = std::filesystem::absolute(path, ec).lexically_normal();
      if (!ec) return {true, full.string()};
    }
  }
  return {false, bodyFileName};
}

}  // namespace zuv
