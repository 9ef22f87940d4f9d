// The cloud container: a whole folder tree packed into one file, so that it
// can go through the cipher cascade like a single file and be unpacked again
// on the other side.
//
// Layout (integers unsigned 32-bit little-endian, offsets from the start of
// the file, texts in the local encoding):
//   0   end offset (the container's length)      4   data offset
//   8   directory count D                        12  file count F
//   16  CR LF, 0x01, 0x00, "_ZUV_Cloud_Data\0", the value 100
//   40  "PassWord:Marigold\n"  (the format line; a wrong key garbles it)
//   58  "LastDateTime:" date LF, CR LF, "B_:" full folder path CR LF,
//       D directory lines, F path lines, F description lines (each CR LF),
//   data offset: the F files' contents back to back.
// Directory lines are the folder's name, then name\sub\... for every
// subfolder at any depth; path lines are relative to the folder; the
// description line of file n is "J_:" n ":" path TAB length TAB mtime TAB
// ctime. Empty files are left out, empty folders are listed.
//
// A container comes from outside (it is downloaded), so the unpacker checks
// everything before it creates anything: every name must be a plain name,
// every target stays under the output folder, no symbolic link is followed,
// and the lengths must agree with the file's real size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace zuv {

inline constexpr const char* kContainerExtension = ".zuv";
inline constexpr const char* kContainerTag = "_ZUV_Cloud_Data";  // 16 bytes with its zero
inline constexpr std::uint32_t kContainerVersion = 100;
inline constexpr const char* kContainerFormatLine = "PassWord:Marigold\n";
inline constexpr std::size_t kContainerFixedBytes = 58;  // up to and including the format line

// Packs the folder at `folder` (local encoding) into <folder>\<name>.zuv
// (<name>-2.zuv, -3, ... when that name is taken: nothing of the user's is
// replaced) and returns that container's local path. Nothing is returned, and no
// container is left behind, when packing fails (the reason was shown).
std::optional<std::string> PackFolder(const std::string& folder, Ui& ui);

enum class UnpackStatus {
  Done,     // every folder and file written
  Skipped,  // this container was refused or the user cancelled; go on
  Abort,    // the whole unpacking ends
};

// Unpacks one container into the existing `outputFolder` (both local).
UnpackStatus UnpackContainer(const std::string& container, const std::string& outputFolder, Ui& ui);

// Unpacks the containers in order until one ends the unpacking. True when
// every container was unpacked.
bool UnpackContainers(const std::vector<std::string>& containers, const std::string& outputFolder, Ui& ui);

// `localPath` cut at its backslashes; a backslash that is the second byte of
// a double-byte character does not cut.
std::vector<std::string> SplitLocalPath(const std::string& localPath);

}  // namespace zuv
