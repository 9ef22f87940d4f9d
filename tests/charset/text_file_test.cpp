// The text-file utilities on real files in a start directory: bytes written
// exactly, lines read with CR LF, local-encoding paths, failures shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mime/text_file.h"
#include "platform/local_encoding.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace zuv::test {
namespace {

namespace fs = std::filesystem;

class TextFileTest : public testing::Test {
 protected:
  TextFileTest() : saved_(fs::current_path()) { fs::current_path(dir_.path()); }
  ~TextFileTest() override { fs::current_path(saved_); }

  static std::string contentOf(const fs::path& file) {
    const Bytes b = readFile(file);
    return std::string(b.begin(), b.end());
  }

  TempDir dir_;
  fs::path saved_;
  RecordingUi ui_;
};

TEST_F(TextFileTest, WritesBytesWithoutTranslation) {
  const std::string text = "line\r\nbare\nlast\r\x82\xA0";
  ASSERT_TRUE(u_String2File(text, ".\\body.txt", ui_));
  EXPECT_EQ(contentOf("body.txt"), text);

  const std::vector<std::string> lines{"a\r\n", "", "b\n", "c"};
  ASSERT_TRUE(u_CStringArray2File(".\\lines.txt", lines, ui_));
  EXPECT_EQ(contentOf("lines.txt"), "a\r\nb\nc");

  ASSERT_TRUE(u_String2File("", "lines.txt", ui_));  // replaces
  EXPECT_EQ(contentOf("lines.txt"), "");
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(TextFileTest, LocalEncodingPathsBecomeUtf8Names) {
  fs::create_directory("受信");
  const std::string path = localFromUtf8(".\\受信\\メール.txt");
  ASSERT_TRUE(u_String2File("x", path, ui_));
  EXPECT_EQ(contentOf(fs::path("受信") / "メール.txt"), "x");
  std::vector<std::string> lines;
  ASSERT_TRUE(u_File2CStringArray(path, lines));
  EXPECT_EQ(lines, std::vector<std::string>{"x\r\n"});
  EXPECT_TRUE(u_FileExists(path));
}

TEST_F(TextFileTest, WriteFailuresAreShown) {
  EXPECT_FALSE(u_String2File("x", ".\\missing\\a.txt", ui_));
  EXPECT_FALSE(u_CStringArray2File(".\\missing\\a.txt", {"x"}, ui_));
  EXPECT_EQ(ui_.texts(), (std::vector<std::string>{"u_String2File Error", "u_CStringArray2File Error"}));
  // A device is no file to replace: the write is refused and shown, and the
  // device itself is left alone (these tests run as root in CI).
  if (fs::exists("/dev/full")) {
    EXPECT_FALSE(u_String2File(std::string(100000, 'x'), "/dev/full", ui_));
    EXPECT_EQ(ui_.texts().back(), "u_String2File Error");
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
  }
}

TEST_F(TextFileTest, ReadsOneElementPerLineEachEndingInCrLf) {
  const struct {
    std::string content;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\r\n", {"a\r\n", "b\r\n"}},
      {"a\nb", {"a\r\n", "b\r\n"}},  // the last line without a newline too
      {"", {}},
      {"\r\n\r\n", {"\r\n", "\r\n"}},
      {"a\r\r\nb\rc", {"a\r\r\n", "b\rc\r\n"}},  // only CR LF is a line end
      {"x\r", {"x\r\r\n"}},
      {"\n", {"\r\n"}},
      {"\na\r\n\nb\n", {"\r\n", "a\r\n", "\r\n", "b\r\n"}},  // LF alone among CR LF
      {"a\n\r\nb\r", {"a\r\n", "\r\n", "b\r\r\n"}},
  };
  for (const auto& c : cases) {
    writeText("in.txt", c.content);
    std::vector<std::string> lines{"stale"};
    ASSERT_TRUE(u_File2CStringArray("in.txt", lines));
    EXPECT_EQ(lines, c.lines);
  }
  std::vector<std::string> lines;
  EXPECT_FALSE(u_File2CStringArray(".\\no-such.txt", lines));
}

// Lines of every length from 0 to 99 bytes, ending in LF or CR LF by turns,
// so line ends fall at every place of the 32-byte stretches a reader may
// search at once, and the text moves up by one CR at a time.
TEST_F(TextFileTest, LongFilesFollowTheSameRule) {
  std::string content;
  std::vector<std::string> expected;
  for (int length = 0; length < 100; ++length) {
    const std::string text(static_cast<std::size_t>(length), static_cast<char>('a' + length % 26));
    content += text + (length % 3 == 0 ? "\n" : "\r\n");
    expected.push_back(text + "\r\n");
  }
  content += "open end";
  expected.push_back("open end\r\n");
  writeText("in.txt", content);
  std::vector<std::string> lines;
  ASSERT_TRUE(u_File2CStringArray("in.txt", lines));
  EXPECT_EQ(lines, expected);
}

TEST_F(TextFileTest, FindsEntriesWithWildcards) {
  writeText("mimedata.txt", "");
  writeText("[x].txt", "");
  writeText("README", "");
  fs::create_directory("temp");
  writeText("temp/a1.bmp", "");
  const struct {
    const char* path;
    bool exists;
  } cases[] = {
      {"mimedata.txt", true}, {".\\mimedata.txt", true}, {"temp", true},       {".\\temp\\a1.bmp", true},
      {"*.txt", true},        {"mime????.txt", true},    {"[x].txt", true},    {"[x]*", true},
      {"x.txt", false},       {"*.doc", false},          {".\\temp\\*.bmp", true}, {".\\temp\\a?.txt", false},
      {"README.*", true},     {".\\temp\\*.*", true},    {".\\nothing\\*.*", false}, {"Mimedata.txt", false},
  };
  for (const auto& c : cases) EXPECT_EQ(u_FileExists(c.path), c.exists) << c.path;
}

TEST(TextLines, JoinAndCopyRanges) {
  const std::vector<std::string> source{"a\r\n", "b\r\n", "c\r\n", "d\r\n"};
  std::string text = "stale";
  u_CStringArray2String(source, text);
  EXPECT_EQ(text, "a\r\nb\r\nc\r\nd\r\n");

  const struct {
    std::size_t first, last;
    std::vector<std::string> expected;
  } cases[] = {
      {1, 2, {"b\r\n", "c\r\n"}}, {0, 0, {"a\r\n"}}, {2, 10, {"c\r\n", "d\r\n"}}, {3, 1, {}}, {7, 9, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> target{"stale"};
    u_CopyCStringArray(source, target, c.first, c.last);
    EXPECT_EQ(target, c.expected) << c.first << ".." << c.last;
  }
}

TEST(TrimHeaderValue, DropsLineEndsThenLeadingBlanks) {
  const struct {
    std::string in, out;
  } cases[] = {
      {" \t value here \r\n", "value here "},
      {"value\r\n\r\n", "value"},
      {"\t\r\n", ""},
      {"", ""},
      {"a\r\nb", "a\r\nb"},  // only trailing line ends go
      {"  ", ""},
  };
  for (const auto& c : cases) {
    std::string text = c.in;
    u_TrimHeaderValue(text);
    EXPECT_EQ(text, c.out);
  }
}

}  // namespace
}  // namespace zuv::test
