// The address book window against a real address database: add, edit,
// next/previous, delete with both messages, sorting and compaction, driven
// through the window's commands, mouse and keys.
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "addressbook/address_book_window.h"
#include "app/command_ids.h"
#include "app/command_table.h"
#include "app/main_window.h"
#include "store/store_fixture.h"
#include "ui_fixture.h"

namespace zuv::test {
namespace {

namespace cmd = ui::cmd;

class AddressBookWindowTest : public UiTest {
 protected:
  AddressBookWindowTest() {
    writeText(dir_ / "dummy3.txt", "");
    for (const char* folder : {"address", "mailbox", "messid"}) std::filesystem::create_directories(dir_ / folder);
    startApp();
    window().runCommand(cmd::kAddressBook);
    book_ = qobject_cast<ui::AddressBookWindow*>(window().activeChild());
    boxes_.clear();
  }
  void addRow(const QString& name, const QString& address) {
    window().runCommand(cmd::kAddrNew);
    book_->formEdit(kAddrName)->setText(name);
    book_->formEdit(kAddrAddress)->setText(address);
    book_->formEdit(kAddrEcPrg1)->setText("serpent-seal");
    window().runCommand(cmd::kAddrRegister);
  }
  std::vector<std::string> table() { return query(dir_ / "address/SQaddr.db", "select id,name,address,ecprg1 from AddrTbl"); }
  QString listText(int row, int column) { return book_->list()->item(row, column)->text(); }
  void clickRow(int row, Qt::MouseButton button = Qt::LeftButton) {
    QTableWidget* list = book_->list();
    const QRect r = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), button, {}, r.center());
  }

  ui::AddressBookWindow* book_ = nullptr;
};

TEST_F(AddressBookWindowTest, TheListHasItsColumnsAndAddingRegistersTheRowWithItsId) {
  ASSERT_NE(book_, nullptr);
  EXPECT_EQ(window().currentMenu(), ui::kMenuAddressBook);
  QTableWidget* list = book_->list();
  ASSERT_EQ(list->columnCount(), 25);
  const std::pair<int, QString> headers[] = {{0, "名前"}, {1, "ﾒｰﾙｱﾄﾞﾚｽ"}, {2, "組織"}, {3, "暗号化1"}, {12, "暗号鍵5"},
                                             {13, "復号化1"}, {22, "復号鍵5"}, {23, "備考"}, {24, "ID"}};
  for (const auto& [column, text] : headers) EXPECT_EQ(list->horizontalHeaderItem(column)->text(), text);
  EXPECT_EQ(list->columnWidth(0), 100);
  EXPECT_EQ(list->columnWidth(1), 120);
  EXPECT_EQ(list->columnWidth(24), 40);
  EXPECT_EQ(book_->formEdit(kAddrName)->maxLength(), 20);
  EXPECT_EQ(book_->formEdit(kAddrEcKey3)->maxLength(), 40);

  window().runCommand(cmd::kAddrNew);
  window().runCommand(cmd::kAddrNew);  // a second one waits for the first to be registered
  EXPECT_EQ(list->rowCount(), 1);
  EXPECT_EQ(listText(0, 24), "");
  book_->formEdit(kAddrName)->setText("山田太郎");
  book_->formEdit(kAddrAddress)->setText("yamada@example.jp");
  book_->formEdit(kAddrEcPrg1)->setText("serpent-seal");
  window().runCommand(cmd::kAddrRegister);
  EXPECT_EQ(listText(0, 0), "山田太郎");
  EXPECT_EQ(listText(0, 24), "1");
  EXPECT_EQ(table(), (std::vector<std::string>{"1|" + local("山田太郎") + "|yamada@example.jp|serpent-seal"}));

  // Editing the selected row updates list and table together.
  book_->formEdit(kAddrAddress)->setText("taro@example.jp");
  window().runCommand(cmd::kAddrRegister);
  EXPECT_EQ(listText(0, 1), "taro@example.jp");
  EXPECT_EQ(table(), (std::vector<std::string>{"1|" + local("山田太郎") + "|taro@example.jp|serpent-seal"}));
}

