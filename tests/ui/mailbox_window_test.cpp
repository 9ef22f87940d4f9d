// The mailbox window against a real mail database: folders and their
// columns, the inbox's dates, sorting, clicks and keys with the read flag,
// the message and attachment panes, context menus with moves, deletes and
// compaction, and a download from Dovecot while the event loop runs.
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <fstream>
#include <optional>

#include "app/command_ids.h"
#include "app/main_window.h"
#include "browser/browser_view.h"
#include "browser/browser_window.h"
#include "compose/compose_window.h"
#include "mailbox/mail_search_bar.h"
#include "fake_server.h"
#include "mailbox/mailbox_window.h"
#include "mailbox/message_header.h"
#include "mailbox/message_view.h"
#include "net/pop3_download.h"
#include "store/store_fixture.h"
#include "support/tool_run.h"
#include "ui_fixture.h"

namespace zuv::test {
namespace {

namespace fs = std::filesystem;
namespace cmd = ui::cmd;

// A plain message with a UTF-8 body and, when asked, a base64 attachment.
std::string mailText(const std::string& subject, const std::string& body, bool withAttachment = false) {
  // Headers use CRLF line ends and one fixed Date and addresses, so stored messages differ only in
  // subject, body and whether an attachment is present.
  std::string text = "From: sender@example.jp\r\nTo: taro@example.jp\r\nSubject: " + subject +
                     "\r\nDate: Tue, 15 Jan 2013 10:00:00 +0900\r\nMIME-Version: 1.0\r\n";
  // Without an attachment the body is a single text/plain part, and the body text goes in
  // unchanged, so tests can look for it verbatim in the message pane.
  if (!withAttachment) return text + "Content-Type: text/plain; charset=utf-8\r\n\r\n" + body + "\r\n";
  // With an attachment the message is multipart/mixed under boundary b1: the text part first, then
  // one base64 part named data.bin, which the save tests read back and expect to be 40 bytes long.
  return text +
         "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\n"
         "Content-Type: text/plain; charset=utf-8\r\n\r\n" + body +
         "\r\n--b1\r\nContent-Type: application/octet-stream; name=\"data.bin\"\r\n"
         "Content-Transfer-Encoding: base64\r\n"
         "Content-Disposition: attachment; filename=\"data.bin\"\r\n\r\n"
         "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJw==\r\n--b1--\r\n";
}

// One message for store(): the subject shown in the list, the folder state, the Date column text
// and, optionally, the whole raw message. store() inserts them in vector order, so row ids follow
// that order, and the list shows the last one first.
struct Stored {
  // The defaults give an inbox message with an RFC 2822 date. Tests override state and date to
  // fill other folders or to check how dates of other shapes are shown.
  Stored(std::string subject, int state = kStateInbox, std::string date = "Tue, 15 Jan 2013 10:00:00 +0900",
         std::string text = {})
      : subject(std::move(subject)), state(state), date(std::move(date)), text(std::move(text)) {}
  std::string subject;  // UTF-8
  // Written as the State column, which decides which folder lists the row. The database test reads
  // junk rows back as 3 and inbox rows as 1.
  int state;
  // Stored as given in the Date column. The inbox list reformats RFC 2822 dates and leaves other
  // shapes alone, as the dates test shows.
  std::string date;
  std::string text;  // the message; a small one naming the subject when empty
};

// Builds the data folder layout once per test. Tests call store() to put messages in the database,
// then open() to start the app. The menu hook records every context menu raised and chooses the
// item named by pick_.
class MailboxWindowTest : public UiTest {
 protected:
  // These are made before any message is stored or the app starts, so the database under mailbox/
  // and the files under temp/ go into folders that already exist.
  MailboxWindowTest() {
    writeText(dir_ / "dummy2.txt", "");
    for (const char* folder : {"address", "mailbox", "messid", "temp"}) fs::create_directories(dir_ / folder);
  }
  void open() {
    startApp();
    // The mailbox window must be the app's active child right after start. If it is not, the cast
    // yields null and the test stops here.
    box_ = qobject_cast<ui::MailboxWindow*>(window().activeChild());
    ASSERT_NE(box_, nullptr);
    // Stands in for running a menu. It records the menu's object name and its item texts joined by
    // '|', then returns the item whose text equals pick_. If no item matches, it returns null and
    // nothing is chosen. Tests set pick_ before the click that raises the menu.
    box_->menuHook = [this](QMenu& menu) -> QAction* {
      menus_.push_back(menu.objectName());
      QStringList texts;
      for (QAction* a : menu.actions()) texts << a->text();
      menuTexts_.push_back(texts.join('|'));
      for (QAction* a : menu.actions()) {
        if (a->text() == pick_) return a;
      }
      return nullptr;
    };
  }
  // Stores each message through StoreMessage, one at a time, rewriting in.bin as the raw file each
  // time. Any nonzero result fails the test at once.
  void store(const std::vector<Stored>& mails) {
    // The store reports to its own recorder, kept apart from the app's message boxes.
    RecordingUi quiet;
    CSQMailBoxDoc doc(defaultStoreSettings(), quiet);
    for (const Stored& m : mails) {
      std::ofstream(dir_ / "in.bin", std::ios::binary)
          << (m.text.empty() ? mailText(m.subject, "body of " + m.subject) : m.text);
      // Read starts at 1 for every stored message. The click test expects it to become 0 only for
      // the row that was clicked. The subject passes through local() before it is stored.
      const std::pair<MailColumn, std::string> values[] = {
          {MailColumn::Attach, ""},        {MailColumn::Subject, local(m.subject)},
          {MailColumn::AddressFrom, "sender@example.jp"}, {MailColumn::AddressTo, "taro@example.jp"},
          {MailColumn::Date, m.date},      {MailColumn::Size, "100"},
          {MailColumn::Priority, "2"},     {MailColumn::Read, "1"},
          {MailColumn::State, std::to_string(m.state)}};
      // All nine pending columns are set for every message, so no value from the message before
      // can carry over into the next row.
      for (const auto& [column, value] : values) doc.SetPending(column, value);
      ASSERT_EQ(doc.StoreMessage("in.bin"), 0);
    }
  }
  // Runs SQL straight against the mailbox database. Each row comes back as one string with its
  // columns joined by '|', as the expectations show.
  std::vector<std::string> db(const std::string& sql) { return query(dir_ / "mailbox/sqmail.db", sql); }

