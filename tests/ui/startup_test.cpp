// Start-up and the shell: the settings files' messages, the mailbox window
// and its dummy file, open-once, the saved placement, new/open, about box.
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/command_ids.h"
#include "app/command_table.h"
#include "app/main_window.h"
#include "app/window_placement.h"
#include "app/profile.h"
#include "text_codec.h"
#include <QSettings>
#include "mailbox/mailbox_window.h"
#include "support/tool_run.h"
#include "ui_fixture.h"

namespace zuv::test {
namespace {

using ui::cmd::kAddressBook;
using ui::cmd::kMailBox;

// Start-up tests drive a fresh ZUVMJ through the fixture and check each box it shows, in order,
// with its caption and buttons, along with the MDI children it opens, the profile keys it writes
// at exit and the files it creates in the start directory; the remaining tests run the built
// program with no display and check the round trip of the local text encoding.
class StartupTest : public UiTest {
 protected:
  // Counts the MDI sub-windows now in the main window's area; the mailbox and address book windows
  // each add one.
  int children() { return static_cast<int>(window().mdiArea()->subWindowList().size()); }
};

// Both settings files have content here, so start-up shows one message for each, then tries the
// mailbox window, whose dummy2.txt is missing.
TEST_F(StartupTest, SettingsMessagesComeFirstThenAMissingMailBoxFileLeavesTheMainWindowAlone) {
  writeText(dir_ / "ingroup.dat", "1\r\nenc\r\ndec\r\nek\r\ndk\r\n");
  writeText(dir_ / "mailfilt.dat", "1\r\n");
  startApp();
  // The order is fixed: the two settings messages first, then the failed open of the mailbox's
  // dummy file.
  ASSERT_EQ(boxes_.size(), 3u);
  EXPECT_TRUE(boxes_[0].text.startsWith(" グループモードが設定されています。"));
  EXPECT_TRUE(boxes_[1].text.startsWith(" メールフィルタが設定されています。"));
  EXPECT_EQ(boxes_[2].text, "dummy2.txt\nFailed to open document.");
  EXPECT_EQ(boxes_[2].caption, "ZUVMJ");
  EXPECT_EQ(boxes_[2].buttons, QMessageBox::Ok);
  // A failed open adds no child but leaves the main window shown.
  EXPECT_EQ(children(), 0);
  EXPECT_TRUE(window().isVisible());
}

// With dummy2.txt and the database folders in place, start-up stays silent and writes none of the
// settings files, so they are created only when settings change, not at start.
TEST_F(StartupTest, NoSettingsFilesNoMessagesAndNothingWritten) {
  writeText(dir_ / "dummy2.txt", "");
  // The mailbox window opens the databases in their folders.
  for (const char* folder : {"address", "mailbox", "messid"}) std::filesystem::create_directories(dir_ / folder);
  startApp();
  EXPECT_TRUE(boxes_.empty());
  for (const char* f : {"smtpmyad.dat", "pop3name.dat", "filepath.dat", "ingroup.dat", "mailfilt.dat"}) {
    EXPECT_FALSE(std::filesystem::exists(dir_ / f)) << f;
  }
  // The one child is the mailbox window opened at start.
  EXPECT_EQ(children(), 1);
}

TEST_F(StartupTest, MailBoxAndAddressBookOpenOnceAndAgainAfterClosing) {
  writeText(dir_ / "dummy2.txt", "");
  writeText(dir_ / "dummy3.txt", "");
  for (const char* folder : {"address", "mailbox", "messid"}) std::filesystem::create_directories(dir_ / folder);
  startApp();
  ASSERT_EQ(children(), 1);
  EXPECT_NE(qobject_cast<ui::MailboxWindow*>(window().activeChild()), nullptr);
  // Each command runs twice to show that the second run adds no window; the window is then closed
  // and, once gone, reopened.
  for (int command : {kMailBox, kAddressBook}) {
    window().runCommand(command);
    // For kMailBox this is 1, the window from start-up; for kAddressBook it is 2, the mailbox plus
    // the new book.
    const int open = children();
    window().runCommand(command);
    EXPECT_EQ(children(), open) << command;
    window().mdiArea()->activeSubWindow()->close();
    // Processes pending deferred deletions so the closed window is destroyed before its open count
    // is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(app_->openCount(command == kMailBox ? "MailBox" : "SQAdBook"), 0);
    window().runCommand(command);
    EXPECT_EQ(children(), open) << command;
  }
  EXPECT_TRUE(boxes_.empty());
}

// No dummy2.txt, so the start-up open fails; the explicit run fails too, and once the file exists
// the next run opens, so a failure leaves no open mark behind.
TEST_F(StartupTest, AFailedOpenDoesNotBlockTheNextTry) {
  startApp();
  window().runCommand(kMailBox);
  EXPECT_EQ(children(), 0);
  writeText(dir_ / "dummy2.txt", "");
  window().runCommand(kMailBox);
  EXPECT_EQ(children(), 1);
}

TEST_F(StartupTest, WindowPosIsWrittenOnCloseAndRestoredAtStart) {
  startApp();
  window().setGeometry(40, 50, 700, 500);
  closeApp();
  // The last four fields are the outer rectangle's edges: 40+700 gives 740 and 50+500 gives 550.
  EXPECT_EQ(profileValue("Settings/WindowPos"), "0,1,-1,-1,-1,-1,40,50,740,550");

  startApp();
  EXPECT_EQ(window().geometry(), QRect(40, 50, 700, 500));
  closeApp();

  // A saved record beginning "2,3" instead of "0,1" makes the next start maximized instead of
  // using the saved rectangle.
  QSettings(ui::profilePath(), QSettings::IniFormat).setValue("Settings/WindowPos", "2,3,-1,-1,-1,-1,10,20,610,420");
  startApp();
  EXPECT_TRUE(window().isMaximized());
}

TEST_F(StartupTest, WindowPosFormat) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"0,1,-1,-1,-1,-1,40,50,740,550", true},
      {"2,3,-1,-1,-1,-1,0,0,800,600", true},
      {"0,1,-1,-1,-1,-1,40,50,740", false},
      {"0,1,5,5", false},
      {"", false},
      {"a,b,c,d,e,f,g,h,i,j", false},
  };
  // Valid texts must format back to exactly the same string; a nine-field record, four fields, an
  // empty string and non-numbers are all rejected.
  for (const auto& c : cases) {
    const auto p = ui::parseWindowPos(c.text);
    EXPECT_EQ(p.has_value(), c.valid) << c.text;
    if (p) {
      EXPECT_EQ(ui::formatWindowPos(*p), c.text);
    }
  }
  ui::WindowPlacement saved;
  saved.showCmd = ui::kShowMaximized;
  // A saved maximized state wins over a normal start request, but a minimized request wins over
  // the saved state.
  EXPECT_EQ(ui::startShowCommand(saved, ui::kShowNormal), ui::kShowMaximized);
  EXPECT_EQ(ui::startShowCommand(saved, ui::kShowMinimized), ui::kShowMinimized);
}

