// The attachment dialog (321, "添付ファイル"): a path edit and the list of
// chosen attachments. On OK more than 20 entries show the too-many message
// once and the first 20, in list order, become the attachment list. Return
// in the path edit adds the typed path, as "追加" does, and OK adds a typed
// path that was not added yet.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace zuv::ui {

class PathListBox;

class AttachDialog : public QDialog {
  Q_OBJECT
 public:
  AttachDialog(const std::vector<std::string>& current, Ui& ui, QWidget* parent = nullptr);

  PathListBox* paths() const { return list_; }
  // The attachment list the user confirmed (valid after OK).
  const std::vector<std::string>& chosen() const { return chosen_; }

  void accept() override;

 private:
  Ui& ui_;
  PathListBox* list_;
  std::vector<std::string> chosen_;
};

}  // namespace zuv::ui
