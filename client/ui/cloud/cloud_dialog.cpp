/*
 * Builds all four cloud dialogs from one class, taking titles and labels from textsOf. Each dialog
 * owns exactly one list: a PackedFolderList for folder encryption, a ContainerDropList for folder
 * decryption, or a PathListBox for the file kinds. For the folder kinds list_ only mirrors the
 * owned list: drops, choices and removals go to it, then refillList rebuilds the widget from
 * entries(). accept copies the address, output folder and list into selection_; reject and the
 * destructor give packed folders up through Cancel.
 */
#include "cloud/cloud_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <filesystem>

#include "cloud/address_history.h"
#include "compose/path_list_box.h"
#include "core/start_directory.h"
#include "dialog_buttons.h"
#include "local_limit.h"
#include "platform/paths.h"
#include "text_codec.h"
#include "worker_progress.h"

namespace zuv::ui {

namespace {

struct KindTexts {
  const char* title;
  const char* listLabel;
  const char* outputLabel;
  const char* defaultOutput;
};

KindTexts textsOf(CloudDialogKind kind) {
  switch (kind) {
    case CloudDialogKind::EncryptFiles:
      return {"暗号化(アップロード)", "暗号化するファイル", "出力(クラウド)フォルダ", kDefaultEncryptFolder};
    case CloudDialogKind::EncryptFolders:
      return {"フォルダごと暗号化アップロード", "フォルダを枠の中にドラッグしてください", "出力(クラウド)フォルダ",
              kDefaultEncryptFolder};
    case CloudDialogKind::DecryptFiles:
      return {"復号化(ダウンロード)", "復号化するファイル", "出力(PC)フォルダ", kDefaultDecryptFolder};
    case CloudDialogKind::DecryptFolders:
      return {"フォルダごと復号化ダウンロード", "暗号化されたフォルダを枠の中にドラッグしてください。", "出力(PC)フォルダ",
              kDefaultDecryptFolder};
  }
  // Reached only by a value outside the four enumerators; every text pointer is then null.
  return {};
}

}  // namespace

CloudDialog::CloudDialog(CloudDialogKind kind, Ui& ui, QWidget* parent)
    : QDialog(parent), kind_(kind), ui_(ui), packingUi_(ui, this) {
  const KindTexts texts = textsOf(kind);
  setWindowTitle(QString::fromUtf8(texts.title));
  setObjectName(QStringLiteral("CloudDialog"));

  address_ = new QLineEdit;
  limitLocal(address_, kAddressBytes);
  history_ = new QComboBox;
  for (const std::string& entry : LoadAddressHistory()) history_->addItem(fromLocal(entry));
  // Index -1 leaves no history entry shown as chosen, so the address edit starts empty.
  history_->setCurrentIndex(-1);
  // activated fires only on the user's pick, so the refill in saveHistory never overwrites the
  // typed address.
  connect(history_, &QComboBox::activated, this, [this](int index) { address_->setText(history_->itemText(index)); });
  save_ = new QPushButton(QStringLiteral("保存"));
  connect(save_, &QPushButton::clicked, this, &CloudDialog::saveHistory);

  output_ = new QLineEdit;
  limitLocal(output_, kOutputFolderBytes);
  output_->setText(QString::fromUtf8(texts.defaultOutput));
  folder_ = new QPushButton(QStringLiteral("検索(フォルダ）"));
  // A cancelled folder choice keeps the output text as it was.
  connect(folder_, &QPushButton::clicked, this, [this] {
    if (const auto chosen = ui_.chooseFolder(toLocal(QStringLiteral("出力フォルダ"))))
      output_->setText(fromLocal(*chosen));
  });

  auto* form = new QGridLayout;
  form->addWidget(new QLabel(QStringLiteral("電子メールアドレスの項目")), 0, 0);
  form->addWidget(address_, 0, 1);
  form->addWidget(new QLabel(QStringLiteral("履歴(10個)")), 1, 0);
  form->addWidget(history_, 1, 1);
  form->addWidget(save_, 1, 2);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(new QLabel(QString::fromUtf8(texts.listLabel)));
  if (takesFolders()) {
    setAcceptDrops(true);
    // Packing runs inside runWithProgress, so it gets packingUi_; containers are dropped on the
    // windows' thread and use ui_ directly.
    if (kind == CloudDialogKind::EncryptFolders)
      packed_ = std::make_unique<PackedFolderList>(packingUi_);
    else
      containers_ = std::make_unique<ContainerDropList>(ui_);
    list_ = new QListWidget;
    // A drop on the list then reaches the dialog's dropEvent, so all drops go through dropItems.
    list_->setAcceptDrops(false);
    remove_ = new QPushButton(QStringLiteral("削除"));
    connect(remove_, &QPushButton::clicked, this, [this] {
      // The row doubles as the entry index because refillList fills the widget from entries() in
      // order; with no row selected nothing happens.
      if (list_->currentRow() < 0) return;
      const auto index = static_cast<std::size_t>(list_->currentRow());
      if (packed_) packed_->Remove(index);
      if (containers_) containers_->Remove(index);
      refillList();
    });
    // Who cannot drag (a keyboard, a file manager without drag and drop)
    // picks the entries here.
    choose_ = new QPushButton(kind == CloudDialogKind::EncryptFolders ? QStringLiteral("フォルダを選ぶ...")
                                                                      : QStringLiteral("ファイルを選ぶ..."));
    connect(choose_, &QPushButton::clicked, this, [this] { chooseEntry(); });
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(choose_);
    buttons->addWidget(remove_);
    buttons->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(list_);
    row->addLayout(buttons);
    layout->addLayout(row);
  } else {
    pathBox_ = new PathListBox(ChosenPaths(kTypedPathBytes), ui_, QStringLiteral("検索(ファイル)"),
                               QStringLiteral("追加"), QStringLiteral("削除"));
    // list_ and remove_ point into the path box so the accessors serve every kind alike; choose_
    // stays null.
    list_ = pathBox_->list();
    remove_ = pathBox_->removeButton();
    returnClicks(pathBox_->pathEdit(), pathBox_->addButton());
    layout->addWidget(pathBox_);
  }

  auto* out = new QGridLayout;
  out->addWidget(new QLabel(QString::fromUtf8(texts.outputLabel)), 0, 0);
  out->addWidget(output_, 0, 1);
  out->addWidget(folder_, 0, 2);
  out->addWidget(new QLabel(QStringLiteral("(フォルダ内のファイルをクリックする)")), 1, 1);
  layout->addLayout(out);
  layout->addWidget(okCancelButtons(this));
  resize(560, 420);
}

CloudDialog::~CloudDialog() {
  // A dialog that goes without OK or Cancel gives its containers up too.
  if (packed_) packed_->Cancel();
}

bool CloudDialog::takesFolders() const {
  return kind_ == CloudDialogKind::EncryptFolders || kind_ == CloudDialogKind::DecryptFolders;
}

std::vector<std::string> CloudDialog::entries() const {
  if (packed_) return packed_->entries();
  if (containers_) return containers_->entries();
  // Only the file kinds reach this, where pathBox_ is set.
  return pathBox_->paths().paths();
}

void CloudDialog::refillList() {
  list_->clear();
  for (const std::string& entry : entries()) list_->addItem(fromLocal(entry));
}

void CloudDialog::dropItems(const std::vector<std::string>& items) {
  // Packing a large folder takes a while; the windows keep answering.
  if (packed_) {
    // The work captures items by reference and refillList reads the packed entries afterwards,
    // which relies on runWithProgress returning only after the packing ends.
    runWithProgress({windowTitle(), QStringLiteral("フォルダをまとめています...")}, this,
                    [&](const WorkProgress&) { packed_->Drop(items); });
  }
  // At most one of packed_ and containers_ is set, so a drop goes to one list only.
  if (containers_) containers_->Drop(items);
  refillList();
}

void CloudDialog::chooseEntry() {
  std::optional<std::string> chosen;
  if (packed_) {
    chosen = ui_.chooseFolder(toLocal(QStringLiteral("暗号化するフォルダ")));
  } else {
    FileChoice choice;
    choice.title = toLocal(QStringLiteral("暗号化されたフォルダ"));
    // The filter lists label and pattern pairs separated by '|' and ends with "||".
    choice.filter = "Zuvenna folder (*.zuv)|*.zuv|All files (*.*)|*.*||";
    chosen = ui_.chooseFile(choice);
  }
  if (chosen) dropItems({*chosen});
}

void CloudDialog::dragEnterEvent(QDragEnterEvent* event) {
  // Any drag carrying URLs is accepted here; non-local ones are filtered out when dropped.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CloudDialog::dropEvent(QDropEvent* event) {
  std::vector<std::string> items;
  for (const QUrl& url : event->mimeData()->urls()) {
    // Non-local URLs are skipped without a message; each local one is converted by localName
    // before it is listed.
    if (url.isLocalFile()) items.push_back(localName(std::filesystem::path(url.toLocalFile().toStdString())));
  }
  event->acceptProposedAction();
  dropItems(items);
}

void CloudDialog::saveHistory() {
  std::vector<std::string> entries;
  for (int i = 0; i < history_->count(); ++i) entries.push_back(toLocal(history_->itemText(i)));
  // The combo is refilled from entries afterwards, so whatever SaveAddressHistory leaves in the
  // vector becomes the shown history.
  SaveAddressHistory(entries, toLocal(address_->text()), ui_);
  history_->clear();
  for (const std::string& entry : entries) history_->addItem(fromLocal(entry));
  history_->setCurrentIndex(-1);
}

void CloudDialog::accept() {
  // The address and output folder go over as typed, even when empty.
  selection_.address = toLocal(address_->text());
  selection_.outputFolder = toLocal(output_->text());
  if (packed_) {
    selection_.paths = packed_->Accept();
  } else if (containers_) {
    selection_.paths = containers_->Accept();
  } else {
    // A path typed but not yet added is meant to go too.
    if (!pathBox_->pathEdit()->text().isEmpty()) pathBox_->addButton()->click();
    // The click above has already moved a typed path into the list, so TakeSelection sees it with
    // the rest.
    selection_.paths = TakeSelection(pathBox_->paths().paths(), ui_);
  }
  QDialog::accept();
}

void CloudDialog::reject() {
  if (packed_) packed_->Cancel();
  // Refilled after Cancel so the widget shows what the packed list still holds.
  refillList();
  QDialog::reject();
}

}  // namespace zuv::ui