// A four-field record fails to parse, so start-up ignores it and uses its own default placement.
TEST_F(StartupTest, AShortWindowPosIsIgnored) {
  QSettings(ui::profilePath(), QSettings::IniFormat).setValue("Settings/WindowPos", "0,1,5,5");
  startApp();
  EXPECT_TRUE(window().isVisible());
  EXPECT_FALSE(window().isMaximized());
  EXPECT_NE(window().geometry().topLeft(), QPoint(5, 5));
}

TEST_F(StartupTest, NewAsksBeforeCreatingAMissingFileThenOpensItByExtension) {
  startApp();
  boxes_.clear();
  std::vector<FileChoice> asked;
  QString chosen = QString::fromStdString((dir_ / "メモ.txt").string());
  app_->ui().chooserHook = [&](const FileChoice& c) -> std::optional<QString> {
    asked.push_back(c);
    return chosen;
  };
  // The one queued answer declines the "create it?" question for kFileNew, so nothing is created.
  answers_ = {QMessageBox::No};
  window().runCommand(ui::cmd::kFileNew);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].filter, "Address Book File(*.adb)|*.adb|Mail Box File(*.ibx)|*.ibx|Text File(*.txt)|*.txt||");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, QStringLiteral("ファイル %1 は存在しません。 \n 新しく作成しますか？").arg(chosen));
  EXPECT_EQ(boxes_[0].buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "メモ.txt"));

  // answers_ is now empty, so the fixture's hook answers Yes; the file is created and opened in
  // the editor as a text file.
  window().runCommand(ui::cmd::kFileOpen);
  EXPECT_EQ(asked[1].filter, "Text File(*.txt)|*.txt|");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "メモ.txt"));
  ASSERT_NE(window().activeChild(), nullptr);
  EXPECT_EQ(window().currentMenu(), ui::kMenuEditor);
  // The recent file list is written only when the program ends, so it is still empty before
  // closeApp.
  EXPECT_TRUE(profileValue("Recent File List/File1").isEmpty());  // written at exit
  closeApp();
  EXPECT_EQ(profileValue("Recent File List/File1"), chosen);

  startApp();
  boxes_.clear();
  // The folder does not exist, so agreeing to create the file fails.
  chosen = QString::fromStdString((dir_ / "no-such-folder" / "x.txt").string());
  app_->ui().chooserHook = [&](const FileChoice&) -> std::optional<QString> { return chosen; };
  window().runCommand(ui::cmd::kFileOpen);
  // Two boxes: the "create it?" question, answered Yes by the fixture, then the failure to create.
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1].text, QStringLiteral("ファイル %1 を作成できません。").arg(chosen));
}

