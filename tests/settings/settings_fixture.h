// A fresh start directory per test, a recording UI and helpers to read the
// files the settings code writes there.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/local_encoding.h"
#include "support/recording_ui.h"
#include "support/scoped_env.h"
#include "support/start_dir.h"
#include "support/temp_dir.h"

namespace zuv::test {

// Local-encoding (CP932) bytes of a UTF-8 test text.
inline std::string local(const std::string& utf8) { return localFromUtf8(utf8); }

inline std::string readText(const std::filesystem::path& p) {
  const Bytes b = readFile(p);
  return std::string(b.begin(), b.end());
}

class StartDirTest : public ::testing::Test {
 protected:
  std::string fileText(const std::string& name) const { return readText(dir_ / name); }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }
  unsigned permissions(const std::string& name) const {
    return static_cast<unsigned>(std::filesystem::status(dir_ / name).permissions()) & 0777u;
  }

  TempDir dir_;
  ScopedStartDir start_{dir_.path()};
  RecordingUi ui_;
};

}  // namespace zuv::test
