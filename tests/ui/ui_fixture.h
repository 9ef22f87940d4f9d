// A started ZUVMJ in a fresh start directory with its own profile and
// registry files, on the offscreen platform. Message boxes are answered
// through QtUi's hook from a queue (the first button when it is empty) and
// recorded as the user would have seen them.
#pragma once

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QString>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/zuvmj_application.h"
#include "server_process.h"
#include "settings/settings_fixture.h"

namespace zuv::ui {
class MailboxWindow;
}

namespace zuv::test {

struct ShownBox {
  QString caption;
  QString text;
  QMessageBox::StandardButtons buttons;
};

// Makes sure a QApplication exists (once per process, offscreen).
void ensureQtApp();

// Runs `act` once the next modal dialog is open, then returns; `act` must
// close it.
void whenModal(std::function<void(QWidget* dialog)> act);

// Types `text` into `target` one character at a time, as key presses that
// carry their text (QTest's key clicks know only ASCII), the way a
// keyboard layout or an input method without composition delivers it.
void typeText(QWidget* target, const QString& text);
// Commits `text` into `target` as an input method (a Japanese IME) does
// at the end of a conversion.
void commitText(QWidget* target, const QString& text);

// Whether the mailbox window's message pane (the plain pane, or the
// browser's mail page once that is the pane) shows `expected`, trimmed;
// waits for the page to load. A failure says what it shows instead.
::testing::AssertionResult showsText(ui::MailboxWindow& box, const QString& expected);

// The text of a printed PDF as pdftotext lays it out.
std::string pdfText(const std::filesystem::path& pdf);

class UiTest : public ::testing::Test {
 protected:
  UiTest();
  ~UiTest() override;

  // Constructs and starts ZUVMJ (the settings files and dummy files must be
  // in place before); `asProgram`: the way the program starts (first-start
  // offer included).
  ui::ZuvmjApplication& startApp(bool asProgram = false);
  // Ends the run as closing the main window does and forgets the program.
  void closeApp();
  ui::MainWindow& window();
  std::vector<QString> boxTexts() const;
  QString profileValue(const QString& key) const;
  std::string fileText(const std::string& name) const { return readText(dir_ / name); }

  // Dovecot serving `mails` (maildir name, text) as "taro"; the program's
  // POP3 settings point at it, mail is left on the server.
  void servePop3(const std::vector<std::pair<std::string, std::string>>& mails);
  // Runs "取り込み" in `box` and lets the event loop work until the run has
  // ended; its outcome, nothing when it did not end in 10 s.
  std::optional<int> downloadMail(ui::MailboxWindow& box);

  TempDir dir_;
  ScopedStartDir start_{dir_.path()};
  ScopedEnv profile_{"ZUV_PROFILE", (dir_.path() / "profile" / "ZUVMJ.ini").string()};
  ScopedEnv registry_{"ZUV_REGISTRY", (dir_.path() / "profile" / "registry.ini").string()};
  std::unique_ptr<ui::ZuvmjApplication> app_;
  std::vector<ShownBox> boxes_;
  std::deque<QMessageBox::StandardButton> answers_;
  // Answers the program's file and folder choosers from its start on.
  ui::QtUi::ChooserHook chooser_;
  std::unique_ptr<ServerProcess> pop3_;
};

}  // namespace zuv::test
