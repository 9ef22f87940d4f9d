#include "mailbox/mailbox_window.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QShortcut>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <fstream>
#include <iterator>

#include "app/command_ids.h"
#include "app/command_table.h"
#include "browser/browser_view.h"
#include "browser/browser_window.h"
#include "mailbox/event_loop_download.h"
#include "mailbox/mail_list_model.h"
#include "mailbox/mail_transfer_command.h"
#include "mailbox/message_header.h"
#include "mailbox/mail_search_bar.h"
#include "mailbox/plain_message_view.h"
#include "mime/header_encoding.h"
#include "mime/mail_header.h"
#include "platform/ascii_case.h"
#include "platform/local_encoding.h"
#include "mime/plain_display.h"
#include "platform/paths.h"
#include "text_codec.h"

namespace zuv::ui {
namespace {

// Initial pane sizes: the tree's width; the message list's and the
// attachment list's heights (the text takes the rest).
constexpr int kTreeWidth = 100;
constexpr int kListHeight = 105;
constexpr int kAttachHeight = 52;  // 35 x 1.5, cut to an integer

constexpr int kFolderRole = Qt::UserRole;

QIcon folderIcon(int folder, bool selected) {
  QStyle* style = QApplication::style();
  switch (folder) {
    case kFolderRoot: return style->standardIcon(QStyle::SP_ComputerIcon);
    case kStateJunk: return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case kStateTrash: return style->standardIcon(QStyle::SP_TrashIcon);
    default: return style->standardIcon(selected ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon);
  }
}

// The images written beside a body: an HTML body's, none for a text.
std::vector<std::filesystem::path> imagesBeside(const CMailMessage& message, const std::string& body) {
  std::vector<std::filesystem::path> files;
  if (body != kBodyHtmlFile) return files;
  for (const std::string& image : HtmlBodyImages(message)) files.push_back(nativePath(image));
  return files;
}

}  // namespace

MailboxWindow::MailboxWindow(const AppSettings& settings, Ui& ui, QStatusBar* statusBar, QSettings* profile,
                             MainWindow* main, QWidget* parent)
    : ChildWindow(kMenuMailBox, parent),
      settings_(settings),
      ui_(ui),
      statusBar_(statusBar),
      doc_(std::make_unique<CSQMailBoxDoc>(settings, ui)),
      folder_(*doc_),
      message_(ui),
      display_(message_, *doc_, settings, ui),
      view_(std::make_unique<PlainMessageView>()),
      shown_(view_.get()),
      model_(new MailListModel(folder_, this)),
      splitter_(new QSplitter(Qt::Horizontal)),
      right_(new QSplitter(Qt::Vertical)),
      tree_(new QTreeWidget),
      list_(new QTableView),
      attachments_(new QTableWidget),
      header_(new MessageHeaderBlock),
      search_(new MailSearchBar(settings, *doc_)) {
  setWindowTitle(QStringLiteral("MailBox"));
  // Made first, so that it (and the view it may have put into the
  // splitter) goes before the splitter when the window closes.
  if (profile && main) {
    browser_ = new BrowserWindow(*doc_, settings, ui, *profile, *main, this);
    browser_->hide();
    browser_->placeView = [this](BrowserView& view) {
      // From now on received mail is shown in the browser's safe mail page;
      // the plain pane stays in the splitter, hidden, and goes with it.
      right_->insertWidget(right_->indexOf(view_->widget()), &view);
      right_->setStretchFactor(right_->indexOf(&view), 1);
      view_->widget()->hide();
      shown_ = &view;
    };
  }
  tree_->setHeaderHidden(true);
  // The tree starts 100 wide: no expander (the root stays open) and a
  // narrow indent leave room for the folder names beside their images.
  tree_->setRootIsDecorated(false);
  tree_->setIndentation(10);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tree_, &QTreeWidget::customContextMenuRequested, this, &MailboxWindow::treeMenu);
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { folderChosen(item); });

  list_->setModel(model_);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setWordWrap(false);
  list_->setShowGrid(false);
  list_->verticalHeader()->hide();
  // Rows of one height that is never measured: a folder of any size opens
  // without looking at its rows.
  list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
  list_->horizontalHeader()->setMinimumSectionSize(0);
  list_->horizontalHeader()->setSectionsClickable(true);
  connect(list_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
    if (folder_.folder() != kFolderRoot) folder_.sortBy(column);
    applyColumnWidths();
  });
  list_->viewport()->installEventFilter(this);
  list_->installEventFilter(this);

  attachments_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  attachments_->setSelectionBehavior(QAbstractItemView::SelectRows);
  attachments_->verticalHeader()->hide();
  attachments_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(attachments_, &QTableWidget::customContextMenuRequested, this, &MailboxWindow::attachmentMenu);

  // The search box sits above the list and filters it across the folders.
  auto* listPane = new QWidget;
  auto* listLayout = new QVBoxLayout(listPane);
  listLayout->setContentsMargins(0, 0, 0, 0);
  listLayout->setSpacing(0);
  listLayout->addWidget(search_);
  listLayout->addWidget(list_);
  connect(search_, &MailSearchBar::hitsFound, this, [this](const std::vector<MailListRow>& rows) {
    if (folder_.folder() != kFolderSearch) folderBeforeSearch_ = folder_.folder();
    folder_.showRows(rows);
    applyColumnWidths();
    shown_->clear();
    header_->clear();
    attachments_->setRowCount(0);
  });
  connect(search_, &MailSearchBar::cleared, this, [this] { selectFolder(folderBeforeSearch_); });
  auto* find = new QShortcut(QKeySequence::Find, this);
  find->setContext(Qt::WidgetWithChildrenShortcut);
  connect(find, &QShortcut::activated, this, [this] {
    search_->setFocus(Qt::ShortcutFocusReason);
    search_->selectAll();
  });

  right_->addWidget(listPane);
  right_->addWidget(attachments_);
  right_->addWidget(header_);
  right_->addWidget(view_->widget());
  splitter_->addWidget(tree_);
  splitter_->addWidget(right_);
  // The lists' own minimum (header and scroll bar) would overrule the
  // attachment list's height.
  list_->setMinimumHeight(1);
  attachments_->setMinimumHeight(1);
  // The tree and the two lists keep their sizes when the window is resized;
  // the text pane takes what is left.
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  for (int pane = 0; pane < right_->count(); ++pane) right_->setStretchFactor(pane, right_->widget(pane) == view_->widget() ? 1 : 0);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter_);
  resize(640, 480);

  buildTree();
}

