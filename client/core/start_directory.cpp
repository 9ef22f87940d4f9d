#include "core/start_directory.h"

#include <fstream>
#include <system_error>
#include <vector>

#include "platform/file_io.h"

namespace zuv {

namespace fs = std::filesystem;

std::string CascadeFolder(bool encryption, int folder) {
  return std::string(encryption ? ".\\ecws\\ec" : ".\\dcws\\dc") + std::to_string(folder);
}

std::string MakeStartDirectory(const fs::path& root) {
  std::vector<fs::path> folders{"mailbox", "address", "messid", "temp", "dummytxt",
                                kDefaultEncryptFolder, kDefaultDecryptFolder};
  for (int i = 0; i <= 5; ++i) {
    folders.push_back(fs::path("ecws") / ("ec" + std::to_string(i)));
    folders.push_back(fs::path("dcws") / ("dc" + std::to_string(i)));
  }
  for (const fs::path& folder : folders) {
    if (!createPrivateFolders((root / folder).string())) return "cannot create " + (root / folder).string();
  }
  // Existing dummy texts are the user's: only missing ones are created.
  for (const fs::path& file : {fs::path("dummytxt") / "dummy.txt", fs::path("dummy2.txt"), fs::path("dummy3.txt")}) {
    std::error_code ec;
    if (fs::exists(root / file, ec)) continue;
    if (!std::ofstream(root / file, std::ios::binary)) return "cannot create " + (root / file).string();
  }
  return {};
}

bool IsStartDirectory(const fs::path& root) {
  std::error_code ec;
  return fs::is_regular_file(root / "dummy2.txt", ec);
}

}  // namespace zuv
