// Dialog 2005 "暗号Webメール表示": the sender's address and the cipher files
// (mdata05.bmp saved from web mail) to decrypt. OK hands over the first 20
// entries (more are refused with the usual message and cut).
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;

namespace zuv {
class Ui;
}

namespace zuv::ui {

inline constexpr int kMaxWebMailAddress = 200;

class WebMailDecryptDialog : public QDialog {
  Q_OBJECT
 public:
  explicit WebMailDecryptDialog(Ui& ui, QWidget* parent = nullptr);

  // After OK, in the local encoding.
  const std::vector<std::string>& paths() const { return paths_; }
  std::string address() const;

  QLineEdit* addressEdit() const { return address_; }
  QListWidget* list() const { return list_; }
  // 検索: a file chosen in the open dialog is appended.
  void search();
  // 削除: the selected entry goes.
  void removeSelected();
  void accept() override;

 private:
  Ui& ui_;
  QLineEdit* address_;
  QListWidget* list_;
  std::vector<std::string> paths_;
};

}  // namespace zuv::ui
