// Taking mail out: every message of one folder, byte for byte as stored
// (an encrypted message stays encrypted), into an mbox file or a Maildir
// folder that any mail program reads.
//
// mbox (mboxrd): each message opens with "From ADDRESS DATE" (the sender's
// address, the message's date in asctime form), then "Status: RO" (read) or
// "Status: O" (unread) as its first line, its lines starting ">...From "
// get one more '>', and an empty line follows it. The file is written
// under a temporary name beside the target and renamed into place only
// when every message is in, so a failed or stopped export leaves no half
// file; an existing target is replaced then.
//
// Maildir: tmp/, new/ and cur/ are made as needed; each message is written
// in tmp/ and renamed into cur/ with the "S" flag when read. File names are
// made here (time, run number, sequence), never from the mail.
//
// Reading an export back (mail_import) gives the same stored bytes and read
// states, except that a message without a final line end gains one in an
// mbox.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "core/mail_store.h"

namespace zuv {

// After each message: how many are out, of how many. False stops the export.
using ExportListener = std::function<bool(std::size_t done, std::size_t total)>;

struct ExportResult {
  std::size_t written = 0;
  bool stopped = false;
  std::string problem;  // why the export failed; empty when it did not
};

// `target` is a local (CP932) path.
ExportResult ExportMbox(CSQMailBoxDoc& doc, int folder, const std::string& target, const ExportListener& listener);
ExportResult ExportMaildir(CSQMailBoxDoc& doc, int folder, const std::string& target, const ExportListener& listener);

}  // namespace zuv
