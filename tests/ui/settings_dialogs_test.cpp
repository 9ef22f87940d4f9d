// The settings dialogs: what they open with, their limits, what OK writes
// and that Cancel changes nothing.
#include <QButtonGroup>
#include <QLineEdit>
#include <QRadioButton>

#include "app/command_ids.h"
#include "app/main_window.h"
#include "settings/settings_dialogs.h"
#include "text_codec.h"
#include "ui_fixture.h"

namespace zuv::test {
namespace {

using ui::TextSettingsDialog;

// Every test starts the app in a directory that holds an empty dummy2.txt and the address, mailbox
// and messid folders, all created before startApp.
class SettingsDialogTest : public UiTest {
 protected:
  SettingsDialogTest() {
    writeText(dir_ / "dummy2.txt", "");
    for (const char* folder : {"address", "mailbox", "messid"}) std::filesystem::create_directories(dir_ / folder);
    startApp();
  }
  SettingsContext& context() { return app_->settingsContext(); }
  // Each call builds a fresh dialog over the one shared context, so a dialog's edits reach that
  // context only when it is accepted.
  std::unique_ptr<TextSettingsDialog> textDialog(int resource) {
    return std::make_unique<TextSettingsDialog>(ui::textDialogForm(resource), context());
  }
};

TEST_F(SettingsDialogTest, TextDialogsOpenWithTheDefaultsAndLimitTheirEntries) {
  struct Field {
    const char* name;
    QString value;
    int limit;
  };
  struct Case {
    int resource;
    QString caption;
    std::vector<Field> fields;
  } cases[] = {
      {135, "SMTP ; SMTP-AUTH サーバーの設定",
       {{"smtpHost", "SMTP Host name", 50}, {"mailAddress", "Your mail addrress", 50}, {"smtpTries", "1", 50},
        {"smtpPort", "25", 50}, {"senderName", "Your profile", 50}}},
      {229, "POP3 Server　設定",
       {{"pop3Server", "POP3 Server Name", 50}, {"pop3Port", "Port number", 16},
        {"pop3User", "Your ID (Name) on POP3 server", 50}, {"pop3Password", "Your password on pop3 server", 50}}},
      {192, "File Path",
       {{"addressDbPath", ".\\address\\SQaddr.db", 128}, {"mailDbPath", ".\\mailbox\\sqmail.db", 128},
        {"messageIdDbPath", ".\\messid\\sqmessid.db", 128}, {"dummyTextPath", ".\\dummytxt\\dummy.txt", 128},
        {"mailboxFolder", ".\\mailbox\\", 128}, {"dummyTextFolder", ".\\dummytxt\\", 128}}},
      {293, "グループモード設定",
       {{"groupEncProgram", "", 126}, {"groupDecProgram", "", 126}, {"groupEncKey", "", 126}, {"groupDecKey", "", 126}}},
  };
  // For each form the table checks the caption, plus each field's default text and its maxLength,
  // which counts characters, not bytes.
  for (const auto& c : cases) {
    auto dialog = textDialog(c.resource);
    EXPECT_EQ(dialog->windowTitle(), c.caption);
    for (const auto& f : c.fields) {
      QLineEdit* e = dialog->edit(f.name);
      ASSERT_NE(e, nullptr) << f.name;
      EXPECT_EQ(e->text(), f.value) << f.name;
      EXPECT_EQ(e->maxLength(), f.limit) << f.name;
    }
  }
  auto pop3 = textDialog(229);
  EXPECT_EQ(pop3->choice("leaveOnServer"), 0);
  EXPECT_EQ(pop3->choice("savePassword"), 0);
  EXPECT_EQ(pop3->edit("pop3Password")->echoMode(), QLineEdit::Password);
  EXPECT_EQ(textDialog(293)->choice("groupMode"), 0);
  // Opening these dialogs without accepting them must not create the SMTP settings file.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "smtpmyad.dat"));
}

TEST_F(SettingsDialogTest, OkWritesTheFileCancelChangesNothing) {
  auto dialog = textDialog(135);
  dialog->edit("smtpHost")->setText("mail.example.jp");
  dialog->edit("senderName")->setText("山田～太郎");
  // Reject must leave both the file on disk and the in-memory setting unchanged.
  dialog->reject();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "smtpmyad.dat"));
  EXPECT_EQ(context().settings.smtpHost, "SMTP Host name");

