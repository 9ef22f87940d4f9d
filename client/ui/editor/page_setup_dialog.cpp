#include "page_setup_dialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zuv::ui {

namespace {

QDialogButtonBox* okCancel(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

// One header or footer: its text and its time choice.
QButtonGroup* pagePart(QDialog* owner, QVBoxLayout* into, const QString& title, QLineEdit* edit, int fileId,
                       int systemId, int choice) {
  auto* box = new QGroupBox(title);
  auto* layout = new QVBoxLayout(box);
  layout->addWidget(edit);
  auto* row = new QHBoxLayout;
  auto* group = new QButtonGroup(owner);
  const std::pair<int, const char*> radios[] = {{fileId, "File Time"}, {systemId, "System Time"}};
  for (int i = 0; i < 2; ++i) {
    auto* radio = new QRadioButton(QString::fromLatin1(radios[i].second));
    radio->setObjectName(QStringLiteral("radio%1").arg(radios[i].first));
    group->addButton(radio, i);
    row->addWidget(radio);
  }
  group->button(choice == kSystemTime ? 1 : 0)->setChecked(true);
  layout->addLayout(row);
  into->addWidget(box);
  return group;
}

}  // namespace

PageSetupDialog::PageSetupDialog(EditorSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings), header_(new QLineEdit(settings.header)), footer_(new QLineEdit(settings.footer)) {
  setWindowTitle(QStringLiteral("Page Setup"));
  header_->setObjectName(QStringLiteral("header"));
  footer_->setObjectName(QStringLiteral("footer"));
  auto* layout = new QVBoxLayout(this);
  headerTime_ = pagePart(this, layout, QStringLiteral("Header"), header_, 2104, 1099, settings.headerTime);
  footerTime_ = pagePart(this, layout, QStringLiteral("Footer"), footer_, 2103, 1100, settings.footerTime);
  layout->addWidget(okCancel(this));
  setMinimumWidth(320);
}

void PageSetupDialog::setTimeChoices(int header, int footer) {
  headerTime_->button(header)->setChecked(true);
  footerTime_->button(footer)->setChecked(true);
}

void PageSetupDialog::accept() {
  settings_.header = header_->text();
  settings_.footer = footer_->text();
  settings_.headerTime = headerTime_->checkedId() == 1 ? kSystemTime : kFileTime;
  settings_.footerTime = footerTime_->checkedId() == 1 ? kSystemTime : kFileTime;
  QDialog::accept();
}

TabStopsDialog::TabStopsDialog(int characters, QWidget* parent) : QDialog(parent), edit_(new QLineEdit) {
  setWindowTitle(QStringLiteral("Set Tab Stop"));
  edit_->setObjectName(QStringLiteral("tabStops"));
  edit_->setValidator(new QIntValidator(1, 99, edit_));
  edit_->setText(QString::number(characters));
  auto* form = new QFormLayout;
  auto* label = new QLabel(QStringLiteral("&Tab Stops:"));
  label->setBuddy(edit_);
  form->addRow(label, edit_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(okCancel(this));
}

int TabStopsDialog::characters() const { return edit_->text().toInt(); }

}  // namespace zuv::ui
