// The mail and message-id side of CSQMailBoxDoc, and the opening of all
// three databases. The statement texts follow the client's catalogue word for
// word except that each formatted value ('%d', '%s') is a bound parameter.
#include "core/mail_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/file_io.h"
#include "platform/local_encoding.h"
#include "platform/paths.h"

namespace zuv {

namespace {

// Schemas, executed as they stand on every opening; the failure of an
// existing table is ignored.
constexpr const char* kCreateMailTbl =
    "create table MailTbl (id INTEGER PRIMARY KEY, attach varchar(80), subject varchar(80),addressfrom "
    "varchar(80),addressto varchar(80),date varchar(60),size integer,priority integer, read integer, state integer, "
    "alldata blob);";
constexpr const char* kCreateAddrTbl =
    "create table AddrTbl (id INTEGER PRIMARY KEY, name varchar(20), address varchar(40), org varchar(20), ecprg1 "
    "varchar(20),eckey1 varchar(40), ecprg2 varchar(20),eckey2 varchar(40), ecprg3 varchar(20),eckey3 varchar(40), "
    "ecprg4 varchar(20),eckey4 varchar(40), ecprg5 varchar(20),eckey5 varchar(40), dcprg1 varchar(20),dckey1 "
    "varchar(40), dcprg2 varchar(20),dckey2 varchar(40), dcprg3 varchar(20),dckey3 varchar(40), dcprg4 "
    "varchar(20),dckey4 varchar(40), dcprg5 varchar(20),dckey5 varchar(40), notes varchar(40));";
constexpr const char* kCreateMessIDTbl = "create table MessIDTbl (id INTEGER PRIMARY KEY, messid varchar(256));";
// A new mail database gets 8 KiB pages: a stored message lies in a chain of
// overflow pages read one page at a time, and 8 KiB pages read a large
// message in some two thirds of the time 4 KiB pages take, while storing
// a message of a few tens of kilobytes costs about as much as before (larger
// pages would slow that down). Only a database without tables takes the
// setting; an existing one keeps its page size.
constexpr const char* kMailPageSize = "PRAGMA page_size=8192;";

constexpr const char* kInsertMail =
    "insert into MailTbl (attach,subject,addressfrom,addressto,date,size,priority,read,state,alldata) values "
    "(?,?,?,?,?,?,?,?,?,?);";
// The list names its ten columns instead of "select *": a folder list never
// shows alldata, and leaving it out keeps SQLite from reading every stored
// message (its overflow pages) each time a folder is opened. The column
// order is MailTbl's, so the indices are those of "select *".
constexpr const char* kListFolder =
    "select id,attach,subject,addressfrom,addressto,date,size,priority,read,state from MailTbl where state=?;";
// length() of a blob is read from the record's header, without its overflow pages.
constexpr const char* kListLengths = "select id,length(alldata) from MailTbl;";
constexpr const char* kListRow =
    "select id,attach,subject,addressfrom,addressto,date,size,priority,read,state from MailTbl where id=?;";
constexpr const char* kFetchMessage = "select * from MailTbl where id=?;";
// Only a row that changes is written: SQLite rewrites the whole row, the
// stored message included, on every update.
constexpr const char* kMarkRead = "update MailTbl set read=? where id =? and read is not ?;";
constexpr const char* kMoveMessage = "UPDATE MailTbl SET state=? WHERE id = ?;";
constexpr const char* kDeleteMessage = "DELETE FROM MailTbl WHERE id =?;";
constexpr const char* kDeleteFolder = "DELETE FROM MailTbl WHERE state=?;";
constexpr const char* kFindMessageId = "select * from MessIDTbl where messid=?;";
constexpr const char* kAddMessageId = "insert into MessIDTbl (messid) values (?);";

constexpr int kAllDataColumn = 10;

// Opens one database and creates its table; false (after the message) when
// it cannot be opened.
bool openStore(SqliteConnection& connection, const std::string& localPath, const char* createSql, Ui& ui,
               const char* failureText, const char* newFileSql = nullptr) {
  // The database holds mail and keys' names: created private (SQLite gives
  // its journal the database file's mode). A failure here shows at the open.
  makePrivateFile(localPath);
  if (connection.open(nativePath(localPath)) != SQLITE_OK) {
    ui.message(failureText, {}, Buttons::Ok);
    return false;
  }
  if (newFileSql) connection.exec(newFileSql);
  connection.exec(createSql);
  return true;
}

// Runs a statement whose only parameter is one integer.
int runWithInt(const SqliteConnection& connection, const char* sql, std::int64_t value) {
  SqliteStatement statement(connection, sql);
  statement.bindInt(1, value);
  return statement.run();
}

// The alldata bytes of one message. A stored blob is read where it lies,
// never copied whole by SQLite first; any other value (NULL, text, a
// number) comes through the statement.
class StoredBytes {
 public:
  // SQLITE_NOTFOUND when there is no such message.
  int open(const SqliteConnection& mail, std::int64_t id) {
    sqlite3_blob* raw = nullptr;
    if (sqlite3_blob_open(mail.handle(), "main", "MailTbl", "alldata", id, 0, &raw) == SQLITE_OK) {
      blob_.reset(raw);
      size_ = static_cast<std::size_t>(sqlite3_blob_bytes(raw));
      return SQLITE_OK;
    }
    SqliteStatement& fetch = fetch_.emplace(mail, kFetchMessage);
    fetch.bindInt(1, id);
    if (!fetch.step()) return fetch.status() != SQLITE_OK ? fetch.status() : SQLITE_NOTFOUND;
    bytes_ = fetch.columnBytes(kAllDataColumn);
    size_ = bytes_.size();
    return SQLITE_OK;
  }
  std::size_t size() const { return size_; }
  // Copies `n` bytes from `offset` on to `to`.
  int read(char* to, std::size_t n, std::size_t offset) {
    if (n == 0) return SQLITE_OK;
    if (blob_) return sqlite3_blob_read(blob_.get(), to, static_cast<int>(n), static_cast<int>(offset));
    std::memcpy(to, bytes_.data() + offset, n);
    return SQLITE_OK;
  }

