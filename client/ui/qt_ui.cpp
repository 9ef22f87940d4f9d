/*
 * Implements the program's Ui calls with Qt: message boxes, status-bar text, file and folder
 * choosers and the send dialog. Each dialog has a hook (boxHook, chooserHook, sendHook) that, when
 * set, answers in its place. Texts arrive in the local encoding and go through fromLocal; chosen
 * paths are returned through localName. chooseFile keeps the folder of the last save choice across
 * calls and starts later save dialogs there.
 */
#include "qt_ui.h"

#include <QFileDialog>
#include <QStatusBar>
#include <QStringList>

#include "platform/paths.h"
#include "compose/send_dialog.h"
#include "text_codec.h"

namespace zuv::ui {

namespace {

// The caption of a box whose caller gives none: the program's title.
const QString kProgramTitle = QStringLiteral("ZUVMJ");

// The final return covers a Buttons value outside the four listed.
QMessageBox::StandardButtons standardButtons(Buttons buttons) {
  switch (buttons) {
    case Buttons::Ok: return QMessageBox::Ok;
    case Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  }
  return QMessageBox::Ok;
}

// Closing a box with Escape or its title bar answers as its "no" button.
Answer answerOf(QMessageBox::StandardButton button, Buttons buttons) {
  // A button other than the four mapped ones falls through to the second switch, so a YesNo box
  // closed without a button answers No.
  switch (button) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    default: break;
  }
  switch (buttons) {
    case Buttons::Ok: return Answer::Ok;
    case Buttons::YesNo: return Answer::No;
    default: return Answer::Cancel;
  }
}

}  // namespace

// Reads alternating description and pattern entries. Example: "Text|*.txt;*.log|All|*.*|" gives
// "Text (*.txt *.log);;All (*.*)". An empty description stops the loop, and a trailing unpaired
// entry is dropped.
QString qtFileFilter(const std::string& filter) {
  const QStringList parts = fromLocal(filter).split(QLatin1Char('|'));
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;
    out << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')));
  }
  return out.join(QStringLiteral(";;"));
}

Answer QtUi::message(const std::string& text, const std::string& caption, Buttons buttons) {
  // An empty caption falls back to the program title.
  return ask(fromLocal(text), caption.empty() ? kProgramTitle : fromLocal(caption), buttons);
}

Answer QtUi::messageText(const QString& text, Buttons buttons) { return ask(text, kProgramTitle, buttons); }

Answer QtUi::ask(const QString& text, const QString& caption, Buttons buttons) {
  QMessageBox box(parent_);
  box.setWindowTitle(caption);
  box.setText(text);
  box.setStandardButtons(standardButtons(buttons));
  // A box with only Ok shows a warning icon; any box that asks a choice shows a question icon.
  box.setIcon(buttons == Buttons::Ok ? QMessageBox::Warning : QMessageBox::Question);
  // The hook receives the fully configured box without it being shown; its chosen button is mapped
  // like a real click.
  if (boxHook) return answerOf(boxHook(box), buttons);
  return answerOf(static_cast<QMessageBox::StandardButton>(box.exec()), buttons);
}

void QtUi::status(const std::string& text) {
  if (!statusBar_) return;
  statusBar_->showMessage(fromLocal(text));
  // A status text often announces work that keeps the event loop busy
  // (a send): it must be on the screen before that work starts.
  statusBar_->repaint();
}

std::optional<std::string> QtUi::chooseFile(const FileChoice& choice) {
  QString chosen;
  if (chooserHook) {
    auto answer = chooserHook(choice);
    if (!answer) return std::nullopt;
    chosen = *answer;
  } else {
    const QString name = fromLocal(choice.defaultName);
    const bool bareName = !name.contains('/') && !name.contains('\\');
    // Only a bare file name for a save is placed in the last save folder, e.g. "/tmp/out" and
    // "a.txt" give "/tmp/out/a.txt"; a name with a path is kept as given.
    const QString start = choice.save && bareName && !lastSaveFolder_.isEmpty() ? lastSaveFolder_ + '/' + name : name;
    QFileDialog dialog(parent_, fromLocal(choice.title), start, qtFileFilter(choice.filter));
    dialog.setAcceptMode(choice.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // AnyFile lets the user type a name that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!choice.defaultExtension.empty()) dialog.setDefaultSuffix(fromLocal(choice.defaultExtension));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    chosen = dialog.selectedFiles().front();
  }
  const std::filesystem::path path(chosen.toStdString());
  // The save folder is remembered for hook answers too, and only for save choices.
  if (choice.save && path.has_parent_path()) lastSaveFolder_ = QString::fromStdString(path.parent_path().string());
  return localName(path);
}

std::optional<std::string> QtUi::chooseFolder(const std::string& title) {
  QString chosen;
  if (chooserHook) {
    // The hook sees a folder request as a non-save FileChoice carrying only the title.
    auto answer = chooserHook(FileChoice{false, title, {}, {}, {}});
    if (!answer) return std::nullopt;
    chosen = *answer;
  } else {
    chosen = QFileDialog::getExistingDirectory(parent_, fromLocal(title));
    // An empty result means the dialog was cancelled.
    if (chosen.isEmpty()) return std::nullopt;
  }
  return localName(std::filesystem::path(chosen.toStdString()));
}

bool QtUi::sendDialog(SendDialogValues& values) {
  if (sendHook) return sendHook(values);
  SendDialog dialog(values, *this, parent_);
  if (dialog.exec() != QDialog::Accepted) return false;
  // The caller's values are replaced only when the dialog is accepted; a hook decides on its own
  // whether to change them.
  values = dialog.values();
  return true;
}

}  // namespace zuv::ui