  dialog = textDialog(135);
  dialog->edit("smtpHost")->setText("mail.example.jp");
  dialog->edit("senderName")->setText("山田～太郎");
  dialog->accept();
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  // The file holds one CRLF-terminated line per field, in the order smtpHost, mailAddress,
  // smtpTries, smtpPort, senderName. Non-ASCII text is stored in the local encoding.
  EXPECT_EQ(fileText("smtpmyad.dat"),
            "mail.example.jp\r\nYour mail addrress\r\n1\r\n25\r\n" + local("山田～太郎") + "\r\n");
  // The SMTP profile went to the registry as well.
  EXPECT_EQ(context().profile.server, "mail.example.jp");
}

TEST_F(SettingsDialogTest, AnEntryLongerThanItsFieldKeepsTheDialogOpen) {
  auto dialog = textDialog(135);
  // A byte limit is checked on accept: 25 kanji are 50 bytes, over the 49 allowed, so the dialog
  // stays open, writes nothing and shows a message box.
  dialog->edit("smtpHost")->setText(QString(25, QChar(0x5C71)));  // 25 kanji: 50 bytes
  dialog->accept();
  EXPECT_NE(dialog->result(), QDialog::Accepted);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "smtpmyad.dat"));
  ASSERT_FALSE(boxes_.empty());
  // Said in the units the user sees, naming the field.
  EXPECT_EQ(boxes_.back().text, "「送信ﾒｰﾙ（SMTP）(SMTP-AUTH)ｻｰﾊﾞｰ」は全角24文字（半角49文字）までです。");
  // smtpHost is cleared so the next failure comes from senderName alone; 27 kanji are 54 bytes.
  dialog->edit("smtpHost")->clear();
  dialog->edit("senderName")->setText(QString(27, QChar(0x5C71)));
  dialog->accept();
  EXPECT_NE(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(boxes_.back().text, "「お名前(発信者)」は全角24文字（半角49文字）までです。");
  dialog->edit("senderName")->clear();

  // 49 ASCII characters are 49 bytes, exactly the limit, so this entry is accepted.
  dialog->edit("smtpHost")->setText(QString(49, 'h'));
  dialog->accept();
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(context().settings.smtpHost, std::string(49, 'h'));
}

TEST_F(SettingsDialogTest, Pop3WithoutSavingThePasswordLeavesLineFourEmpty) {
  auto dialog = textDialog(229);
  dialog->edit("pop3Password")->setText("secret");
  dialog->setChoice("leaveOnServer", 1);
  dialog->accept();
  // With savePassword left at 0, line four is empty. Lines five and six are the leaveOnServer and
  // savePassword choices, 1 and 0.
  EXPECT_EQ(fileText("pop3name.dat"),
            "POP3 Server Name\r\nPort number\r\nYour ID (Name) on POP3 server\r\n\r\n1\r\n0\r\n");
  // The password still reaches both in-memory copies even though it is not written to the file.
  EXPECT_EQ(context().settings.pop3Password, "secret");
  EXPECT_EQ(context().pop3Copies.password, "secret");
}

TEST_F(SettingsDialogTest, GroupModeOnWithAnEmptyKeyIsTurnedOff) {
  auto dialog = textDialog(293);
  dialog->setChoice("groupMode", 1);
  dialog->edit("groupEncProgram")->setText("serpent-seal");
  dialog->edit("groupDecProgram")->setText("serpent-open");
  dialog->edit("groupEncKey")->setText("k.txt");
  dialog->accept();
  // An encryption key without a decryption key produces the two boxes in this order. The file is
  // then written with group mode 0 on its first line and an empty last key line.
  EXPECT_EQ(boxTexts(), (std::vector<QString>{"復号化鍵が登録されていません。",
                                              "必要項目が登録されていません。グループモードは OFF です。"}));
  EXPECT_EQ(fileText("ingroup.dat"), "0\r\nserpent-seal\r\nserpent-open\r\nk.txt\r\n\r\n");
  EXPECT_EQ(context().settings.groupMode, 0);
}