  // Folder n is the root's child n - 1, so the folder constants must match the tree order (inbox,
  // sent, junk, trash). kFolderRoot selects the root item itself.
  void clickFolder(int folder, Qt::MouseButton button = Qt::LeftButton) {
    QTreeWidget* tree = box_->tree();
    QTreeWidgetItem* root = tree->topLevelItem(0);
    QTreeWidgetItem* item = folder == kFolderRoot ? root : root->child(folder - 1);
    QTest::mouseClick(tree->viewport(), button, {}, tree->visualItemRect(item).center());
    if (button == Qt::RightButton) {
      // Offscreen, a right click raises no context-menu event by itself.
      emit tree->customContextMenuRequested(tree->visualItemRect(item).center());
    }
  }
  // Clicks column 1 of the given row. A row past the end maps to a point 5 pixels above the
  // viewport's bottom, in the empty space below the rows.
  void clickRow(int row, Qt::MouseButton button = Qt::LeftButton) {
    QTableView* list = box_->list();
    QRect r = list->visualRect(list->model()->index(row, 1));
    if (row >= list->model()->rowCount()) r = QRect(10, list->viewport()->height() - 5, 1, 1);
    QTest::mouseClick(list->viewport(), button, {}, r.center());
  }
  // Reads the display text from whichever model the list holds now, and that model changes with
  // each folder click.
  QString cell(int row, int column) { return box_->list()->model()->index(row, column).data().toString(); }
  // Returns every row of one column in view order, so after a header click it reflects the sorted
  // order.
  QStringList columnTexts(int column) {
    QStringList out;
    for (int r = 0; r < box_->list()->model()->rowCount(); ++r) out << cell(r, column);
    return out;
  }

