// ZuvmjApplication: the program object of ZUVMJ. It owns the settings and
// the objects the settings commands act on, the profile, the window kinds
// and the main window, runs start-up and shut-down in their fixed order and
// handles the application's commands (opening the mailbox, address book and
// editor windows, new and open, the about box, the settings menu).
//
// Start-up (start()):
//   1. the five settings files, with their start-up messages
//   2. the profile's recent-file list (six entries)
//   3. the window kinds (the eight document kinds below)
//   4. the editor's settings and page setup from the profile
//   5. the main window, then its saved placement ("Settings"/"WindowPos")
//   6. the mailbox window (command 219), which needs "dummy2.txt"
// Shut-down (closing the main window): the placement is written, the
// children close, then the editor settings that changed are written.
//
// Every question and message goes through the QtUi seam, so tests answer
// them through its hooks.
#pragma once

#include <QObject>
#include <QSettings>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/window_placement.h"
#include "compose/compose_window.h"
#include "core/app_settings.h"
#include "core/settings_commands.h"
#include "core/smtp_profile.h"
#include "editor/editor_settings.h"
#include "platform/registry.h"
#include "qt_ui.h"

class QPrinter;

namespace zuv::ui {

class ChildWindow;
class MainWindow;
class ZuvmjApplication;

// A document kind: the menu resource of its windows, its document string
// (the second element is the name windows are found by) and the window it
// opens, if this version has one.
struct WindowKind {
  int resource;
  const char* documentString;
  std::function<ChildWindow*(ZuvmjApplication& app, const std::string& path)> open;
};
// "MailBox\nMailBox\n..." -> "MailBox"; "" when the string has no second element.
std::string documentName(const char* documentString);

class ZuvmjApplication : public QObject {
  Q_OBJECT
 public:
  ZuvmjApplication();
  ~ZuvmjApplication() override;

  // Runs start-up; false when the program must end.
  bool start(unsigned requestedShow = kShowNormal);
  // Start-up as the program runs it: in a folder that is not a start
  // directory, first the offer to make one (first_start.h); a start
  // directory made so has no account yet, so once the windows are up the
  // SMTP and then the POP3 settings dialog follow, before any download.
  bool startAsProgram();

  MainWindow* mainWindow() const { return main_.get(); }
  QtUi& ui() { return ui_; }
  AppSettings& settings() { return settings_; }
  SettingsContext& settingsContext() { return context_; }
  EditorSettings& editorSettings() { return editor_; }
  QSettings& profile() { return profile_; }
  QPrinter& printer();
  const std::vector<WindowKind>& windowKinds() const { return kinds_; }
  int openCount(const std::string& name) const;

  // The application's commands.
  void openMailBox();
  void openAddressBook();
  void openDummyText();
  void fileNew();
  void fileOpen();
  void about();
  // The compose windows. openReply takes the From text of the message the
  // mailbox window has selected, openCryptedMessage the address book's To
  // text (both local encoding); each window is tiled with the others.
  void openNewMessage();
  void openReply(const std::string& selectedFrom);
  void openReply(const ReplySource& source);
  void openCryptedMessage(const std::string& to);
  ComposeContext& composeContext() { return compose_; }
  // The cloud commands (32863, 32860, 2006, 2007).
  void runCloud(int id);

  // Opens `path` (local encoding) with the first kind named `name`; the
  // file must exist. False when nothing opened.
  bool openDocument(const std::string& name, const std::string& path);

 private:
  void registerCommands();
  void openOnce(const std::string& name, const std::string& path, const char* notFound);
  void openChosenFile(const char* filter);
  bool openWithKind(const WindowKind& kind, const std::string& path);
  void openByExtension(const std::string& path);
  void openCompose(ComposeKind kind, const std::string& to);
  // Lists the sent folder again in every mailbox window showing it.
  void showSentMessage();
  void showWithPlacement(unsigned requestedShow);
  void writePlacement();
  void shutDown();

  AppSettings settings_;
  SmtpProfile smtpProfile_;
  Pop3WorkingCopies pop3Copies_;
  Registry registry_;
  QtUi ui_;
  SettingsContext context_;
  QSettings profile_;
  EditorSettings editor_, editorLoaded_;
  QStringList recentFiles_;
  std::vector<WindowKind> kinds_;
  std::map<std::string, int> openCounts_;
  std::vector<std::string> attachments_;
  ComposeContext compose_;
  std::unique_ptr<MainWindow> main_;
  std::unique_ptr<QPrinter> printer_;
  bool shutDown_ = false;
};

}  // namespace zuv::ui
