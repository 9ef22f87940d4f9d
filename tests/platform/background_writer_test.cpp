// The writer beside the caller's work: pieces land in the order given and
// whole, also when the caller never asks for the end, and a failed write is
// reported, not passed over.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/background_writer.h"
#include "support/temp_dir.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string pattern(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>(i * 7 + i / 251);
  return text;
}

class BackgroundWriterTest : public testing::Test {
 protected:
  int open(int flags) { return fd_ = ::open(path_.c_str(), flags | O_CLOEXEC, 0600); }
  ~BackgroundWriterTest() override {
    if (fd_ >= 0) ::close(fd_);
  }

  test::TempDir dir_;
  const fs::path path_ = dir_.path() / "out.bin";
  int fd_ = -1;
  const std::string text_ = pattern(3 << 20);
};

TEST_F(BackgroundWriterTest, PiecesOfEverySizeLandInOrder) {
  ASSERT_GE(open(O_WRONLY | O_CREAT), 0);
  BackgroundWriter writer(fd_);
  std::size_t at = 0;
  for (std::size_t size = 0; at + size <= text_.size(); at += size, size = size * 3 + 1) {
    writer.write(text_.data() + at, size);
    if (size % 2) writer.waitPending(1);
  }
  writer.write(text_.data() + at, text_.size() - at);
  writer.waitPending(0);
  // Out once nothing is pending, before finish.
  EXPECT_EQ(fileText(path_), text_);
  EXPECT_TRUE(writer.finish());
}

TEST_F(BackgroundWriterTest, TheEndWaitsForEveryPiece) {
  ASSERT_GE(open(O_WRONLY | O_CREAT), 0);
  {
    BackgroundWriter writer(fd_);
    for (std::size_t at = 0; at < text_.size(); at += 4096) writer.write(text_.data() + at, 4096);
  }
  EXPECT_EQ(fileText(path_), text_);
}

TEST_F(BackgroundWriterTest, AFailedWriteIsReportedAndNothingAfterItIsWritten) {
  std::ofstream(path_) << "kept";
  ASSERT_GE(open(O_RDONLY), 0);
  BackgroundWriter writer(fd_);
  writer.write(text_.data(), 10);
  writer.write(text_.data() + 10, 10);
  EXPECT_FALSE(writer.finish());
  EXPECT_EQ(fileText(path_), "kept");
}

}  // namespace
}  // namespace zuv
