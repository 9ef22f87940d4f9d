/*
 * Wraps a PathListBox seeded with the current attachments, each path limited to
 * kAttachmentPathBytes. OK first adds a typed path, then lets TakeAttachments decide the confirmed
 * list; after Cancel chosen_ stays empty.
 */
#include "compose/attach_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "compose/path_list_box.h"
#include "dialog_buttons.h"

namespace zuv::ui {

AttachDialog::AttachDialog(const std::vector<std::string>& current, Ui& ui, QWidget* parent)
    : QDialog(parent), ui_(ui) {
  setWindowTitle(QStringLiteral("添付ファイル"));
  setObjectName(QStringLiteral("AttachDialog"));
  list_ = new PathListBox(ChosenPaths(kAttachmentPathBytes, current), ui, QStringLiteral("検索"),
                          QStringLiteral("追加"), QStringLiteral("削除"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("添付ﾌｧｲﾙ　（最大で２０個です。）")));
  layout->addWidget(list_);
  returnClicks(list_->pathEdit(), list_->addButton());
  QDialogButtonBox* buttons = okCancelButtons(this);
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
  layout->addWidget(buttons);
  resize(480, 320);
}

void AttachDialog::accept() {
  // A path typed but not yet added is meant to go with the mail.
  if (!list_->pathEdit()->text().isEmpty()) list_->addButton()->click();
  // TakeAttachments gets ui_ so it can show its own message while trimming the list.
  chosen_ = list_->paths().TakeAttachments(ui_);
  QDialog::accept();
}

}  // namespace zuv::ui
