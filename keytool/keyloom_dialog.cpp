#include "keytool/keyloom_dialog.h"

#include <QAction>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "keytool/text_codec.h"

namespace zuv::keytool {

namespace {

// Dialog ids of the controls.
enum ControlId {
  kSaveAndClose = 1,
  kCancel = 2,
  kLog = 1000,
  kDecryptedTestFile = 1001,
  kMakeKey = 1003,
  kEncryptionKey = 1004,
  kDecryptionKey = 1006,
  kTest = 1008,
  kPlainTestFile = 1009,
  kCipherTestFile = 1010,
  kEncryptionKeyFile = 1011,
  kDecryptionKeyFile = 1012,
  kEncryptFiles = 1023,
  kDecryptFiles = 1024,
  kLoadKey = 1028,
  kEncryptFilesQuietly = 1029,
  kDecryptFilesQuietly = 1030,
  kAttachmentPath = 1132,
  kAttachmentList = 1133,
  kBrowse = 1134,
  kAdd = 1135,
  kRemove = 1136,
};

constexpr int kKeyFieldMax = 128;
constexpr int kLocalPathRole = Qt::UserRole;

QLineEdit* makeEdit(QWidget* parent, int id, const std::string& text = {}, int maxLength = 0) {
  auto* edit = new QLineEdit(fromLocal(text), parent);
  edit->setObjectName(QStringLiteral("edit%1").arg(id));
  if (maxLength > 0) edit->setMaxLength(maxLength);
  return edit;
}

QPushButton* makeButton(QWidget* parent, int id, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QStringLiteral("button%1").arg(id));
  button->setAutoDefault(false);
  return button;
}

}  // namespace