TEST_F(StartupTest, AboutBox) {
  startApp();
  QString caption, version;
  // Armed before the command because the about box runs modally and runCommand returns only after
  // the hook accepts it.
  whenModal([&](QWidget* dialog) {
    caption = dialog->windowTitle();
    version = dialog->findChild<QLabel*>("version")->text();
    static_cast<QDialog*>(dialog)->accept();
  });
  window().runCommand(ui::cmd::kAppAbout);
  EXPECT_EQ(caption, "Zuvennaのﾊﾞｰｼﾞｮﾝ情報");
  EXPECT_EQ(version, "Ver.  3.4.1");
}

// The program started in a folder that is not a start directory: the offer
// to make one here or in a chosen folder, then the account's two dialogs;
// "キャンセル" goes on as before.
TEST_F(StartupTest, FirstStartOffersTheStartDirectoryAndThenAsksForTheAccount) {
  namespace fs = std::filesystem;
  // The folder the chooser returns when the user answers No and picks a folder.
  const fs::path chosen = dir_ / "メール";
  fs::create_directories(chosen);
  const struct {
    QMessageBox::StandardButton answer;
    fs::path made;  // empty: none
  } cases[] = {{QMessageBox::Cancel, {}}, {QMessageBox::No, chosen}, {QMessageBox::Yes, dir_.path()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // A case that makes a start directory moves the current path there, so each case starts again
    // from dir_.
    fs::current_path(dir_.path());
    boxes_.clear();
    answers_ = {c.answer};
    std::vector<QString> dialogs;
    // Records each account dialog's title and rejects it; after the first it re-arms itself before
    // rejecting, so the second dialog, opened once the first closes, is caught too.
    std::function<void(QWidget*)> cancel = [&](QWidget* dialog) {
      dialogs.push_back(dialog->windowTitle());
      if (dialogs.size() < 2) whenModal(cancel);
      static_cast<QDialog*>(dialog)->reject();
    };
    // The account dialogs follow only once a start directory is made, so with Cancel no hook is
    // armed.
    if (!c.made.empty()) whenModal(cancel);
    chooser_ = [&](const FileChoice& choice) -> std::optional<QString> {
      EXPECT_EQ(choice.title, local("開始フォルダ"));
      return QString::fromStdString(chosen.string());
    };
    startApp(/*asProgram=*/true);
    ASSERT_FALSE(boxes_.empty());
    // The offer names the canonical current folder on its own line.
    EXPECT_TRUE(boxes_[0].text.startsWith("このフォルダにはまだ ZUVMJ の開始フォルダがありません:\n" +
                                          QString::fromStdString(fs::canonical(dir_.path()).string()) + "\n"))
        << boxes_[0].text.toStdString();
    EXPECT_EQ(boxes_[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Cancel goes on as an ordinary start: the missing dummy2.txt gives the usual failed-open box
    // and nothing is created.
    if (c.made.empty()) {
      EXPECT_EQ(boxTexts().back(), "dummy2.txt\nFailed to open document.");
      EXPECT_EQ(children(), 0);
      EXPECT_FALSE(fs::exists(dir_ / "dummy2.txt"));
    } else {
      // Making a start directory moves into it and fills it with the dummy file and its folders,
      // so the mailbox window then opens without further boxes.
      EXPECT_EQ(fs::current_path(), fs::canonical(c.made));
      for (const char* made : {"dummy2.txt", "mailbox", "address", "temp", "ecws/ec0"}) EXPECT_TRUE(fs::exists(c.made / made)) << made;
      EXPECT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(children(), 1);
      EXPECT_EQ(dialogs, (std::vector<QString>{"SMTP ; SMTP-AUTH サーバーの設定", "POP3 Server　設定"}));
    }
    closeApp();
  }
}

// The program itself, started where no display can be had: no display
// named at all, or one named that is not there (Qt would dump core).
TEST(ZuvmjWithoutDisplay, SaysSoWithTheWayToStartItAndEndsWithStatusOne) {
  const struct {
    std::optional<std::string> platform, display;
  } cases[] = {{std::nullopt, std::nullopt}, {"xcb", ":93"}};
  TempDir dir;
  for (const auto& c : cases) {
    ScopedEnv platform("QT_QPA_PLATFORM", c.platform), display("DISPLAY", c.display),
        wayland("WAYLAND_DISPLAY", std::nullopt);
    // Runs the built program in an empty temporary folder with no arguments.
    const ToolResult run = runTool(binPath("ZUVMJ"), {}, dir.path());
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("ZUVMJ: no display. Start it under a virtual one:  xvfb-run -a ./ZUVMJ"), std::string::npos)
        << run.err;
  }
}

TEST_F(StartupTest, TheFullWidthTildeCrossesTheEdgeAsU_FF5E) {
  // The two-byte local sequence and U+FF5E must convert into each other in both directions.
  EXPECT_EQ(ui::fromLocal("\x81\x60"), QString(QChar(0xFF5E)));
  EXPECT_EQ(ui::toLocal(QString(QChar(0xFF5E))), "\x81\x60");
  // Half-width katakana must not be widened on the way in.
  EXPECT_EQ(ui::fromLocal("\xBB\xDE"), QStringLiteral("ｻﾞ"));  // half-width stays half-width
}

}  // namespace
}  // namespace zuv::test

namespace zuv::test {
namespace {

TEST_F(UiTest, EndingTheProgramWithChildWindowsOpenIsClean) {
  writeText(dir_ / "dummy2.txt", "");
  startApp();
  // Destroying the program while its children are open must not crash; the fixture's destructor
  // then finds app_ empty and does nothing.
  app_.reset();  // no close first: the children go with the main window
}

}  // namespace
}  // namespace zuv::test
