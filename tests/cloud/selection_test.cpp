// The dialogs' UI-free parts: the address history file, the 20-entry
// limit and the two folder lists.
#include <gtest/gtest.h>

#include "cloud/address_history.h"
#include "cloud/selection.h"
#include "cloud_fixture.h"
#include "platform/local_encoding.h"
#include "platform/paths.h"
#include "support/recording_ui.h"
#include "support/start_dir.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Returns the whole file as one string, so a test can compare it with expected CR LF text
// directly.
std::string fileText(const fs::path& p) {
  const auto b = test::readFile(p);
  return std::string(b.begin(), b.end());
}

TEST(AddressHistory, Loading) {
  // In each case, file is what gets written to the history file, with nullopt meaning none, and
  // entries is what loading must return. A 300-character line is read as 255 characters and then
  // the remaining 45.
  const struct {
    const char* name;
    std::optional<std::string> file;
    std::vector<std::string> entries;
  } cases[] = {
      {"NoFile", std::nullopt, {localFromUtf8("文字列1"), localFromUtf8("文字列2"), localFromUtf8("文字列3")}},
      {"StopsAtEmptyLine", "a@x\r\nb@x\r\n\r\nc@x\r\n", {"a@x", "b@x"}},
      {"LastLineWithoutEnd", "a@x\r\nb@x", {"a@x", "b@x"}},
      {"LongLineRunsOn", std::string(300, 'x') + "\r\nz\r\n", {std::string(255, 'x'), std::string(45, 'x'), "z"}},
      {"EmptyFile", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The history file is written by its bare name into the temporary folder, which is made the
    // start directory for the case, and loading is expected to find it there.
    test::ScopedStartDir enter(dir.path());
    if (c.file) test::writeText(dir / kAddressHistoryFile, *c.file);
    EXPECT_EQ(LoadAddressHistory(), c.entries);
  }
}

TEST(AddressHistory, SavingKeepsTheTenMostRecent) {
  TempDir dir;
  test::ScopedStartDir enter(dir.path());
  RecordingUi ui;
  std::vector<std::string> entries;
  for (int i = 1; i <= 10; ++i) entries.push_back("old" + std::to_string(i));
  const std::string address = localFromUtf8("山田 <yamada@example.jp>");
  // Ten old entries plus a new address save the address first and old1 to old9; old10 is dropped,
  // and entries gains the address at its front.
  ASSERT_TRUE(SaveAddressHistory(entries, address, ui));
  std::string expected = address + "\r\n";
  for (int i = 1; i <= 9; ++i) expected += "old" + std::to_string(i) + "\r\n";
  EXPECT_EQ(fileText(dir / kAddressHistoryFile), expected);
  EXPECT_EQ(entries.front(), address);

  // An empty address text adds nothing; fewer than ten entries are all kept.
  std::vector<std::string> few{"a", "b"};
  // An empty address leaves the list unchanged, and every entry is still written with CR LF after
  // it.
  ASSERT_TRUE(SaveAddressHistory(few, "", ui));
  EXPECT_EQ(fileText(dir / kAddressHistoryFile), "a\r\nb\r\n");
  EXPECT_EQ(LoadAddressHistory(), few);
  EXPECT_TRUE(ui.messages.empty());
}

TEST(AddressHistory, UnwritableFileIsReported) {
  TempDir dir;
  test::ScopedStartDir enter(dir.path());
  // A folder under the history file's name makes opening it for writing fail, so the save returns
  // false with one message.
  fs::create_directory(dir / kAddressHistoryFile);
  RecordingUi ui;
  std::vector<std::string> entries{"a"};
  EXPECT_FALSE(SaveAddressHistory(entries, "b", ui));
  EXPECT_EQ(ui.texts(), std::vector<std::string>{"Error:: Unable to open addhistory.dat file."});
}

TEST(Selection, AtMostTwentyEntries) {
  // Twenty entries pass silently, while 21 and 25 are cut to the first 20 with a single warning.
  for (std::size_t count : {std::size_t{20}, std::size_t{21}, std::size_t{25}}) {
    SCOPED_TRACE(count);
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < count; ++i) entries.push_back(std::to_string(i) + ".txt");
    RecordingUi ui;
    const auto kept = TakeSelection(entries, ui);
    EXPECT_EQ(kept, std::vector<std::string>(entries.begin(), entries.begin() + 20));
    EXPECT_EQ(ui.texts(), count > 20 ? std::vector<std::string>{localFromUtf8("ファイルが多すぎます。\n最大で 20 です。")}
                                     : std::vector<std::string>{});
  }
}

// Drop packs each folder into a container named after it inside that folder. Remove and Cancel
// delete the containers they drop, while Accept hands them back and leaves them on disk.
TEST(PackedFolderList, DropRemoveAndCancelDeleteContainers) {
  TempDir dir;
  for (const char* name : {"one", "two", "three"}) {
    fs::create_directory(dir / name);
    test::writeText(dir / name / "f.txt", name);
  }
  test::writeText(dir / "plain.txt", "x");
  RecordingUi ui;
  PackedFolderList list(ui);
  list.Drop({localName(dir / "one"), localName(dir / "two")});
  // A file ends the drop: "three" after it is not packed.
  list.Drop({localName(dir / "plain.txt"), localName(dir / "three")});
  EXPECT_EQ(ui.texts(), std::vector<std::string>{localFromUtf8("フォルダではありません。")});
  ASSERT_EQ(list.entries(), (std::vector<std::string>{localName(dir / "one/one.zuv"), localName(dir / "two/two.zuv")}));
  EXPECT_FALSE(fs::exists(dir / "three/three.zuv"));

  list.Remove(0);
  EXPECT_FALSE(fs::exists(dir / "one/one.zuv"));
  EXPECT_TRUE(fs::exists(dir / "two/two.zuv"));
  list.Cancel();
  EXPECT_FALSE(fs::exists(dir / "two/two.zuv"));
  EXPECT_TRUE(list.entries().empty());

  // OK hands the containers over and leaves them on disk.
  list.Drop({localName(dir / "three")});
  EXPECT_EQ(list.Accept(), std::vector<std::string>{localName(dir / "three/three.zuv")});
  EXPECT_TRUE(fs::exists(dir / "three/three.zuv"));
}

TEST(ContainerDropList, TakesOnlyContainerNames) {
  TempDir dir;
  test::writeText(dir / "x.zuv", "x");
  RecordingUi ui;
  ContainerDropList list(ui);
  // The data.zuv.bak entry, which neither exists nor ends in .zuv, is still taken. The note.txt
  // entry brings the message, and y.zuv after it is not taken.
  list.Drop({localName(dir / "x.zuv"), localName(dir / "data.zuv.bak"), localName(dir / "note.txt"),
             localName(dir / "y.zuv")});
  EXPECT_EQ(list.entries(), (std::vector<std::string>{localName(dir / "x.zuv"), localName(dir / "data.zuv.bak")}));
  EXPECT_EQ(ui.texts(), std::vector<std::string>{localFromUtf8(
                            "ファイルの種類が異なります。\n\nフォルダごと暗号化された \n\n データを選んでください。")});
  // Unlike the packed-folder list, Remove here only drops the entry, and the user's file stays on
  // disk.
  list.Remove(0);
  EXPECT_TRUE(fs::exists(dir / "x.zuv"));
  EXPECT_EQ(list.Accept(), std::vector<std::string>{localName(dir / "data.zuv.bak")});
}

}  // namespace
}  // namespace zuv
