#include "core/sqlite_statement.h"

namespace zuv {

int SqliteConnection::open(const std::filesystem::path& file) {
  close();
  const int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // sqlite3_open_v2 hands back a handle even on failure; it must be closed.
  if (rc != SQLITE_OK) {
    close();
    return rc;
  }
  // The windows and zuv share the databases: a statement waits for another
  // connection's lock instead of failing at once.
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  return rc;
}

void SqliteConnection::close() {
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
}

int SqliteConnection::exec(const char* sql) const {
  if (db_ == nullptr) return SQLITE_CANTOPEN;
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
}

SqliteStatement::SqliteStatement(const SqliteConnection& connection, std::string_view sql) {
  if (!connection.isOpen()) {
    status_ = SQLITE_CANTOPEN;
    return;
  }
  note(sqlite3_prepare_v2(connection.handle(), sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr));
}

SqliteStatement::~SqliteStatement() { finalize(); }

void SqliteStatement::note(int rc) {
  if (status_ == SQLITE_OK && rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) status_ = rc;
}

void SqliteStatement::bindText(int index, const std::string& text) {
  if (stmt_ == nullptr) return;
  note(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8));
}

void SqliteStatement::bindInt(int index, std::int64_t value) {
  if (stmt_ == nullptr) return;
  note(sqlite3_bind_int64(stmt_, index, value));
}

void SqliteStatement::bindOwnedBlob(int index, void* data, std::uint64_t bytes) {
  if (stmt_ == nullptr) {
    sqlite3_free(data);
    return;
  }
  note(sqlite3_bind_blob64(stmt_, index, data, bytes, sqlite3_free));
}

bool SqliteStatement::step() {
  if (stmt_ == nullptr || status_ != SQLITE_OK) return false;
  const int rc = sqlite3_step(stmt_);
  note(rc);
  return rc == SQLITE_ROW;
}

int SqliteStatement::run() {
  while (step()) {
  }
  return status_;
}

int SqliteStatement::finalize() {
  if (stmt_ == nullptr) return SQLITE_OK;
  const int rc = sqlite3_finalize(stmt_);
  stmt_ = nullptr;
  return rc;
}

int SqliteStatement::columnCount() const { return stmt_ == nullptr ? 0 : sqlite3_column_count(stmt_); }

int SqliteStatement::columnType(int column) const { return sqlite3_column_type(stmt_, column); }

std::int64_t SqliteStatement::columnInt(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string_view SqliteStatement::columnBytes(int column) const {
  // The pointer first, then the length: asking for the length first could
  // describe a conversion the pointer call then redoes.
  const void* data = sqlite3_column_blob(stmt_, column);
  const int bytes = sqlite3_column_bytes(stmt_, column);
  if (data == nullptr) return {};
  return {static_cast<const char*>(data), static_cast<std::size_t>(bytes)};
}

}  // namespace zuv
