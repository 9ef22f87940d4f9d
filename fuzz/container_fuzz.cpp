// Unpacking a downloaded (already decrypted) cloud container: whatever its
// bytes, no crash, and nothing is created or changed outside the output
// folder. Each input is unpacked into a fresh box:
//   <root>/box/in.zuv   the input
//   <root>/box/out/     the output folder
// and afterwards the box may hold nothing but in.zuv and what lies under
// out/, and the root nothing but the box.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "cloud/container.h"
#include "platform/paths.h"
#include "support/recording_ui.h"

namespace fs = std::filesystem;

namespace {

const fs::path& root() {
  static const fs::path made = [] {
    char pattern[] = "/tmp/zuv-container-fuzz.XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    return fs::path(pattern);
  }();
  return made;
}

bool under(const fs::path& path, const fs::path& folder) {
  const fs::path relative = path.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path box = root() / "box";
  const fs::path input = box / "in.zuv";
  const fs::path output = box / "out";
  fs::remove_all(box);
  fs::create_directories(output);
  std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  zuv::RecordingUi ui;  // answers OK to the overwrite question
  zuv::UnpackContainer(zuv::localName(input), zuv::localName(output), ui);

  for (const auto& entry : fs::recursive_directory_iterator(box)) {
    if (entry.path() != input && entry.path() != output && !under(entry.path(), output)) std::abort();
    if (entry.is_symlink()) std::abort();  // the unpacker never makes links
  }
  for (const auto& entry : fs::directory_iterator(root()))
    if (entry.path() != box) std::abort();
  return 0;
}
