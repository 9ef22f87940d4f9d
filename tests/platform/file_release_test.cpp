// Removing with the freeing left to the worker: the name goes at once,
// exactly as unlink would take it, and no handle on a removed file outlives
// waitForFileReleases.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file_release.h"
#include "platform/paths.h"
#include "support/temp_dir.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;

void writeBytes(const fs::path& path, std::size_t size) {
  std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

// Handles of this process on files that have no name any more.
int handlesOnRemovedFiles() {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(entry.path(), ec);
    if (!ec && target.string().ends_with(" (deleted)")) ++count;
  }
  return count;
}

TEST(FileRelease, NamesGoAtOnceAndNoHandleOutlivesTheWait) {
  test::TempDir dir;
  const int before = handlesOnRemovedFiles();
  for (int i = 0; i < 20; ++i) {
    const fs::path file = dir.path() / ("f" + std::to_string(i));
    writeBytes(file, std::size_t{1} << 20);
    ASSERT_EQ(unlinkReleasingLater(file.string()), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
    // The name can be taken again at once.
    writeBytes(file, 10);
    EXPECT_EQ(fs::file_size(file), 10u);
  }
  waitForFileReleases();
  EXPECT_EQ(handlesOnRemovedFiles(), before);
}

TEST(FileRelease, ALinkGoesItselfAndOtherNamesAnswerAsUnlinkDoes) {
  test::TempDir dir;
  writeBytes(dir.path() / "target", 100);
  fs::create_symlink(dir.path() / "target", dir.path() / "link");
  ASSERT_EQ(unlinkReleasingLater((dir.path() / "link").string()), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "link")));
  EXPECT_EQ(fs::file_size(dir.path() / "target"), 100u);

  errno = 0;
  EXPECT_EQ(unlinkReleasingLater((dir.path() / "missing").string()), -1);
  EXPECT_EQ(errno, ENOENT);
  fs::create_directory(dir.path() / "folder");
  errno = 0;
  EXPECT_EQ(unlinkReleasingLater((dir.path() / "folder").string()), -1);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_TRUE(fs::is_directory(dir.path() / "folder"));
  waitForFileReleases();
}

}  // namespace
}  // namespace zuv
