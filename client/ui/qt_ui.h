// QtUi: the Ui seam shown as Qt windows. Message boxes are QMessageBox with
// the caller's caption (the program's title when it gives none) and exactly
// the buttons asked for; choosers are QFileDialog; the send dialog is
// SendDialog. A save chooser given a bare file name opens in the folder the
// user last saved to. Texts arrive in the local encoding and cross text_codec.
//
// Tests (and nothing else) set the hooks: a hook sees the real box or
// chooser request and answers it instead of the user, so the box is built
// exactly as the user would see it but never waits for a click.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QStatusBar>
#include <functional>

#include "platform/ui.h"


namespace zuv::ui {

class QtUi : public Ui {
 public:
  using BoxHook = std::function<QMessageBox::StandardButton(QMessageBox& box)>;
  using ChooserHook = std::function<std::optional<QString>(const FileChoice& choice)>;
  using SendHook = std::function<bool(SendDialogValues& values)>;

  Answer message(const std::string& text, const std::string& caption = {}, Buttons buttons = Buttons::Ok) override;
  // The same for a text the windows hold, which may name characters the
  // local encoding lacks.
  Answer messageText(const QString& text, Buttons buttons);
  void status(const std::string& text) override;
  std::optional<std::string> chooseFile(const FileChoice& choice) override;
  std::optional<std::string> chooseFolder(const std::string& title) override;
  bool sendDialog(SendDialogValues& values) override;

  // Where boxes are centred and status texts go; both may be unset.
  void setParent(QWidget* parent) { parent_ = parent; }
  void setStatusBar(QStatusBar* bar) { statusBar_ = bar; }

  BoxHook boxHook;
  ChooserHook chooserHook;
  SendHook sendHook;

 private:
  Answer ask(const QString& text, const QString& caption, Buttons buttons);

  QPointer<QWidget> parent_;
  QPointer<QStatusBar> statusBar_;
  // The folder of the last file saved through a chooser; a save that
  // proposes a bare name (an attachment's) opens there. Empty: the current
  // folder.
  QString lastSaveFolder_;
};

// "Text File(*.txt)|*.txt|" -> "Text File(*.txt) (*.txt)": the filter form
// the core uses, as QFileDialog takes it.
QString qtFileFilter(const std::string& filter);

}  // namespace zuv::ui
