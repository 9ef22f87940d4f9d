// The send dialog (176) every send opens before anything is written: To,
// Subject, sender and organisation, each limited as the send's fields are,
// and the attachment list with its path edit. On OK more than 20
// attachments show the too-many message and the first 20 are kept.
#pragma once

#include <QDialog>

#include "platform/ui.h"

class QLineEdit;

namespace zuv::ui {

class PathListBox;

class SendDialog : public QDialog {
  Q_OBJECT
 public:
  // Byte limits of the four texts.
  static constexpr int kToBytes = 100, kSubjectBytes = 50, kFromBytes = 100, kOrganisationBytes = 50;

  SendDialog(const SendDialogValues& values, Ui& ui, QWidget* parent = nullptr);
  // What the user confirmed (valid after OK).
  const SendDialogValues& values() const { return confirmed_; }

  QLineEdit* toEdit() const { return to_; }
  QLineEdit* subjectEdit() const { return subject_; }
  QLineEdit* fromEdit() const { return from_; }
  QLineEdit* organisationEdit() const { return organisation_; }
  PathListBox* attachments() const { return list_; }

  void accept() override;

 private:
  Ui& ui_;
  QLineEdit *to_, *subject_, *from_, *organisation_;
  PathListBox* list_;
  SendDialogValues confirmed_;
};

}  // namespace zuv::ui