KeyLoomDialog::KeyLoomDialog(const std::filesystem::path& startFolder, QWidget* parent)
    : QDialog(parent), session_(startFolder, *this) {
  setObjectName(QStringLiteral("dialog102"));
  setWindowTitle(QStringLiteral("KeyLoom"));
  const KeyLoomFields& f = session_.fields;

  // Left: the key, its files, the test and the log.
  auto* keyBox = new QGroupBox(this);
  auto* keyGrid = new QGridLayout(keyBox);
  auto* makeKeyButton = makeButton(this, kMakeKey, QStringLiteral("鍵作成"));
  auto* loadKeyButton = makeButton(this, kLoadKey, QStringLiteral("(秘密)鍵読込"));
  encryptionKey_ = makeEdit(this, kEncryptionKey, f.encryptionKey, kKeyFieldMax);
  decryptionKey_ = makeEdit(this, kDecryptionKey, f.decryptionKey, kKeyFieldMax);
  encryptionKeyFile_ = makeEdit(this, kEncryptionKeyFile, f.encryptionKeyFile, kKeyFieldMax);
  decryptionKeyFile_ = makeEdit(this, kDecryptionKeyFile, f.decryptionKeyFile, kKeyFieldMax);
  for (QLineEdit* key : {encryptionKey_, decryptionKey_}) {
    key->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    key->setMinimumWidth(300);
  }
  keyGrid->addWidget(new QLabel(QStringLiteral("ビット数　：　128"), this), 0, 0, 1, 2);
  keyGrid->addWidget(makeKeyButton, 0, 2);
  keyGrid->addWidget(loadKeyButton, 0, 3);
  keyGrid->addWidget(new QLabel(QStringLiteral("暗号化鍵"), this), 1, 0);
  keyGrid->addWidget(new QLabel(QStringLiteral("Common"), this), 1, 1);
  keyGrid->addWidget(encryptionKey_, 1, 2);
  keyGrid->addWidget(encryptionKeyFile_, 1, 3);
  keyGrid->addWidget(new QLabel(QStringLiteral("復号化鍵"), this), 2, 0);
  keyGrid->addWidget(new QLabel(QStringLiteral("Common"), this), 2, 1);
  keyGrid->addWidget(decryptionKey_, 2, 2);
  keyGrid->addWidget(decryptionKeyFile_, 2, 3);

  auto* testBox = new QGroupBox(this);
  auto* testGrid = new QGridLayout(testBox);
  auto* testButton = makeButton(this, kTest, QStringLiteral("Test"));
  plainTestFile_ = makeEdit(this, kPlainTestFile, f.plainTestFile);
  cipherTestFile_ = makeEdit(this, kCipherTestFile, f.cipherTestFile);
  decryptedTestFile_ = makeEdit(this, kDecryptedTestFile, f.decryptedTestFile);
  testGrid->addWidget(testButton, 0, 0, 3, 1);
  testGrid->addWidget(new QLabel(QStringLiteral("平文"), this), 0, 1);
  testGrid->addWidget(plainTestFile_, 0, 2);
  testGrid->addWidget(new QLabel(QStringLiteral("暗文"), this), 1, 1);
  testGrid->addWidget(cipherTestFile_, 1, 2);
  testGrid->addWidget(new QLabel(QStringLiteral("復文"), this), 2, 1);
  testGrid->addWidget(decryptedTestFile_, 2, 2);

  log_ = new QPlainTextEdit(this);
  log_->setObjectName(QStringLiteral("edit%1").arg(kLog));
  log_->setReadOnly(true);
  log_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  log_->setMinimumHeight(220);

  auto* saveButton = makeButton(this, kSaveAndClose, QStringLiteral("保存終了"));
  saveButton->setDefault(true);
  auto* cancelButton = makeButton(this, kCancel, QStringLiteral("ｷｬﾝｾﾙ"));
  auto* closeRow = new QHBoxLayout;
  closeRow->addStretch();
  closeRow->addWidget(saveButton);
  closeRow->addWidget(cancelButton);

  auto* left = new QVBoxLayout;
  left->addWidget(keyBox);
  left->addWidget(testBox);
  left->addWidget(log_, 1);
  left->addLayout(closeRow);

  // Right: the attachment list and the file commands.
  auto* fileBox = new QGroupBox(QStringLiteral("添付ファイル暗号化復号化"), this);
  auto* fileGrid = new QGridLayout(fileBox);
  attachmentPath_ = makeEdit(this, kAttachmentPath);
  attachments_ = new QListWidget(this);
  attachments_->setObjectName(QStringLiteral("list%1").arg(kAttachmentList));
  auto* browseButton = makeButton(this, kBrowse, QStringLiteral("検索"));
  auto* addButton = makeButton(this, kAdd, QStringLiteral("追加"));
  auto* removeButton = makeButton(this, kRemove, QStringLiteral("削除"));
  auto* encryptButton = makeButton(this, kEncryptFiles, QStringLiteral("暗号化"));
  auto* decryptButton = makeButton(this, kDecryptFiles, QStringLiteral("復号化"));
  auto* encryptQuietButton = makeButton(this, kEncryptFilesQuietly, QStringLiteral("暗号化非表示"));
  auto* decryptQuietButton = makeButton(this, kDecryptFilesQuietly, QStringLiteral("復号化非表示"));
  auto* encryptedNote = new QLabel(QStringLiteral("サブフォルダ\n\n\\Encrypted\n\nの中に保存されます。"), this);
  auto* decryptedNote = new QLabel(QStringLiteral("サブフォルダ\n\n\\Decrypted\n\nの中に保存されます。"), this);
  fileGrid->addWidget(attachmentPath_, 0, 0, 1, 3);
  fileGrid->addWidget(browseButton, 1, 0);
  fileGrid->addWidget(addButton, 1, 1);
  fileGrid->addWidget(removeButton, 1, 2);
  fileGrid->addWidget(attachments_, 2, 0, 1, 3);
  auto* commands = new QGridLayout;
  commands->addWidget(encryptButton, 0, 0);
  commands->addWidget(decryptButton, 0, 1);
  commands->addWidget(encryptQuietButton, 1, 0);
  commands->addWidget(decryptQuietButton, 1, 1);
  commands->addWidget(encryptedNote, 2, 0, Qt::AlignHCenter);
  commands->addWidget(decryptedNote, 2, 1, Qt::AlignHCenter);
  fileGrid->addLayout(commands, 3, 0, 1, 3);

  auto* top = new QHBoxLayout(this);
  top->addLayout(left, 3);
  top->addWidget(fileBox, 2);

  // The window menu's "about" item: a context menu of the dialog, as Linux
  // window managers offer no program items in the title bar's menu.
  auto* about = new QAction(QStringLiteral("バージョン情報 KeyLoom(&A)..."), this);
  about->setObjectName(QStringLiteral("actionAbout"));
  connect(about, &QAction::triggered, this, &KeyLoomDialog::showAbout);
  addAction(about);
  setContextMenuPolicy(Qt::ActionsContextMenu);

  connect(makeKeyButton, &QPushButton::clicked, this, &KeyLoomDialog::makeKey);
  connect(loadKeyButton, &QPushButton::clicked, this, &KeyLoomDialog::loadKey);
  connect(saveButton, &QPushButton::clicked, this, &KeyLoomDialog::accept);
  connect(cancelButton, &QPushButton::clicked, this, &KeyLoomDialog::reject);
  connect(testButton, &QPushButton::clicked, this, [this] { run([this] { session_.runTest(); }); });
  connect(browseButton, &QPushButton::clicked, this, &KeyLoomDialog::browseAttachment);
  connect(addButton, &QPushButton::clicked, this, &KeyLoomDialog::addAttachment);
  connect(removeButton, &QPushButton::clicked, this, &KeyLoomDialog::removeAttachment);
  connect(encryptButton, &QPushButton::clicked, this,
          [this] { run([this] { session_.encryptFiles(LogDetail::Full); }); });
  connect(decryptButton, &QPushButton::clicked, this,
          [this] { run([this] { session_.decryptFiles(LogDetail::Full); }); });
  connect(encryptQuietButton, &QPushButton::clicked, this,
          [this] { run([this] { session_.encryptFiles(LogDetail::Short); }); });
  connect(decryptQuietButton, &QPushButton::clicked, this,
          [this] { run([this] { session_.decryptFiles(LogDetail::Short); }); });
}

