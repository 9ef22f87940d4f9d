/*
 * Builds and reads back cloud-container fixtures for the tests. snapshot walks a folder into a map
 * keyed by relative path, with file bytes, a link's target text, or nothing for a folder.
 * readContainer takes the four little-endian integers at offsets 0, 4, 8 and 12, then splits the
 * text between byte 58 and the data offset into lines. buildContainer writes that same layout from
 * given parts, so tests can make containers the packer never would.
 */
#include "cloud_fixture.h"

#include <cstring>

namespace zuv::test {

namespace fs = std::filesystem;

Tree snapshot(const fs::path& root) {
  Tree tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string key = fs::relative(it->path(), root).generic_string();
    if (it->is_symlink()) {
      const std::string target = fs::read_symlink(it->path()).string();
      tree[key] = Bytes(target.begin(), target.end());
      // A link to a folder is stored once by its target text and not entered, so the target's
      // files never show up under the link's path.
      it.disable_recursion_pending();
    } else if (it->is_directory()) {
      // Folders map to nullopt, which keeps empty folders in the tree and lets two snapshots
      // differ on them.
      tree[key] = std::nullopt;
    } else {
      tree[key] = readFile(it->path());
    }
  }
  return tree;
}

namespace {
std::uint32_t le32(const Bytes& b, std::size_t at) {
  // The top byte is cast before the shift so a byte of 0x80 or more is not shifted into the sign
  // bit of int; for bytes 10 00 00 00 the result is 16.
  return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | static_cast<std::uint32_t>(b.at(at + 3)) << 24;
}
void putLe32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
}  // namespace

ContainerView readContainer(const fs::path& container) {
  ContainerView view;
  view.bytes = readFile(container);
  view.endOffset = le32(view.bytes, 0);
  view.dataOffset = le32(view.bytes, 4);
  view.directories = le32(view.bytes, 8);
  view.files = le32(view.bytes, 12);
  // Byte 58 is 16 bytes of integers plus 42 bytes of fixed text, so lines start at the
  // LastDateTime line.
  const std::string text(view.bytes.begin() + 58, view.bytes.begin() + view.dataOffset);
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    view.lines.push_back(line);
    // A final piece without a newline sets pos past the end and ends the loop, so "a\r\nb\r\n"
    // gives only "a" and "b".
    pos = end + 1;
  }
  return view;
}

Bytes buildContainer(const HandMade& parts) {
  // Sixteen zero bytes hold the place of the four integers that are filled in once the body's size
  // is known.
  std::string head(16, '\0');
  head += "\r\n";
  head += '\x01';
  head += '\0';
  // The count keeps the trailing NUL, which a plain append of a literal would drop; the next
  // line's four bytes likewise.
  head.append("_ZUV_Cloud_Data\0", 16);
  head.append("\x64\0\0\0", 4);
  head += "PassWord:Marigold\nLastDateTime:Sunday, December 13, 2026\n\r\n";
  if (parts.folderLine) head += "B_:/home/user/root\r\n";
  for (const auto* lines : {&parts.directories, &parts.paths, &parts.descriptions})
    for (const std::string& line : *lines) head += line + "\r\n";
  Bytes bytes(head.begin(), head.end());
  const auto dataOffset = static_cast<std::uint32_t>(bytes.size());
  bytes.insert(bytes.end(), parts.data.begin(), parts.data.end());
  // A zero end or data offset is derived from the bytes just built. Any other value is written as
  // given, so an offset can point past the file.
  putLe32(bytes, 0, parts.endOffset ? parts.endOffset : static_cast<std::uint32_t>(bytes.size()));
  putLe32(bytes, 4, parts.dataOffset ? parts.dataOffset : dataOffset);
  putLe32(bytes, 8, static_cast<std::uint32_t>(parts.directories.size()));
  putLe32(bytes, 12, static_cast<std::uint32_t>(parts.paths.size()));
  return bytes;
}

}  // namespace zuv::test
