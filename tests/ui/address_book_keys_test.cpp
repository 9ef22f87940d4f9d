// The address book's key commands in the real window: keys made for the
// selected row with the stages ticked, the package written only once the
// passphrase is long enough and typed twice alike (the hint says why not),
// and read back: with a wrong passphrase nothing changes, with the right one
// the writer's row appears. No box shows the passphrase or a key.
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "addressbook/address_book_keys.h"
#include "addressbook/address_book_window.h"
#include "addressbook/key_dialogs.h"
#include "app/command_ids.h"
#include "app/main_window.h"
#include "store/store_fixture.h"
#include "ui_fixture.h"

namespace zuv::test {
namespace {

namespace cmd = ui::cmd;
namespace fs = std::filesystem;

constexpr const char* kPass = "yama kawa 2026 umi";

class AddressBookKeysTest : public UiTest {
 protected:
  AddressBookKeysTest() {
    writeText(dir_ / "dummy3.txt", "");
    for (const char* folder : {"address", "mailbox", "messid"}) fs::create_directories(dir_ / folder);
    startApp();
    app_->settings().mailAddress = "taro@example.jp";
    app_->settings().senderName = "Taro";
    window().runCommand(cmd::kAddressBook);
    book_ = qobject_cast<ui::AddressBookWindow*>(window().activeChild());
    window().runCommand(cmd::kAddrNew);
    book_->formEdit(kAddrName)->setText(QStringLiteral("花子"));
    book_->formEdit(kAddrAddress)->setText(QStringLiteral("hanako@example.jp"));
    window().runCommand(cmd::kAddrRegister);
    boxes_.clear();
  }
  ~AddressBookKeysTest() override { ui::keyDialogHook = nullptr; }

  // Everything shown in boxes, for the check that no secret is among it.
  std::string shown() const {
    std::string all;
    for (const QString& t : boxTexts()) all += t.toStdString() + "\n";
    return all;
  }

  ui::AddressBookWindow* book_ = nullptr;
};

TEST_F(AddressBookKeysTest, KeysMadeWrittenAndReadBack) {
  ASSERT_NE(book_, nullptr);
  // Make: the selected row's address is proposed; stages 1 and 3 ticked.
  ui::keyDialogHook = [](QDialog& d) {
    auto& make = dynamic_cast<ui::KeyMakeDialog&>(d);
    EXPECT_EQ(make.address(), QStringLiteral("hanako@example.jp"));
    for (int i = 0; i < 5; ++i) make.stageBox(i)->setChecked(false);
    EXPECT_FALSE(make.okButton()->isEnabled());  // no stage
    make.stageBox(0)->setChecked(true);
    make.stageBox(2)->setChecked(true);
    make.addressEdit()->setText(QStringLiteral("../hanako"));
    EXPECT_FALSE(make.okButton()->isEnabled());
    make.addressEdit()->setText(QStringLiteral("hanako@example.jp"));
    EXPECT_TRUE(make.okButton()->isEnabled());
    return int(QDialog::Accepted);
  };
  window().runCommand(cmd::kAddrMakeKeys);
  const fs::path keys = dir_ / "keys" / "hanako@example.jp";
  EXPECT_TRUE(fs::exists(keys / "ec1.key"));
  EXPECT_TRUE(fs::exists(keys / "dc2.key"));
  EXPECT_FALSE(fs::exists(keys / "ec3.key"));
  EXPECT_EQ(book_->list()->item(0, 3)->text(), QStringLiteral("serpent-seal"));
  EXPECT_EQ(book_->list()->item(0, 5)->text(), QStringLiteral("camellia-seal"));  // stage 3's family, now stage 2
  EXPECT_EQ(book_->list()->item(0, 0)->text(), QStringLiteral("花子"));

  // Export: refused while short or unequal, with the hint saying so.
  ui::keyDialogHook = [this](QDialog& d) {
    auto& pack = dynamic_cast<ui::KeyPackageDialog&>(d);
    pack.fileEdit()->setText(QString::fromStdString((dir_ / "hanako.zkp").string()));
    pack.passphraseEdit()->setText(QStringLiteral("short"));
    pack.repeatEdit()->setText(QStringLiteral("short"));
    EXPECT_FALSE(pack.okButton()->isEnabled());
    EXPECT_TRUE(pack.hint()->text().startsWith(QStringLiteral("短すぎます")));
    pack.passphraseEdit()->setText(QString::fromUtf8(kPass));
    EXPECT_FALSE(pack.okButton()->isEnabled());
    EXPECT_TRUE(pack.hint()->text().contains(QStringLiteral("確認が一致しません")));
    pack.repeatEdit()->setText(QString::fromUtf8(kPass));
    EXPECT_TRUE(pack.okButton()->isEnabled());
    EXPECT_EQ(pack.passphraseEdit()->echoMode(), QLineEdit::Password);
    return int(QDialog::Accepted);
  };
  window().runCommand(cmd::kAddrExportKeys);
  ASSERT_TRUE(fs::exists(dir_ / "hanako.zkp")) << shown();
  EXPECT_EQ(fs::status(dir_ / "hanako.zkp").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // Import: a wrong passphrase changes nothing; the right one adds Taro's row.
  auto importWith = [this](const char* passphrase) {
    ui::keyDialogHook = [this, passphrase](QDialog& d) {
      auto& pack = dynamic_cast<ui::KeyPackageDialog&>(d);
      pack.fileEdit()->setText(QString::fromStdString((dir_ / "hanako.zkp").string()));
      pack.passphraseEdit()->setText(QString::fromUtf8(passphrase));
      return int(QDialog::Accepted);
    };
    window().runCommand(cmd::kAddrImportKeys);
  };
  boxes_.clear();
  importWith("yama kawa 2026 umj");
  EXPECT_EQ(book_->list()->rowCount(), 1);
  EXPECT_FALSE(fs::exists(dir_ / "keys" / "taro@example.jp"));
  ASSERT_FALSE(boxes_.empty());
  EXPECT_TRUE(boxes_.back().text.contains(QStringLiteral("読み込めませんでした")));
  importWith(kPass);
  ASSERT_EQ(book_->list()->rowCount(), 2);
  EXPECT_EQ(book_->list()->item(1, 1)->text(), QStringLiteral("taro@example.jp"));
  EXPECT_EQ(book_->list()->item(1, 0)->text(), QStringLiteral("Taro"));
  // Taro's reading keys are what was made for sending to Hanako.
  std::ifstream made(keys / "ec1.key"), taken(dir_ / "keys" / "taro@example.jp" / "dc1.key");
  std::stringstream a, b;
  a << made.rdbuf();
  b << taken.rdbuf();
  EXPECT_EQ(a.str(), b.str());

  const std::string all = shown();
  EXPECT_EQ(all.find(kPass), std::string::npos);
  std::istringstream words(a.str());
  for (std::string word; words >> word;) {
    if (word.size() >= 32) {
      EXPECT_EQ(all.find(word.substr(0, 24)), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace zuv::test
