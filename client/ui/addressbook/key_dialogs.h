// The address book's three key dialogs: making cascade keys for the
// selected correspondent (stages chosen with check boxes), and writing or
// reading a key package (file and passphrase, with a strength hint). The
// dialogs only collect values; AddressBookKeys (address_book_keys.h) does
// the work through the keys library.
#pragma once

#include <QDialog>
#include <vector>

#include "keys/key_forms.h"
#include "platform/ui.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zuv::ui {

class KeyMakeDialog : public QDialog {
  Q_OBJECT
 public:
  explicit KeyMakeDialog(const QString& address, QWidget* parent = nullptr);
  QString address() const;
  // The checked stages in order, each with its tool family.
  std::vector<KeyFamily> stages() const;

  QLineEdit* addressEdit() const { return address_; }
  QCheckBox* stageBox(int index) const { return boxes_[index]; }
  QComboBox* familyBox(int index) const { return families_[index]; }
  QPushButton* okButton() const { return ok_; }

 private:
  void check();
  QLineEdit* address_;
  QCheckBox* boxes_[kKeyStages];
  QComboBox* families_[kKeyStages];
  QPushButton* ok_;
};

class KeyPackageDialog : public QDialog {
  Q_OBJECT
 public:
  enum class Mode { Export, Import };
  // `ui` opens the file chooser; `file` is proposed.
  KeyPackageDialog(Mode mode, Ui& ui, const QString& file, QWidget* parent = nullptr);
  QString file() const;
  // The passphrase as typed, UTF-8.
  QByteArray passphrase() const;

  QLineEdit* fileEdit() const { return file_; }
  QLineEdit* passphraseEdit() const { return pass_; }
  QLineEdit* repeatEdit() const { return repeat_; }  // export only
  QLabel* hint() const { return hint_; }
  QPushButton* okButton() const { return ok_; }

 private:
  void check();
  Mode mode_;
  Ui& ui_;
  QLineEdit* file_;
  QLineEdit* pass_;
  QLineEdit* repeat_ = nullptr;
  QLabel* hint_;
  QPushButton* ok_;
};

}  // namespace zuv::ui