MailboxWindow::~MailboxWindow() {
  // The browser (and its view, which may sit in the splitter) before the
  // widgets it is shown among.
  delete browser_;
  // A download in progress ends with the window (the document it stores
  // into goes with it).
  delete download_;
  delete progress_;
  delete cancelDownload_;
}

// Later, not at once: the cancel button may be the one whose click is
// running.
void MailboxWindow::removeDownloadWidgets() {
  for (QWidget* shown : {static_cast<QWidget*>(progress_), static_cast<QWidget*>(cancelDownload_)}) {
    if (!shown) continue;
    if (statusBar_) statusBar_->removeWidget(shown);
    shown->deleteLater();
  }
}

void MailboxWindow::buildTree() {
  buildingTree_ = true;
  tree_->clear();
  auto* root = new QTreeWidgetItem(tree_, {QString::fromUtf8(folderName(kFolderRoot))});
  root->setData(0, kFolderRole, kFolderRoot);
  root->setIcon(0, folderIcon(kFolderRoot, false));
  for (int folder = kStateInbox; folder <= kStateTrash; ++folder) {
    auto* item = new QTreeWidgetItem(root, {QString::fromUtf8(folderName(folder))});
    item->setData(0, kFolderRole, folder);
    item->setIcon(0, folderIcon(folder, false));
    // The longer names do not fit the tree's starting width.
    item->setToolTip(0, item->text(0));
  }
  root->setExpanded(true);
  buildingTree_ = false;
}

void MailboxWindow::selectFolder(int folder) {
  QTreeWidgetItem* root = tree_->topLevelItem(0);
  QTreeWidgetItem* item = folder == kFolderRoot ? root : root->child(folder - 1);
  if (tree_->currentItem() == item) folderChosen(item);
  else tree_->setCurrentItem(item);
}

void MailboxWindow::folderChosen(QTreeWidgetItem* item) {
  if (buildingTree_ || !item) return;
  const int folder = item->data(0, kFolderRole).toInt();
  search_->reset();
  list_->setUpdatesEnabled(false);
  QTreeWidgetItem* root = tree_->topLevelItem(0);
  for (int i = 0; i < root->childCount(); ++i) root->child(i)->setIcon(0, folderIcon(i + 1, i + 1 == folder));
  folder_.selectFolder(folder);
  display_.folder = folder;
  // The previous folder's message goes with it.
  shownBody_.clear();
  shown_->clear();
  header_->clear();
  attachments_->setRowCount(0);
  applyColumnWidths();
  list_->setUpdatesEnabled(true);
}

