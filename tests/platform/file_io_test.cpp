// Private files: created with mode 0600 whatever the umask, replacing an
// earlier file or link of the name (never writing through the link), and
// never removing or replacing what is not a file: a folder, a pipe, a device.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/file_io.h"
#include "support/temp_dir.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

struct Writer {
  const char* name;
  std::function<bool(const std::string& from, const std::string& to)> write;
};

const Writer kWriters[] = {
    {"writePrivateFile", [](const std::string&, const std::string& to) { return writePrivateFile(to, "secret"); }},
    {"createPrivateFile",
     [](const std::string&, const std::string& to) {
       std::FILE* file = createPrivateFile(to);
       if (!file) return false;
       const bool ok = std::fputs("secret", file) >= 0;
       return std::fclose(file) == 0 && ok;
     }},
    {"copyToPrivateFile", [](const std::string& from, const std::string& to) { return copyToPrivateFile(from, to); }},
    {"replaceWithPrivateCopy",
     [](const std::string& from, const std::string& to) { return replaceWithPrivateCopy(from, to); }},
    {"replaceWithPrivateFile",
     [](const std::string& from, const std::string& to) { return replaceWithPrivateFile(from, to); }},
};

class PrivateFiles : public ::testing::TestWithParam<Writer> {
 protected:
  void SetUp() override { test::writeText(dir / "source", "secret"); }
  bool write(const fs::path& target) { return GetParam().write((dir / "source").string(), target.string()); }
  TempDir dir;
};

TEST_P(PrivateFiles, ReplaceFilesAndLinksWithPrivateOnes) {
  const mode_t old = ::umask(022);
  test::writeText(dir / "earlier", "old text that is longer");
  fs::permissions(dir / "earlier", fs::perms(0644));
  test::writeText(dir / "linked", "untouched");
  fs::create_symlink(dir / "linked", dir / "link");
  const bool wroteEarlier = write(dir / "earlier");
  const bool wroteLink = write(dir / "link");
  ::umask(old);

  ASSERT_TRUE(wroteEarlier);
  ASSERT_TRUE(wroteLink);
  for (const char* name : {"earlier", "link"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(fs::is_symlink(dir / name));
    EXPECT_EQ(fs::status(dir / name).permissions() & fs::perms::all, fs::perms(0600));
    const test::Bytes bytes = test::readFile(dir / name);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "secret");
  }
  const test::Bytes linked = test::readFile(dir / "linked");
  EXPECT_EQ(std::string(linked.begin(), linked.end()), "untouched");
}

TEST_P(PrivateFiles, NeverRemoveWhatIsNoFile) {
  fs::create_directory(dir / "folder");
  test::writeText(dir / "folder" / "kept", "x");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);

  EXPECT_FALSE(write(dir / "folder"));
  EXPECT_FALSE(write(dir / "pipe"));
  EXPECT_TRUE(fs::exists(dir / "folder" / "kept"));
  EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
  if (fs::exists("/dev/full")) {
    EXPECT_FALSE(write("/dev/full"));
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
  }
}

// A file is moved into place only when nobody else can hold it: private
// from the start and with one name. Any other is copied, and the copy is a
// new private file.
TEST(PrivateFileMove, OnlyAFileNobodyElseHoldsIsMoved) {
  const struct {
    const char* name;
    fs::perms mode;
    bool secondName;
    bool moved;
  } cases[] = {
      {"private", fs::perms(0600), false, true},
      {"readable by others", fs::perms(0644), false, false},
      {"with a second name", fs::perms(0600), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    test::writeText(dir / "result", "plain");
    fs::permissions(dir / "result", c.mode);
    if (c.secondName) fs::create_hard_link(dir / "result", dir / "other");
    test::writeText(dir / "target", "old");
    struct stat before{};
    ASSERT_EQ(::stat((dir / "result").c_str(), &before), 0);

    ASSERT_TRUE(replaceWithPrivateFile((dir / "result").string(), (dir / "target").string()));
    struct stat after{};
    ASSERT_EQ(::stat((dir / "target").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino == before.st_ino, c.moved);
    EXPECT_EQ(fs::exists(dir / "result"), !c.moved);
    EXPECT_EQ(after.st_mode & 0777, 0600u);
    EXPECT_EQ(after.st_nlink, 1u);
    const test::Bytes bytes = test::readFile(dir / "target");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "plain");
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, PrivateFiles, ::testing::ValuesIn(kWriters),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zuv
