// The OK and Cancel row every modal dialog of the program ends with, wired
// to the dialog's accept() and reject().
#pragma once

class QDialog;
class QDialogButtonBox;

namespace zuv::ui {

QDialogButtonBox* okCancelButtons(QDialog* dialog);

}  // namespace zuv::ui