 private:
  std::unique_ptr<sqlite3_blob, decltype(&sqlite3_blob_close)> blob_{nullptr, sqlite3_blob_close};
  std::optional<SqliteStatement> fetch_;
  std::string_view bytes_;  // the statement's value
  std::size_t size_ = 0;
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// A message read whole into an sqlite3_malloc buffer, so the blob bind can
// take it over without a copy.
struct MessageBuffer {
  unsigned char* data = nullptr;
  std::uint64_t used = 0;
  std::uint64_t capacity = 0;
  ~MessageBuffer() { sqlite3_free(data); }
  unsigned char* release() {
    unsigned char* d = data;
    data = nullptr;
    return d;
  }
};

enum class ReadResult { Ok, NoMemory, ReadError };

// Reads in pieces of 1024 bytes, keeping 1025 bytes free before each piece
// (one for the terminating zero written after the data). The buffer grows
// to 1024 first, then by an increment that starts at 16384 and doubles with
// every growth, the first one included.
ReadResult readWhole(std::FILE* file, MessageBuffer& buffer) {
  constexpr std::uint64_t kPiece = 1024;
  std::uint64_t increment = 16384;
  for (;;) {
    while (buffer.capacity - buffer.used < kPiece + 1) {
      const std::uint64_t grown = buffer.capacity == 0 ? kPiece : buffer.capacity + increment;
      increment *= 2;
      void* moved = sqlite3_realloc64(buffer.data, grown);
      if (moved == nullptr) return ReadResult::NoMemory;
      buffer.data = static_cast<unsigned char*>(moved);
      buffer.capacity = grown;
    }
    const std::size_t got = std::fread(buffer.data + buffer.used, 1, kPiece, file);
    buffer.used += got;
    buffer.data[buffer.used] = 0;
    if (got < kPiece) return std::ferror(file) ? ReadResult::ReadError : ReadResult::Ok;
  }
}

void readText(const SqliteStatement& statement, int column, std::string& out) {
  if (statement.columnType(column) == SQLITE_TEXT) out.assign(statement.columnBytes(column));
}

std::optional<std::int64_t> intColumn(const SqliteStatement& statement, int column) {
  if (statement.columnType(column) != SQLITE_INTEGER) return std::nullopt;
  return statement.columnInt(column);
}

}  // namespace

std::string AttachColumnFor(const std::string& mediaType) {
  return mediaType == "multipart/mixed" ? localFromUtf8("＠") : std::string();
}

CSQMailBoxDoc::CSQMailBoxDoc(const AppSettings& settings, Ui& ui) : ui_(ui) {
  addressRow_.clear();
  // Each database opens only after the one before it did.
  if (openStore(mail_, settings.mailDbPath, kCreateMailTbl, ui_, "Can't open database:", kMailPageSize) &&
      openStore(address_, settings.addressDbPath, kCreateAddrTbl, ui_, "Can't open Address Book.")) {
    openStore(messageId_, settings.messageIdDbPath, kCreateMessIDTbl, ui_, "Can't open Message ID.");
  }
}

void CSQMailBoxDoc::SetPending(MailColumn column, std::string_view value) {
  pending_.at(static_cast<std::size_t>(column)) = cutLocalText(value, kPendingBytes);
}

const std::string& CSQMailBoxDoc::Pending(MailColumn column) const {
  return pending_.at(static_cast<std::size_t>(column));
}

int CSQMailBoxDoc::StoreMessage(const std::string& path) {
  FilePtr file(std::fopen(nativePath(path).c_str(), "rb"));
  if (!file) {
    ui_.message("Can't open data: " + path + "\n", {}, Buttons::Ok);
    return SQLITE_CANTOPEN;
  }
  // The pieces stay 1024 bytes; a larger stream buffer only saves system calls.
  std::setvbuf(file.get(), nullptr, _IOFBF, 64 * 1024);
  MessageBuffer buffer;
  switch (readWhole(file.get(), buffer)) {
    case ReadResult::Ok:
      break;
    case ReadResult::NoMemory:
      ui_.message("Can't allocate memory in addmem", {}, Buttons::Ok);
      return SQLITE_NOMEM;
    case ReadResult::ReadError:
      ui_.message("Can't open data: " + path + "\n", {}, Buttons::Ok);
      return SQLITE_IOERR;
  }
  file.reset();

  SqliteStatement insert(mail_, kInsertMail);
  for (int i = 0; i < kPendingColumns; ++i) insert.bindText(i + 1, pending_[static_cast<std::size_t>(i)]);
  insert.bindOwnedBlob(kAllDataColumn, buffer.release(), buffer.used);
  const int rc = insert.run();
  const int finalized = insert.finalize();
  return rc != SQLITE_OK ? rc : finalized;
}

std::int64_t CSQMailBoxDoc::LastStoredId() const {
  return mail_.isOpen() ? sqlite3_last_insert_rowid(mail_.handle()) : 0;
}

std::vector<std::pair<std::int64_t, std::int64_t>> CSQMailBoxDoc::ListStoredLengths() {
  std::vector<std::pair<std::int64_t, std::int64_t>> lengths;
  SqliteStatement list(mail_, kListLengths);
  while (list.step()) lengths.emplace_back(list.columnInt(0), list.columnInt(1));
  return lengths;
}

int CSQMailBoxDoc::BeginBatch() { return mail_.exec("BEGIN"); }

int CSQMailBoxDoc::EndBatch() { return mail_.exec("COMMIT"); }
namespace {

MailListRow listRow(const SqliteStatement& list) {
  MailListRow row;
  row.id = list.columnInt(0);
  readText(list, 1, row.attach);
  readText(list, 2, row.subject);
  readText(list, 3, row.addressFrom);
  readText(list, 4, row.addressTo);
  readText(list, 5, row.date);
  row.size = intColumn(list, 6);
  row.priority = intColumn(list, 7);
  row.read = intColumn(list, 8);
  row.state = intColumn(list, 9);
  return row;
}

}  // namespace

std::vector<MailListRow> CSQMailBoxDoc::ListFolder(int state) {
  std::vector<MailListRow> rows;
  SqliteStatement list(mail_, kListFolder);
  list.bindInt(1, state);
  while (list.step()) rows.push_back(listRow(list));
  return rows;
}

std::optional<MailListRow> CSQMailBoxDoc::ListRow(std::int64_t id) {
  SqliteStatement list(mail_, kListRow);
  list.bindInt(1, id);
  if (!list.step()) return std::nullopt;
  return listRow(list);
}

int StoreSentMessage(CSQMailBoxDoc& doc, const std::string& messageText, const SentRecord& record) {
  if (!writePrivateFile(kSendingFile, messageText)) return SQLITE_CANTOPEN;
  const std::pair<MailColumn, const std::string*> values[] = {
      {MailColumn::Subject, &record.subject}, {MailColumn::AddressFrom, &record.from},
      {MailColumn::AddressTo, &record.to},    {MailColumn::Date, &record.date}};
  for (MailColumn empty : {MailColumn::Attach, MailColumn::Size, MailColumn::Read}) doc.SetPending(empty, "");
  for (const auto& [column, value] : values) doc.SetPending(column, *value);
  doc.SetPending(MailColumn::Priority, "2");
  doc.SetPending(MailColumn::State, "2");
  const int stored = doc.StoreMessage(kSendingFile);
  // A plain message must not stay on disk once the folder holds it.
  removeLocalFile(kSendingFile);
  return stored;
}

int CSQMailBoxDoc::FetchMessage(std::int64_t id, const std::string& path) {
  StoredBytes stored;
  if (const int rc = stored.open(mail_, id); rc != SQLITE_OK) return rc;
  // The message may be a decrypted one's source or plain mail: private.
  FilePtr out(createPrivateFile(path));
  if (!out) return SQLITE_CANTOPEN;
  // Copied in pieces, so a large message is never held whole in memory.
  constexpr std::size_t kPiece = 1 << 20;
  std::vector<char> piece(std::min(stored.size(), kPiece));
  for (std::size_t offset = 0; offset < stored.size();) {
    const std::size_t n = std::min(kPiece, stored.size() - offset);
    if (const int rc = stored.read(piece.data(), n, offset); rc != SQLITE_OK) return rc;
    if (std::fwrite(piece.data(), 1, n, out.get()) != n) return SQLITE_IOERR;
    offset += n;
  }
  return std::fclose(out.release()) == 0 ? SQLITE_OK : SQLITE_IOERR;
}

int CSQMailBoxDoc::ReadMessage(std::int64_t id, const std::function<char*(std::size_t)>& room,
                              const std::function<void(const char*, std::size_t)>& piece) {
  if (!mail_.isOpen()) return SQLITE_CANTOPEN;
  StoredBytes stored;
  if (const int rc = stored.open(mail_, id); rc != SQLITE_OK) return rc;
  // Straight into the caller's memory: in one read when nobody waits for
  // pieces, else in pieces large enough that a read's set-up does not count.
  char* to = room(stored.size());
  if (!piece) return stored.read(to, stored.size(), 0);
  constexpr std::size_t kReadPiece = 4 << 20;
  for (std::size_t at = 0; at < stored.size(); at += kReadPiece) {
    const std::size_t count = std::min(kReadPiece, stored.size() - at);
    if (const int rc = stored.read(to + at, count, at); rc != SQLITE_OK) return rc;
    piece(to + at, count);
  }
  return SQLITE_OK;
}

int CSQMailBoxDoc::MarkRead(std::int64_t id) {
  // read and id go in as text, as the formatted statement had them.
  static const std::string kRead = "0";
  const std::string idText = std::to_string(id);
  SqliteStatement update(mail_, kMarkRead);
  update.bindText(1, kRead);
  update.bindText(2, idText);
  update.bindText(3, kRead);
  return update.run();
}

int CSQMailBoxDoc::MoveMessage(std::int64_t id, int state) {
  SqliteStatement update(mail_, kMoveMessage);
  update.bindInt(1, state);
  update.bindInt(2, id);
  return update.run();
}

int CSQMailBoxDoc::DeleteMessage(std::int64_t id) { return runWithInt(mail_, kDeleteMessage, id); }

int CSQMailBoxDoc::DeleteFolderContent(int state) { return runWithInt(mail_, kDeleteFolder, state); }

int CSQMailBoxDoc::CompactMailBox() { return mail_.exec("VACUUM"); }

int CSQMailBoxDoc::FindMessageId(const std::string& uid) {
  SqliteStatement find(messageId_, kFindMessageId);
  find.bindText(1, uid);
  int rows = 0;
  while (find.step()) ++rows;
  return rows;
}

int CSQMailBoxDoc::AddMessageId(const std::string& uid) {
  SqliteStatement insert(messageId_, kAddMessageId);
  insert.bindText(1, uid);
  return insert.run();
}

int WriteMessageFile(CSQMailBoxDoc& doc, std::int64_t id) {
  removeLocalFile(kMimeDataFile);
  return doc.FetchMessage(id, kMimeDataFile);
}

}  // namespace zuv
