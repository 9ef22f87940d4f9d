// AddressRow, the address rules, and the address-book statements of
// CSQMailBoxDoc. Statement texts follow the client's catalogue word for word
// except that each quoted or formatted value is a bound parameter.
#include "core/address_book.h"

#include <algorithm>
#include <stdexcept>

#include "core/mail_store.h"

namespace zuv {

namespace {

constexpr std::size_t kShortHeld = 21;  // name, org, programs, the id's decimal text
constexpr std::size_t kLongHeld = 41;   // address, key files, notes
constexpr std::size_t kAddressBytes = 255;

constexpr AddrColumnInfo kColumns[kAddrColumns] = {
    {"id", kShortHeld, 0},
    {"name", kShortHeld, kShortHeld - 1},
    {"address", kLongHeld, kLongHeld - 1},
    {"org", kShortHeld, kShortHeld - 1},
    {"ecprg1", kShortHeld, kShortHeld - 1}, {"eckey1", kLongHeld, kLongHeld - 1},
    {"ecprg2", kShortHeld, kShortHeld - 1}, {"eckey2", kLongHeld, kLongHeld - 1},
    {"ecprg3", kShortHeld, kShortHeld - 1}, {"eckey3", kLongHeld, kLongHeld - 1},
    {"ecprg4", kShortHeld, kShortHeld - 1}, {"eckey4", kLongHeld, kLongHeld - 1},
    {"ecprg5", kShortHeld, kShortHeld - 1}, {"eckey5", kLongHeld, kLongHeld - 1},
    {"dcprg1", kShortHeld, kShortHeld - 1}, {"dckey1", kLongHeld, kLongHeld - 1},
    {"dcprg2", kShortHeld, kShortHeld - 1}, {"dckey2", kLongHeld, kLongHeld - 1},
    {"dcprg3", kShortHeld, kShortHeld - 1}, {"dckey3", kLongHeld, kLongHeld - 1},
    {"dcprg4", kShortHeld, kShortHeld - 1}, {"dckey4", kLongHeld, kLongHeld - 1},
    {"dcprg5", kShortHeld, kShortHeld - 1}, {"dckey5", kLongHeld, kLongHeld - 1},
    {"notes", kLongHeld, kLongHeld - 1},
};

// Blanks before a stored address (written by other means) do not hide it.
constexpr const char* kFindAddress = "select * from AddrTbl where ltrim(address, ' ' || char(9))=?;";
constexpr const char* kInsertEmpty =
    "insert into AddrTbl (name,address,org,ecprg1,eckey1,ecprg2,eckey2,ecprg3,eckey3,ecprg4,eckey4, ecprg5,eckey5, "
    "dcprg1,dckey1 , dcprg2,dckey2 , dcprg3 ,dckey3, dcprg4 ,dckey4 , dcprg5,dckey5 , notes) values (?,?,?,?,? "
    ",?,?,?,?,? ,?,?,?,?,? ,?,?,?,?,? ,?,?,?,?);";
constexpr const char* kSelectAll = "select * from AddrTbl;";
constexpr const char* kUpdateRow =
    "update AddrTbl set name=?,address=?,org=?,ecprg1=?,eckey1=?,ecprg2=?,eckey2=?,ecprg3=?,eckey3=?,ecprg4=?,"
    "eckey4=?, ecprg5=?,eckey5=?, dcprg1=?,dckey1=? , dcprg2=?,dckey2=? , dcprg3=? ,dckey3=?, dcprg4=? ,dckey4=? , "
    "dcprg5=?,dckey5=? , notes=? where id =?;";
constexpr const char* kDeleteRow = "delete from AddrTbl where id=?;";

bool isLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The text between the first `open` and the first `close` of `text` (`open`
// is known to be there).
std::string_view between(std::string_view text, char open, char close) {
  const std::size_t from = text.find(open) + 1;
  const std::size_t to = text.find(close);
  if (to == std::string_view::npos) return text.substr(from);
  return to < from ? std::string_view() : text.substr(from, to - from);
}

// Copies a result row into `row`: text columns only when they hold text,
// the id only when it holds an integer; anything else leaves the field as it
// was.
void readAddressColumns(const SqliteStatement& statement, AddressRow& row) {
  const int columns = std::min(statement.columnCount(), kAddrColumns);
  if (columns > kAddrId && statement.columnType(kAddrId) == SQLITE_INTEGER) {
    row.set(kAddrId, std::to_string(statement.columnInt(kAddrId)));
  }
  for (int c = kAddrName; c < columns; ++c) {
    if (statement.columnType(c) == SQLITE_TEXT) row.set(c, statement.columnBytes(c));
  }
}

}  // namespace

const AddrColumnInfo& addrColumnInfo(int column) {
  if (column < 0 || column >= kAddrColumns) throw std::out_of_range("AddrTbl column");
  return kColumns[column];
}

std::string fitLocalField(std::string_view text, std::size_t maxBytes) {
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t next = end + (isLeadByte(static_cast<unsigned char>(text[end])) ? 2 : 1);
    if (next > maxBytes) break;
    end = std::min(next, text.size());
  }
  return std::string(text.substr(0, end));
}

std::string ExtractAddress(std::string_view text) {
  // '<', '>', '(' and ')' lie below 0x40, so none of them can be the second
  // byte of a CP932 character: a plain byte search is safe.
  std::string_view address;
  if (text.find('<') != std::string_view::npos) {
    address = between(text, '<', '>');
  } else if (text.find('(') != std::string_view::npos) {
    address = between(text, '(', ')');
  } else {
    std::size_t start = 0;
    while (start < text.size() && isBlank(text[start])) ++start;
    address = text.substr(start);
  }
  return fitLocalField(address, kAddressBytes);
}

void AddressRow::set(int column, std::string_view value) {
  fields_.at(static_cast<std::size_t>(column)) = fitLocalField(value, addrColumnInfo(column).held);
}

void AddressRow::clear() {
  for (auto& field : fields_) field.clear();
}

int CSQMailBoxDoc::FindAddressRow(std::string_view text) {
  const std::string address = ExtractAddress(text);
  addressRow_.clear();
  SqliteStatement find(address_, kFindAddress);
  find.bindText(1, address);
  int rows = 0;
  while (find.step()) {
    ++rows;
    readAddressColumns(find, addressRow_);
  }
  return rows;
}

int CSQMailBoxDoc::InsertEmptyAddressRow() {
  static const std::string kEmpty;
  SqliteStatement insert(address_, kInsertEmpty);
  for (int i = 1; i < kAddrColumns; ++i) insert.bindText(i, kEmpty);
  const int rc = insert.run();
  insert.finalize();
  // A failed insert must not pass the last existing row off as the new one:
  // registering the form would then overwrite it.
  if (rc != SQLITE_OK) return rc;
  // The new row is the last one "select *" returns (rowid order).
  const std::vector<AddressRow> rows = ListAddressRows();
  newRowId_ = rows.empty() ? std::string() : rows.back().id();
  newRowPending_ = true;
  return rc;
}

int CSQMailBoxDoc::UpdateAddressRow(const AddressRow& row) {
  SqliteStatement update(address_, kUpdateRow);
  for (int c = kAddrName; c < kAddrColumns; ++c) update.bindText(c, row.get(c));
  // The id goes in as text, as the formatted statement had it.
  update.bindText(kAddrColumns, row.id());
  newRowPending_ = false;
  return update.run();
}

int CSQMailBoxDoc::UpdateAddressFields(std::int64_t id, const std::vector<std::pair<int, std::string>>& fields) {
  newRowPending_ = false;
  if (fields.empty()) return SQLITE_OK;
  // Column names come from the fixed table, never from the caller's text.
  std::string sql = "update AddrTbl set ";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    sql += std::string(i == 0 ? "" : ",") + addrColumnInfo(fields[i].first).name + "=?";
  }
  sql += " where id=?;";
  SqliteStatement update(address_, sql);
  int index = 1;
  for (const auto& [column, value] : fields) {
    if (column <= kAddrId) throw std::out_of_range("AddrTbl column");
    update.bindText(index++, value);
  }
  update.bindInt(index, id);
  return update.run();
}

int CSQMailBoxDoc::DeleteAddressRow(std::int64_t id) {
  SqliteStatement remove(address_, kDeleteRow);
  remove.bindInt(1, id);
  return remove.run();
}

int CSQMailBoxDoc::CompactAddressBook() { return address_.exec("VACUUM"); }

std::vector<AddressRow> CSQMailBoxDoc::ListAddressRows() {
  std::vector<AddressRow> rows;
  SqliteStatement all(address_, kSelectAll);
  while (all.step()) readAddressColumns(all, rows.emplace_back());
  return rows;
}

bool AddressOccursIn(const AddressRow& row, std::string_view text) {
  std::string_view address = row.get(kAddrAddress);
  address.remove_prefix(std::min(address.find_first_not_of(" \t"), address.size()));
  return !address.empty() && text.find(address) != std::string_view::npos;
}

}  // namespace zuv
