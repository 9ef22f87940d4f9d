// Bringing mail in from other programs: an mbox file, a Maildir folder,
// single message files (.eml) and folders of them. Every message is stored
// as a received one (the list columns from its header, priority 2, state
// the chosen folder), in input order, and streamed through a work file, so
// an input of any size costs the memory of its largest message only.
//
// A message already in the store with the same bytes (so the same
// Message-ID too) is skipped: a second import of the same input adds
// nothing. A message that cannot be stored is reported with its position
// and the run goes on. After each message the listener hears what happened
// and may stop the run there: what was stored stays stored.
//
// Read state: an mbox message's Status field (an 'R' in it), a Maildir
// file's "S" flag; anything else comes in unread. The Status line an mbox
// export puts first in a message is the mbox's, not the message's: it is
// taken off again, so an export read back gives the same stored bytes.
//
// Names found in the input (file names in a Maildir, anything in a
// message) are never made into paths: a Maildir's files are opened by the
// entries its listing gave, and every message is copied to the one work
// file before it is stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/mail_store.h"
#include "mime/mail_header.h"
#include "platform/ui.h"

namespace zuv {

// The file every imported message passes through on its way into the store.
inline constexpr const char* kImportWorkFile = "import.bin";

// Stores the message in the file at `localPath` as a received one: subject,
// from, to and date from `header`, `size` bytes, priority 2, state `folder`,
// read or unread. StoreMessage's result.
int StoreReceivedMessage(CSQMailBoxDoc& doc, const CMailHeaderInfo& header, std::uint64_t size, int folder, bool read,
                         const std::string& localPath);

enum class ImportOutcome { Stored, Skipped, Failed };

// One message of the input, as the run reports it.
struct ImportStep {
  std::size_t position = 0;  // from 1, in input order
  ImportOutcome outcome = ImportOutcome::Failed;
  std::int64_t id = 0;       // the new row, when stored
  std::string subject;       // decoded, for a progress line
  std::string problem;       // why it failed
};

// Hears of each message; false stops the run before the next one.
using ImportListener = std::function<bool(const ImportStep&)>;

struct ImportResult {
  std::size_t stored = 0, skipped = 0, failed = 0;
  bool stopped = false;  // the listener stopped the run
  std::string problem;   // the input as a whole could not be read; nothing was
};

class MailImporter {
 public:
  MailImporter(CSQMailBoxDoc& doc, Ui& ui, int folder, ImportListener listener);
  ~MailImporter();
  MailImporter(const MailImporter&) = delete;
  MailImporter& operator=(const MailImporter&) = delete;

  // Local (CP932) paths, as the user gave them.
  ImportResult importMbox(const std::string& file);
  ImportResult importMaildir(const std::string& folder);
  // Message files; a folder among them stands for its *.eml files, in name order.
  ImportResult importFiles(const std::vector<std::string>& paths);

  class Message;  // one message on its way in (mail_import.cpp)

 private:
  friend class Message;
  // Stores (or skips, or fails) the message now in the work file and
  // reports it to the listener.
  void finishMessage(Message& message);
  bool alreadyStored(std::int64_t size);
  // One message file; `name` says which in a failure report.
  void importFile(const std::string& name, const std::filesystem::path& path, bool read);
  // Ends the batch of stores under way, if any.
  void commit();
  void report(ImportStep step);

  CSQMailBoxDoc& doc_;
  Ui& ui_;
  int folder_;
  ImportListener listener_;
  ImportResult result_;
  std::size_t position_ = 0;
  std::size_t sinceCommit_ = 0;
  bool batch_ = false;
  // Stored lengths, each with the ids of the messages that long.
  std::unordered_multimap<std::int64_t, std::int64_t> lengths_;
};

}  // namespace zuv
