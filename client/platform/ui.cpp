/*
 * Two Ui implementations: RecordingUi stores every request in its lists and answers from queues a
 * test has filled, falling back to a default when a queue is empty, while CliUi prints messages
 * and status lines to stderr as UTF-8 and answers without asking, from its fixed settings
 * assumeYes, chosenPath and sendValues. The helpers in the anonymous namespace map a Buttons set
 * to the answer a given kind of reply takes.
 */
#include "platform/ui.h"

#include <cstdio>

#include "platform/local_encoding.h"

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
  // Reached only for a Buttons value outside the four enumerators.
  return Answer::Ok;
}

// Ok for the two Ok sets, Yes for the two yes/no sets.
Answer agree(Buttons buttons) { return buttons == Buttons::Ok || buttons == Buttons::OkCancel ? Answer::Ok : Answer::Yes; }

// The refusing answer: Cancel where the set has one, No for YesNo, and Ok for a lone Ok button.
Answer decline(Buttons buttons) {
  switch (buttons) {
    case Buttons::Ok:
      return Answer::Ok;
    case Buttons::OkCancel:
    case Buttons::YesNoCancel:
      return Answer::Cancel;
    case Buttons::YesNo:
      return Answer::No;
  }
  return Answer::Cancel;
}
}  // namespace

Answer RecordingUi::message(const std::string& text, const std::string& caption, Buttons buttons) {
  messages.push_back({text, caption, buttons});
  // With no queued answer the first button is pressed, e.g. Yes for YesNoCancel.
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
  // Recorded as an open-dialog FileChoice with only the title set; folders and files are taken
  // from the same files queue.
  fileChoices.push_back({false, title, {}, {}, {}});
  if (files.empty()) return std::nullopt;
  auto f = files.front();
  files.pop_front();
  return f;
}

bool RecordingUi::sendDialog(SendDialogValues& values) {
  sendDialogs.push_back(values);
  // No queued answer accepts the values unchanged; a queued nullopt cancels; any other queued
  // value replaces them.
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

Answer CliUi::message(const std::string& text, const std::string& caption, Buttons buttons) {
  std::fprintf(stderr, "[%s] %s\n", utf8FromLocal(caption).c_str(), utf8FromLocal(text).c_str());
  // A question is never answered "yes" unless the user said so up front.
  return buttons == Buttons::Ok ? Answer::Ok : (assumeYes ? agree(buttons) : decline(buttons));
}

void CliUi::status(const std::string& text) { std::fprintf(stderr, "%s\n", utf8FromLocal(text).c_str()); }

std::optional<std::string> CliUi::chooseFile(const FileChoice&) { return chosenPath; }

std::optional<std::string> CliUi::chooseFolder(const std::string&) { return chosenPath; }

// Always confirms, replacing the values only when sendValues is set.
bool CliUi::sendDialog(SendDialogValues& values) {
  if (sendValues) values = *sendValues;
  return true;
}

}  // namespace zuv
