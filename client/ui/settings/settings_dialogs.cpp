#include "settings_dialogs.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstring>
#include <stdexcept>

#include "core/settings_files.h"
#include "dialog_buttons.h"
#include "local_limit.h"
#include "text_codec.h"

namespace zuv::ui {

namespace {

const std::vector<TextDialogForm>& textForms() {
  static const std::vector<TextDialogForm> forms = {
      {135, "SMTP ; SMTP-AUTH サーバーの設定", SettingsFile::SmtpMyAd, {}, nullptr, {nullptr, nullptr},
       {{1036, "送信ﾒｰﾙ（SMTP）\n(SMTP-AUTH)ｻｰﾊﾞｰ", "smtpHost", 50},
        {1037, "電子ﾒｰﾙｱﾄﾞﾚｽ", "mailAddress", 50},
        {1034, "試行回数", "smtpTries", 50},
        {1035, "Port番号(25 ; 587)", "smtpPort", 50},
        {1003, "お名前(発信者)", "senderName", 50}},
       false},
      {229, "POP3 Server　設定", SettingsFile::Pop3Name,
       {{"メールをサーバーに残す", "leaveOnServer", 161, 162, "No", "Yes"},
        {"パスワードも保存する", "savePassword", 163, 164, "No", "Yes"}},
       nullptr, {nullptr, nullptr},
       {{1001, "受信ﾒｰﾙ(POP3)ｻｰﾊﾞ", "pop3Server", 50},
        {1130, "ポート番号", "pop3Port", 16},
        {1002, "ﾒｰﾙｻｰﾊﾞのﾕｰｻﾞ名", "pop3User", 50},
        {1003, "ﾒｰﾙｻｰﾊﾞのパスワード", "pop3Password", 50, true}},
       false},
      {192, "File Path", SettingsFile::FilePath, {}, nullptr, {"File name  (With Path)", "Path"},
       {{1081, "Address Book DB", "addressDbPath", 128},
        {31237, "Mail Box DB", "mailDbPath", 128},
        {1084, "Message ID-DB", "messageIdDbPath", 128},
        {1082, "Dummy Text", "dummyTextPath", 128},
        {1083, "Path to Mailbox", "mailboxFolder", 128},
        {1002, "Path to DummyTxt", "dummyTextFolder", 128}},
       false},
      {293, "グループモード設定", SettingsFile::InGroup, {{"Group mode", "groupMode", 161, 162, "Off", "On"}},
       "グループ内共通暗号化", {nullptr, nullptr},
       {{1001, "暗号化ソフト", "groupEncProgram", 126},
        {1002, "復号化ソフト", "groupDecProgram", 126},
        {1003, "暗号化鍵", "groupEncKey", 126},
        {1004, "復号化鍵", "groupDecKey", 126}},
       true},
  };
  return forms;
}

const SettingsField& field(const char* name) {
  const SettingsField* f = findSettingsField(name);
  if (!f) throw std::logic_error(std::string("no settings field ") + name);
  return *f;
}

QButtonGroup* radioRow(QWidget* owner, QLayout* into, const char* box, const std::vector<std::pair<int, const char*>>& buttons,
                       bool vertical) {
  auto* frame = new QGroupBox(QString::fromUtf8(box));
  QBoxLayout* layout = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(frame)) : new QHBoxLayout(frame);
  auto* group = new QButtonGroup(owner);
  int choice = 0;
  for (const auto& [id, text] : buttons) {
    auto* radio = new QRadioButton(QString::fromUtf8(text));
    radio->setObjectName(QStringLiteral("radio%1").arg(id));
    group->addButton(radio, choice++);
    layout->addWidget(radio);
  }
  into->addWidget(frame);
  return group;
}

}  // namespace

const TextDialogForm& textDialogForm(int resource) {
  for (const auto& form : textForms()) {
    if (form.resource == resource) return form;
  }
  throw std::logic_error("no text settings dialog " + std::to_string(resource));
}

