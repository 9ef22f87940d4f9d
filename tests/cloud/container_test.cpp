// The container packer and unpacker on their own (no cipher tools): the
// layout field by field, a round trip of an awkward tree, hostile
// containers, and the overwrite question.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <set>

#include "cloud/container.h"
#include "cloud_fixture.h"
#include "platform/local_encoding.h"
#include "platform/paths.h"
#include "support/recording_ui.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::TempDir;

std::string text(const Bytes& b, std::size_t from, std::size_t count) {
  return std::string(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(from + count));
}

std::string local(const fs::path& p) { return localName(p); }

// True when all of `text` reads back with strptime `format` (the tests run
// in the "C" locale, as the packer's texts are written).
bool readsAs(const std::string& text, const char* format) {
  std::tm parts{};
  const char* end = strptime(text.c_str(), format, &parts);
  return end && *end == '\0';
}

// The file's last-write time as "%c" writes it in the "C" locale.
std::string lastWrite(const fs::path& file) {
  struct stat info{};
  ::stat(file.c_str(), &info);
  std::tm parts{};
  localtime_r(&info.st_mtime, &parts);
  char text[64];
  return std::string(text, std::strftime(text, sizeof text, "%c", &parts));
}

std::vector<std::string> splitAt(const std::string& text, char separator) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == separator)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

struct LayoutCase {
  const char* name;
  std::vector<std::pair<std::string, std::size_t>> files;  // relative path, length
  std::vector<std::string> emptyFolders;
  std::vector<std::string> directoryLines;  // expected, after the root's own name
  std::vector<std::string> pathLines;       // expected, as a set
};

class LayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, FieldByField) {
  const LayoutCase& c = GetParam();
  TempDir dir;
  const fs::path root = dir / "pack";
  fs::create_directories(root);
  for (const auto& folder : c.emptyFolders) fs::create_directories(root / folder);
  for (std::size_t i = 0; i < c.files.size(); ++i) {
    fs::create_directories((root / c.files[i].first).parent_path());
    test::writeFile(root / c.files[i].first, test::patternBytes(c.files[i].second, static_cast<std::uint32_t>(i + 1)));
  }
  // Packing twice gives the same container: the commands delete theirs after
  // use (one left in the folder is a file like any other, see
  // NeverReplacesTheUsersFileOfTheContainersName).
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    RecordingUi ui;
    const auto container = PackFolder(local(root), ui);
    ASSERT_TRUE(container) << (ui.messages.empty() ? "" : ui.messages[0].text);
    EXPECT_EQ(nativePath(*container), root / "pack.zuv");
    const auto view = test::readContainer(root / "pack.zuv");
    const Bytes& b = view.bytes;

    EXPECT_EQ(view.endOffset, b.size());
    EXPECT_EQ(view.directories, c.directoryLines.size() + 1);
    EXPECT_EQ(view.files, c.pathLines.size());
    EXPECT_EQ(text(b, 16, 42), std::string("\r\n\x01\0_ZUV_Cloud_Data\0\x64\0\0\0PassWord:Marigold\n", 42));
    const std::string dateLine = view.lines.at(0);
    EXPECT_EQ(dateLine.substr(0, 13), "LastDateTime:");
    EXPECT_TRUE(readsAs(dateLine.substr(13), "%A, %B %d, %Y")) << dateLine;
    // The day has two digits: "March 05, 2014".
    EXPECT_EQ(dateLine.substr(dateLine.size() - 9, 1) + dateLine.substr(dateLine.size() - 6, 2), " , ") << dateLine;
    EXPECT_EQ(view.lines.at(1), "");
    EXPECT_EQ(view.lines.at(2), "B_:" + local(root));

    std::vector<std::string> directories(view.lines.begin() + 3, view.lines.begin() + 3 + view.directories);
    std::vector<std::string> expectedDirectories{"pack"};
    for (const auto& d : c.directoryLines) expectedDirectories.push_back("pack\\" + d);
    std::sort(directories.begin() + 1, directories.end());
    EXPECT_EQ(directories, expectedDirectories);

