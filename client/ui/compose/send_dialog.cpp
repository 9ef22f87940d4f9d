#include "compose/send_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "compose/path_list_box.h"
#include "dialog_buttons.h"
#include "local_limit.h"
#include "platform/local_encoding.h"
#include "platform/utf8_text.h"
#include "text_codec.h"

namespace zuv::ui {

SendDialog::SendDialog(const SendDialogValues& values, Ui& ui, QWidget* parent) : QDialog(parent), ui_(ui) {
  setWindowTitle(QStringLiteral("送信"));
  setObjectName(QStringLiteral("SendDialog"));
  auto* form = new QFormLayout;
  QStringList cut;
  auto field = [&](const QString& label, const std::string& text, int maxBytes) {
    auto* edit = new QLineEdit;
    limitLocal(edit, maxBytes);
    // The text the compose window gave may be longer than the field: it is
    // cut like a value loaded into a limited edit, and the user is told.
    const std::string fits = cutUtf8ForLocal(text, static_cast<std::size_t>(maxBytes));
    if (fits.size() < text.size()) cut << localLimitText(label, maxBytes);
    edit->setText(QString::fromStdString(fits));
    form->addRow(label, edit);
    return edit;
  };
  to_ = field(QStringLiteral("宛　先"), values.to, kToBytes);
  subject_ = field(QStringLiteral("件　名"), values.subject, kSubjectBytes);
  from_ = field(QStringLiteral("送信者"), values.from, kFromBytes);
  organisation_ = field(QStringLiteral("組　織"), values.organisation, kOrganisationBytes);

  list_ = new PathListBox(ChosenPaths(kAttachmentPathBytes, values.attachments), ui, QStringLiteral("検索"),
                          QStringLiteral("追加"), QStringLiteral("削除"));
  form->addRow(QStringLiteral("添付ﾌｧｲﾙ"), list_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  QDialogButtonBox* buttons = okCancelButtons(this);
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("ｷｬﾝｾﾙ"));
  layout->addWidget(buttons);
  resize(520, 380);
  if (!cut.isEmpty()) {
    cut << QStringLiteral("入りきらない部分は送られません。");
    ui_.message(toLocal(cut.join(QLatin1Char('\n'))), {}, Buttons::Ok);
  }
}

void SendDialog::accept() {
  confirmed_.to = to_->text().toStdString();
  confirmed_.subject = subject_->text().toStdString();
  confirmed_.from = from_->text().toStdString();
  confirmed_.organisation = organisation_->text().toStdString();
  confirmed_.attachments = list_->paths().TakeAttachments(ui_);
  QDialog::accept();
}

}  // namespace zuv::ui
