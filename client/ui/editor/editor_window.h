// The dummy-text editor: a plain-text editor for the dummy text that an
// encrypted mail shows in place of its body (and for any text file). The
// file is read and written as raw local-encoding bytes. Word wrap, tab
// stops, the screen font, the page setup and the show state of new editor
// windows live in EditorSettings, shared by every editor window and written
// to the profile at exit.
#pragma once

#include <QPlainTextEdit>
#include <ctime>
#include <string>

#include "app/child_window.h"
#include "editor_settings.h"
#include "platform/ui.h"

class QPrinter;

namespace zuv::ui {

class EditorWindow : public ChildWindow {
  Q_OBJECT
 public:
  // Nothing when the file cannot be read.
  static EditorWindow* open(const std::string& path, EditorSettings& settings, Ui& ui, QPrinter& printer);

  bool handles(int id) const override;
  void run(int id) override;
  std::optional<bool> checked(int id) const override;

  QPlainTextEdit* edit() const { return edit_; }
  const std::string& path() const { return path_; }
  bool save();
  // Prints every page on `printer` with the header and footer of the page setup.
  void print(QPrinter& printer);
  void setWordWrap(bool on);
  void setTabStops(int dialogUnits);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  EditorWindow(const std::string& path, const QString& text, EditorSettings& settings, Ui& ui, QPrinter& printer);
  std::time_t pageTime(int choice) const;
  void find(bool again);
  void replace();

  std::string path_;
  EditorSettings& settings_;
  Ui& ui_;
  QPrinter& printer_;
  QPlainTextEdit* edit_;
  QString lastFind_;
  bool watching_ = false;
  bool crLf_ = false;
};

}  // namespace zuv::ui
