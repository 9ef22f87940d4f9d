#include "store_fixture.h"

#include <sqlite3.h>

#include <stdexcept>

#include "core/settings_files.h"

namespace zuv::test {

namespace fs = std::filesystem;

AppSettings defaultStoreSettings() {
  AppSettings settings;
  setDefaultDatabasePaths(settings);
  return settings;
}

std::vector<std::string> query(const fs::path& db, const std::string& sql) {
  sqlite3* handle = nullptr;
  if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(handle);
    throw std::runtime_error("cannot open " + db.string());
  }
  std::vector<std::string> rows;
  std::string error;
  auto collect = [](void* out, int columns, char** values, char**) {
    std::string row;
    for (int i = 0; i < columns; ++i) {
      if (i > 0) row += '|';
      row += values[i] ? values[i] : "NULL";
    }
    static_cast<std::vector<std::string>*>(out)->push_back(row);
    return 0;
  };
  char* message = nullptr;
  const int rc = sqlite3_exec(handle, sql.c_str(), collect, &rows, &message);
  if (message) error = message;
  sqlite3_free(message);
  sqlite3_close(handle);
  if (rc != SQLITE_OK) throw std::runtime_error(sql + ": " + error);
  return rows;
}

StoreTest::StoreTest() {
  for (const char* folder : {"mailbox", "address", "messid", "temp"}) fs::create_directory(dir / folder);
}

}  // namespace zuv::test
