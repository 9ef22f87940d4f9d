// ReadShortcutUrl on any file: the address it gives is one line of at most
// kMaxFavouriteUrl characters, without the blanks around it.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cloud/favourites.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("zuv-shortcut-fuzz-" + std::to_string(getpid()) + ".url");
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const std::string url = zuv::ReadShortcutUrl(file);
  if (url.size() > zuv::kMaxFavouriteUrl || url.find('\n') != std::string::npos) std::abort();
  const bool cut = url.size() == zuv::kMaxFavouriteUrl;  // a cut may end anywhere
  if (!url.empty() && (url.front() == ' ' || (!cut && url.back() == ' '))) std::abort();
  return 0;
}
