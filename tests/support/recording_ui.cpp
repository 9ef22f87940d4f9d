#include "support/recording_ui.h"

namespace zuv {

namespace {
Answer firstButton(Buttons buttons) {
  switch (buttons) {
    case Buttons::Ok:
    case Buttons::OkCancel:
      return Answer::Ok;
    case Buttons::YesNo:
    case Buttons::YesNoCancel:
      return Answer::Yes;
  }
  return Answer::Ok;
}
}  // namespace

Answer RecordingUi::message(const std::string& text, const std::string& caption, Buttons buttons) {
  messages.push_back({text, caption, buttons});
  if (answers.empty()) return firstButton(buttons);
  Answer a = answers.front();
  answers.pop_front();
  return a;
}

void RecordingUi::status(const std::string& text) { statuses.push_back(text); }

std::optional<std::string> RecordingUi::chooseFile(const FileChoice& choice) {
  fileChoices.push_back(choice);
  if (files.empty()) return std::nullopt;
  auto f = files.front();
  files.pop_front();
  return f;
}

std::optional<std::string> RecordingUi::chooseFolder(const std::string& title) {
  fileChoices.push_back({false, title, {}, {}, {}});
  if (files.empty()) return std::nullopt;
  auto f = files.front();
  files.pop_front();
  return f;
}

bool RecordingUi::sendDialog(SendDialogValues& values) {
  sendDialogs.push_back(values);
  if (sendAnswers.empty()) return true;
  auto answer = sendAnswers.front();
  sendAnswers.pop_front();
  if (!answer) return false;
  values = *answer;
  return true;
}

std::vector<std::string> RecordingUi::texts() const {
  std::vector<std::string> out;
  for (const auto& m : messages) out.push_back(m.text);
  return out;
}

}  // namespace zuv
