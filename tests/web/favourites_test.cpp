// The favourites scan and the address box, on real folders.
#include <gtest/gtest.h>

#include "cloud/address_box.h"
#include "cloud/favourites.h"
#include "platform/local_encoding.h"
#include "support/start_dir.h"
#include "support/temp_dir.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;

void shortcut(const fs::path& file, const std::string& url) {
  // Creates missing parent folders, then writes a minimal shortcut file with CRLF line ends.
  fs::create_directories(file.parent_path());
  test::writeText(file, "[InternetShortcut]\r\nURL=" + url + "\r\n");
}

// "title=entry" for items, "title/" opening a sub-pop-up and ")" closing it.
std::string layout(const FavouritePopup& popup) {
  std::string out;
  // Sub-pop-ups come before items at each level, recursively, so "z/ c=2 ) A=0 b=1 " reads as
  // folder z holding c, then A and b.
  for (const auto& sub : popup.subPopups) out += utf8FromLocal(sub.title) + "/ " + layout(sub.popup) + ") ";
  for (const auto& item : popup.items) out += utf8FromLocal(item.title) + "=" + std::to_string(item.entry) + " ";
  return out;
}

TEST(FavouritesTest, SubfoldersFirstThenTitlesIgnoringCase) {
  test::TempDir dir;
  shortcut(dir / "b.url", "http://b.example/");
  shortcut(dir / "A.url", "http://a.example/");
  shortcut(dir / "z" / "c.url", "http://c.example/");
  const Favourites fav = ScanFavourites(dir.path());
  // A and b sort ignoring case; entry numbers go to the folder's own items first, then to the
  // subfolders, so c gets 2 although it is shown first.
  EXPECT_EQ(layout(fav.popup), "z/ c=2 ) A=0 b=1 ");
  // Command numbers run from 3584 as entry 0: 3584 gives A, 3586 gives c, and 3583 and 3587 give
  // nothing.
  EXPECT_EQ(FavouriteAddress(fav, 3584), "http://a.example/");
  EXPECT_EQ(FavouriteAddress(fav, 3585), "http://b.example/");
  EXPECT_EQ(FavouriteAddress(fav, 3586), "http://c.example/");
  EXPECT_FALSE(FavouriteAddress(fav, 3587));
  EXPECT_FALSE(FavouriteAddress(fav, 3583));
}

TEST(FavouritesTest, LeavesOutWhatIsNoShortcut) {
  test::TempDir dir;
  shortcut(dir / "keep.url", "http://keep/");
  // Besides keep.url and the Japanese folder, every other entry is left out: "x.URL" has the wrong
  // case, a dot hides a file or folder, notes.txt has no shortcut extension, a folder named
  // dir.url is not a file, the empty tree gives no pop-up and the loop symlink adds nothing.
  shortcut(dir / "x.URL", "http://other-case/");
  shortcut(dir / ".hidden.url", "http://hidden/");
  shortcut(dir / ".secret" / "in.url", "http://hidden-folder/");
  shortcut(dir / "notes.txt", "http://text/");
  fs::create_directories(dir / "empty" / "deeper" / "deepest");
  fs::create_directories(dir / "dir.url");
  fs::create_directory_symlink(dir.path(), dir / "loop");
  shortcut(dir / "日本語" / "ニュース.url", "http://news/");
  const Favourites fav = ScanFavourites(dir.path());
  EXPECT_EQ(layout(fav.popup), "日本語/ ニュース=1 ) keep=0 ");
  EXPECT_EQ(fav.urls, (std::vector<std::string>{"http://keep/", "http://news/"}));
  // A missing folder gives an empty result without failing.
  EXPECT_TRUE(ScanFavourites(dir / "missing").urls.empty());
}