  // Set by open(); null until open() runs.
  ui::MailboxWindow* box_ = nullptr;
  // One entry per menu the hook saw, in order: the menu's object name, and its item texts joined
  // by '|'.
  QStringList menus_, menuTexts_;
  // Text of the menu item to choose. Empty or unmatched text chooses nothing, which works like
  // dismissing the menu.
  QString pick_;
};

// With one message stored, the root shows a two-row property list. Clicks there raise no menu,
// write no temp/mimedata.txt and leave the read flag alone.
TEST_F(MailboxWindowTest, PanesTreeAndTheRootsPropertyListWhereClicksDoNothing) {
  store({{"m"}});
  open();
  box_->resize(800, 600);
  box_->show();
  // Splitter sizes after resizing to 800x600: the left pane is 100 pixels wide, and the message
  // view is the right splitter's fourth widget.
  EXPECT_EQ(box_->splitter()->sizes().front(), 100);
  EXPECT_EQ(box_->rightSplitter()->sizes().mid(0, 2), (QList<int>{105, 52}));
  EXPECT_EQ(box_->rightSplitter()->widget(3), box_->messageView().widget());

  QTreeWidgetItem* root = box_->tree()->topLevelItem(0);
  EXPECT_TRUE(root->isExpanded());
  QStringList names{root->text(0)};
  for (int i = 0; i < root->childCount(); ++i) names << root->child(i)->text(0);
  EXPECT_EQ(names, (QStringList{"メール", "受信トレイ", "送信済みトレイ", "迷惑メール", "ごみ箱"}));

  // Selecting the root replaces the ten mail columns with Property/Value rows.
  clickFolder(kFolderRoot);
  QAbstractItemModel* list = box_->list()->model();
  ASSERT_EQ(list->columnCount(), 2);
  EXPECT_EQ(list->headerData(0, Qt::Horizontal).toString(), "Property  ");
  EXPECT_EQ(list->headerData(1, Qt::Horizontal).toString().trimmed(), "Value");
  EXPECT_EQ(columnTexts(0), (QStringList{"Name", "Version"}));
  EXPECT_EQ(columnTexts(1), (QStringList{"Zuvenna", "Version 2.0.0"}));
  // Both a left and a right click on a property row. The checks below show that no menu opened, no
  // temp file was written and the stored read flag is still 1.
  for (auto button : {Qt::LeftButton, Qt::RightButton}) clickRow(0, button);
  EXPECT_TRUE(menus_.isEmpty());
  EXPECT_FALSE(fs::exists(dir_ / "temp/mimedata.txt"));
  EXPECT_EQ(db("select read from MailTbl;"), (std::vector<std::string>{"1"}));
}

// Six messages spread over three folders, with dates in three shapes. Each folder lists only its
// own rows, and the sender and recipient column widths swap between received and sent folders.
TEST_F(MailboxWindowTest, EachFolderShowsItsRowsWithItsColumnWidthsAndTheInboxDates) {
  store({{"受信1"}, {"送信1", kStateSent, "2013/01/15 10:00:00"}, {"迷惑1", kStateJunk}, {"迷惑2", kStateJunk},
         {"受信2", kStateInbox, "5 Jan 2013 10:00:00 +0900"}, {"受信3", kStateInbox, "15-Jan-2013"}});
  open();
  const QStringList titles{"＠", "件名", "送信者", "受信者", "日付", "ｻｲｽﾞ", "優先度", "未読", "状態", "番号"};
  // For each folder: the subjects in list order and the widths of 送信者 and 受信者. Only the sent
  // folder gives the width to the recipient column.
  const struct {
    int folder;
    QStringList subjects;
    int fromWidth, toWidth;
  } cases[] = {{kStateInbox, {"受信3", "受信2", "受信1"}, 200, 0},
               {kStateSent, {"送信1"}, 0, 200},
               {kStateJunk, {"迷惑2", "迷惑1"}, 200, 0},
               {kStateTrash, {}, 200, 0}};
  for (const auto& c : cases) {
    clickFolder(c.folder);
    QAbstractItemModel* list = box_->list()->model();
    ASSERT_EQ(list->columnCount(), 10) << c.folder;
    for (int col = 0; col < 10; ++col) EXPECT_EQ(list->headerData(col, Qt::Horizontal).toString(), titles[col]);
    EXPECT_EQ(columnTexts(1), c.subjects) << c.folder;
    EXPECT_EQ(box_->list()->columnWidth(2), c.fromWidth) << c.folder;
    EXPECT_EQ(box_->list()->columnWidth(3), c.toWidth) << c.folder;
    EXPECT_EQ(box_->list()->columnWidth(9), 60);
  }
  clickFolder(kStateInbox);
  // In the inbox, RFC 2822 dates become yyyy/MM/dd hh:mm:ss, so "5 Jan 2013 10:00:00 +0900" shows
  // as 2013/01/05 10:00:00, while 15-Jan-2013 stays as stored. Row 0 is 受信3, the last one stored.
  EXPECT_EQ(columnTexts(4), (QStringList{"15-Jan-2013", "2013/01/05 10:00:00", "2013/01/15 10:00:00"}));
  EXPECT_EQ(cell(0, 2), "sender@example.jp");
  // Only the AlignRight bit of the sender cell's alignment is tested.
  EXPECT_EQ(box_->list()->model()->index(0, 2).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, Qt::AlignRight);
  clickFolder(kStateSent);
  // The sent folder shows its Date text exactly as it was stored.
  EXPECT_EQ(cell(0, 4), "2013/01/15 10:00:00");
}

// Ten messages, so numeric order can be told apart from text order: as text, 10 would sort between
// 1 and 2.
TEST_F(MailboxWindowTest, HeaderClicksSortNumberNumericallyAndSubjectsWithoutCase) {
  std::vector<Stored> mails;
  for (const char* s : {"b", "A", "c", "a2", "B2", "d", "e", "f", "g", "h"}) mails.push_back({s});
  store(mails);
  open();
  clickFolder(kStateInbox);
  // Before any header click, row 0 holds number 10, the last message stored.
  EXPECT_EQ(cell(0, 9), "10");
  QHeaderView* header = box_->list()->horizontalHeader();
  // A click 5 pixels into the 番号 section sorts that column ascending as numbers, giving 1 to 10
  // rather than 1, 10, 2.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(9) + 5, 5));
  EXPECT_EQ(columnTexts(9), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
  // Clicking 件名 sorts descending with case ignored. B2 and b stay together after c, and a2 comes
  // before A.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(1) + 5, 5));
  EXPECT_EQ(columnTexts(1), (QStringList{"h", "g", "f", "e", "d", "c", "B2", "b", "a2", "A"}));
}

// The first message has an encoded subject, a UTF-8 body and an attachment. Clicking its row shows
// the body, clears that row's read flag only and fills the parts table.
TEST_F(MailboxWindowTest, ClickShowsTheMessageAndItsPartsAndMarksItReadInListAndDatabase) {
  store({{"会議の件", kStateInbox, "Tue, 15 Jan 2013 10:00:00 +0900",
          mailText("=?UTF-8?B?5Lya6K2w44Gu5Lu2?=", "明日の会議は十時からです。", true)},
         {"other"}});
  open();
  clickFolder(kStateInbox);
  // The list shows 'other' (id 2) first, so the meeting message is row 1.
  ASSERT_EQ(cell(1, 1), "会議の件");
  clickRow(1);
  EXPECT_TRUE(showsText(*box_, "明日の会議は十時からです。"));
  // Shown in the browser's safe mail page, which is the message pane now.
  ASSERT_NE(box_->browser(), nullptr);
  // The message view and the browser's view are one object.
  EXPECT_EQ(&box_->messageView(), static_cast<ui::MessageView*>(&box_->browser()->view()));
  EXPECT_TRUE(box_->browser()->view().isVisibleTo(box_));
  // 未読 drops from 1 to 0 for the clicked row, both in the list and in the database. Row id 2 keeps
  // 1.
  EXPECT_EQ(cell(1, 7), "0");
  EXPECT_EQ(db("select id, read from MailTbl order by id;"), (std::vector<std::string>{"1|0", "2|1"}));
  // The body is listed as part 0; the attachment follows with its name, the sender and its content
  // type.
  QTableWidget* parts = box_->attachments();
  ASSERT_EQ(parts->rowCount(), 2);
  EXPECT_EQ(parts->horizontalHeaderItem(1)->text(), "添付ファイル名");
  EXPECT_EQ(parts->item(0, 1)->text(), "メール本文");
  EXPECT_EQ(parts->item(0, 3)->text(), "text/plain");
  EXPECT_EQ(parts->item(1, 1)->text(), "data.bin");
  EXPECT_EQ(parts->item(1, 2)->text(), "sender@example.jp");
  EXPECT_EQ(parts->item(1, 3)->text(), "application/octet-stream");
  EXPECT_EQ(parts->item(1, 4)->text(), "1");

  // Menu 313 saves the attachment decoded.
  pick_ = "ファイル保存";
  // The file chooser is bypassed by a hook that always answers saved.bin.
  app_->ui().chooserHook = [this](const FileChoice&) -> std::optional<QString> {
    return QString::fromStdString((dir_ / "saved.bin").string());
  };
  // The context-menu signal is emitted at the centre of the attachment's row, the same way
  // clickFolder raises the tree's menu.
  emit parts->customContextMenuRequested(parts->visualItemRect(parts->item(1, 1)).center());
  EXPECT_EQ(menus_.back(), "menu313");
  EXPECT_EQ(menuTexts_.back(), "ファイル保存|暗号のまま保存|Cancel(中止)");
  const Bytes saved = readFile(dir_ / "saved.bin");
  // The saved file must hold the decoded attachment: 40 bytes, with byte i equal to i.
  ASSERT_EQ(saved.size(), 40u);
  for (std::size_t i = 0; i < saved.size(); ++i) EXPECT_EQ(saved[i], i);
}

// Above the text: sender, recipient, the date in local time, the subject and
// the attached files with their sizes; the parts list shows every part at
// once; another folder takes the message and its parts away. "印刷" prints
// the block and the text.
TEST_F(MailboxWindowTest, TheHeaderBlockShowsTheMessageAndGoesWithTheFolder) {
  // With TZ=UTC and tzset, local time is fixed, so 10:00 at +0900 is shown as 01:00, as checked
  // below.
  ScopedEnv zone("TZ", "UTC");
  tzset();
  store({{"会議の件", kStateInbox, "Tue, 15 Jan 2013 10:00:00 +0900",
          mailText("=?UTF-8?B?5Lya6K2w44Gu5Lu2?=", "明日の会議は十時からです。", true)},
         {"送信済み", kStateSent, "2013/01/15 10:00:00"}});
  open();
  box_->resize(800, 600);
  box_->show();
  clickFolder(kStateInbox);
  // The date column shows the whole date at its starting width.
  EXPECT_GE(box_->list()->columnWidth(kColDate), box_->list()->fontMetrics().horizontalAdvance(cell(0, kColDate)));
  EXPECT_FALSE(box_->headerBlock()->isVisibleTo(box_));
  // Printing stays disabled until a message is shown.
  EXPECT_FALSE(window().commandEnabled(cmd::kFilePrint));
  clickRow(0);
  ASSERT_TRUE(showsText(*box_, "明日の会議は十時からです。"));
  ui::MessageHeaderBlock* header = box_->headerBlock();
  EXPECT_TRUE(header->isVisibleTo(box_));
  EXPECT_EQ(header->from()->text(), "sender@example.jp");
  EXPECT_EQ(header->to()->text(), "taro@example.jp");
  // The stored date 2013/01/15 10:00 at +0900 appears in UTC as 2013/01/15 01:00, to the minute
  // only.
  EXPECT_EQ(header->date()->text(), "2013/01/15 01:00");
  EXPECT_EQ(header->subject()->text(), "会議の件");
  EXPECT_EQ(header->attachments()->text(), "data.bin (40 バイト)");
  QTableWidget* parts = box_->attachments();
  ASSERT_EQ(parts->rowCount(), 2);
  // The attachment row's bottom lies inside the parts viewport, so both part rows show without
  // scrolling.
  EXPECT_LE(parts->visualItemRect(parts->item(1, 1)).bottom(), parts->viewport()->height());

  ASSERT_TRUE(window().commandEnabled(cmd::kFilePrint));
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  const auto pdf = dir_ / "mail.pdf";
  printer.setOutputFileName(QString::fromStdString(pdf.string()));
  // Prints to a PDF file that pdfText reads back. The header lines and the body must each appear
  // in it.
  box_->print(printer);
  const std::string printed = pdfText(pdf);
  for (const char* shown : {"差出人: sender@example.jp", "件名: 会議の件", "添付: data.bin (40 バイト)", "明日の会議は十時からです。"})
    EXPECT_NE(printed.find(shown), std::string::npos) << shown << "\n" << printed;

  // Switching to the sent folder hides the header block, empties the parts table and the text, and
  // disables printing again.
  clickFolder(kStateSent);
  EXPECT_FALSE(header->isVisibleTo(box_));
  EXPECT_EQ(parts->rowCount(), 0);
  EXPECT_TRUE(showsText(*box_, ""));
  EXPECT_FALSE(window().commandEnabled(cmd::kFilePrint));
}

// An attachment's name never chooses where the save dialog opens or which
// file it proposes. The dialog (the real one) gets the cleaned name in the
// folder the user last saved to; the user presses Enter and says Yes to any
// question, and still nothing outside that folder is touched.
TEST_F(MailboxWindowTest, SaveDialogGetsTheCleanNameInTheLastSaveFolder) {
  // Both quoted occurrences of the name (10 characters with the quotes, in name= and filename=)
  // become a relative path that climbs out of temp/ into victim/.
  std::string text = mailText("hostile name", "see the file", true);
  for (std::size_t at; (at = text.find("\"data.bin\"")) != std::string::npos;)
    text.replace(at, 10, "\"temp/../victim/target.txt\"");
  store({{"hostile name", kStateInbox, "Tue, 15 Jan 2013 10:00:00 +0900", text}});
  // victim/target.txt holds known text that must stay unchanged. keep/ is the folder chosen by the
  // second save.
  fs::create_directories(dir_ / "victim");
  fs::create_directories(dir_ / "keep");
  writeText(dir_ / "victim/target.txt", "precious");
  open();
  clickFolder(kStateInbox);
  clickRow(0);
  QTableWidget* parts = box_->attachments();
  ASSERT_EQ(parts->rowCount(), 2);
  pick_ = "ファイル保存";

  // A question box (such as "replace the existing file?") gets Yes.
  QTimer yes;
  // Every 10 ms, answers Yes on any modal message box that has a Yes button, so any overwrite
  // question is accepted.
  QObject::connect(&yes, &QTimer::timeout, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box && box->button(QMessageBox::Yes)) box->button(QMessageBox::Yes)->click();
  });
  yes.start(10);
  QString openedIn;
  QStringList proposed;
  // Sets up whenModal to handle the real file dialog when it opens. It records the dialog's folder
  // and proposed file, types another name if one is given, then presses Return in the name field.
  // The attachment row's menu is then raised, and pick_ chooses ファイル保存.
  const auto save = [&](const QString& typed) {
    openedIn.clear();
    whenModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      openedIn = dialog->directory().absolutePath();
      proposed = dialog->selectedFiles();
      if (!typed.isEmpty()) dialog->selectFile(typed);
      QTest::keyClick(dialog->findChild<QLineEdit*>("fileNameEdit"), Qt::Key_Return);
    });
    emit parts->customContextMenuRequested(parts->visualItemRect(parts->item(1, 1)).center());
  };
  // The canonical path is used so it compares equal to the dialog's absolute path even if the test
  // folder's path goes through symlinks.
  const QString start = QString::fromStdString(fs::canonical(dir_.path()).string());

  // First save: the dialog opens in the data folder itself and proposes one file there, with no
  // victim/ in its name.
  save({});
  EXPECT_EQ(openedIn, start);
  ASSERT_EQ(proposed.size(), 1);
  EXPECT_EQ(QFileInfo(proposed[0]).absolutePath(), start);
  EXPECT_FALSE(proposed[0].contains("victim/")) << proposed[0].toStdString();
  EXPECT_EQ(readText(dir_ / "victim/target.txt"), "precious");
  // The proposed file was written and holds the 40 decoded bytes.
  EXPECT_EQ(readFile(proposed[0].toStdString()).size(), 40u);

  // Saved once into keep/: the next attachment's dialog opens there.
  save(start + "/keep/mine.bin");
  EXPECT_EQ(readFile(dir_ / "keep/mine.bin").size(), 40u);
  save({});
  // The dialog remembers keep/ from the previous save, for both its folder and its proposed file.
  EXPECT_EQ(openedIn, start + "/keep");
  EXPECT_EQ(QFileInfo(proposed[0]).absolutePath(), start + "/keep");
  EXPECT_EQ(readText(dir_ / "victim/target.txt"), "precious");
}

