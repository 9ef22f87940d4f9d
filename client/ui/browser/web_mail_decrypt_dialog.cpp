/*
 * Builds the dialog that gathers a sender address and a list of files to decrypt. search appends
 * the file the user picks through Ui, removeSelected drops the current entry, and accept turns the
 * whole list into paths_ through TakeSelection before the dialog closes. address() can be read at
 * any time and comes back in the local encoding.
 */
#include "browser/web_mail_decrypt_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "cloud/selection.h"
#include "dialog_buttons.h"
#include "platform/ui.h"
#include "text_codec.h"

namespace zuv::ui {

WebMailDecryptDialog::WebMailDecryptDialog(Ui& ui, QWidget* parent)
    : QDialog(parent), ui_(ui), address_(new QLineEdit), list_(new QListWidget) {
  setWindowTitle(QStringLiteral("暗号Webメール表示"));
  address_->setObjectName(QStringLiteral("1014"));
  // setMaxLength counts the characters of the edit's text, not bytes of the local encoding.
  address_->setMaxLength(kMaxWebMailAddress);
  list_->setObjectName(QStringLiteral("1027"));
  auto* search = new QPushButton(QStringLiteral("検索"));
  search->setObjectName(QStringLiteral("1018"));
  auto* remove = new QPushButton(QStringLiteral("削除"));
  remove->setObjectName(QStringLiteral("1029"));
  connect(search, &QPushButton::clicked, this, &WebMailDecryptDialog::search);
  connect(remove, &QPushButton::clicked, this, &WebMailDecryptDialog::removeSelected);

  QDialogButtonBox* buttons = okCancelButtons(this);
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("ｷｬﾝｾﾙ"));

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("送信者のメールアドレス　　＜＞の中身だけ記入")), 0, 0, 1, 2);
  grid->addWidget(address_, 1, 0, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("復号化するﾌｧｲﾙ（mdata05.bmp）")), 2, 0, 1, 2);
  grid->addWidget(list_, 3, 0, 3, 1);
  grid->addWidget(search, 3, 1);
  grid->addWidget(remove, 4, 1);
  grid->addWidget(buttons, 6, 0, 1, 2);
  resize(480, 320);
}

std::string WebMailDecryptDialog::address() const { return toLocal(address_->text()); }

void WebMailDecryptDialog::search() {
  FileChoice choice;
  choice.filter = "BMP Files|*.bmp|All Files|*.*||";
  // A cancelled choice adds nothing; the same file can be added more than once.
  if (const std::optional<std::string> chosen = ui_.chooseFile(choice)) list_->addItem(fromLocal(*chosen));
}

// Deleting a QListWidgetItem takes it out of the list; with no current item this deletes a null
// pointer and does nothing.
void WebMailDecryptDialog::removeSelected() { delete list_->currentItem(); }

void WebMailDecryptDialog::accept() {
  std::vector<std::string> entries;
  // Entries go over in list order, so TakeSelection sees them as the user arranged them.
  for (int i = 0; i < list_->count(); ++i) entries.push_back(toLocal(list_->item(i)->text()));
  paths_ = TakeSelection(std::move(entries), ui_);
  QDialog::accept();
}

}  // namespace zuv::ui
