// The registry stand-in: keys and values survive in the file byte for byte,
// names compare as the registry compares them, and a file that cannot be
// trusted is never overwritten.
#include <gtest/gtest.h>

#include <optional>

#include "platform/registry.h"
#include "settings_fixture.h"

namespace zuv::test {
namespace {

const std::string kRoot = "SOFTWARE\\Zodozo Dazazi\\Rovu";

class RegistryTest : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return dir_ / "cfg" / "zuvenna" / "registry.ini"; }
  // A fresh object each time: nothing is kept in memory between calls.
  Registry reg() const { return Registry(file()); }

  TempDir dir_;
};

TEST_F(RegistryTest, KeysValuesAndSubkeysLiveInAPrivateFile) {
  ASSERT_TRUE(reg().createKey(kRoot + "\\work"));
  EXPECT_TRUE(reg().keyExists("SOFTWARE"));
  EXPECT_TRUE(reg().keyExists(kRoot));
  EXPECT_EQ(static_cast<unsigned>(std::filesystem::status(file()).permissions()) & 0777u, 0600u);

  ASSERT_TRUE(reg().setValue(kRoot, "SMTP server", "smtp.example.jp"));
  ASSERT_TRUE(reg().setValue(kRoot, "smtp SERVER", "changed"));  // same value, other case
  EXPECT_EQ(reg().queryValue(kRoot, "Smtp Server"), "changed");
  EXPECT_EQ(reg().queryValue("software\\zodozo dazazi\\ROVU", "SMTP server"), "changed");
  EXPECT_EQ(reg().queryValue(kRoot, "Sender"), std::nullopt);
  EXPECT_EQ(reg().queryValue(kRoot + "\\home", "SMTP server"), std::nullopt);
  EXPECT_FALSE(reg().setValue(kRoot + "\\home", "Sender", "x"));

  ASSERT_TRUE(reg().createKey(kRoot + "\\home"));
  EXPECT_TRUE(reg().createKey(kRoot + "\\HOME"));  // already there
  EXPECT_EQ(reg().subkeyName(kRoot, 0), "work");
  EXPECT_EQ(reg().subkeyName(kRoot, 1), "home");
  EXPECT_EQ(reg().subkeyName(kRoot, 2), std::nullopt);
  EXPECT_EQ(reg().subkeyName(kRoot + "\\none", 0), std::nullopt);

  EXPECT_FALSE(reg().deleteKey(kRoot));  // has subkeys
  EXPECT_TRUE(reg().deleteKey(kRoot + "\\work"));
  EXPECT_FALSE(reg().deleteKey(kRoot + "\\work"));
  EXPECT_EQ(reg().subkeyName(kRoot, 0), "home");
  EXPECT_EQ(reg().queryValue(kRoot, "SMTP server"), "changed");

  // No temporary file is left beside it.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(file().parent_path())) ++entries;
  EXPECT_EQ(entries, 1u);
}

TEST_F(RegistryTest, ValuesRoundTripByteForByte) {
  const std::string values[] = {
      "",
      "plain",
      " padded ",
      "a=b;c",
      "\"quoted\" and \\backslash\\",
      "line\r\nbreak\ttab\x01\x7f",
      "\\x41 is not an escape here",
      local("山田太郎 ソ十表 ゾ]"),  // second bytes '\\' and ']'
      std::string("\x81\x5c\x83\x41\xfc\xfc", 6),
  };
  // Every other name needs quoting too.
  const auto nameOf = [](std::size_t i) {
    std::string name(1, 'v');
    name += std::to_string(i);
    if (i % 2) name += "=\"odd name\"";
    return name;
  };
  ASSERT_TRUE(reg().createKey(kRoot));
  for (std::size_t i = 0; i < std::size(values); ++i) ASSERT_TRUE(reg().setValue(kRoot, nameOf(i), values[i]));
  for (std::size_t i = 0; i < std::size(values); ++i) EXPECT_EQ(reg().queryValue(kRoot, nameOf(i)), values[i]) << i;
}

