#include "main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include "command_ids.h"
#include "command_table.h"

namespace zuv::ui {

namespace {

const char* const kIdProperty = "commandId";

int idOf(const QAction* action) { return action->property(kIdProperty).toInt(); }

// A command chosen from a menu, a tool button or a key runs once the action
// has finished its own handling. Commands open dialogs and progress boxes,
// and while they wait the menu bar may be rebuilt (the active child changes
// when focus leaves the program, say for a file manager to drag from): the
// pop-up whose action started the command must not be deleted under it.
template <class F>
void onTriggered(QAction* action, QObject* receiver, F&& run) {
  QObject::connect(action, &QAction::triggered, receiver, std::forward<F>(run), Qt::QueuedConnection);
}

// The ten tool-bar positions (0: a separator) and their icons: the style's
// where it has one, else the icon theme's.
struct ToolButton {
  int id;
  const char* tip;
  QStyle::StandardPixmap pixmap;
  const char* theme;
};
const ToolButton kToolButtons[] = {
    {cmd::kFileNew, "新規作成", QStyle::SP_FileIcon, nullptr},
    {cmd::kFileOpen, "開く", QStyle::SP_DialogOpenButton, nullptr},
    {cmd::kFileSave, "保存", QStyle::SP_DialogSaveButton, nullptr},
    {0, nullptr, QStyle::SP_CustomBase, nullptr},
    {cmd::kEditCut, "切り取り", QStyle::SP_CustomBase, "edit-cut"},
    {cmd::kEditCopy, "コピー", QStyle::SP_CustomBase, "edit-copy"},
    {cmd::kEditPaste, "貼り付け", QStyle::SP_CustomBase, "edit-paste"},
    {0, nullptr, QStyle::SP_CustomBase, nullptr},
    {cmd::kFilePrint, "印刷", QStyle::SP_CustomBase, "document-print"},
    {cmd::kAppAbout, "ﾊﾞｰｼﾞｮﾝ情報", QStyle::SP_MessageBoxInformation, nullptr},
};

}  // namespace

MainWindow::MainWindow() : mdi_(new QMdiArea) {
  setWindowTitle(QStringLiteral("ZUVMJ"));
  setAcceptDrops(true);
  mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(mdi_);
  connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { childActivated(); });

  buildToolBars();
  buildStatusBar();
  for (const Accelerator& accel : frameAccelerators()) {
    auto* action = new QAction(this);
    action->setProperty(kIdProperty, accel.id);
    action->setShortcut(QKeySequence(QString::fromLatin1(accel.keys)));
    action->setShortcutContext(Qt::WindowShortcut);
    action->setObjectName(QStringLiteral("accelerator"));
    onTriggered(action, this, [this, id = accel.id] { runCommand(id); });
    addAction(action);
  }

  setHandler(cmd::kViewToolBar, [this] { toolBar_->setVisible(!toolBar_->isVisible()); addressBar_->setVisible(toolBar_->isVisible()); },
             [this] { return !toolBar_->isHidden(); });
  setHandler(cmd::kViewStatusBar, [this] { statusBar()->setVisible(statusBar()->isHidden()); },
             [this] { return !statusBar()->isHidden(); });
  setHandler(cmd::kWindowCascade, [this] { mdi_->cascadeSubWindows(); });
  setHandler(cmd::kWindowTile, [this] { mdi_->tileSubWindows(); });
  setHandler(cmd::kFileClose, [this] {
    if (auto* sub = mdi_->activeSubWindow()) sub->close();
  });
  buildMenuBar(kMenuMain);
}

MainWindow::~MainWindow() {
  // Children still open go with the MDI area, after this object is no longer
  // a MainWindow: their activation must not reach it.
  disconnect(mdi_, nullptr, this, nullptr);
}

void MainWindow::setHandler(int id, Handler handler, Check checked) {
  handlers_[id] = std::move(handler);
  if (checked) checks_[id] = std::move(checked);
  updateCommandStates();
}

ChildWindow* MainWindow::activeChild() const {
  QMdiSubWindow* sub = mdi_->activeSubWindow();
  return sub ? qobject_cast<ChildWindow*>(sub->widget()) : nullptr;
}

bool MainWindow::commandEnabled(int id) const {
  if (id == cmd::kFileClose) return activeChild() != nullptr;
  if (const ChildWindow* child = activeChild(); child && child->handles(id)) return true;
  return handlers_.count(id) != 0;
}

void MainWindow::runCommand(int id) {
  if (!commandEnabled(id)) return;
  if (ChildWindow* child = activeChild(); child && child->handles(id)) {
    child->run(id);
  } else {
    handlers_.at(id)();
  }
  updateCommandStates();
}

void MainWindow::updateCommandStates() {
  const ChildWindow* child = activeChild();
  auto update = [&](QAction* action) {
    const int id = idOf(action);
    if (id == 0 || action->menu()) return;
    if (id == cmd::kRecentFiles) {
      action->setEnabled(false);
      return;
    }
    action->setEnabled(commandEnabled(id));
    std::optional<bool> check;
    if (child && child->handles(id)) check = child->checked(id);
    if (!check) {
      if (auto it = checks_.find(id); it != checks_.end()) check = it->second();
    }
    action->setCheckable(check.has_value());
    if (check) action->setChecked(*check);
  };
  for (QAction* action : findChildren<QAction*>()) {
    if (action->property("recentFile").isValid()) continue;
    update(action);
  }
}

