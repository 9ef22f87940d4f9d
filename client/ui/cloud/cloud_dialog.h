// The four dialogs of the "暗号(クラウド)ツール" menu:
//   295  暗号化(アップロード)            files to encrypt (path edit, file search)
//   2006 フォルダごと暗号化アップロード  folders dropped onto it or chosen, packed at once
//   292  復号化(ダウンロード)            files to decrypt
//   2007 フォルダごと復号化ダウンロード  containers dropped onto it or chosen
// All four have the address with its history (addhistory.dat, "保存"), the
// list with "削除" and the output folder with its folder choice. OK hands
// over a CloudSelection (the first 20 entries); the rules of each list
// (packing, refusing what is not a folder or a container, deleting
// containers that are given up) are the cloud module's list classes.
#pragma once

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "cloud/selection.h"
#include "core/chosen_paths.h"
#include "gui_thread_ui.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace zuv::ui {

class PathListBox;

enum class CloudDialogKind { EncryptFiles, EncryptFolders, DecryptFiles, DecryptFolders };

class CloudDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kAddressBytes = 200;
  static constexpr int kOutputFolderBytes = 256;
  static constexpr std::size_t kTypedPathBytes = 99;

  CloudDialog(CloudDialogKind kind, Ui& ui, QWidget* parent = nullptr);
  ~CloudDialog() override;

  CloudDialogKind kind() const { return kind_; }
  bool takesFolders() const;
  // Valid after OK.
  const CloudSelection& selection() const { return selection_; }

  QLineEdit* addressEdit() const { return address_; }
  QComboBox* history() const { return history_; }
  QPushButton* saveButton() const { return save_; }
  QLineEdit* outputEdit() const { return output_; }
  QPushButton* folderButton() const { return folder_; }
  // The list of entries (for the file dialogs, the one of their path box).
  QListWidget* list() const { return list_; }
  QPushButton* removeButton() const { return remove_; }
  // The folder dialogs' chooser: a folder to pack (2006), a container (2007).
  QPushButton* chooseButton() const { return choose_; }
  // The file dialogs' path edit, "追加" and "検索(ファイル)" (else null).
  PathListBox* pathBox() const { return pathBox_; }
  // What the list holds now (local paths).
  std::vector<std::string> entries() const;

  // Lists local paths as a drop of those items would.
  void dropItems(const std::vector<std::string>& items);

  void accept() override;
  void reject() override;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void refillList();
  void saveHistory();
  void chooseEntry();

  CloudDialogKind kind_;
  Ui& ui_;
  // The packing of dropped folders runs beside the windows and speaks
  // through this.
  GuiThreadUi packingUi_;
  std::unique_ptr<PackedFolderList> packed_;
  std::unique_ptr<ContainerDropList> containers_;
  QLineEdit *address_, *output_;
  QComboBox* history_;
  QPushButton *save_, *folder_, *remove_ = nullptr, *choose_ = nullptr;
  QListWidget* list_ = nullptr;
  PathListBox* pathBox_ = nullptr;
  CloudSelection selection_;
};

}  // namespace zuv::ui