// A name longer than its field holds is never cut in silence: the register
// names the field and what it holds, keeps the form as typed and writes
// nothing; one that fits is registered whole.
TEST_F(AddressBookWindowTest, ATooLongEntryIsNamedNotCut) {
  window().runCommand(cmd::kAddrNew);
  const QString name(15, QChar(u'漢'));  // 30 bytes, the field holds 20
  book_->formEdit(kAddrName)->setText(name);
  book_->formEdit(kAddrAddress)->setText("kan@example.jp");
  book_->formEdit(kAddrEcKey2)->setText("k");
  window().runCommand(cmd::kAddrRegister);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "「名前」は全角10文字（半角20文字）までです。");
  EXPECT_EQ(book_->formEdit(kAddrName)->text(), name);
  for (const std::string& row : table()) EXPECT_EQ(row.find("kan@example.jp"), std::string::npos) << row;

  book_->formEdit(kAddrName)->setText(QString(10, QChar(u'漢')));
  book_->formEdit(kAddrEcKey2)->setText(QString(30, QChar(u'鍵')));
  window().runCommand(cmd::kAddrRegister);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1].text, "「暗号化鍵 2」は全角20文字（半角40文字）までです。");
  book_->formEdit(kAddrEcKey2)->setText("k");
  window().runCommand(cmd::kAddrRegister);
  EXPECT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(table(), (std::vector<std::string>{"1|" + local("漢漢漢漢漢漢漢漢漢漢") + "|kan@example.jp|"}));
}

TEST_F(AddressBookWindowTest, TypedEntriesAreRegisteredOrKeptNeverDroppedWithoutAQuestion) {
  // Typed into the empty form and registered without "新規作成": a new row.
  typeText(book_->formEdit(kAddrName), "佐藤花子");
  typeText(book_->formEdit(kAddrAddress), "hanako@example.jp");
  window().runCommand(cmd::kAddrRegister);
  EXPECT_EQ(table(), (std::vector<std::string>{"1|" + local("佐藤花子") + "|hanako@example.jp|"}));
  ASSERT_EQ(book_->list()->rowCount(), 1);
  EXPECT_EQ(listText(0, 24), "1");
  EXPECT_TRUE(boxes_.empty());

  // An unregistered change asks before the form shows another row: Cancel
  // keeps it, No lets it go, Yes registers it first.
  const QString question = "入力した内容はまだ登録されていません。\n登録しますか？";
  book_->formEdit(kAddrAddress)->setText("sato@example.jp");
  answers_ = {QMessageBox::Cancel};
  window().runCommand(cmd::kAddrNew);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, question);
  EXPECT_EQ(boxes_[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  EXPECT_EQ(book_->formEdit(kAddrAddress)->text(), "sato@example.jp");
  EXPECT_EQ(book_->list()->rowCount(), 1);

  answers_ = {QMessageBox::No};
  window().runCommand(cmd::kAddrNew);
  EXPECT_EQ(book_->formEdit(kAddrName)->text(), "");
  EXPECT_EQ(book_->list()->rowCount(), 2);
  EXPECT_EQ(table(), (std::vector<std::string>{"1|" + local("佐藤花子") + "|hanako@example.jp|", "2|||"}));

  // The new row typed, then a click on the first row: Yes registers it.
  typeText(book_->formEdit(kAddrName), "鈴木");
  answers_ = {QMessageBox::Yes};
  clickRow(0);
  EXPECT_EQ(boxes_.size(), 3u);
  EXPECT_EQ(table(), (std::vector<std::string>{"1|" + local("佐藤花子") + "|hanako@example.jp|", "2|" + local("鈴木") + "||"}));
  EXPECT_EQ(listText(1, 0), "鈴木");
  EXPECT_EQ(book_->formEdit(kAddrName)->text(), "佐藤花子");
  // Moving on from a form that holds what is stored asks nothing.
  window().runCommand(cmd::kAddrNext);
  EXPECT_EQ(boxes_.size(), 3u);
}

TEST_F(AddressBookWindowTest, NextAndPreviousStopAtTheEndsAndLoadTheForm) {
  addRow("a", "a@x");
  addRow("b", "b@x");
  addRow("c", "c@x");
  window().runCommand(cmd::kAddrNext);  // already on the last
  EXPECT_EQ(book_->model().currentIndex(), 2);
  window().runCommand(cmd::kAddrPrevious);
  window().runCommand(cmd::kAddrPrevious);
  window().runCommand(cmd::kAddrPrevious);
  EXPECT_EQ(book_->model().currentIndex(), 0);
  EXPECT_EQ(book_->formEdit(kAddrAddress)->text(), "a@x");
  QTest::keyClick(book_->list(), Qt::Key_End);
  EXPECT_EQ(book_->formEdit(kAddrName)->text(), "c");
  QTest::keyClick(book_->list(), Qt::Key_Up);
  EXPECT_EQ(book_->formEdit(kAddrName)->text(), "b");
}

TEST_F(AddressBookWindowTest, DeleteNeedsALeftClickAndAsksFirst) {
  addRow("a", "a@x");
  addRow("b", "b@x");
  window().runCommand(cmd::kAddrDeleteRow);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Line is not selected.");

  // A right click opens the context menu and records the row only.
  QString menuTitle;
  auto* closer = new QTimer;
  closer->setInterval(10);
  QObject::connect(closer, &QTimer::timeout, [closer, &menuTitle] {
    if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      closer->stop();
      closer->deleteLater();
      menuTitle = popup->title();
      popup->close();
    }
  });
  closer->start();
  clickRow(1, Qt::RightButton);
  EXPECT_EQ(menuTitle, "Address List");
  window().runCommand(cmd::kAddrDeleteRow);
  EXPECT_EQ(boxes_.back().text, "Line is not selected.");

  clickRow(1);
  answers_ = {QMessageBox::Cancel};
  QTest::keyClick(book_->list(), Qt::Key_Delete);
  EXPECT_EQ(boxes_.back().text, "Line 1 is selected.\n\nSelected row will be deleted.");
  EXPECT_EQ(boxes_.back().caption, "Warning");
  EXPECT_EQ(boxes_.back().buttons, QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(table().size(), 2u);

  window().runCommand(cmd::kAddrDeleteRow);  // OK
  EXPECT_EQ(table(), (std::vector<std::string>{"1|a|a@x|serpent-seal"}));
  EXPECT_EQ(book_->list()->rowCount(), 1);
  const std::size_t shown = boxes_.size();
  window().runCommand(cmd::kAddrDeleteRow);
  EXPECT_EQ(boxes_.size(), shown + 1);
  EXPECT_EQ(boxes_.back().text, "Line is not selected.");
}

TEST_F(AddressBookWindowTest, HeaderClicksSortAscendingThenDescendingIgnoringCase) {
  addRow("bob", "1@x");
  addRow("Alice", "2@x");
  addRow("carol", "3@x");
  addRow("山田", "4@x");
  QHeaderView* header = book_->list()->horizontalHeader();
  auto names = [&] {
    std::vector<QString> out;
    for (int r = 0; r < book_->list()->rowCount(); ++r) out.push_back(listText(r, 0));
    return out;
  };
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 10, 5));
  EXPECT_EQ(names(), (std::vector<QString>{"Alice", "bob", "carol", "山田"}));
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 10, 5));
  EXPECT_EQ(names(), (std::vector<QString>{"山田", "carol", "bob", "Alice"}));
}

