// The work behind the four cloud commands once their dialog is closed with
// OK: files (or packed folders) are passed one by one through the
// correspondent's cipher cascade and copied into the output folder; on the
// way back the decrypted containers are unpacked there.
//
// The correspondent is the address-book row FindAddressRow gives for the
// typed address text, and its stages are used as they are: group mode
// never applies to files.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "cloud/selection.h"
#include "core/mail_store.h"
#include "crypt/cipher_cascade.h"
#include "platform/ui.h"

namespace zuv {

enum class CloudKind { Files, Folders };

enum class TransferOutcome {
  Done,              // every entry reached the output folder (and was unpacked)
  NothingSelected,   // shown to the user
  UnknownAddress,    // no address-book row; shown to the user
  StagesRefused,     // a stage name was too long; shown by the cascade
  NoOutputFolder,    // shown to the user
  Incomplete,        // some entry produced no result, or unpacking stopped
};

struct TransferResult {
  TransferOutcome outcome = TransferOutcome::Done;
  std::vector<std::string> written;  // local paths written into the output folder
  std::vector<std::string> failed;   // selected paths that produced nothing
};

// Told after each selected entry is finished: entries done, entries in all.
using TransferProgress = std::function<void(std::size_t done, std::size_t total)>;

// Encrypts the selected files (Folders: containers, which are deleted
// afterwards whatever happened) into the output folder, "WebEncrypt" when
// empty.
TransferResult EncryptForUpload(CSQMailBoxDoc& doc, CipherCascade& cascade, const CloudSelection& selection,
                                CloudKind kind, Ui& ui, const TransferProgress& progress = {});

// Decrypts the selected files into the output folder, "WebDecrypt" when
// empty; Folders then unpacks every decrypted container written there.
TransferResult DecryptForDownload(CSQMailBoxDoc& doc, CipherCascade& cascade, const CloudSelection& selection,
                                  CloudKind kind, Ui& ui, const TransferProgress& progress = {});

// The message a command ends with: what was written where, one path a line
// (the first ten), and how many entries gave nothing (local encoding).
// Empty when nothing was written: the reasons have been shown already.
std::string TransferSummary(const TransferResult& result, bool encrypted);

}  // namespace zuv
