#include "addressbook/key_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialog_buttons.h"
#include "keys/key_folder.h"
#include "keys/key_package.h"
#include "keys/passphrase_strength.h"
#include "text_codec.h"

namespace zuv::ui {

namespace {

constexpr KeyFamily kFamilies[] = {KeyFamily::Serpent, KeyFamily::Mars, KeyFamily::Camellia};

QString strengthText(PassphraseStrength strength) {
  switch (strength) {
    case PassphraseStrength::TooShort:
      return QStringLiteral("短すぎます(10文字以上)");
    case PassphraseStrength::Weak:
      return QStringLiteral("強さ: 弱い(長くするか、数字や記号を混ぜてください)");
    case PassphraseStrength::Fair:
      return QStringLiteral("強さ: 普通");
    case PassphraseStrength::Strong:
      return QStringLiteral("強さ: 強い");
  }
  return {};
}

}  // namespace

KeyMakeDialog::KeyMakeDialog(const QString& address, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("暗号鍵を作成"));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("電子ﾒｰﾙｱﾄﾞﾚｽ")));
  address_ = new QLineEdit(address);
  address_->setObjectName(QStringLiteral("keyAddress"));
  address_->setMaxLength(static_cast<int>(kMaxKeyAddress));
  top->addWidget(address_);
  layout->addLayout(top);

  auto* grid = new QGridLayout;
  for (int i = 0; i < kKeyStages; ++i) {
    boxes_[i] = new QCheckBox(QStringLiteral("段 %1").arg(i + 1));
    boxes_[i]->setChecked(i < 3);
    families_[i] = new QComboBox;
    for (KeyFamily f : kFamilies) families_[i]->addItem(QString::fromLatin1(keyFamilyInfo(f).name));
    families_[i]->setCurrentIndex(i % 3);
    grid->addWidget(boxes_[i], i, 0);
    grid->addWidget(families_[i], i, 1);
    connect(boxes_[i], &QCheckBox::toggled, this, &KeyMakeDialog::check);
  }
  layout->addLayout(grid);
  layout->addWidget(new QLabel(QStringLiteral("段ごと、送信用と受信用に新しい鍵を作り、keys/ に保存して\n"
                                              "アドレス帳に登録します。相手には鍵パッケージで渡してください。")));
  QDialogButtonBox* buttons = okCancelButtons(this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  layout->addWidget(buttons);
  connect(address_, &QLineEdit::textChanged, this, &KeyMakeDialog::check);
  check();
}

QString KeyMakeDialog::address() const { return address_->text().trimmed(); }

std::vector<KeyFamily> KeyMakeDialog::stages() const {
  std::vector<KeyFamily> stages;
  for (int i = 0; i < kKeyStages; ++i) {
    if (boxes_[i]->isChecked()) stages.push_back(kFamilies[families_[i]->currentIndex()]);
  }
  return stages;
}

void KeyMakeDialog::check() {
  ok_->setEnabled(!stages().empty() && !keyAddressProblem(address().toStdString()));
}

KeyPackageDialog::KeyPackageDialog(Mode mode, Ui& ui, const QString& file, QWidget* parent)
    : QDialog(parent), mode_(mode), ui_(ui) {
  const bool writing = mode == Mode::Export;
  setWindowTitle(writing ? QStringLiteral("鍵パッケージを書き出す") : QStringLiteral("鍵パッケージを読み込む"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  file_ = new QLineEdit(file);
  file_->setObjectName(QStringLiteral("packageFile"));
  auto* browse = new QPushButton(QStringLiteral("参照..."));
  grid->addWidget(new QLabel(QStringLiteral("ファイル")), 0, 0);
  grid->addWidget(file_, 0, 1);
  grid->addWidget(browse, 0, 2);
  pass_ = new QLineEdit;
  pass_->setObjectName(QStringLiteral("passphrase"));
  pass_->setEchoMode(QLineEdit::Password);
  grid->addWidget(new QLabel(QStringLiteral("合言葉")), 1, 0);
  grid->addWidget(pass_, 1, 1, 1, 2);
  if (writing) {
    repeat_ = new QLineEdit;
    repeat_->setObjectName(QStringLiteral("passphraseAgain"));
    repeat_->setEchoMode(QLineEdit::Password);
    grid->addWidget(new QLabel(QStringLiteral("合言葉(確認)")), 2, 0);
    grid->addWidget(repeat_, 2, 1, 1, 2);
    connect(repeat_, &QLineEdit::textChanged, this, &KeyPackageDialog::check);
  }
  hint_ = new QLabel;
  hint_->setObjectName(QStringLiteral("strengthHint"));
  grid->addWidget(hint_, 3, 1, 1, 2);
  layout->addLayout(grid);
  if (writing) {
    layout->addWidget(new QLabel(QStringLiteral("パッケージは添付ファイルで送れます。合言葉は電話など別の方法で伝えてください。")));
  }
  QDialogButtonBox* buttons = okCancelButtons(this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  layout->addWidget(buttons);
  connect(pass_, &QLineEdit::textChanged, this, &KeyPackageDialog::check);
  connect(file_, &QLineEdit::textChanged, this, &KeyPackageDialog::check);
  connect(browse, &QPushButton::clicked, this, [this, writing] {
    FileChoice choice;
    choice.save = writing;
    choice.title = toLocal(windowTitle());
    choice.defaultName = toLocal(file_->text());
    choice.filter = "Key package (*.zkp)|*.zkp|All (*.*)|*.*";
    choice.defaultExtension = "zkp";
    if (const auto chosen = ui_.chooseFile(choice)) file_->setText(fromLocal(*chosen));
  });
  check();
}

QString KeyPackageDialog::file() const { return file_->text(); }

QByteArray KeyPackageDialog::passphrase() const { return pass_->text().toUtf8(); }

void KeyPackageDialog::check() {
  const QByteArray typed = passphrase();
  const PassphraseStrength strength = passphraseStrength(std::string_view(typed.constData(), typed.size()));
  bool ok = !file_->text().isEmpty() && !typed.isEmpty();
  if (mode_ == Mode::Export) {
    QString hint = strengthText(strength);
    if (strength != PassphraseStrength::TooShort && repeat_->text() != pass_->text()) {
      hint += QStringLiteral("  確認が一致しません");
    }
    hint_->setText(hint);
    ok = ok && strength != PassphraseStrength::TooShort && repeat_->text() == pass_->text();
  }
  ok_->setEnabled(ok);
}

}  // namespace zuv::ui
