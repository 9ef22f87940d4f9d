// The five settings files: defaults, the fixed-buffer line rule, line ends,
// the password line, the start-up messages and write failures.
#include <gtest/gtest.h>

#include <map>

#include "core/settings_files.h"
#include "core/start_up.h"
#include "platform/local_encoding.h"
#include "settings_fixture.h"

namespace zuv::test {
namespace {

class SettingsFilesTest : public StartDirTest {
 protected:
  std::map<std::string, std::string> allFields(const AppSettings& s) const {
    std::map<std::string, std::string> out;
    for (const auto& f : settingsFields()) out[f.name] = fieldText(f, s);
    return out;
  }
};

TEST_F(SettingsFilesTest, MissingFilesGiveTheDefaultsSilentlyAndCreateNothing) {
  AppSettings s;
  loadSettings(s, ui_);
  const std::map<std::string, std::string> expected{
      {"smtpHost", "SMTP Host name"},
      {"mailAddress", "Your mail addrress"},
      {"smtpTries", "1"},
      {"smtpPort", "25"},
      {"senderName", "Your profile"},
      {"pop3Server", "POP3 Server Name"},
      {"pop3Port", "Port number"},
      {"pop3User", "Your ID (Name) on POP3 server"},
      {"pop3Password", "Your password on pop3 server"},
      {"leaveOnServer", "0"},
      {"savePassword", "0"},
      {"addressDbPath", ".\\address\\SQaddr.db"},
      {"mailDbPath", ".\\mailbox\\sqmail.db"},
      {"messageIdDbPath", ".\\messid\\sqmessid.db"},
      {"dummyTextPath", ".\\dummytxt\\dummy.txt"},
      {"mailboxFolder", ".\\mailbox\\"},
      {"dummyTextFolder", ".\\dummytxt\\"},
      {"groupMode", "0"},
      {"groupEncProgram", ""},
      {"groupDecProgram", ""},
      {"groupEncKey", ""},
      {"groupDecKey", ""},
      {"mailFilter", "0"},
  };
  EXPECT_EQ(allFields(s), expected);
  EXPECT_EQ(s.encodeMethod, EncodeMethod::Auto);
  EXPECT_EQ(s.quietMode, 1);
  EXPECT_EQ(s.xMailerStyle, XMailerStyle::Fine);
  EXPECT_EQ(s.showDummy, 0);
  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

// A value of `bytes` local-encoding bytes mixing double-byte and ASCII text.
std::string japaneseValue(std::size_t bytes) {
  const std::string kanji = local("漢ソゾア");  // trail bytes 0xBF, '\\', ']', 'A'
  std::string out;
  while (out.size() + 2 <= bytes) out += kanji.substr(out.size() % kanji.size() / 2 * 2, 2);
  if (out.size() < bytes) out += 'x';
  return out;
}

TEST_F(SettingsFilesTest, EveryFieldKeepsItsLongestValueAcrossSaveAndLoad) {
  AppSettings saved;
  for (const auto& f : settingsFields()) {
    if (f.text && !f.onOff) setFieldText(f, saved, japaneseValue(f.longest));
  }
  saved.leaveOnServer = "1";
  saved.savePassword = "1";
  saved.groupMode = 1;
  saved.mailFilter = 1;
  for (SettingsFile file : kAllSettingsFiles) ASSERT_EQ(saveSettingsFile(file, saved, ui_), SaveResult::Saved);

  AppSettings loaded;
  loadSettings(loaded, ui_);
  EXPECT_EQ(allFields(loaded), allFields(saved));
  EXPECT_EQ(loaded.senderName.size(), 49u);
  EXPECT_EQ(loaded.addressDbPath.size(), 126u);
}

TEST_F(SettingsFilesTest, FilesAreWrittenWithCrLfAndReadWithBareLfToo) {
  AppSettings s;
  s.smtpHost = "smtp.example.jp";
  s.mailAddress = "taro@example.jp";
  s.smtpTries = "3";
  s.smtpPort = "587";
  s.senderName = local("山田太郎");
  ASSERT_EQ(saveSettingsFile(SettingsFile::SmtpMyAd, s, ui_), SaveResult::Saved);
  EXPECT_EQ(fileText("smtpmyad.dat"), "smtp.example.jp\r\ntaro@example.jp\r\n3\r\n587\r\n" + local("山田太郎") + "\r\n");

  writeText(dir_ / "smtpmyad.dat", "smtp.example.jp\ntaro@example.jp\r\n3\n587\n" + local("山田太郎"));
  AppSettings back;
  loadSettingsFile(SettingsFile::SmtpMyAd, back, ui_);
  EXPECT_EQ(allFields(back), allFields(s));
}

TEST_F(SettingsFilesTest, MissingLinesReadEmptyNotAsDefaults) {
  writeText(dir_ / "filepath.dat", "a.db\r\nb.db\r\n");
  AppSettings s;
  loadSettingsFile(SettingsFile::FilePath, s, ui_);
  EXPECT_EQ(s.addressDbPath, "a.db");
  EXPECT_EQ(s.mailDbPath, "b.db");
  EXPECT_EQ(s.messageIdDbPath, "");
  EXPECT_EQ(s.dummyTextFolder, "");
}

// For every field: a line one byte short of the buffer survives; a line that
// fills the buffer is cut there and every later line of its file is empty.
TEST_F(SettingsFilesTest, ALineThatFillsItsBufferIsCutAndEndsTheFile) {
  for (const auto& cutField : settingsFields()) {
    for (const bool overflows : {false, true}) {
      SCOPED_TRACE(std::string(cutField.name) + (overflows ? " overflowing" : " fitting"));
      const std::size_t kept = cutField.lineBytes - 1;
      const std::string line(overflows ? cutField.lineBytes + 3 : kept, '7');
      std::string content;
      AppSettings expected;
      bool afterCut = false;
      for (const SettingsField* f : fieldsOf(cutField.file)) {
        const std::string text = f == &cutField ? line : "1";
        content += text + "\r\n";
        setFieldText(*f, expected, afterCut ? "" : f == &cutField ? line.substr(0, kept) : text);
        afterCut = afterCut || (f == &cutField && overflows);
      }
      writeText(dir_ / settingsFileName(cutField.file), content);
      AppSettings loaded;
      loadSettingsFile(cutField.file, loaded, ui_);
      for (const SettingsField* f : fieldsOf(cutField.file)) {
        EXPECT_EQ(fieldText(*f, loaded), fieldText(*f, expected)) << f->name;
      }
    }
  }
}

TEST_F(SettingsFilesTest, ACutNeverLeavesHalfADoubleByteCharacter) {
  // pop3Port keeps 15 bytes; ten katakana are 20, so the eighth would be split.
  writeText(dir_ / "pop3name.dat", "pop.example.jp\r\n" + local("ポート番号ポート番号") + "\r\nuser\r\n");
  AppSettings s;
  loadSettingsFile(SettingsFile::Pop3Name, s, ui_);
  EXPECT_EQ(s.pop3Port, local("ポート番号ポー"));
  EXPECT_EQ(s.pop3User, "");
  EXPECT_EQ(cutLocalText(local("ソ") + "x", 1), "");
  EXPECT_EQ(cutLocalText(local("ソ") + "x", 2), local("ソ"));
}

TEST_F(SettingsFilesTest, ThePasswordIsWrittenOnlyWhenItIsToBeSavedAndTheFileIsPrivate) {
  AppSettings s;
  s.pop3Server = "pop.example.jp";
  s.pop3Port = "110";
  s.pop3User = "taro";
  s.pop3Password = "s3cret";
  s.leaveOnServer = "1";
  for (const char* save : {"0", "1"}) {
    s.savePassword = save;
    ASSERT_EQ(saveSettingsFile(SettingsFile::Pop3Name, s, ui_), SaveResult::Saved);
    const std::string password = std::string(save) == "1" ? "s3cret" : "";
    EXPECT_EQ(fileText("pop3name.dat"), "pop.example.jp\r\n110\r\ntaro\r\n" + password + "\r\n1\r\n" + save + "\r\n");
    EXPECT_EQ(permissions("pop3name.dat"), 0600u);
    AppSettings back;
    loadSettingsFile(SettingsFile::Pop3Name, back, ui_);
    EXPECT_EQ(back.pop3Password, password);
  }
}

TEST_F(SettingsFilesTest, AnExistingPasswordFileIsMadePrivate) {
  writeText(dir_ / "pop3name.dat", "old\r\n");
  std::filesystem::permissions(dir_ / "pop3name.dat", std::filesystem::perms(0644));
  AppSettings s;
  s.savePassword = "1";
  ASSERT_EQ(saveSettingsFile(SettingsFile::Pop3Name, s, ui_), SaveResult::Saved);
  EXPECT_EQ(permissions("pop3name.dat"), 0600u);
}

struct FlagCase {
  const char* content;  // ingroup.dat's first line and mailfilt.dat's only line
  int value;
  bool announced;
};

TEST_F(SettingsFilesTest, FlagsReadAsDecimalAndOnlyOneIsAnnouncedAtStartUp) {
  const std::string groupMessage = local(
      " グループモードが設定されています。\t\t\t\n アドレス帳に登録された \t\t\t\n 暗号化、復号化ソフトは無視されます。"
      "\t\t\t\n\n グループ共通の暗号ソフトが使われます。\t\t\t\n\n 解除は、設定 - グループモードで off を選択。");
  const std::string filterMessage = local(
      " メールフィルタが設定されています。\t\t\t\n アドレス帳に登録された人からの \t\t\t\n"
      " メール以外は迷惑メールとして扱われます。");
  const FlagCase cases[] = {{"1", 1, true},  {"0", 0, false}, {"2", 2, false}, {" 1", 1, true},
                            {"1x", 1, true}, {"x", 0, false}, {"", 0, false},  {"-1", -1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    writeText(dir_ / "ingroup.dat", std::string(c.content) + "\r\nenc\r\ndec\r\nek\r\ndk\r\n");
    writeText(dir_ / "mailfilt.dat", std::string(c.content) + "\r\n");
    AppSettings s;
    ui_.messages.clear();
    loadSettings(s, ui_);
    EXPECT_EQ(s.groupMode, c.value);
    EXPECT_EQ(s.mailFilter, c.value);
    std::vector<std::string> expected;
    if (c.announced) expected = {groupMessage, filterMessage};
    EXPECT_EQ(ui_.texts(), expected);
  }
}

TEST_F(SettingsFilesTest, AFileThatCannotBeWrittenSaysSoAndKeepsTheValues) {
  const std::pair<SettingsFile, const char*> cases[] = {
      {SettingsFile::SmtpMyAd, "Error:: Unable to open file."},
      {SettingsFile::Pop3Name, "Error:: Unable to open file."},
      {SettingsFile::FilePath, "Error:: Unable to open filepath.dat file."},
      {SettingsFile::InGroup, "Error:: Unable to open ingroup.dat file."},
      {SettingsFile::MailFilt, "Error:: Unable to open mailfilt.dat file."},
  };
  AppSettings s;
  s.smtpHost = "kept";
  for (const auto& [file, message] : cases) {
    SCOPED_TRACE(settingsFileName(file));
    std::filesystem::create_directory(dir_ / settingsFileName(file));
    ui_.messages.clear();
    EXPECT_EQ(saveSettingsFile(file, s, ui_), SaveResult::OpenFailed);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].text, message);
    EXPECT_EQ(ui_.messages[0].buttons, Buttons::Ok);
  }
  EXPECT_EQ(s.smtpHost, "kept");
}

}  // namespace
}  // namespace zuv::test
