// The OK and Cancel row every modal dialog of the program ends with, wired
// to the dialog's accept() and reject(), and the Return key of a field whose
// own button must take it instead of the dialog's default one.
#pragma once

class QAbstractButton;
class QDialog;
class QDialogButtonBox;
class QLineEdit;

namespace zuv::ui {

QDialogButtonBox* okCancelButtons(QDialog* dialog);

// Return or Enter in `edit` clicks `button` (say "追加" beside a path
// field) and goes no further: without this the dialog would take it as OK
// and close with the typed text unused.
void returnClicks(QLineEdit* edit, QAbstractButton* button);

}  // namespace zuv::ui
