// A temporary start directory with the three database folders, entered for
// the length of one test, and direct SQLite access for checking what the
// store wrote (or for writing rows the client itself never would).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "support/recording_ui.h"
#include "support/start_dir.h"
#include "support/temp_dir.h"

namespace zuv::test {

// The database paths as a fresh installation has them.
AppSettings defaultStoreSettings();

// Runs `sql` on the database file and returns each row's columns joined by
// '|' (NULL as "NULL"); throws when the statement fails.
std::vector<std::string> query(const std::filesystem::path& db, const std::string& sql);

class StoreTest : public testing::Test {
 protected:
  StoreTest();

  TempDir dir;
  ScopedStartDir enter{dir.path()};
  AppSettings settings = defaultStoreSettings();
  RecordingUi ui;
  const std::filesystem::path mailDb = dir / "mailbox/sqmail.db";
  const std::filesystem::path addressDb = dir / "address/SQaddr.db";
  const std::filesystem::path messageIdDb = dir / "messid/sqmessid.db";
};

}  // namespace zuv::test