TEST_F(RegistryTest, DoubleByteKeyNamesAreNeverSplitOrCaseFolded) {
  // "ソ" ends in '\\', "ゾ" in ']', "ア" in 'A' and "ヂ" in 'a'.
  const std::string names[] = {local("ソ"), local("表示ゾ"), local("ア"), local("ヂ")};
  for (const auto& n : names) ASSERT_TRUE(reg().createKey(kRoot + "\\" + n));
  for (std::size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(reg().subkeyName(kRoot, i), names[i]);
  EXPECT_EQ(reg().subkeyName(kRoot, std::size(names)), std::nullopt);
  ASSERT_TRUE(reg().setValue(kRoot + "\\" + names[2], "Try", "2"));
  EXPECT_EQ(reg().queryValue(kRoot + "\\" + names[3], "Try"), std::nullopt);
}

TEST_F(RegistryTest, InvalidKeyPathsAreRefused) {
  // A lead byte does not hide a control byte after it: that byte cannot end
  // a double-byte character.
  for (const std::string& path : {std::string(), kRoot + "\\", kRoot + "\\\\x", "\\" + kRoot, kRoot + "\\a\nb",
                                  kRoot + "\\\x81\nb"}) {
    EXPECT_FALSE(reg().createKey(path)) << path;
  }
  EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(RegistryTest, ADamagedFileIsNeitherReadNorOverwritten) {
  std::filesystem::create_directories(file().parent_path());
  const std::string damaged = "[SOFTWARE\\Zodozo Dazazi\\Rovu]\n\"SMTP server\"=\"unterminated\n";
  writeText(file(), damaged);
  EXPECT_FALSE(reg().keyExists(kRoot));
  EXPECT_EQ(reg().queryValue(kRoot, "SMTP server"), std::nullopt);
  EXPECT_FALSE(reg().createKey(kRoot + "\\x"));
  EXPECT_FALSE(reg().setValue(kRoot, "Try", "1"));
  EXPECT_EQ(readText(file()), damaged);
}

TEST_F(RegistryTest, AHandWrittenFileIsRead) {
  std::filesystem::create_directories(file().parent_path());
  writeText(file(), "; mine\r\n[SOFTWARE\\Zodozo Dazazi\\Rovu\\" + local("ゾ") + "]\r\n\"Try\"=\"4\"\r\n\r\n");
  EXPECT_TRUE(reg().keyExists("SOFTWARE\\Zodozo Dazazi"));
  EXPECT_EQ(reg().subkeyName(kRoot, 0), local("ゾ"));
  EXPECT_EQ(reg().queryValue(kRoot + "\\" + local("ゾ"), "TRY"), "4");
}

TEST_F(RegistryTest, AFileThatCannotBeCreatedFailsEveryWrite) {
  writeText(dir_ / "cfg", "a regular file where the folder should be");
  EXPECT_FALSE(reg().keyExists(kRoot));
  EXPECT_FALSE(reg().createKey(kRoot));
}

TEST(RegistryFileTest, TheEnvironmentNamesTheFile) {
  struct Case {
    std::optional<std::string> registry, xdg, home;
    std::string expected;
  };
  const Case cases[] = {
      {"/t/reg.ini", "/x", "/h", "/t/reg.ini"},
      {"", "/x", "/h", "/x/zuvenna/registry.ini"},
      {std::nullopt, "/x", "/h", "/x/zuvenna/registry.ini"},
      {std::nullopt, "relative", "/h", "/h/.config/zuvenna/registry.ini"},
      {std::nullopt, std::nullopt, "/h", "/h/.config/zuvenna/registry.ini"},
  };
  for (const auto& c : cases) {
    ScopedEnv registry("ZUV_REGISTRY", c.registry), xdg("XDG_CONFIG_HOME", c.xdg), home("HOME", c.home);
    EXPECT_EQ(Registry::defaultFile(), std::filesystem::path(c.expected));
  }
}

}  // namespace
}  // namespace zuv::test
