// A thin layer over the SQLite C interface for the mail store: one
// connection (SqliteConnection) and one prepared statement (SqliteStatement),
// each closed or finalized by its destructor so no handle outlives the
// operation that made it.
//
// Values always travel as bound parameters; statement text is never built
// from data. Every result is SQLite's own code (SQLITE_OK, SQLITE_CANTOPEN,
// ...) so the store can hand it on unchanged. A statement on a connection
// that is not open does nothing and reports SQLITE_CANTOPEN: a document whose
// database failed to open stays usable for everything else.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace zuv {

// How long a statement waits for another connection's lock.
inline constexpr int kBusyTimeoutMs = 5000;

class SqliteConnection {
 public:
  SqliteConnection() = default;
  ~SqliteConnection() { close(); }
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  // Opens the database file, creating it when missing (its folder must
  // exist). On failure the connection is closed again.
  int open(const std::filesystem::path& file);
  void close();
  bool isOpen() const { return db_ != nullptr; }
  sqlite3* handle() const { return db_; }

  // One-shot execution of statement text that carries no values (create
  // table, VACUUM).
  int exec(const char* sql) const;

 private:
  sqlite3* db_ = nullptr;
};

class SqliteStatement {
 public:
  // Prepares `sql`; status() holds the result.
  SqliteStatement(const SqliteConnection& connection, std::string_view sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // The first failure so far (prepare, bind or step), else SQLITE_OK.
  int status() const { return status_; }

  // Parameters count from 1. The text is not copied: it must stay unchanged
  // until the statement is finalized, hence no temporaries.
  void bindText(int index, const std::string& text);
  void bindText(int index, std::string&&) = delete;
  void bindInt(int index, std::int64_t value);
  // `data` comes from sqlite3_malloc; SQLite takes it over and frees it
  // (also when the bind fails).
  void bindOwnedBlob(int index, void* data, std::uint64_t bytes);

  // Steps once; true while a result row is ready.
  bool step();
  // Steps to the end: SQLITE_OK when the statement completed.
  int run();
  // Finalizes now; returns what sqlite3_finalize reports (the result of the
  // last step). Later calls return SQLITE_OK.
  int finalize();

  // Columns of the current row, counting from 0.
  int columnCount() const;
  int columnType(int column) const;  // SQLITE_INTEGER, SQLITE_TEXT, ...
  std::int64_t columnInt(int column) const;
  // Text or blob bytes of a column, valid until the next step.
  std::string_view columnBytes(int column) const;

 private:
  void note(int rc);

  sqlite3_stmt* stmt_ = nullptr;
  int status_ = SQLITE_OK;
};

}  // namespace zuv