    // Path line n, description line n and the n-th piece of data belong to
    // the same file.
    const std::size_t pathsAt = 3 + view.directories;
    ASSERT_EQ(view.lines.size(), pathsAt + 2 * view.files);
    std::vector<std::string> paths;
    std::size_t offset = view.dataOffset;
    for (std::size_t n = 0; n < view.files; ++n) {
      const std::string& path = view.lines[pathsAt + n];
      paths.push_back(path);
      std::string relative = path;
      std::replace(relative.begin(), relative.end(), '\\', '/');
      const Bytes content = test::readFile(root / relative);
      const auto fields = splitAt(view.lines[pathsAt + view.files + n], '\t');
      ASSERT_EQ(fields.size(), 4u) << view.lines[pathsAt + view.files + n];
      EXPECT_EQ(fields[0], "J_:" + std::to_string(n) + ":" + local(root / relative));
      EXPECT_EQ(fields[1], std::to_string(content.size()));
      EXPECT_EQ(fields[2], lastWrite(root / relative));
      EXPECT_TRUE(readsAs(fields[3], "%c")) << fields[3];
      EXPECT_EQ(Bytes(b.begin() + static_cast<std::ptrdiff_t>(offset),
                      b.begin() + static_cast<std::ptrdiff_t>(offset + content.size())),
                content);
      offset += content.size();
    }
    EXPECT_EQ(offset, view.endOffset);
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, c.pathLines);
    EXPECT_TRUE(ui.messages.empty());
    fs::remove(nativePath(*container));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Container, LayoutTest,
    testing::Values(LayoutCase{"EmptyFileLeftOut", {{"a.txt", 5}, {"sub/b.txt", 300}, {"c.txt", 0}}, {}, {"sub"},
                               {"a.txt", "sub\\b.txt"}},
                    LayoutCase{"EmptyFolder", {}, {}, {}, {}},
                    LayoutCase{"EmptySubfoldersListed",
                               {{"x/y/deep.bin", 70000}},
                               {"e", "x/f"},
                               {"e", "x", "x\\f", "x\\y"},
                               {"x\\y\\deep.bin"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Japanese names whose CP932 form has a backslash as its second byte (表 is
// 0x95 0x5C, ソ is 0x83 0x5C) must not be cut there.
TEST(ContainerRoundTrip, JapaneseNamesEmptyPartsAndLargeFiles) {
  TempDir dir;
  const fs::path root = dir / "書類";
  fs::create_directories(root / "ソフト" / "空");
  fs::create_directories(root / "empty");
  test::writeFile(root / "表.txt", test::patternBytes(100, 1));
  test::writeFile(root / "ソフト" / "データ.bin", test::patternBytes(256 * 3 + 7, 2));
  test::writeFile(root / "ソフト" / "big.bin", test::patternBytes(1 << 20, 3));
  test::writeFile(root / "nothing.txt", {});
  test::Tree expected = test::snapshot(root);
  expected.erase("nothing.txt");

  RecordingUi ui;
  const auto container = PackFolder(local(root), ui);
  ASSERT_TRUE(container);
  const auto view = test::readContainer(nativePath(*container));
  const auto has = [&](const std::string& line) {
    return std::find(view.lines.begin(), view.lines.end(), line) != view.lines.end();
  };
  EXPECT_TRUE(has(localFromUtf8("ソフト\\データ.bin")));
  EXPECT_TRUE(has(localFromUtf8("表.txt")));
  EXPECT_TRUE(has(localFromUtf8("書類\\ソフト\\空")));
  EXPECT_EQ(localFromUtf8("表"), "\x95\x5C");

  fs::create_directory(dir / "out");
  fs::rename(nativePath(*container), dir / "c.zuv");
  EXPECT_EQ(UnpackContainer(local(dir / "c.zuv"), local(dir / "out"), ui), UnpackStatus::Done);
  EXPECT_EQ(test::snapshot(dir / "out" / "書類"), expected);
  EXPECT_TRUE(ui.messages.empty());
}

TEST(ContainerPack, UnreadableFileRemovesThePartialContainer) {
  TempDir dir;
  fs::create_directories(dir / "p");
  test::writeFile(dir / "p/a.txt", test::patternBytes(10, 1));
  const fs::path locked = dir / "p/locked.txt";
  test::writeFile(locked, test::patternBytes(10, 2));
  fs::permissions(locked, fs::perms::none);
  // Permissions do not stop root; a write-only kernel attribute file does.
  for (const char* writeOnly : {"/sys/class/zram-control/hot_remove", "/sys/bus/pci/rescan"}) {
    if (::access(locked.c_str(), R_OK) != 0) break;
    if (!fs::exists(writeOnly)) continue;
    fs::remove(locked);
    fs::create_symlink(writeOnly, locked);
  }
  if (const int fd = ::open(locked.c_str(), O_RDONLY); fd >= 0) {
    ::close(fd);
    GTEST_SKIP() << "no file this process cannot read";
  }
  RecordingUi ui;
  EXPECT_EQ(PackFolder(local(dir / "p"), ui), std::nullopt);
  EXPECT_EQ(ui.texts(), std::vector<std::string>{"Can not open plane file. \n"});
  EXPECT_FALSE(fs::exists(dir / "p/p.zuv"));
}

// Containers from outside: every one is refused before anything is written,
// inside or outside the output folder.
struct HostileCase {
  const char* name;
  test::HandMade parts;
  bool linkToOutside = false;    // out/<linkName> is a link to the sibling folder
  std::size_t truncateBy = 0;    // bytes cut off the end
  const char* linkName = "root";
};

class HostileTest : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileTest, RefusedBeforeAnythingIsWritten) {
  const HostileCase& c = GetParam();
  TempDir dir;
  fs::create_directories(dir / "out");
  fs::create_directories(dir / "outside");
  test::writeText(dir / "outside" / "keep.txt", "keep");
  if (c.linkToOutside) fs::create_directory_symlink(dir / "outside", dir / "out" / c.linkName);
  Bytes bytes = test::buildContainer(c.parts);
  bytes.resize(bytes.size() - c.truncateBy);
  test::writeFile(dir / "c.zuv", bytes);
  const test::Tree before = test::snapshot(dir.path());

  RecordingUi ui;
  EXPECT_EQ(UnpackContainer(local(dir / "c.zuv"), local(dir / "out"), ui), UnpackStatus::Skipped);
  ASSERT_EQ(ui.messages.size(), 1u);
  const std::string head = localFromUtf8("データが壊れています。");
  EXPECT_EQ(ui.messages[0].text.substr(0, head.size()), head) << utf8FromLocal(ui.messages[0].text);
  EXPECT_NE(ui.messages[0].text.find(local(dir / "c.zuv") + localFromUtf8("\n\n の処理を中止します。")),
            std::string::npos);
  EXPECT_EQ(test::snapshot(dir.path()), before);
}

test::HandMade valid(std::vector<std::string> paths, std::vector<std::string> directories = {"root"}) {
  test::HandMade parts;
  parts.directories = std::move(directories);
  for (std::size_t n = 0; n < paths.size(); ++n) {
    parts.descriptions.push_back("J_:" + std::to_string(n) + ":/x\t4\tSun Dec 13 11:00:00 2026\tSun Dec 13 11:00:00 2026");
    parts.data += "evil";
  }
  parts.paths = std::move(paths);
  return parts;
}

test::HandMade with(test::HandMade parts, void (*change)(test::HandMade&)) {
  change(parts);
  return parts;
}

INSTANTIATE_TEST_SUITE_P(
    Container, HostileTest,
    testing::Values(
        HostileCase{"DotDotInPath", valid({"..\\..\\outside\\evil.txt"})},
        HostileCase{"DotDotInFolder", valid({"a.txt"}, {"root", "root\\..\\..\\outside\\new"})},
        HostileCase{"DotDotRoot", valid({"evil.txt"}, {".."})},
        HostileCase{"AbsoluteBackslash", valid({"\\tmp\\evil.txt"})},
        HostileCase{"AbsoluteSlash", valid({"/tmp/evil.txt"})},
        HostileCase{"SlashInsideName", valid({"sub/../../evil.txt"})},
        HostileCase{"DriveLetter", valid({"C:\\evil.txt"})},
        HostileCase{"ControlCharacter", valid({"a\x01.txt"})},
        HostileCase{"RootOfTwoNames", valid({"evil.txt"}, {"root\\sub"})},
        HostileCase{"FileInUnlistedFolder", valid({"sub\\evil.txt"})},
        HostileCase{"LengthBeyondData",
                    with(valid({"a.txt"}), [](test::HandMade& p) {
                      p.descriptions[0] = "J_:0:/x\t1000\tt\tt";
                    })},
        HostileCase{"EndOffsetBeyondFile", with(valid({"a.txt"}), [](test::HandMade& p) { p.endOffset = 1u << 30; })},
        HostileCase{"DataOffsetBeyondFile", with(valid({"a.txt"}), [](test::HandMade& p) { p.dataOffset = 1u << 30; })},
        HostileCase{"LengthNotANumber",
                    with(valid({"a.txt"}), [](test::HandMade& p) { p.descriptions[0] = "J_:0:/x\t4x\tt\tt"; })},
        HostileCase{"TruncatedData", valid({"a.txt", "b.txt"}), false, 3},
        HostileCase{"NoFolderLine", with(valid({"a.txt"}), [](test::HandMade& p) { p.folderLine = false; })},
        HostileCase{"FewerLinesThanCounted",
                    with(valid({"a.txt", "b.txt"}), [](test::HandMade& p) { p.descriptions.pop_back(); })},
        HostileCase{"FilesWithoutFolders", with(valid({"a.txt"}), [](test::HandMade& p) { p.directories.clear(); })},
        HostileCase{"LinkInsideOutputFolder", valid({"evil.txt"}), true},
        // 85 5C is a pair without a character: one U+FFFD on disk, the very
        // name of the link, which is not followed either.
        HostileCase{"LinkNamedLikeAnUnassignedPair", valid({"evil.txt"}, {"\x85\\"}), true, 0, "\xEF\xBF\xBD"}),
    [](const auto& info) { return std::string(info.param.name); });

// Names holding the unassigned pair 85 5C: the checks and the conversion
// read the pair as one character, so its 5C never becomes a separator. The
// root "\x85\\.." must be a folder of its own inside the output folder, not
// the output folder itself (where it would replace the user's files, say a
// home folder's .bashrc, without the existing-folder question).
TEST(ContainerUnpack, UnassignedPairsStayOneNameInsideTheOutputFolder) {
  for (const std::string root : {"\x85\\..", "\x85\\..\x85\\.."}) {
    SCOPED_TRACE(root);
    TempDir dir;
    fs::create_directories(dir / "home");
    test::writeText(dir / "home" / ".bashrc", "the user's own file");
    test::writeText(dir / "beside.txt", "beside the home folder");
    // The folder the old conversion made of the pair's lead byte.
    fs::create_directories(dir / "home" / "\xEF\xBF\xBD");
    test::writeFile(dir / "c.zuv", test::buildContainer(valid({".bashrc"}, {root})));
    const test::Tree before = test::snapshot(dir.path());

    RecordingUi ui;
    UnpackContainer(local(dir / "c.zuv"), local(dir / "home"), ui);
    EXPECT_TRUE(ui.messages.empty()) << utf8FromLocal(ui.texts().empty() ? "" : ui.texts()[0]);
    // Everything that changed lies in one new folder of the output folder.
    test::Tree after = test::snapshot(dir.path());
    std::set<std::string> added;
    for (const auto& [path, content] : after) {
      const auto was = before.find(path);
      if (was != before.end() && was->second == content) continue;
      ASSERT_EQ(path.rfind("home/", 0), 0u) << path;
      added.insert(path.substr(5, path.find('/', 5) - 5));
    }
    ASSERT_EQ(added.size(), 1u);
    EXPECT_FALSE(before.count("home/" + *added.begin())) << *added.begin();
    for (const auto& [path, content] : before) EXPECT_EQ(after.at(path), content) << path;
  }
}

// The user's own Photos/Photos.zuv is content like any other file: the
// container goes to a name that is still free.
TEST(ContainerPack, NeverReplacesTheUsersFileOfTheContainersName) {
  TempDir dir;
  fs::create_directories(dir / "Photos");
  test::writeText(dir / "Photos" / "Photos.zuv", "mine");
  test::writeText(dir / "Photos" / "Photos-2.zuv", "mine too");
  test::writeText(dir / "Photos" / "a.jpg", "picture");
  RecordingUi ui;
  const auto container = PackFolder(local(dir / "Photos"), ui);
  ASSERT_TRUE(container);
  EXPECT_EQ(nativePath(*container), dir / "Photos" / "Photos-3.zuv");
  EXPECT_EQ(test::readFile(dir / "Photos" / "Photos.zuv"), (Bytes{'m', 'i', 'n', 'e'}));
  const auto view = test::readContainer(nativePath(*container));
  EXPECT_NE(std::find(view.lines.begin(), view.lines.end(), "Photos.zuv"), view.lines.end());

  fs::create_directory(dir / "out");
  ASSERT_EQ(UnpackContainer(*container, local(dir / "out"), ui), UnpackStatus::Done);
  EXPECT_EQ(test::readFile(dir / "out" / "Photos" / "Photos.zuv"), (Bytes{'m', 'i', 'n', 'e'}));
  EXPECT_FALSE(fs::exists(dir / "out" / "Photos" / "Photos-3.zuv"));
  // Unpacked files are decrypted content: private.
  EXPECT_EQ(fs::status(dir / "out" / "Photos" / "a.jpg").permissions() & (fs::perms::group_all | fs::perms::others_all),
            fs::perms::none);
  EXPECT_TRUE(ui.messages.empty());
}

TEST(ContainerUnpack, OverwriteQuestionOncePerContainer) {
  TempDir dir;
  fs::create_directories(dir / "tree" / "sub" / "deeper");
  test::writeText(dir / "tree" / "a.txt", "alpha");
  test::writeText(dir / "tree" / "sub" / "deeper" / "b.txt", "beta");
  RecordingUi ui;
  const auto container = PackFolder(local(dir / "tree"), ui);
  ASSERT_TRUE(container);
  fs::create_directory(dir / "out");
  ASSERT_EQ(UnpackContainer(*container, local(dir / "out"), ui), UnpackStatus::Done);
  EXPECT_TRUE(ui.messages.empty());
  test::writeText(dir / "out" / "tree" / "a.txt", "changed");

  const struct {
    Answer answer;
    UnpackStatus status;
    const char* content;
  } rounds[] = {{Answer::Cancel, UnpackStatus::Skipped, "changed"}, {Answer::Ok, UnpackStatus::Done, "alpha"}};
  for (const auto& round : rounds) {
    RecordingUi asked;
    asked.answers = {round.answer};
    EXPECT_EQ(UnpackContainer(*container, local(dir / "out"), asked), round.status);
    ASSERT_EQ(asked.messages.size(), 1u);
    EXPECT_EQ(asked.messages[0].text, localFromUtf8("フォルダはすでに存在します。上書きしますか？"));
    EXPECT_EQ(asked.messages[0].caption, localFromUtf8("注意"));
    EXPECT_EQ(asked.messages[0].buttons, Buttons::OkCancel);
    const Bytes content = test::readFile(dir / "out" / "tree" / "a.txt");
    EXPECT_EQ(std::string(content.begin(), content.end()), round.content);
  }
}

TEST(ContainerUnpack, ContainerListingNothingWritesNothing) {
  TempDir dir;
  fs::create_directory(dir / "out");
  test::writeFile(dir / "c.zuv", test::buildContainer(test::HandMade{}));
  RecordingUi ui;
  EXPECT_EQ(UnpackContainer(local(dir / "c.zuv"), local(dir / "out"), ui), UnpackStatus::Done);
  EXPECT_TRUE(test::snapshot(dir / "out").empty());
  EXPECT_TRUE(ui.messages.empty());
}

TEST(ContainerUnpack, MissingContainerEndsTheUnpacking) {
  TempDir dir;
  RecordingUi ui;
  EXPECT_FALSE(UnpackContainers({local(dir / "none.zuv"), local(dir / "other.zuv")}, local(dir.path()), ui));
  EXPECT_EQ(ui.texts(), std::vector<std::string>{"Can not open plane file."});
}

}  // namespace
}  // namespace zuv