// "返信" opens the reply window addressed to the selected message's sender.
TEST_F(MailboxWindowTest, ReplyIsAddressedToTheSelectedSender) {
  store({{"one"}});
  open();
  clickFolder(kStateInbox);
  clickRow(0);
  window().runCommand(ui::cmd::kReply);
  auto* reply = qobject_cast<ui::ComposeWindow*>(window().activeChild());
  ASSERT_NE(reply, nullptr);
  // The compose window opens in reply mode, with To filled from the selected message's sender.
  EXPECT_EQ(reply->menu(), ui::kMenuReply);
  EXPECT_EQ(reply->toEdit()->text(), "sender@example.jp");
}

// Keys move the selection and show each message but leave its read flag alone. Only the first
// mouse click clears one.
TEST_F(MailboxWindowTest, KeysMoveTheSelectionAndShowWithoutChangingTheReadFlag) {
  store({{"one"}, {"two"}, {"three"}});
  open();
  clickFolder(kStateInbox);  // three two one
  // Clicking row 0 shows 'three' and clears its flag. The keys then move on from there.
  clickRow(0);
  const struct {
    Qt::Key key;
    const char* shown;
  } steps[] = {{Qt::Key_Down, "two"}, {Qt::Key_End, "one"}, {Qt::Key_PageUp, "one"}, {Qt::Key_Up, "two"},
               {Qt::Key_Home, "three"}, {Qt::Key_PageDown, "three"}};
  // Each key must bring up the expected message's body. Home and End jump to the first and last
  // rows.
  for (const auto& step : steps) {
    QTest::keyClick(box_->list(), step.key);
    EXPECT_TRUE(showsText(*box_, QString("body of ") + step.shown)) << step.key;
  }
  // Only id 3, 'three', the row that was clicked, reads 0. The rows reached by keys keep 1.
  EXPECT_EQ(db("select read from MailTbl order by id;"), (std::vector<std::string>{"1", "1", "0"}));
}

