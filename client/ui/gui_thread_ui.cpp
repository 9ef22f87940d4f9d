#include "gui_thread_ui.h"

#include <QMetaObject>
#include <QThread>

namespace zuv::ui {

template <class F>
void GuiThreadUi::onGuiThread(F&& f) {
  if (QThread::currentThread() == gui_->thread()) {
    f();
  } else {
    QMetaObject::invokeMethod(gui_, std::forward<F>(f), Qt::BlockingQueuedConnection);
  }
}

Answer GuiThreadUi::message(const std::string& text, const std::string& caption, Buttons buttons) {
  Answer answer = Answer::Ok;
  onGuiThread([&] { answer = inner_.message(text, caption, buttons); });
  return answer;
}

void GuiThreadUi::status(const std::string& text) {
  onGuiThread([&] { inner_.status(text); });
}

std::optional<std::string> GuiThreadUi::chooseFile(const FileChoice& choice) {
  std::optional<std::string> chosen;
  onGuiThread([&] { chosen = inner_.chooseFile(choice); });
  return chosen;
}

std::optional<std::string> GuiThreadUi::chooseFolder(const std::string& title) {
  std::optional<std::string> chosen;
  onGuiThread([&] { chosen = inner_.chooseFolder(title); });
  return chosen;
}

bool GuiThreadUi::sendDialog(SendDialogValues& values) {
  bool confirmed = false;
  onGuiThread([&] { confirmed = inner_.sendDialog(values); });
  return confirmed;
}

void GuiThreadUi::run(const std::function<void()>& f) { onGuiThread(f); }

}  // namespace zuv::ui
