// The mailbox window: the folder tree on the left; on the right the message
// list, the attachment list and the message text one above the other, in
// splitters with their initial sizes. The rules (folders, columns, sorting,
// selection, moves and deletes) live in MailFolderModel (core); the display
// and the save commands in the encrypted display (crypt); the download in
// the POP3 run (net), driven by the event loop. The window only shows them
// and passes clicks, keys and commands on. It opens its own connections to
// the databases.
#pragma once

#include <QPointer>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/child_window.h"
#include "compose/reply_source.h"
#include "core/mail_folder_model.h"
#include "crypt/encrypted_display.h"

class QLabel;
class QSettings;
class QMenu;
class QPrinter;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTableView;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace zuv::ui {

class BrowserWindow;
class EventLoopDownload;
class MainWindow;
class MailListModel;
class MessageHeaderBlock;
class MailSearchBar;
class MessageView;

class MailboxWindow : public ChildWindow {
  Q_OBJECT
 public:
  // `statusBar` (may be null) shows the download's progress. With `main`
  // the window also carries the browser commands (address box, favourites,
  // web mail); its view becomes the message pane at the first message shown
  // or browser command.
  MailboxWindow(const AppSettings& settings, Ui& ui, QStatusBar* statusBar, QSettings* profile = nullptr,
                MainWindow* main = nullptr, QWidget* parent = nullptr);
  ~MailboxWindow() override;

  bool handles(int id) const override;
  void run(int id) override;

  // Selects folder 0 (root) to 4 in the tree, as a click on its item does.
  void selectFolder(int folder);
  MailFolderModel& folderModel() { return folder_; }
  DisplayContext& display() { return display_; }
  bool downloading() const;

  QSplitter* splitter() const { return splitter_; }
  QSplitter* rightSplitter() const { return right_; }
  QTreeWidget* tree() const { return tree_; }
  QTableView* list() const { return list_; }
  MailSearchBar* searchBar() const { return search_; }
  QTableWidget* attachments() const { return attachments_; }
  // 差出人, 宛先, 日付, 件名 and the attachments of the shown message.
  MessageHeaderBlock* headerBlock() const { return header_; }
  MessageView& messageView() const { return *shown_; }
  // The browser part; null when the window was made without a main window.
  BrowserWindow* browser() const { return browser_; }

  // Tests (and nothing else) answer context menus here instead of the
  // user: the hook sees the real menu and returns the action chosen.
  std::function<QAction*(QMenu& menu)> menuHook;
  // Opens the reply window for the selected message; "返信" is offered
  // only when it is set.
  std::function<void(const ReplySource& source)> onReply;
  // The program's printer; "印刷" is offered when it is set and a message
  // is shown.
  std::function<QPrinter&()> printer;

  // Prints the shown message: its header block, then its text.
  void print(QPrinter& target) const;

 signals:
  void downloadFinished(int outcome);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  bool handlesItself(int id) const;
  void buildTree();
  void folderChosen(QTreeWidgetItem* item);
  void applyColumnWidths();
  void showSelected(bool asEncrypted = false);
  void fillAttachments();
  void fitAttachments();
  int openMenu(int menu, const QPoint& at);
  void treeMenu(const QPoint& pos);
  void attachmentMenu(const QPoint& pos);
  void startDownload();
  // The selected message as a reply sees it.
  ReplySource replySource();
  // The folder an import goes into and an export comes from: the one
  // shown, the inbox for the root.
  int transferFolder() const;
  void removeDownloadWidgets();

  const AppSettings& settings_;
  Ui& ui_;
  QPointer<QStatusBar> statusBar_;
  std::unique_ptr<CSQMailBoxDoc> doc_;
  MailFolderModel folder_;
  CMailMessage message_;
  DisplayContext display_;
  std::unique_ptr<MessageView> view_;
  BrowserWindow* browser_ = nullptr;
  MessageView* shown_;  // the plain pane, or the browser's view once made
  MailListModel* model_;
  QSplitter* splitter_;
  QSplitter* right_;
  QTreeWidget* tree_;
  QTableView* list_;
  QTableWidget* attachments_;
  MessageHeaderBlock* header_;
  MailSearchBar* search_;
  int folderBeforeSearch_ = kStateInbox;
  std::filesystem::path shownBody_;  // the body file in view, empty when none
  // A download's progress and its cancel button, in the status bar while
  // it runs.
  QPointer<QLabel> progress_;
  QPointer<QPushButton> cancelDownload_;
  QPointer<EventLoopDownload> download_;
  bool buildingTree_ = false;
  bool shownAsEncrypted_ = false;  // the message in view was shown decrypted on request
  bool sized_ = false;
};

}  // namespace zuv::ui