void MailboxWindow::applyColumnWidths() {
  if (folder_.folder() == kFolderRoot) {
    for (int c = 0; c < model_->columnCount(); ++c) {
      list_->setColumnWidth(c, list_->fontMetrics().horizontalAdvance(QString::fromUtf8(kPropertyTitles[c])) + 8);
    }
    return;
  }
  for (int c = 0; c < model_->columnCount(); ++c) list_->setColumnWidth(c, mailListColumnWidth(c, folder_.folder()));
  // The table's width for the date is a few characters: it starts wide
  // enough for the whole of "yyyy/MM/dd hh:mm:ss".
  const int dateWidth = list_->fontMetrics().horizontalAdvance(QStringLiteral("0000/00/00 00:00:00")) + 12;
  list_->setColumnWidth(kColDate, std::max(list_->columnWidth(kColDate), dateWidth));
}

bool MailboxWindow::downloading() const { return download_ && download_->running(); }

bool MailboxWindow::handles(int id) const { return handlesItself(id) || (browser_ && browser_->handles(id)); }

bool MailboxWindow::handlesItself(int id) const {
  if (id == cmd::kReply) return static_cast<bool>(onReply);
  if (id == cmd::kFilePrint) return printer && !shownBody_.empty();
  switch (id) {
    case cmd::kFetchMail:
    case cmd::kCompactMailDb:
    case cmd::kImportMail:
    case cmd::kExportMail:
    case cmd::kShowWebMail:
    case kCmdMoveToTrash:
    case kCmdBackToInbox:
    case kCmdDeleteRow:
    case kCmdDeleteJunk:
    case kCmdDeleteTrash:
      return true;
    default:
      return false;
  }
}

void MailboxWindow::run(int id) {
  if (browser_ && browser_->handles(id) && !handlesItself(id)) {
    browser_->run(id);
    return;
  }
  switch (id) {
    case cmd::kReply:
      if (onReply) onReply(replySource());
      break;
    case cmd::kFilePrint: {
      QPrintDialog dialog(&printer(), this);
      if (dialog.exec() == QDialog::Accepted) print(printer());
      break;
    }
    case cmd::kFetchMail:
      startDownload();
      break;
    case cmd::kCompactMailDb:
      folder_.compact();
      break;
    case cmd::kImportMail:
      // The list shows the folder the mail went into.
      if (runImportCommand(settings_, ui_, transferFolder(), this)) selectFolder(transferFolder());
      break;
    case cmd::kExportMail:
      runExportCommand(settings_, ui_, transferFolder(), this);
      break;
    case cmd::kShowWebMail:
      if (folder_.selectedId() != 0) showSelected(true);
      break;
    case kCmdMoveToTrash:
      folder_.moveToTrash();
      break;
    case kCmdBackToInbox:
      folder_.backToInbox();
      break;
    case kCmdDeleteRow:
      folder_.deleteOne();
      break;
    case kCmdDeleteJunk:
      folder_.deleteFolder(kStateJunk);
      break;
    case kCmdDeleteTrash:
      folder_.deleteFolder(kStateTrash);
      break;
    default:
      break;
  }
}

int MailboxWindow::transferFolder() const {
  const int folder = folder_.folder();
  return folder >= kStateInbox && folder <= kStateTrash ? folder : kStateInbox;
}

void MailboxWindow::showSelected(bool asEncrypted) {
  display_.from = folder_.selectedFrom();
  display_.to = folder_.selectedTo();
  display_.folder = folder_.selectedState();
  shownAsEncrypted_ = asEncrypted;
  const std::optional<std::string> body = asEncrypted ? ShowAsEncrypted(display_) : ShowMail(display_);
  // The first message shown makes the browser's view (and with it the
  // browser engine) the message pane: received mail is shown in its safe
  // mail page, HTML as HTML. Until then the pane has shown nothing.
  if (body && browser_) browser_->view();
  // A message that cannot be shown never leaves another one's text in view.
  shownBody_ = body ? nativePath(*body) : std::filesystem::path();
  if (body) {
    shown_->showFile(shownBody_, imagesBeside(message_, *body));
    header_->showMessage(message_);
    if (folder_.folder() == kFolderSearch) {
      shown_->highlight(search_->activeQuery().split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0));
    }
  } else {
    shown_->clear();
    header_->clear();
  }
  fillAttachments();
}