// Each folder raises its own menu, told apart by object name. Its items move a row to another
// folder, delete one row or empty the folder.
TEST_F(MailboxWindowTest, ContextMenusByFolderMoveDeleteAndEmptyFolders) {
  store({{"keep"}, {"to trash"}, {"spam", kStateJunk}, {"spam2", kStateJunk}, {"old", kStateTrash}});
  open();
  clickFolder(kStateInbox);  // "to trash", "keep"
  pick_ = "ゴミ箱へ移動";
  // Right-clicking row 0 raises menu171, and choosing ゴミ箱へ移動 moves 'to trash' out of the inbox.
  clickRow(0, Qt::RightButton);
  EXPECT_EQ(menus_.back(), "menu171");
  EXPECT_EQ(menuTexts_.back(), "ゴミ箱へ移動|&Delete Row(1件削除)|&Cancel(中止)");
  EXPECT_EQ(columnTexts(1), QStringList{"keep"});

  clickFolder(kStateTrash);
  // Rows are ordered by highest id first: old (id 5) comes before to trash (id 2).
  EXPECT_EQ(columnTexts(1), (QStringList{"old", "to trash"}));
  // 'old' goes back to the inbox, so its state becomes 1. Then 'to trash', now row 0, is deleted
  // outright, so its row is gone from the table.
  pick_ = "受信箱へ戻す";
  clickRow(0, Qt::RightButton);
  EXPECT_EQ(menus_.back(), "menu317");
  pick_ = "&Delete Row(1件削除)";
  clickRow(0, Qt::RightButton);
  EXPECT_EQ(db("select subject, state from MailTbl order by id;"),
            (std::vector<std::string>{"keep|1", "spam|3", "spam2|3", "old|1"}));

  clickFolder(kStateJunk);
  pick_ = "Cancel(中止)";
  clickRow(0, Qt::RightButton);
  EXPECT_EQ(menus_.back(), "menu316");
  EXPECT_EQ(box_->list()->model()->rowCount(), 2);
  // The tree's menus: none on the inbox, "全て削除" on the junk folder.
  const int shown = menus_.size();
  clickFolder(kStateInbox, Qt::RightButton);
  EXPECT_EQ(menus_.size(), shown);
  clickFolder(kStateJunk);
  pick_ = "全て削除";
  clickFolder(kStateJunk, Qt::RightButton);
  EXPECT_EQ(menus_.back(), "menu315");
  // The emptied folder leaves the list with no rows and no columns, and the database keeps no
  // state 3 rows.
  EXPECT_EQ(box_->list()->model()->rowCount(), 0);
  EXPECT_EQ(box_->list()->model()->columnCount(), 0);
  EXPECT_EQ(db("select count(*) from MailTbl where state='3';"), (std::vector<std::string>{"0"}));
  // pick_ still names 全て削除, and the trash menu offers that item, so it is chosen. Trash is already
  // empty by this point.
  clickFolder(kStateTrash, Qt::RightButton);
  EXPECT_EQ(menus_.back(), "menu32876");
  EXPECT_EQ(menuTexts_.back(), "全て削除|Cancel(中止)");
}

