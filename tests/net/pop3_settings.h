// The settings of a download run in a temporary start directory: the three
// databases at their default places (their folders are made here) and the
// POP3 server on 127.0.0.1, mail left on the server.
#pragma once

#include <filesystem>
#include <string>

#include "core/app_settings.h"
#include "core/settings_files.h"

namespace zuv::test {

inline AppSettings localPop3Settings(const std::filesystem::path& startDir, const std::string& user,
                                     const std::string& password) {
  for (const char* folder : {"mailbox", "address", "messid"}) std::filesystem::create_directories(startDir / folder);
  AppSettings settings;
  setDefaultDatabasePaths(settings);
  settings.pop3Server = "127.0.0.1";
  settings.pop3User = user;
  settings.pop3Password = password;
  settings.leaveOnServer = "1";
  return settings;
}

}  // namespace zuv::test
