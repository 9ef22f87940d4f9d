// MainWindow: the frame of ZUVMJ. An MDI area for the child windows, the
// tool bar (ten buttons) with the "Address" combo band on a second row, the
// status bar (message area, CAP, NUM, SCRL) and the menu bar, built from
// command_table for the active child's menu resource (128 when none).
//
// Commands: every menu item, tool-bar button and accelerator carries its id
// and goes through runCommand(), which asks the active child first and the
// handlers registered by the application (setHandler) after it. An id that
// nobody handles is shown disabled, so commands of windows still to come
// are present but cannot be chosen.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>

#include "child_window.h"
#include "command_table.h"

class QComboBox;
class QMdiArea;
class QMdiSubWindow;
class QToolBar;

namespace zuv::ui {

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  using Handler = std::function<void()>;
  using Check = std::function<bool()>;

  MainWindow();
  ~MainWindow() override;

  void setHandler(int id, Handler handler, Check checked = {});
  void runCommand(int id);
  bool commandEnabled(int id) const;
  // Enables and checks every menu item and button for the current state.
  void updateCommandStates();

  // Shows `child` as an MDI child (maximised when asked); the child is
  // deleted when its window closes.
  QMdiSubWindow* addChild(ChildWindow* child, bool maximized = false);
  ChildWindow* activeChild() const;
  QMdiArea* mdiArea() const { return mdi_; }
  QToolBar* toolBar() const { return toolBar_; }
  QComboBox* addressCombo() const { return address_; }
  // The menu resource shown now.
  int currentMenu() const { return menu_; }
  void setRecentFiles(const QStringList& files);
  // From now on the pop-up that holds item `placeholderId` shows `entries`
  // instead (whose texts `texts` holds), in every menu that has it.
  void replacePopup(int placeholderId, std::vector<MenuEntry> entries, std::deque<std::string> texts);

 signals:
  // The window is about to close: the last moment to read its placement.
  void closing();
  void recentFileChosen(const QString& path);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildMenuBar(int menu);
  void buildToolBars();
  void buildStatusBar();
  void childActivated();

  QMdiArea* mdi_;
  QToolBar* toolBar_ = nullptr;
  QToolBar* addressBar_ = nullptr;
  QComboBox* address_ = nullptr;
  std::map<int, Handler> handlers_;
  std::map<int, Check> checks_;
  QStringList recentFiles_;
  std::map<int, std::vector<MenuEntry>> replacedPopups_;
  std::deque<std::deque<std::string>> replacedTexts_;
  int menu_ = 0;
};

}  // namespace zuv::ui
