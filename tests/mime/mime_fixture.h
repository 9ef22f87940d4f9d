// Small helpers shared by the mail-format suites.
#pragma once

#include <filesystem>
#include <string>

#include "core/app_settings.h"
#include "mime/multipart.h"
#include "platform/local_encoding.h"
#include "support/recording_ui.h"
#include "support/start_dir.h"
#include "support/temp_dir.h"

namespace zuv::test {

// Expected texts are written in UTF-8 source; the client holds CP932.
inline std::string sj(const std::string& utf8) { return localFromUtf8(utf8); }

// A fresh start directory with its temp folder, current while the object
// lives.
class MimeStartDir {
 public:
  MimeStartDir() : current_(dir_.path()) { std::filesystem::create_directory(dir_.path() / "temp"); }
  const std::filesystem::path& path() const { return dir_.path(); }
  std::filesystem::path operator/(const std::string& name) const { return dir_.path() / name; }

 private:
  TempDir dir_;
  ScopedStartDir current_;
};

// The database paths of a fresh start directory.
inline AppSettings storeSettings() {
  AppSettings settings;
  settings.mailDbPath = ".\\mailbox\\sqmail.db";
  settings.addressDbPath = ".\\address\\SQaddr.db";
  settings.messageIdDbPath = ".\\messid\\sqmessid.db";
  return settings;
}

// One message written to temp/mimedata.txt of a fresh start directory and
// loaded from there, as a mail window loads it.
struct LoadedMessage {
  explicit LoadedMessage(const std::string& raw) {
    writeText(start / "temp/mimedata.txt", raw);
    loaded = message.LoadMessage(".\\temp\\mimedata.txt");
  }
  MimeStartDir start;
  RecordingUi ui;
  CMailMessage message{ui};
  int loaded = 0;
};

}  // namespace zuv::test