ReplySource MailboxWindow::replySource() {
  ReplySource source;
  source.from = folder_.selectedFrom();
  // The message in view is the selected one; without a selection a reply
  // has only what the list gave.
  if (folder_.selectedId() == 0 || message_.GetPartCount() == 0) return source;
  CMailHeaderInfo header;
  header.ParseHeaderLines(message_.Lines(), ui_);
  source.subject = utf8FromLocal(SingleLine(header.GetSubject()));
  source.messageId = header.GetMessageId();
  for (const std::string& line : header.GetDecodedLines()) {
    if (lowerAscii(std::string_view(line).substr(0, 11)) == "references:") source.references = SingleLine(line.substr(11));
  }
  // An encrypted original is never quoted: the reply may go out in clear.
  const bool html = display_.bodyFile.ends_with(".htm") || display_.bodyFile.ends_with(".html");
  if (!shownAsEncrypted_ && !IsEncryptedMessage(message_) && !html && !display_.bodyFile.empty()) {
    std::ifstream in(nativePath(display_.bodyFile), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    source.quoted = BodyFileUtf8(bytes);
  }
  return source;
}

void MailboxWindow::fillAttachments() {
  attachments_->clear();
  attachments_->setColumnCount(kAttachListColumns);
  attachments_->setRowCount(message_.GetPartCount());
  for (int c = 0; c < kAttachListColumns; ++c) {
    attachments_->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromUtf8(attachListColumn(c).title)));
    attachments_->setColumnWidth(c, attachListColumn(c).width);
  }
  for (int i = 0; i < message_.GetPartCount(); ++i) {
    const auto row = folder_.attachmentRow(i, message_.GetPartFileName(i), message_.GetPartContentType(i));
    for (int c = 0; c < kAttachListColumns; ++c) {
      auto* item = new QTableWidgetItem(fromLocal(row[static_cast<std::size_t>(c)]));
      if (attachListColumn(c).rightAligned) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      if (c == 0) item->setIcon(QApplication::style()->standardIcon(QStyle::SP_FileIcon));
      attachments_->setItem(i, c, item);
    }
  }
  fitAttachments();
  // A pane shown for the first time (the browser's view, the header block)
  // makes the splitter share its room out again once the events run: fit
  // once more after that.
  QTimer::singleShot(0, this, [this] { fitAttachments(); });
}

void MailboxWindow::fitAttachments() {
  if (!sized_) return;
  // Every part in view without dragging the splitter, up to half the pane;
  // the message text gives the room.
  QList<int> sizes = right_->sizes();
  const int attach = right_->indexOf(attachments_), text = right_->indexOf(shown_->widget());
  if (attach < 0 || text < 0) return;
  const QHeaderView* rows = attachments_->verticalHeader();
  int wanted = attachments_->horizontalHeader()->height() +
               (attachments_->rowCount() > 0 ? rows->length() : rows->defaultSectionSize()) +
               2 * attachments_->frameWidth() + 2;
  // Columns wider than the pane bring a scroll bar, which takes its height.
  if (attachments_->horizontalHeader()->length() > attachments_->viewport()->width()) {
    wanted += attachments_->horizontalScrollBar()->sizeHint().height();
  }
  const int height = std::clamp(wanted, kAttachHeight, std::max(kAttachHeight, right_->height() / 2));
  sizes[text] = std::max(1, sizes[text] + sizes[attach] - height);
  sizes[attach] = height;
  right_->setSizes(sizes);
}

void MailboxWindow::print(QPrinter& target) const {
  QTextDocument document;
  document.setDefaultFont(font());
  QTextCursor cursor(&document);
  const std::pair<const char*, QLabel*> fields[] = {{"差出人: ", header_->from()},
                                                    {"宛先: ", header_->to()},
                                                    {"日付: ", header_->date()},
                                                    {"件名: ", header_->subject()},
                                                    {"添付: ", header_->attachments()}};
  for (const auto& [title, value] : fields) {
    if (!value->text().isEmpty()) cursor.insertText(QString::fromUtf8(title) + value->text() + QLatin1Char('\n'));
  }
  cursor.insertText(QStringLiteral("\n") + bodyFileText(shownBody_));
  document.print(&target);
}