TEST_F(MailboxWindowTest, CompactionGivesTheSpaceOfDeletedMessagesBack) {
  // 2 << 20 bytes (2 MiB) of body in the trash, so compaction has far more to give back than the
  // small inbox message takes up.
  store({{"big", kStateTrash, "x", mailText("big", std::string(2 << 20, 'x'))}, {"small"}});
  open();
  clickFolder(kStateTrash);
  pick_ = "全て削除";
  clickFolder(kStateTrash, Qt::RightButton);
  // The size is taken after the delete, so the drop below a quarter comes from the compact command
  // alone.
  const auto before = fs::file_size(dir_ / "mailbox/sqmail.db");
  ASSERT_TRUE(window().commandEnabled(cmd::kCompactMailDb));
  window().runCommand(cmd::kCompactMailDb);
  EXPECT_LT(fs::file_size(dir_ / "mailbox/sqmail.db"), before / 4);
  EXPECT_EQ(db("select subject from MailTbl;"), (std::vector<std::string>{"small"}));
}

// The server holds three messages, the second with an attachment. Trash is shown first, so the
// switch to the inbox after the download can be seen.
TEST_F(MailboxWindowTest, DownloadFromDovecotRunsOnTheEventLoopAndRefillsTheInbox) {
  open();
  std::vector<std::pair<std::string, std::string>> mails;
  for (int i = 1; i <= 3; ++i) {
    mails.emplace_back("uid" + std::to_string(i),
                       mailText("=?UTF-8?B?5Lya6K2w44Gu5Lu2?=", "本文 " + std::to_string(i), /*withAttachment=*/i == 2));
  }
  servePop3(mails);
  clickFolder(kStateTrash);

  // A zero-interval timer counts turns of the event loop during the download. More than three
  // shows the loop kept running.
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(0);
  std::optional<int> outcome;
  QObject::connect(box_, &ui::MailboxWindow::downloadFinished, [&](int o) { outcome = o; });
  QStringList progress;
  ASSERT_TRUE(window().commandEnabled(cmd::kFetchMail));
  window().runCommand(cmd::kFetchMail);
  // The command returns at once; the mail arrives through the event loop.
  EXPECT_TRUE(box_->downloading());
  EXPECT_FALSE(outcome);
  // Waits up to about 10 s in 10 ms steps, recording each new text of the status bar's progress
  // label.
  for (int i = 0; i < 1000 && !outcome; ++i) {
    QTest::qWait(10);
    if (auto* label = window().statusBar()->findChild<QLabel*>("downloadProgress")) {
      if (progress.isEmpty() || progress.back() != label->text()) progress << label->text();
    }
  }
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, static_cast<int>(net::Pop3Outcome::Completed));
  EXPECT_GT(ticks, 3);
  EXPECT_TRUE(progress.contains("受信 3 / 3")) << progress.join(',').toStdString();
  // When the download is finished, the progress label is gone from the status bar.
  EXPECT_EQ(window().statusBar()->findChild<QLabel*>("downloadProgress"), nullptr);
  EXPECT_EQ(boxTexts(), std::vector<QString>{"受信終了しました。"});
  // The inbox is shown and filled.
  EXPECT_EQ(box_->tree()->currentItem()->text(0), "受信トレイ");
  // Newest first: row 0 is uid3, so uid2, the message with the attachment, is the middle row.
  EXPECT_EQ(columnTexts(1), (QStringList{"会議の件", "会議の件", "会議の件"}));
  // "＠" marks the one with a file attached.
  EXPECT_EQ(columnTexts(0), (QStringList{"", "＠", ""}));
  clickRow(0);
  // Row 0's body is 本文 3, from the third message served.
  EXPECT_TRUE(showsText(*box_, "本文 3"));

  // Nothing new the second time.
  boxes_.clear();
  // A second fetch stores nothing: the message box reports no new mail, and the table still holds
  // 3 rows.
  EXPECT_TRUE(downloadMail(*box_));
  EXPECT_EQ(boxTexts(), std::vector<QString>{"未読メールはありません。(UIDL)"});
  EXPECT_EQ(db("select count(*) from MailTbl;"), (std::vector<std::string>{"3"}));
}