TEST_F(SettingsDialogTest, RadioDialogsOpenWithTheirPreselectionAndApplyTheChoice) {
  // These values are set before the dialogs are built, so the MailFilter preselection (1) reflects
  // the context. EnCode preselects 3 regardless of Base64 being set.
  context().settings.mailFilter = 1;
  context().settings.encodeMethod = EncodeMethod::Base64;
  struct Case {
    RadioDialog which;
    QString caption;
    std::vector<QString> choices;
    int preselected;
  } cases[] = {
      {RadioDialog::EnCode, "コード選択", {"Mime", "Base64", "Uuencode", "Auto"}, 3},
      {RadioDialog::Progress, "送信経過の表示", {"表示しない", "表示する"}, 0},
      {RadioDialog::XMailer, "X_Mailer 項目", {"Middle(標準)", "Fine(詳細)"}, 1},
      {RadioDialog::ShowDummy, "ダミーテキストの表示", {"本文を表示", "ダミーテキストを表示"}, 0},
      {RadioDialog::MailFilter, "メールフィルタ設定", {"OFF (解除)", "ON (設定する)"}, 1},
  };
  for (const auto& c : cases) {
    ui::RadioSettingsDialog dialog(ui::radioDialogForm(c.which), context());
    EXPECT_EQ(dialog.windowTitle(), c.caption);
    for (std::size_t i = 0; i < c.choices.size(); ++i) {
      // The radio buttons are found by object name, numbered from radio161 upward in the order of
      // their choices.
      auto* radio = dialog.findChild<QRadioButton*>(QStringLiteral("radio%1").arg(161 + i));
      ASSERT_NE(radio, nullptr);
      EXPECT_EQ(radio->text(), c.choices[i]);
    }
    EXPECT_EQ(dialog.choice(), c.preselected) << c.caption.toStdString();
  }
  // Confirming EnCode unchanged sets Auto, whatever was chosen before.
  ui::RadioSettingsDialog encode(ui::radioDialogForm(RadioDialog::EnCode), context());
  encode.accept();
  EXPECT_EQ(context().settings.encodeMethod, EncodeMethod::Auto);

  ui::RadioSettingsDialog progress(ui::radioDialogForm(RadioDialog::Progress), context());
  progress.setChoice(1);
  progress.reject();
  // Reject leaves quietMode at 1. Accepting choice 1 then stores 0, so this choice and quietMode
  // run opposite to each other.
  EXPECT_EQ(context().settings.quietMode, 1);
  ui::RadioSettingsDialog progressOk(ui::radioDialogForm(RadioDialog::Progress), context());
  progressOk.setChoice(1);
  progressOk.accept();
  EXPECT_EQ(context().settings.quietMode, 0);

  ui::RadioSettingsDialog filter(ui::radioDialogForm(RadioDialog::MailFilter), context());
  filter.setChoice(0);
  filter.accept();
  EXPECT_EQ(fileText("mailfilt.dat"), "0\r\n");
}

TEST_F(SettingsDialogTest, TheMenuCommandOpensTheModalDialog) {
  QString caption;
  // The handler runs when the modal dialog appears; it edits a field and accepts, so runCommand
  // returns only after the dialog has closed.
  whenModal([&](QWidget* dialog) {
    caption = dialog->windowTitle();
    static_cast<ui::TextSettingsDialog*>(dialog)->edit("dummyTextPath")->setText(".\\d\\x.txt");
    static_cast<QDialog*>(dialog)->accept();
  });
  window().runCommand(ui::cmd::kFilePathSetup);
  EXPECT_EQ(caption, "File Path");
  EXPECT_EQ(context().settings.dummyTextPath, ".\\d\\x.txt");
  // Accepting through the menu path writes filepath.dat as well as updating the context.
  EXPECT_TRUE(std::filesystem::exists(dir_ / "filepath.dat"));
}

}  // namespace
}  // namespace zuv::test
