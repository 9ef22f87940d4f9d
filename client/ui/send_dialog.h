// The send dialog every send opens before anything is written: To,
// Subject, sender and organisation, and the attachment list (at most 20).
#pragma once

#include <QDialog>

#include "platform/ui.h"

class QLineEdit;
class QListWidget;

namespace zuv::ui {

class SendDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kMaxAttachments = 20;

  SendDialog(const SendDialogValues& values, QWidget* parent = nullptr);
  // What the user confirmed, each text cut to its limit.
  SendDialogValues values() const;

 private:
  void addAttachment();
  QLineEdit *to_, *subject_, *from_, *organisation_, *attachment_;
  QListWidget* list_;
};

}  // namespace zuv::ui