// A server that trickles its TLS handshake a byte at a time holds neither
// the window nor the user: the command returns at once, the event loop runs
// all along, and 中止 ends the download at once.
TEST_F(MailboxWindowTest, TrickledHandshakeNeitherFreezesTheWindowNorOutlastsCancel) {
  using namespace std::chrono_literals;
  FakeServer server([](FakePeer& peer) { trickleTlsAfterStls(peer, 200ms, 8s); });
  open();
  AppSettings& settings = app_->settings();
  // POP3 points at the local fake server. The settings change after open() and before the fetch
  // command reads them.
  settings.pop3Server = "127.0.0.1";
  settings.pop3Port = std::to_string(server.port());
  settings.pop3User = "u";
  settings.pop3Password = "p";
  std::optional<int> outcome;
  QObject::connect(box_, &ui::MailboxWindow::downloadFinished, [&](int o) { outcome = o; });
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(20);

  const auto begun = std::chrono::steady_clock::now();
  window().runCommand(cmd::kFetchMail);
  // The command must return within 500 ms, although the handshake still has far to go.
  EXPECT_LT(std::chrono::steady_clock::now() - begun, 500ms);
  // About a second of the handshake, a byte every 200 ms: the window's
  // timers keep firing, and the download is still waiting.
  for (int i = 0; i < 300 && ticks < 50; ++i) QTest::qWait(10);
  // 50 ticks of a 20 ms timer is about a second of running event loop. The wait loop stops once 50
  // are seen, or after about 3 s.
  EXPECT_GE(ticks, 50);
  EXPECT_FALSE(outcome);

  auto* cancel = window().statusBar()->findChild<QPushButton*>("downloadCancel");
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->text(), "中止");
  const auto cancelled = std::chrono::steady_clock::now();
  // Clicking 中止 must end the download within 500 ms, with the Cancelled outcome.
  QTest::mouseClick(cancel, Qt::LeftButton);
  for (int i = 0; i < 100 && !outcome; ++i) QTest::qWait(10);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, static_cast<int>(net::Pop3Outcome::Cancelled));
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 500ms);
  EXPECT_FALSE(box_->downloading());
  // Waits one more short turn of the event loop before checking that the cancel button was
  // removed.
  QTest::qWait(10);
  EXPECT_EQ(window().statusBar()->findChild<QPushButton*>("downloadCancel"), nullptr);
}

TEST_F(MailboxWindowTest, ADownloadThatCannotConnectEndsWithItsMessage) {
  open();
  AppSettings& settings = app_->settings();
  settings.pop3Server = "127.0.0.1";
  settings.pop3Port = "1";  // nothing listens there
  settings.pop3User = "u";
  settings.pop3Password = "p";
  // downloadMail returns the outcome once the fetch ends. A failed connect leaves exactly one box,
  // captioned Error, whose text starts with the prefix checked below.
  const std::optional<int> outcome = downloadMail(*box_);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, static_cast<int>(net::Pop3Outcome::ConnectFailed));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, "Error");
  EXPECT_TRUE(boxes_[0].text.startsWith("hasm  111  error"));
}

