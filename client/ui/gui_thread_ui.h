// A Ui for work that runs on a thread of its own while the windows stay
// responsive: every call is carried out by the wrapped Ui on the thread of
// the windows, and the worker waits for its answer there. Called on the
// windows' thread it simply passes the call on.
#pragma once

#include <QObject>
#include <functional>

#include "platform/ui.h"

namespace zuv::ui {

class GuiThreadUi : public Ui {
 public:
  // `gui` is any object living on the windows' thread.
  GuiThreadUi(Ui& inner, QObject* gui) : inner_(inner), gui_(gui) {}

  Answer message(const std::string& text, const std::string& caption, Buttons buttons) override;
  void status(const std::string& text) override;
  std::optional<std::string> chooseFile(const FileChoice& choice) override;
  std::optional<std::string> chooseFolder(const std::string& title) override;
  bool sendDialog(SendDialogValues& values) override;

  // Runs `f` on the windows' thread and waits for it.
  void run(const std::function<void()>& f);

 private:
  template <class F>
  void onGuiThread(F&& f);

  Ui& inner_;
  QObject* gui_;
};

}  // namespace zuv::ui