TextSettingsDialog::TextSettingsDialog(const TextDialogForm& form, SettingsContext& context, QWidget* parent)
    : QDialog(parent), form_(form), context_(context) {
  setWindowTitle(QString::fromUtf8(form.caption));
  const AppSettings& s = context.settings;
  auto* layout = new QVBoxLayout(this);

  auto addGroups = [&] {
    for (const OffOnGroup& g : form.groups) {
      QButtonGroup* group = radioRow(this, layout, g.box, {{g.offId, g.offText}, {g.onId, g.onText}}, false);
      groups_.emplace_back(g.field, group);
      group->button(fieldText(field(g.field), s) == "1" ? 1 : 0)->setChecked(true);
    }
  };
  if (form.groupsFirst) addGroups();

  auto* grid = new QGridLayout;
  int row = 0;
  if (form.columnCaptions[0]) {
    grid->addWidget(new QLabel(QString::fromUtf8(form.columnCaptions[0])), row, 1);
    grid->addWidget(new QLabel(QString::fromUtf8(form.columnCaptions[1])), row, 0);
    ++row;
  }
  for (const TextControl& c : form.texts) {
    auto* edit = new QLineEdit(fromLocal(fieldText(field(c.field), s)));
    edit->setObjectName(QString::fromLatin1(c.field));
    edit->setMaxLength(c.entryLimit);
    edit->setMinimumWidth(c.entryLimit > 60 ? 360 : 240);
    if (c.password) edit->setEchoMode(QLineEdit::Password);
    auto* label = new QLabel(QString::fromUtf8(c.label));
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    edits_.emplace_back(c.field, edit);
    ++row;
  }
  if (form.textBox) {
    auto* box = new QGroupBox(QString::fromUtf8(form.textBox));
    box->setLayout(grid);
    layout->addWidget(box);
  } else {
    layout->addLayout(grid);
  }
  if (!form.groupsFirst) addGroups();
  layout->addWidget(okCancelButtons(this));
}

QString TextSettingsDialog::labelOf(const char* name) const {
  for (const TextControl& c : form_.texts) {
    if (std::strcmp(c.field, name) == 0) return QString::fromUtf8(c.label).replace(QLatin1Char('\n'), QString());
  }
  return QString::fromLatin1(name);
}

QLineEdit* TextSettingsDialog::edit(const char* name) const {
  for (const auto& [f, e] : edits_) {
    if (std::strcmp(f, name) == 0) return e;
  }
  return nullptr;
}

int TextSettingsDialog::choice(const char* name) const {
  for (const auto& [f, g] : groups_) {
    if (std::strcmp(f, name) == 0) return g->checkedId();
  }
  return -1;
}

void TextSettingsDialog::setChoice(const char* name, int choice) {
  for (const auto& [f, g] : groups_) {
    if (std::strcmp(f, name) == 0) g->button(choice)->setChecked(true);
  }
}

void TextSettingsDialog::accept() {
  AppSettings entered = context_.settings;
  for (const auto& [name, edit] : edits_) setFieldText(field(name), entered, toLocal(edit->text()));
  for (const auto& [name, group] : groups_) setFieldText(field(name), entered, group->checkedId() == 1 ? "1" : "0");
  if (const auto problem = checkEntries(form_.file, entered)) {
    // The data exchange refuses the entry and keeps the dialog open on it.
    const std::string text =
        problem->kind == FieldProblem::TooLong
            ? toLocal(localLimitText(labelOf(problem->field->name), static_cast<int>(problem->field->longest)))
            : std::string("Please enter a single line.");
    context_.ui.message(text, {}, Buttons::Ok);
    if (QLineEdit* e = edit(problem->field->name)) e->setFocus();
    return;
  }
  QDialog::accept();
  if (form_.file == SettingsFile::SmtpMyAd) {
    smtpHostSetup(context_, entered);
  } else {
    applyFileDialog(context_, form_.file, entered);
  }
}

const RadioDialogForm& radioDialogForm(RadioDialog dialog) {
  static const std::vector<RadioDialogForm> forms = {
      {RadioDialog::EnCode, "コード選択", "En Code", {"Mime", "Base64", "Uuencode", "Auto"}},
      {RadioDialog::Progress, "送信経過の表示", "送信の途中経過", {"表示しない", "表示する"}},
      {RadioDialog::XMailer, "X_Mailer 項目", "X-Mailer", {"Middle(標準)", "Fine(詳細)"}},
      {RadioDialog::ShowDummy, "ダミーテキストの表示", "ShowDummy", {"本文を表示", "ダミーテキストを表示"}},
      {RadioDialog::MailFilter, "メールフィルタ設定", "Filter", {"OFF (解除)", "ON (設定する)"}},
  };
  for (const auto& form : forms) {
    if (form.dialog == dialog) return form;
  }
  throw std::logic_error("no radio settings dialog");
}

RadioSettingsDialog::RadioSettingsDialog(const RadioDialogForm& form, SettingsContext& context, QWidget* parent)
    : QDialog(parent), form_(form), context_(context) {
  setWindowTitle(QString::fromUtf8(form.caption));
  auto* layout = new QVBoxLayout(this);
  std::vector<std::pair<int, const char*>> buttons;
  int id = 161;
  for (const char* text : form.choices) buttons.emplace_back(id++, text);
  group_ = radioRow(this, layout, form.box, buttons, true);
  setChoice(radioPreselection(form.dialog, context.settings));
  layout->addWidget(okCancelButtons(this));
  setMinimumWidth(260);
}

int RadioSettingsDialog::choice() const { return group_->checkedId(); }

void RadioSettingsDialog::setChoice(int choice) { group_->button(choice)->setChecked(true); }

void RadioSettingsDialog::accept() {
  QDialog::accept();
  applyRadioDialog(context_, form_.dialog, choice());
}

}  // namespace zuv::ui
