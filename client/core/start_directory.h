// The start directory's fixed layout: the folders a ready start directory
// holds (the databases' folders, .\temp, the cipher cascade's working
// folders, the cloud output folders) and its dummy texts. `zuv init`, the
// windows' first start, the cascade and the cloud commands all take the
// layout from here.
//
// The folders hold mail, decrypted text and stage files: each one made here
// is private (mode 0700). Existing folders and files are the user's and are
// left as they are.
#pragma once

#include <filesystem>
#include <string>

namespace zuv {

// The cloud commands' output folders when the dialog leaves them empty.
inline constexpr const char* kDefaultEncryptFolder = "WebEncrypt";
inline constexpr const char* kDefaultDecryptFolder = "WebDecrypt";

// The cascade's working folder `folder` (0..5): ".\ecws\ec3" for
// encryption, ".\dcws\dc3" for decryption (local paths).
std::string CascadeFolder(bool encryption, int folder);

// Makes `root` a ready start directory: every folder of the layout that is
// missing (mode 0700), and the dummy texts that are missing (empty). An
// empty text on success, else what could not be made.
std::string MakeStartDirectory(const std::filesystem::path& root);

// Whether `root` is a start directory: it holds the mailbox window's
// document file (dummy2.txt), which the windows need to open the mailbox.
bool IsStartDirectory(const std::filesystem::path& root);

}  // namespace zuv