int MailboxWindow::openMenu(int menu, const QPoint& at) {
  QMenu popup(this);
  popup.setObjectName(QStringLiteral("menu%1").arg(menu));
  for (const MenuItem& item : contextMenuItems(menu)) popup.addAction(QString::fromUtf8(item.text))->setData(item.id);
  QAction* chosen = menuHook ? menuHook(popup) : popup.exec(at);
  return chosen ? chosen->data().toInt() : 0;
}

void MailboxWindow::treeMenu(const QPoint& pos) {
  QTreeWidgetItem* item = tree_->itemAt(pos);
  if (!item) return;
  const int menu = treeMenuFor(item->data(0, kFolderRole).toInt());
  if (menu == 0) return;
  if (const int id = openMenu(menu, tree_->viewport()->mapToGlobal(pos))) run(id);
}

void MailboxWindow::attachmentMenu(const QPoint& pos) {
  const int row = attachments_->rowAt(pos.y());
  if (row < 0) return;
  switch (openMenu(kMenuAttachments, attachments_->viewport()->mapToGlobal(pos))) {
    case kCmdSaveAttachment:
      SaveAttachment(display_, row);
      break;
    case kCmdSaveAttachmentAsIs:
      SaveAttachmentAsIs(display_, row);
      break;
    default:
      break;
  }
}

bool MailboxWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_->viewport() && event->type() == QEvent::MouseButtonPress) {
    // With the root selected the list is the property list: clicks do
    // nothing, and neither do clicks below the last row.
    auto* mouse = static_cast<QMouseEvent*>(event);
    const int row = list_->rowAt(mouse->position().toPoint().y());
    if (folder_.folder() == kFolderRoot || row < 0) return true;
    if (mouse->button() == Qt::LeftButton) {
      bool written = false;
      folder_.click(row, written);
      model_->rowChanged(row);
      if (written) showSelected();
      return false;  // the view selects the row as usual
    }
    if (mouse->button() == Qt::RightButton) {
      const int menu = folder_.rightClick(row);
      list_->selectRow(row);
      if (const int id = openMenu(menu, mouse->globalPosition().toPoint())) run(id);
      return true;
    }
  }
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    ListKey key;
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Home: key = ListKey::Home; break;
      case Qt::Key_End: key = ListKey::End; break;
      case Qt::Key_Up: key = ListKey::Up; break;
      case Qt::Key_Down: key = ListKey::Down; break;
      case Qt::Key_PageUp:
      case Qt::Key_PageDown: return true;
      default: return ChildWindow::eventFilter(watched, event);
    }
    if (folder_.folder() == kFolderRoot) return true;
    if (folder_.key(key)) showSelected();
    if (folder_.currentRow() >= 0) list_->selectRow(folder_.currentRow());
    return true;
  }
  return ChildWindow::eventFilter(watched, event);
}

void MailboxWindow::showEvent(QShowEvent* event) {
  ChildWindow::showEvent(event);
  if (sized_) return;
  sized_ = true;
  splitter_->setSizes({kTreeWidth, std::max(1, splitter_->width() - kTreeWidth)});
  search_->prepareIndex();
  right_->setSizes({kListHeight, kAttachHeight, 0, std::max(1, right_->height() - kListHeight - kAttachHeight)});
}

void MailboxWindow::startDownload() {
  // One run at a time: a second "取り込み" while mail arrives is ignored.
  if (downloading()) return;
  net::Pop3Options options;
  options.refillInbox = [this] { selectFolder(kStateInbox); };
  download_ = new EventLoopDownload(settings_, *doc_, ui_, options, this);
  if (statusBar_) {
    progress_ = new QLabel;
    progress_->setObjectName(QStringLiteral("downloadProgress"));
    statusBar_->addPermanentWidget(progress_);
    // A server that keeps the run waiting (a handshake sent a byte at a
    // time, a slow mailbox) need not be waited for.
    cancelDownload_ = new QPushButton(QStringLiteral("中止"));
    cancelDownload_->setObjectName(QStringLiteral("downloadCancel"));
    statusBar_->addPermanentWidget(cancelDownload_);
    connect(cancelDownload_, &QPushButton::clicked, download_, &EventLoopDownload::cancel);
  }
  connect(download_, &EventLoopDownload::progress, this, [this](long current, long total) {
    if (progress_) progress_->setText(QStringLiteral("受信 %1 / %2").arg(std::min(current, total)).arg(total));
  });
  connect(download_, &EventLoopDownload::finished, this, [this](int outcome) {
    removeDownloadWidgets();
    download_->deleteLater();
    emit downloadFinished(outcome);
  });
  download_->start();
}

}  // namespace zuv::ui