// A user's session with encrypted mail: download it from Dovecot, open it
// (decrypted by the sender's Serpent stage, a real tool run), then save its
// attachment decrypted and as it arrived.
TEST_F(MailboxWindowTest, EncryptedMailDownloadedOpenedAndItsAttachmentSavedDecryptedAndAsIs) {
  // Creates six work folders, dcws/dc0 to dc5, under the data folder before any message is opened.
  for (int k = 0; k <= 5; ++k) fs::create_directories(dir_ / "dcws" / ("dc" + std::to_string(k)));
  const std::string key = "2\n256\n0f1e2d3c4b5a69788796a5b4c3d2e1f00123456789abcdeffedcba9876543211\na0b1c2d3e4f50617283"
                          "94a5b6c7d8e91\n";
  writeText(dir_ / "serpent1.key", key);
  fs::copy_file(binPath("serpent-open"), dir_ / "serpent-open");
  {
    // Alice's address row names serpent-open and serpent1.key as her first decryption program and
    // key. Her address matches the From line of the mail below.
    RecordingUi quiet;
    CSQMailBoxDoc doc(defaultStoreSettings(), quiet);
    ASSERT_EQ(doc.InsertEmptyAddressRow(), 0);
    ASSERT_EQ(doc.UpdateAddressFields(std::stoll(doc.NewRowId()), {{kAddrName, "Alice"},
                                                                    {kAddrAddress, "alice@example.jp"},
                                                                    {kAddrDcPrg1, "serpent-open"},
                                                                    {kAddrDcKey1, "serpent1.key"}}),
              0);
  }
  // The body passes through local() before sealing. After decryption, the pane must show the
  // original text.
  const std::string body = local("暗号化された本文です。\r\n");
  const Bytes report = {'r', 'e', 'p', 'o', 'r', 't', 0, 1, 2, 0xff};
  const auto seal = [&](const Bytes& plain) {
    // Runs serpent-seal with the same key file that serpent-open is given. A failed run fails the
    // check and yields empty bytes.
    const std::optional<Bytes> sealed = runToolByHand(binPath("serpent-seal"), dir_ / "serpent1.key", plain);
    EXPECT_TRUE(sealed);
    return sealed.value_or(Bytes{});
  };
  const Bytes sealedBody = seal(Bytes(body.begin(), body.end()));
  const Bytes sealedReport = seal(report);
  const auto base64 = [](const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))
        .toBase64()
        .toStdString();
  };
  const auto part = [&](const char* name, const Bytes& bytes) {
    return std::string("--b1\r\nContent-Type: application/octet-stream; name=\"") + name +
           "\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"" + name +
           "\"\r\n\r\n" + base64(bytes) + "\r\n";
  };
  // The plain text part carries none of the body. The text shown later comes from the sealed
  // mdata05.bmp part, and report.bin is the sealed attachment saved afterwards.
  const std::string mail =
      "From: alice@example.jp\r\nTo: taro@example.jp\r\nSubject: secret\r\n"
      "Date: Sun, 13 Dec 2026 09:00:00 +0900\r\nX-Mailer: ZUV-BmpMail-Ver.1\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
      "--b1\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nnothing to see here\r\n" +
      part("mdata05.bmp", sealedBody) + part("report.bin", sealedReport) + "--b1--\r\n";
  open();
  servePop3({{"secret1", mail}});
  // The downloaded message becomes row 0 of the list that the click below opens.
  ASSERT_EQ(downloadMail(*box_), static_cast<int>(net::Pop3Outcome::Completed));

  clickRow(0);
  EXPECT_TRUE(showsText(*box_, "暗号化された本文です。"));
  QTableWidget* parts = box_->attachments();
  // Three parts: the text part, then mdata05.bmp, then report.bin last.
  ASSERT_EQ(parts->rowCount(), 3);
  EXPECT_EQ(parts->item(2, 1)->text(), "report.bin");

  // ファイル保存 asks a question naming mdata05.bmp and writes the decrypted report. 暗号のまま保存 asks
  // whether to save without decrypting and writes the sealed bytes as they arrived. Each question
  // must be the only box shown.
  const struct {
    const char* item;
    const char* question;
    const char* file;
    Bytes expected;
  } saves[] = {{"ファイル保存", "保存しますか？ \n mdata05.bmp 以外の名前をつけて下さい。", "decrypted.bin", report},
               {"暗号のまま保存", "保存しますか？ \n復号化せずに保存されます。", "as-is.bin", sealedReport}};
  for (const auto& save : saves) {
    boxes_.clear();
    pick_ = save.item;
    // The hook holds save by reference. The emit below runs the whole save before the loop moves
    // on.
    app_->ui().chooserHook = [&](const FileChoice&) -> std::optional<QString> {
      return QString::fromStdString((dir_ / save.file).string());
    };
    emit parts->customContextMenuRequested(parts->visualItemRect(parts->item(2, 1)).center());
    EXPECT_EQ(boxTexts(), std::vector<QString>{save.question}) << save.item;
    EXPECT_EQ(readFile(dir_ / save.file), save.expected) << save.item;
  }
}

}  // namespace
}  // namespace zuv::test