QMdiSubWindow* MainWindow::addChild(ChildWindow* child, bool maximized) {
  QMdiSubWindow* sub = mdi_->addSubWindow(child);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  if (maximized) {
    sub->showMaximized();
  } else {
    sub->show();
  }
  mdi_->setActiveSubWindow(sub);
  childActivated();
  return sub;
}

void MainWindow::childActivated() {
  const ChildWindow* child = activeChild();
  // A window whose menu this version does not have shows the main menu.
  const int menu = child && !menuTable(child->menu()).empty() ? child->menu() : kMenuMain;
  if (menu != menu_) buildMenuBar(menu);
  updateCommandStates();
}

void MainWindow::setRecentFiles(const QStringList& files) {
  recentFiles_ = files;
  buildMenuBar(menu_);
}

void MainWindow::replacePopup(int placeholderId, std::vector<MenuEntry> entries, std::deque<std::string> texts) {
  replacedPopups_[placeholderId] = std::move(entries);
  replacedTexts_.push_back(std::move(texts));
  buildMenuBar(menu_);
}

void MainWindow::buildMenuBar(int menu) {
  menu_ = menu;
  QMenuBar* bar = menuBar();
  for (QAction* old : bar->actions()) {
    if (QMenu* m = old->menu()) m->deleteLater();
  }
  bar->clear();
  // A pop-up's items, or what replaced them.
  auto itemsOf = [this](const MenuEntry& popup) -> const std::vector<MenuEntry>& {
    for (const MenuEntry& child : popup.children) {
      if (auto it = replacedPopups_.find(child.id); child.id != 0 && it != replacedPopups_.end()) return it->second;
    }
    return popup.children;
  };
  std::function<void(QMenu*, const std::vector<MenuEntry>&)> fill = [&](QMenu* target, const std::vector<MenuEntry>& entries) {
    for (const MenuEntry& entry : entries) {
      if (!entry.children.empty()) {
        fill(target->addMenu(QString::fromUtf8(entry.text)), itemsOf(entry));
      } else if (entry.id == 0) {
        target->addSeparator();
      } else if (entry.id == cmd::kRecentFiles && !recentFiles_.isEmpty()) {
        for (int i = 0; i < recentFiles_.size(); ++i) {
          QAction* action = target->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(recentFiles_[i]));
          action->setProperty("recentFile", recentFiles_[i]);
          onTriggered(action, this, [this, path = recentFiles_[i]] { emit recentFileChosen(path); });
        }
      } else {
        QAction* action = target->addAction(QString::fromUtf8(entry.text));
        action->setProperty(kIdProperty, entry.id);
        onTriggered(action, this, [this, id = entry.id] { runCommand(id); });
      }
    }
  };
  for (const MenuEntry& popup : menuTable(menu)) fill(bar->addMenu(QString::fromUtf8(popup.text)), itemsOf(popup));
  for (QMenu* m : bar->findChildren<QMenu*>()) connect(m, &QMenu::aboutToShow, this, &MainWindow::updateCommandStates);
  updateCommandStates();
}

void MainWindow::buildToolBars() {
  toolBar_ = addToolBar(QStringLiteral("Standard"));
  toolBar_->setObjectName(QStringLiteral("toolBar"));
  toolBar_->setIconSize(QSize(16, 16));
  for (const ToolButton& button : kToolButtons) {
    if (button.id == 0) {
      toolBar_->addSeparator();
      continue;
    }
    QIcon icon = button.theme ? QIcon::fromTheme(QString::fromLatin1(button.theme)) : style()->standardIcon(button.pixmap);
    QAction* action = toolBar_->addAction(icon, QString::fromUtf8(button.tip));
    action->setToolTip(QString::fromUtf8(button.tip));
    action->setStatusTip(QString::fromUtf8(button.tip));
    action->setProperty(kIdProperty, button.id);
    onTriggered(action, this, [this, id = button.id] { runCommand(id); });
  }

  addToolBarBreak();
  addressBar_ = addToolBar(QStringLiteral("Address"));
  addressBar_->setObjectName(QStringLiteral("addressBar"));
  addressBar_->addWidget(new QLabel(QStringLiteral("Address ")));
  address_ = new QComboBox;
  address_->setEditable(true);
  address_->setMinimumWidth(200);
  address_->setObjectName(QStringLiteral("addressCombo"));
  addressBar_->addWidget(address_);
}

void MainWindow::buildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->showMessage(QStringLiteral("Ready"));
  for (const char* pane : {"CAP", "NUM", "SCRL"}) {
    auto* label = new QLabel(QString::fromLatin1(pane));
    label->setObjectName(QString::fromLatin1(pane));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("SCRL")) + 10);
    bar->addPermanentWidget(label);
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  emit closing();
  mdi_->closeAllSubWindows();
  if (!mdi_->subWindowList().isEmpty()) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

}  // namespace zuv::ui
