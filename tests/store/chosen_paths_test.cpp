// The path list of the attachment and cloud dialogs, without a window: what
// "追加" keeps of a typed line and the 20-entry rule of the attachment
// dialogs' OK.
#include <gtest/gtest.h>

#include "core/chosen_paths.h"
#include "platform/local_encoding.h"
#include "support/recording_ui.h"

namespace zuv {
namespace {

TEST(ChosenPathsTest, AddKeepsTheFirstLineCutWithoutSplittingACharacter) {
  const std::string kanji = localFromUtf8("資料");  // 4 bytes
  const struct {
    const char* name;
    std::string typed;
    std::size_t limit;
    std::vector<std::string> listed;
  } cases[] = {
      {"plain", "/tmp/a.txt", 255, {"/tmp/a.txt"}},
      {"empty", "", 255, {}},
      {"empty first line", "\r\n/tmp/b.txt", 255, {}},
      {"first line only", "/tmp/c.txt\r\n/tmp/d.txt", 255, {"/tmp/c.txt"}},
      {"cut to the limit", std::string(120, 'p'), 99, {std::string(99, 'p')}},
      {"kanji not split", "/" + kanji, 4, {"/" + kanji.substr(0, 2)}},
  };
  for (const auto& c : cases) {
    ChosenPaths paths(c.limit);
    EXPECT_EQ(paths.Add(c.typed), !c.listed.empty()) << c.name;
    EXPECT_EQ(paths.paths(), c.listed) << c.name;
  }
}

TEST(ChosenPathsTest, RemoveAndTheTwentyEntryRule) {
  std::vector<std::string> all;
  for (int i = 0; i < 22; ++i) all.push_back("f" + std::to_string(i));
  ChosenPaths paths(kAttachmentPathBytes, all);
  paths.Remove(99);  // outside the list: nothing happens
  paths.Remove(0);
  ASSERT_EQ(paths.paths().size(), 21u);
  RecordingUi ui;
  const std::vector<std::string> taken = paths.TakeAttachments(ui);
  EXPECT_EQ(taken, std::vector<std::string>(all.begin() + 1, all.begin() + 21));
  EXPECT_EQ(ui.texts(), std::vector<std::string>{"Too many attached files.\n Maximum number is 20"});

  // Exactly 20 pass without a word.
  paths.Remove(20);
  RecordingUi quiet;
  EXPECT_EQ(paths.TakeAttachments(quiet).size(), 20u);
  EXPECT_TRUE(quiet.texts().empty());
}

TEST(ChosenPathsTest, CryptedMessageToFromARow) {
  EXPECT_EQ(CryptedMessageTo("", ""), " <>");
  EXPECT_EQ(CryptedMessageTo("Jiro", "jiro@example.jp"), "Jiro <jiro@example.jp>");
}

}  // namespace
}  // namespace zuv
