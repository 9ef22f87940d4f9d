/*
 * Supplies the shared UI test machinery: one offscreen QApplication per process, a UiTest fixture
 * that builds a fresh ZuvmjApplication whose message boxes are recorded into boxes_ and answered
 * from answers_, and helpers that act on modal dialogs, feed keys and input-method text, wait for
 * message panes, read PDFs and run a POP3 server. Files the program reads at start must exist
 * before startApp, and answers_ and chooser_ must be set before the box or chooser they answer
 * appears. servePop3 and downloadMail use the running program, so they come after startApp; the
 * destructor closes whatever is still running.
 */
#include "ui_fixture.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "app/command_ids.h"
#include "app/main_window.h"
#include "app/profile.h"
#include "browser/browser_view.h"
#include "mailbox/mailbox_window.h"
#include "mailbox/plain_message_view.h"

// The browser engine's own library (not built with the sanitizers) frees
// some objects through a base pointer of another size; the check would stop
// every window test that shows a message. The core is checked with it by
// every other suite.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }

namespace zuv::test {

void ensureQtApp() {
  // Only the first call builds the application; later calls return at once, so the environment
  // below is set only once, before Qt reads it.
  if (QApplication::instance()) return;
  // Overwrites any platform already set, so the tests never need a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The browser engine: contexts shared with the windows, and as root (CI)
  // no sandbox and no GPU.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // Overwrite flag 0: flags already in the environment are kept.
  if (geteuid() == 0) setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu", 0);
  // Static because QApplication keeps references to argc and argv for its whole lifetime; the
  // application itself is never deleted and lasts until the process ends.
  static int argc = 1;
  static char name[] = "ui_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
}

::testing::AssertionResult showsText(ui::MailboxWindow& box, const QString& expected) {
  QString text;
  // Re-reads the pane every try for up to 20 s; text keeps the last reading so a failure can
  // report it.
  const bool shown = QTest::qWaitFor(
      [&] {
        if (auto* plain = dynamic_cast<ui::PlainMessageView*>(&box.messageView())) {
          text = plain->textEdit()->toPlainText().trimmed();
        } else if (auto* browser = dynamic_cast<ui::BrowserView*>(&box.messageView())) {
          // The page answers later; the answer may outlive this wait.
          auto answer = std::make_shared<std::optional<QString>>();
          browser->mailPage()->toPlainText([answer](const QString& t) { *answer = t.trimmed(); });
          // Each browser reading waits up to 5 s for the page's asynchronous answer; the shared
          // pointer keeps the answer's storage alive if the callback comes later.
          if (QTest::qWaitFor([&] { return answer->has_value(); }, 5000)) text = **answer;
        }
        return text == expected;
      },
      20000);
  if (shown) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the pane shows \"" << text.toStdString() << "\"";
}

std::string pdfText(const std::filesystem::path& pdf) {
  // Some fonts map a kanji to its Kangxi radical twin (人 to U+2F08) in the
  // PDF's text; those come back as the kanji.
  const std::string command =
      "pdftotext -layout '" + pdf.string() +
      "' - | python3 -c \"import sys, unicodedata; t = sys.stdin.read(); "
      "sys.stdout.write(''.join(unicodedata.normalize('NFKC', c) if 0x2E80 <= ord(c) <= 0x2FDF else c for c in t))\"";
  std::string out;
  // If the pipe cannot be opened, the result is an empty string; otherwise everything is read
  // until fread returns 0.
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

void whenModal(std::function<void(QWidget*)> act) {
  // Polls every 10 ms on the heap so it keeps running inside the modal dialog's own event loop
  // while the caller's command is blocked.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      // The timer is stopped and scheduled for deletion before act runs, so an act that calls
      // whenModal again arms a new timer for the next dialog.
      timer->stop();
      timer->deleteLater();
      act(modal);
    }
  });
  timer->start();
}

void typeText(QWidget* target, const QString& text) {
  for (const QChar c : text) {
    // Key_unknown with attached text makes the widget insert the text itself, which lets non-ASCII
    // characters through.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &release);
  }
}

