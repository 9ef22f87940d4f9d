// CSQMailBoxDoc: the document behind every client window, holding that
// window's own connections to the three databases (mail, address book,
// downloaded message ids) and every statement the client runs on them.
//
// Opening (the constructor): mail database, then address book, then
// message ids, each created with its table when missing. The first database
// that cannot be opened is reported through the Ui and stops the opening, so
// the databases after it stay closed; statements on a closed database do
// nothing and return SQLITE_CANTOPEN. The folders of the database files are
// never created here: they must exist.
//
// Statements: values are always bound as parameters, never spliced into the
// statement text, so apostrophes, semicolons and CP932 bytes reach the table
// unchanged and no value can change what a statement does. Statement errors
// are not shown to the user; the methods return SQLite's result code
// (SQLITE_OK = 0 on success). Every statement handle is finalized before its
// method returns, so a row stored through one document is seen by another at
// its next query.
//
// Text crosses this interface as CP932 bytes and is stored as those bytes.
// Paths are the client's Windows-style paths, resolved against the start
// directory (the current folder) through nativePath().
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/address_book.h"
#include "core/app_settings.h"
#include "core/sqlite_statement.h"
#include "platform/ui.h"

namespace zuv {

// MailTbl `state`: the folder a message is in.
enum MailState : int { kStateInbox = 1, kStateSent = 2, kStateJunk = 3, kStateTrash = 4 };

// The nine text columns of a MailTbl row that StoreMessage takes from the
// pending values, in column order (MailTbl columns 1 to 9).
enum class MailColumn : int { Attach, Subject, AddressFrom, AddressTo, Date, Size, Priority, Read, State };
inline constexpr int kPendingColumns = 9;
inline constexpr std::size_t kPendingBytes = 127;

// The "＠" column (MailColumn::Attach) of a received message: marked when its
// top-level media type (lower case) is multipart/mixed, the form a body with
// attached files takes; empty otherwise.
std::string AttachColumnFor(const std::string& mediaType);

// One row of a folder list. A text column that holds no text, and an integer
// column that holds no integer, come back empty.
struct MailListRow {
  std::int64_t id = 0;
  std::string attach, subject, addressFrom, addressTo, date;
  std::optional<std::int64_t> size, priority, read, state;
};

// The file a sent message passes through on its way into the sent folder.
inline constexpr const char* kSendingFile = "sending.bin";

// The sent-mail folder's columns that come from the send rather than from
// the message: the send dialog's texts and the time the send began
// ("%Y/%m/%d %H:%M:%S").
struct SentRecord {
  std::string subject, from, to, date;
};

class CSQMailBoxDoc;

// Stores one delivered message in the sent-mail folder: sending.bin is
// replaced by the message text (a new private file, so a write that fails
// can never store an earlier message) and becomes the row's alldata.
// Returns StoreMessage's result, or SQLITE_CANTOPEN when sending.bin cannot
// be written.
int StoreSentMessage(CSQMailBoxDoc& doc, const std::string& messageText, const SentRecord& record);

class CSQMailBoxDoc {
 public:
  CSQMailBoxDoc(const AppSettings& settings, Ui& ui);
  CSQMailBoxDoc(const CSQMailBoxDoc&) = delete;
  CSQMailBoxDoc& operator=(const CSQMailBoxDoc&) = delete;

  bool IsMailOpen() const { return mail_.isOpen(); }
  bool IsAddressBookOpen() const { return address_.isOpen(); }
  bool IsMessageIdOpen() const { return messageId_.isOpen(); }

  // ---- Mail (mail_store.cpp) ----

  // The values StoreMessage writes; each is cut to 127 bytes.
  void SetPending(MailColumn column, std::string_view value);
  const std::string& Pending(MailColumn column) const;

