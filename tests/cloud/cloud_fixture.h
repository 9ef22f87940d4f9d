// Helpers the cloud tests share: a whole folder tree as a comparable value,
// a container read back field by field, and the bytes of a container built
// by hand (for the ones the packer would never write).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace zuv::test {

// Relative path (UTF-8, '/') -> contents; folders map to nothing, links to
// "-> target".
using Tree = std::map<std::string, std::optional<Bytes>>;
Tree snapshot(const std::filesystem::path& root);

struct ContainerView {
  std::uint32_t endOffset = 0, dataOffset = 0, directories = 0, files = 0;
  Bytes bytes;                     // the whole container
  std::vector<std::string> lines;  // the text lines after the format line, CR LF / LF removed
};
ContainerView readContainer(const std::filesystem::path& container);

// A container from its parts, with the integers as given (a zero end or
// data offset is worked out from the parts).
struct HandMade {
  std::vector<std::string> directories, paths, descriptions;
  std::string data;
  bool folderLine = true;
  std::uint32_t endOffset = 0, dataOffset = 0;
};
Bytes buildContainer(const HandMade& parts);

}  // namespace zuv::test