void commitText(QWidget* target, const QString& text) {
  // Carries only a commit string and no pre-edit text, so the target inserts it at once.
  QInputMethodEvent event;
  event.setCommitString(text);
  QApplication::sendEvent(target, &event);
}

UiTest::UiTest() {
  ensureQtApp();
  // The profile folder must exist because ZUV_PROFILE and ZUV_REGISTRY point into it.
  std::filesystem::create_directories(dir_.path() / "profile");
}

UiTest::~UiTest() { closeApp(); }

ui::ZuvmjApplication& UiTest::startApp(bool asProgram) {
  app_ = std::make_unique<ui::ZuvmjApplication>();
  app_->ui().boxHook = [this](QMessageBox& box) {
    // Each box is recorded before it is answered, so a test can check boxes whose answer ends the
    // run.
    boxes_.push_back({box.windowTitle(), box.text(), box.standardButtons()});
    if (!answers_.empty()) {
      const auto a = answers_.front();
      answers_.pop_front();
      return a;
    }
    // With the queue empty, Ok is preferred, then Yes; a box offering neither gets Cancel.
    for (auto b : {QMessageBox::Ok, QMessageBox::Yes}) {
      if (box.standardButtons() & b) return b;
    }
    return QMessageBox::Cancel;
  };
  // Installed before start so that first-start choosers are answered too.
  if (chooser_) app_->ui().chooserHook = chooser_;
  if (asProgram) {
    app_->startAsProgram();
  } else {
    app_->start();
  }
  return *app_;
}

void UiTest::closeApp() {
  if (!app_) return;
  // Closing the main window first runs the program's normal closing path, which writes the window
  // placement and the recent file list, before the program is destroyed.
  app_->mainWindow()->close();
  app_.reset();
}

ui::MainWindow& UiTest::window() { return *app_->mainWindow(); }

std::vector<QString> UiTest::boxTexts() const {
  std::vector<QString> texts;
  for (const auto& b : boxes_) texts.push_back(b.text);
  return texts;
}

QString UiTest::profileValue(const QString& key) const {
  QSettings profile(ui::profilePath(), QSettings::IniFormat);
  const QVariant v = profile.value(key);
  // QSettings reads a comma-separated INI value as a string list, so it is joined back; WindowPos
  // returns as "0,1,-1,…" as written.
  return v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(',')) : v.toString();
}

void UiTest::servePop3(const std::vector<std::pair<std::string, std::string>>& mails) {
  // Each mail becomes a file in the maildir's new folder before the server starts.
  std::filesystem::create_directories(dir_ / "d/mail/new");
  for (const auto& [name, text] : mails) std::ofstream(dir_ / "d/mail/new" / name, std::ios::binary) << text;
  pop3_ = std::make_unique<ServerProcess>(std::vector<std::string>{"/usr/bin/python3",
                                                                    serverScript("pop3_server.py").string(), "--root",
                                                                    (dir_ / "d").string(), "--user", "taro",
                                                                    "--password", "pw"});
  // Points the running program's settings at the local server.
  AppSettings& settings = app_->settings();
  settings.pop3Server = "127.0.0.1";
  settings.pop3Port = std::to_string(pop3_->port());
  settings.pop3User = "taro";
  settings.pop3Password = "pw";
  settings.leaveOnServer = "1";
}

std::optional<int> UiTest::downloadMail(ui::MailboxWindow& box) {
  std::optional<int> outcome;
  // Connected before the command so a run that ends at once is still seen.
  auto connection = QObject::connect(&box, &ui::MailboxWindow::downloadFinished, [&](int o) { outcome = o; });
  window().runCommand(ui::cmd::kFetchMail);
  // Waits at most 1000 × 10 ms, 10 s, while letting the event loop work.
  for (int i = 0; i < 1000 && !outcome; ++i) QTest::qWait(10);
  // Disconnected before returning because the lambda writes to the local outcome.
  QObject::disconnect(connection);
  return outcome;
}

}  // namespace zuv::test
