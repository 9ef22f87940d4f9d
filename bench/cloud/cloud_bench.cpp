// cloud_bench make DIR FILES BYTES   a tree of FILES files, BYTES in all
// cloud_bench pack FOLDER            FOLDER/NAME.zuv, as the folder command packs it
// cloud_bench unpack CONTAINER OUT   the container's tree under OUT
//
// The tree: three levels of folders (10 x 10 x a few), mostly small files,
// some medium ones and a few large ones carrying most of the bytes, with
// deterministic contents.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "cli/cli_ui.h"
#include "cloud/container.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

namespace {

// prefix followed by n in decimal.
std::string numbered(const char* prefix, std::size_t n) {
  std::string name = prefix;
  name += std::to_string(n);
  return name;
}

int make(const fs::path& root, std::size_t files, std::uint64_t bytes) {
  std::mt19937_64 random(20261213);
  // 90% small (1-16 KiB), 9% medium (64-320 KiB), 1% large sharing the rest.
  std::vector<std::uint64_t> sizes(files);
  std::uint64_t used = 0;
  std::size_t large = 0;
  for (std::size_t i = 0; i < files; ++i) {
    if (i % 100 == 0) {
      ++large;
      continue;
    }
    sizes[i] = i % 10 == 0 ? 65536 + random() % 262144 : 1024 + random() % 15360;
    used += sizes[i];
  }
  if (used > bytes) return std::fprintf(stderr, "too few bytes for %zu files\n", files), 1;
  for (std::size_t i = 0; i < files; i += 100) sizes[i] = (bytes - used) / large;
  sizes[0] += (bytes - used) % large;

  std::vector<char> buffer(1 << 20);
  for (auto& c : buffer) c = static_cast<char>(random());
  for (std::size_t i = 0; i < files; ++i) {
    const fs::path folder = root / numbered("d", i % 10) / numbered("s", i / 10 % 10) / numbered("t", i / 100 % 4);
    fs::create_directories(folder);
    std::ofstream out(folder / (numbered("f", i) + ".bin"), std::ios::binary);
    // Each file starts at another place in the buffer, so no two are alike.
    for (std::uint64_t left = sizes[i], at = i * 4099 % buffer.size(); left > 0;) {
      const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size() - at));
      out.write(buffer.data() + at, static_cast<std::streamsize>(piece));
      left -= piece;
      at = 0;
    }
    if (!out) return std::fprintf(stderr, "cannot write the tree\n"), 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  zuv::CliUi ui;
  if (args.size() == 4 && args[0] == "make") return make(args[1], std::stoul(args[2]), std::stoull(args[3]));
  if (args.size() == 2 && args[0] == "pack") return zuv::PackFolder(zuv::localName(args[1]), ui) ? 0 : 1;
  if (args.size() == 3 && args[0] == "unpack")
    return zuv::UnpackContainer(zuv::localName(args[1]), zuv::localName(args[2]), ui) == zuv::UnpackStatus::Done ? 0 : 1;
  std::fprintf(stderr, "usage: cloud_bench make DIR FILES BYTES | pack FOLDER | unpack CONTAINER OUT\n");
  return 2;
}