// Sub-pop-ups sort among themselves; numbers follow the scan, and only the
// first 512 entries have a command.
TEST(FavouritesTest, ManyEntriesAndSubfolderOrder) {
  test::TempDir dir;
  // Names run from s1000 to s1514 with the same width, so text order matches creation order.
  for (int i = 0; i < 515; ++i) shortcut(dir / "B" / ("s" + std::to_string(1000 + i) + ".url"), "u" + std::to_string(i));
  shortcut(dir / "a" / "x.url", "ax");
  const Favourites fav = ScanFavourites(dir.path());
  ASSERT_EQ(fav.popup.subPopups.size(), 2u);
  EXPECT_EQ(fav.popup.subPopups[0].title, "a");
  EXPECT_EQ(fav.popup.subPopups[1].title, "B");
  // 515 in B plus x in a make 516 addresses, but only those up to kLastFavouriteCommand are
  // reachable by command.
  EXPECT_EQ(fav.urls.size(), 516u);
  EXPECT_TRUE(FavouriteAddress(fav, kLastFavouriteCommand));
  EXPECT_FALSE(FavouriteAddress(fav, kLastFavouriteCommand + 1));
}

TEST(FavouritesTest, ShortcutFileForms) {
  test::TempDir dir;
  struct Case {
    const char* text;
    const char* url;
  };
  // The section name and keys are matched ignoring case and surrounding spaces, and a URL in
  // another section is ignored; without the section or the key the result is empty.
  const Case cases[] = {
      {"[InternetShortcut]\nURL=http://plain/\n", "http://plain/"},
      {"[other]\nURL=http://wrong/\n[ internetshortcut ]\n  url = http://spaced/ \r\n", "http://spaced/"},
      {"[InternetShortcut]\nIconIndex=0\n", ""},
      {"URL=http://no-section/\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    test::writeText(dir / "f.url", c.text);
    EXPECT_EQ(ReadShortcutUrl(dir / "f.url"), c.url) << c.text;
  }
  test::writeText(dir / "long.url", "[InternetShortcut]\nURL=" + std::string(3000, 'a') + "\n");
  // A 3000-character address is cut to kMaxFavouriteUrl.
  EXPECT_EQ(ReadShortcutUrl(dir / "long.url").size(), kMaxFavouriteUrl);
}

TEST(FavouritesTest, FolderFollowsXdgDataHome) {
  // The old value is saved so the test can restore the variable, or unset it, at the end.
  const char* old = std::getenv("XDG_DATA_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(FavouritesFolder(), fs::path("/data/home/zuvenna/Favorites"));
  // A relative XDG_DATA_HOME is ignored, so the folder falls back to HOME/.local/share.
  setenv("XDG_DATA_HOME", "relative", 1);
  EXPECT_EQ(FavouritesFolder(), fs::path(std::getenv("HOME")) / ".local/share/zuvenna/Favorites");
  if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1); else unsetenv("XDG_DATA_HOME");
}

TEST(AddressBoxTest, EnterListsEveryAddressEvenTwice) {
  AddressBoxHistory box;
  EXPECT_EQ(box.enter("http://a/"), "http://a/");
  // A repeated address is listed again and not merged.
  box.enter("http://a/");
  EXPECT_EQ(box.entries(), (std::vector<std::string>{"http://a/", "http://a/"}));
}

TEST(AddressBoxTest, ReadableFilesByFullPathElseAsWebAddress) {
  test::TempDir dir;
  test::ScopedStartDir start(dir.path());
  fs::create_directory(dir / "temp");
  test::writeText(dir / "temp" / "bodydata.htm", "<p>x</p>");
  // A backslash path relative to the start directory resolves to the canonical path of an existing
  // file.
  const ShowTarget file = ResolveShowTarget(".\\temp\\bodydata.htm");
  EXPECT_TRUE(file.file);
  EXPECT_EQ(fs::path(file.location), fs::canonical(dir / "temp" / "bodydata.htm"));
  // A web address, a missing file, a folder and an empty string are all kept unchanged as web
  // locations.
  for (const char* name : {"http://example.com/", ".\\temp\\missing.htm", ".\\temp", ""}) {
    const ShowTarget t = ResolveShowTarget(name);
    EXPECT_FALSE(t.file) << name;
    EXPECT_EQ(t.location, name);
  }
}

}  // namespace
}  // namespace zuv