  // Inserts one MailTbl row from the pending values, with the whole content
  // of the file at `path` as alldata. Reports "Can't open data: %s\n" when
  // the file cannot be read and "Can't allocate memory in addmem" when it
  // does not fit in memory; neither stores anything.
  int StoreMessage(const std::string& path);
  // The id of the row the last StoreMessage inserted.
  std::int64_t LastStoredId() const;
  // Every message's id and stored length in bytes, read without reading
  // the messages themselves: what an import compares new mail against.
  std::vector<std::pair<std::int64_t, std::int64_t>> ListStoredLengths();
  // Many stores as one write: between BeginBatch and EndBatch the database
  // syncs once, not once per message. EndBatch makes everything stored
  // since BeginBatch lasting.
  int BeginBatch();
  int EndBatch();

  // The rows of folder `state`, in the order SQLite returns them.
  std::vector<MailListRow> ListFolder(int state);
  // The list columns of message `id`, in whatever folder; nothing when there
  // is no such message.
  std::optional<MailListRow> ListRow(std::int64_t id);
  // Writes alldata of message `id` to the file at `path` (created anew, raw
  // bytes). SQLITE_NOTFOUND when there is no such message (nothing written),
  // SQLITE_CANTOPEN / SQLITE_IOERR when the file cannot be written.
  int FetchMessage(std::int64_t id, const std::string& path);
  // Reads alldata of message `id` into memory: room(n) gives the place for
  // its n bytes, which is filled then, a piece at a time; `piece` (when
  // given) hears of each piece as soon as it is in place. SQLITE_NOTFOUND
  // when there is no such message (room is not called).
  int ReadMessage(std::int64_t id, const std::function<char*(std::size_t)>& room,
                  const std::function<void(const char*, std::size_t)>& piece = {});
  int MarkRead(std::int64_t id);
  int MoveMessage(std::int64_t id, int state);
  int DeleteMessage(std::int64_t id);
  int DeleteFolderContent(int state);
  int CompactMailBox();

  // ---- Downloaded message ids (mail_store.cpp) ----

  // Number of MessIDTbl rows holding exactly `uid`.
  int FindMessageId(const std::string& uid);
  int AddMessageId(const std::string& uid);

  // ---- Address book (address_book.cpp) ----

  // Looks the address inside `text` (ExtractAddress) up; fills the current
  // row from the matching rows (the last one wins; cleared when none) and
  // returns how many matched. The one lookup every site uses (send, display,
  // cloud, the mail filter): an empty address finds nothing, and a row found
  // always has a non-empty address (leading blanks aside) that occurs in
  // `text`.
  int FindAddressRow(std::string_view text);
  // Inserts a row of 24 empty texts, learns its id and marks it pending.
  int InsertEmptyAddressRow();
  // Writes the 24 values of `row` into the row whose id is row.id(); clears
  // the pending mark.
  int UpdateAddressRow(const AddressRow& row);
  // Writes only the given (column, value) pairs into row `id`, whole: the
  // other columns keep what they hold, however long. Clears the pending mark.
  int UpdateAddressFields(std::int64_t id, const std::vector<std::pair<int, std::string>>& fields);
  int DeleteAddressRow(std::int64_t id);
  int CompactAddressBook();
  // Every row, in the order SQLite returns them.
  std::vector<AddressRow> ListAddressRows();

  const AddressRow& CurrentAddressRow() const { return addressRow_; }
  AddressRow& CurrentAddressRow() { return addressRow_; }
  // An empty row made by InsertEmptyAddressRow and not yet updated.
  bool NewRowPending() const { return newRowPending_; }
  const std::string& NewRowId() const { return newRowId_; }

 private:
  Ui& ui_;
  SqliteConnection mail_, address_, messageId_;
  std::array<std::string, kPendingColumns> pending_;
  AddressRow addressRow_;
  bool newRowPending_ = false;
  std::string newRowId_;
};

// The message file a display reads: a click in the mailbox window writes
// the selected message there.
inline constexpr const char* kMimeDataFile = ".\\temp\\mimedata.txt";

// Writes the stored message `id` to kMimeDataFile as the mailbox window does
// before a display: the old file goes first, then the alldata bytes are
// written anew. SQLite's result code (SQLITE_NOTFOUND when there is no such
// message).
int WriteMessageFile(CSQMailBoxDoc& doc, std::int64_t id);

}  // namespace zuv
