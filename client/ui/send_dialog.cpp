#include "send_dialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/address_book.h"
#include "platform/local_encoding.h"
#include "text_codec.h"

namespace zuv::ui {

SendDialog::SendDialog(const SendDialogValues& values, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("送信"));
  auto* form = new QFormLayout;
  to_ = new QLineEdit(fromLocal(values.to));
  subject_ = new QLineEdit(fromLocal(values.subject));
  from_ = new QLineEdit(fromLocal(values.from));
  organisation_ = new QLineEdit(fromLocal(values.organisation));
  attachment_ = new QLineEdit;
  form->addRow(QStringLiteral("宛　先"), to_);
  form->addRow(QStringLiteral("件　名"), subject_);
  form->addRow(QStringLiteral("送信者"), from_);
  form->addRow(QStringLiteral("組　織"), organisation_);
  form->addRow(QStringLiteral("添付ﾌｧｲﾙ"), attachment_);

  list_ = new QListWidget;
  for (const auto& path : values.attachments) list_->addItem(fromLocal(path));

  auto* search = new QPushButton(QStringLiteral("検索"));
  auto* add = new QPushButton(QStringLiteral("追加"));
  auto* remove = new QPushButton(QStringLiteral("削除"));
  connect(search, &QPushButton::clicked, this, [this] {
    const QString path = QFileDialog::getOpenFileName(this);
    if (!path.isEmpty()) attachment_->setText(path);
  });
  connect(add, &QPushButton::clicked, this, &SendDialog::addAttachment);
  connect(remove, &QPushButton::clicked, this, [this] { delete list_->currentItem(); });
  auto* row = new QHBoxLayout;
  row->addWidget(search);
  row->addWidget(add);
  row->addWidget(remove);

  auto* buttons = new QDialogButtonBox;
  buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(row);
  layout->addWidget(list_);
  layout->addWidget(buttons);
}

void SendDialog::addAttachment() {
  if (attachment_->text().isEmpty() || list_->count() >= kMaxAttachments) return;
  list_->addItem(attachment_->text());
  attachment_->clear();
}

SendDialogValues SendDialog::values() const {
  SendDialogValues v;
  v.to = cutLocalText(toLocal(to_->text()), 100);
  v.subject = cutLocalText(toLocal(subject_->text()), 50);
  v.from = cutLocalText(toLocal(from_->text()), 100);
  v.organisation = cutLocalText(toLocal(organisation_->text()), 50);
  for (int i = 0; i < list_->count(); ++i) v.attachments.push_back(toLocal(list_->item(i)->text()));
  return v;
}

}  // namespace zuv::ui