void KeyLoomDialog::pullFields() {
  KeyLoomFields& f = session_.fields;
  f.encryptionKey = toLocal(encryptionKey_->text());
  f.decryptionKey = toLocal(decryptionKey_->text());
  f.encryptionKeyFile = toLocal(encryptionKeyFile_->text());
  f.decryptionKeyFile = toLocal(decryptionKeyFile_->text());
  f.plainTestFile = toLocal(plainTestFile_->text());
  f.cipherTestFile = toLocal(cipherTestFile_->text());
  f.decryptedTestFile = toLocal(decryptedTestFile_->text());
  f.attachments.clear();
  for (int i = 0; i < attachments_->count(); ++i)
    f.attachments.push_back(attachments_->item(i)->data(kLocalPathRole).toByteArray().toStdString());
}

void KeyLoomDialog::pushKeyFields() {
  const KeyLoomFields& f = session_.fields;
  encryptionKey_->setText(fromLocal(f.encryptionKey));
  decryptionKey_->setText(fromLocal(f.decryptionKey));
  encryptionKeyFile_->setText(fromLocal(f.encryptionKeyFile));
  decryptionKeyFile_->setText(fromLocal(f.decryptionKeyFile));
}

void KeyLoomDialog::run(const std::function<void()>& command) {
  pullFields();
  command();
}

void KeyLoomDialog::makeKey() {
  pullFields();
  if (session_.makeKey()) pushKeyFields();
}

void KeyLoomDialog::loadKey() {
  const QString path = chooseFile(QStringLiteral("*.bin"));
  if (path.isEmpty()) return;
  pullFields();
  if (session_.loadKey(toLocal(path))) pushKeyFields();
}

void KeyLoomDialog::accept() {
  pullFields();
  if (session_.saveKeys()) QDialog::accept();
}

void KeyLoomDialog::browseAttachment() {
  const QString path = chooseFile(QStringLiteral("All files (*.*)"));
  if (path.isEmpty()) return;
  auto* item = new QListWidgetItem(path, attachments_);
  item->setData(kLocalPathRole, QByteArray::fromStdString(toLocal(path)));
}

void KeyLoomDialog::addAttachment() {
  const QString path = attachmentPath_->text();
  // An empty entry could only fail when the list is worked on.
  if (path.isEmpty()) return;
  auto* item = new QListWidgetItem(path, attachments_);
  item->setData(kLocalPathRole, QByteArray::fromStdString(toLocal(path)));
  attachmentPath_->clear();
}

void KeyLoomDialog::removeAttachment() { delete attachments_->currentItem(); }

QString KeyLoomDialog::chooseFile(const QString& filter) {
  if (fileChooser) return fileChooser(filter);
  const QString qtFilter = filter == QStringLiteral("*.bin") ? QStringLiteral("Key files (*.bin);;All files (*)")
                                                              : QStringLiteral("All files (*)");
  return QFileDialog::getOpenFileName(this, windowTitle(), QString::fromStdString(session_.startFolder().string()),
                                      qtFilter);
}

void KeyLoomDialog::appendLog(const std::string& text) {
  logText_ += text;
  QString shown = fromLocal(text);
  shown.remove(QLatin1Char('\r'));
  QTextCursor end(log_->document());
  end.movePosition(QTextCursor::End);
  end.insertText(shown);
  log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
}

void KeyLoomDialog::showMessage(const std::string& text) {
  const QString shown = fromLocal(text).trimmed();
  if (messageHook) {
    messageHook(shown);
    return;
  }
  QMessageBox::information(this, windowTitle(), shown);
}

void KeyLoomDialog::selectEntry(std::size_t index) {
  attachments_->setCurrentRow(static_cast<int>(index));
  attachments_->repaint();
}

void KeyLoomDialog::showAbout() {
  auto* about = new KeyLoomAboutDialog(this);
  about->setAttribute(Qt::WA_DeleteOnClose);
  about->open();
}

KeyLoomAboutDialog::KeyLoomAboutDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dialog100"));
  setWindowTitle(QStringLiteral("バージョン情報 KeyLoom"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("KeyLoom Version 1.0"), this));
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("button1"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(ok, 0, Qt::AlignRight);
}

}  // namespace zuv::keytool
