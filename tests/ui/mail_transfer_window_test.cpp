// ファイル → メールのインポート / メールのエクスポート in the mailbox window,
// against a real mail database: the progress box with its count, Cancel
// between messages keeping what was stored, the list refreshed, and an
// export of what came in.
#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>

#include "app/command_ids.h"
#include "app/main_window.h"
#include "mailbox/mailbox_window.h"
#include "store/store_fixture.h"
#include "ui_fixture.h"

namespace zuv::test {
namespace {

namespace fs = std::filesystem;

class MailTransferWindowTest : public UiTest {
 protected:
  MailTransferWindowTest() {
    writeText(dir_ / "dummy2.txt", "");
    for (const char* folder : {"address", "mailbox", "messid", "temp"}) fs::create_directories(dir_ / folder);
  }
  std::size_t storedCount() { return query(dir_ / "mailbox/sqmail.db", "select id from MailTbl").size(); }
};

TEST_F(MailTransferWindowTest, ImportCancelsBetweenMessagesKeepsThemAndExportWritesThem) {
  constexpr int kMessages = 3000;
  std::string mbox;
  for (int i = 1; i <= kMessages; ++i) {
    mbox += "From a@example.jp Tue Jan 15 10:00:00 2013\nFrom: a@example.jp\nSubject: m" + std::to_string(i) +
            "\n\n" + std::string(2000, 'x') + "\n\n";
  }
  writeText(dir_ / "in.mbox", mbox);
  startApp();
  auto* box = qobject_cast<ui::MailboxWindow*>(window().activeChild());
  ASSERT_NE(box, nullptr);

  // Cancel is pressed once the box has counted a few messages.
  int countSeen = -1;
  QString labelSeen;
  QTimer watch;
  watch.setInterval(1);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* progress = qobject_cast<QProgressDialog*>(w);
      if (!progress || !progress->isVisible() || countSeen >= 0) continue;
      // An mbox has no known length: a busy bar, the count in the label.
      const QRegularExpressionMatch count =
          QRegularExpression(QStringLiteral("^取り込んだメール (\\d+)\n")).match(progress->labelText());
      if (!count.hasMatch() || count.captured(1).toInt() < 5) continue;
      countSeen = count.captured(1).toInt();
      labelSeen = progress->labelText();
      const auto buttons = progress->findChildren<QPushButton*>();
      ASSERT_EQ(buttons.size(), 1);
      EXPECT_EQ(buttons[0]->text(), "キャンセル");
      buttons[0]->click();
    }
  });
  watch.start();
  app_->ui().chooserHook = [this](const FileChoice&) -> std::optional<QString> {
    return QString::fromStdString((dir_ / "in.mbox").string());
  };
  answers_.push_back(QMessageBox::Yes);  // a file, not a folder
  box->run(ui::cmd::kImportMail);
  watch.stop();

  ASSERT_GE(countSeen, 5);
  EXPECT_TRUE(labelSeen.contains("\nm")) << labelSeen.toStdString();  // the message under way
  const std::size_t stored = storedCount();
  EXPECT_GE(stored, static_cast<std::size_t>(countSeen));
  EXPECT_LT(stored, static_cast<std::size_t>(kMessages));
  ASSERT_FALSE(boxes_.empty());
  EXPECT_TRUE(boxes_.back().text.startsWith(QString::number(stored) + " 通を取り込みました。"))
      << boxes_.back().text.toStdString();
  EXPECT_TRUE(boxes_.back().text.contains("途中で中止しました。"));
  // The list shows the inbox with what came in.
  EXPECT_EQ(box->folderModel().folder(), kStateInbox);
  EXPECT_EQ(static_cast<std::size_t>(box->list()->model()->rowCount()), stored);

  app_->ui().chooserHook = [this](const FileChoice& choice) -> std::optional<QString> {
    EXPECT_TRUE(choice.save);
    return QString::fromStdString((dir_ / "out.mbox").string());
  };
  answers_.push_back(QMessageBox::Yes);  // an mbox file
  box->run(ui::cmd::kExportMail);
  EXPECT_EQ(boxes_.back().text, QString::number(stored) + " 通を書き出しました。");
  const std::string out = readText(dir_ / "out.mbox");
  std::size_t separators = 0;
  for (std::size_t at = 0; (at = out.find("From a@example.jp Thu Jan  1 00:00:00 1970\n", at)) != std::string::npos; ++at) {
    ++separators;
  }
  EXPECT_EQ(separators, stored);
}

}  // namespace
}  // namespace zuv::test