TEST_F(AddressBookWindowTest, CompactionShrinksTheFileAndKeepsTheRows) {
  addRow("keep", "keep@x");
  {
    // Many rows written and deleted behind the window leave free pages.
    for (int i = 0; i < 300; ++i) query(dir_ / "address/SQaddr.db", "insert into AddrTbl (name, notes) values ('x', '" + std::string(500, 'n') + "')");
    query(dir_ / "address/SQaddr.db", "delete from AddrTbl where name = 'x'");
  }
  const auto before = std::filesystem::file_size(dir_ / "address/SQaddr.db");
  window().runCommand(cmd::kAddrCompact);
  EXPECT_LT(std::filesystem::file_size(dir_ / "address/SQaddr.db"), before);
  EXPECT_EQ(table(), (std::vector<std::string>{"1|keep|keep@x|serpent-seal"}));
}

TEST_F(AddressBookWindowTest, NewOpensACryptedMessageWindowAndTiles) {
  window().runCommand(cmd::kCryptedMessage);
  EXPECT_EQ(window().mdiArea()->subWindowList().size(), 2);
  EXPECT_EQ(window().activeChild()->menu(), 46);
  EXPECT_EQ(window().activeChild()->windowTitle(), "暗号メール");
}

}  // namespace
}  // namespace zuv::test
