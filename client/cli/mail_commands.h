// What the commands over the mail store share: opening the store from the
// start directory's settings, reporting failures, printing tab-separated
// records (mail_commands.cpp), and loading a stored message the way the
// mailbox window does (stored_message.cpp, the only part that needs the
// mime library).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "core/mail_store.h"
#include "mime/multipart.h"

namespace zuv::cli {

// A failure the command reports as "zuv NAME: text" with exit status 1.
struct MailCommandFailure {
  std::string text;
};

// Runs `body`, turning a MailCommandFailure into its report.
int runMailCommand(const char* name, Context& context, int (*body)(Context&));

struct MailStore {
  AppSettings settings;
  std::unique_ptr<CSQMailBoxDoc> doc;
};

// Settings from the start directory, then the document over the databases.
// Fails when the mail database cannot be opened (the reason was shown).
MailStore openMailStore(Context& context);

// A stored message as a display loads it.
struct StoredMessage {
  MailStore store;
  std::int64_t id = 0;
  std::unique_ptr<CMailMessage> message;
  int loaded = 0;  // LoadMessage's result
};

// What opening a stored message does to its row: nothing, or mark it read
// first, as a click on it in the mailbox window does.
enum class RowUpdate { None, MarkRead };

// For a command whose one word is a message number (a MailTbl id): opens
// the store, writes the message to .\temp\mimedata.txt and loads it.
// Fails when there is no such message or the file cannot be written.
StoredMessage openStoredMessage(Context& context, RowUpdate update = RowUpdate::None);

// One line: the local-encoding fields joined by tabs, printed as UTF-8. A
// tab, CR or LF inside a field is printed as \t, \r or \n, so a record
// stays one line; every other control character (ESC, DEL, the C1 controls)
// as \xHH or \u00HH, so a sender's escape sequence reaches the terminal as
// visible text, never as a command to it.
void printRecord(const std::vector<std::string>& fields);

// The same for fields that are UTF-8 already.
void printUtf8Record(const std::vector<std::string>& fields);

// The folder words of the command line: inbox, sent, junk, trash and their
// MailTbl states. folderArg throws a UsageError for any other word.
int folderArg(const std::string& word);
std::string folderWord(int state);

// A UTF-8 option value in the local encoding; characters CP932 lacks become
// "?", which "zuv COMMAND: --OPTION: ..." on standard error points out.
std::string localOptionText(const char* command, const std::string& option, const std::string& utf8);

// The --attach values as local-encoding paths, checked: at most as many as
// the send dialog takes, each at most kMaxAttachmentPath bytes, and every
// name one the local encoding can hold (a "?" standing in for a character
// would name another file). A UsageError says which rule failed.
std::vector<std::string> attachmentOptions(const Args& args);

// A message, row or part number given as a word: 1 to 18 decimal digits,
// else a UsageError "NAME must be a KIND number, not '...'".
std::int64_t numberArg(const std::string& text, const std::string& name, const std::string& kind);

// A path given on the command line as a local-encoding path; a
// MailCommandFailure "NAME: the name has a character CP932 cannot write"
// when the local encoding cannot hold it (another name would be opened).
std::string localPathArg(const std::string& utf8);

// The word of --encode: auto, mime, base64 or uuencode (else a UsageError).
EncodeMethod encodeMethodArg(const std::string& word);

}  // namespace zuv::cli
