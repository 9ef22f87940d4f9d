// The Ui of the tests: records everything the core shows and answers from
// scripted queues.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace zuv {

// Test fake: records everything and answers from scripted queues (falling
// back to the first button of the box, or to "cancel" for choosers).
class RecordingUi : public Ui {
 public:
  struct Message {
    std::string text;
    std::string caption;
    Buttons buttons;
  };

  Answer message(const std::string& text, const std::string& caption, Buttons buttons) override;
  void status(const std::string& text) override;
  std::optional<std::string> chooseFile(const FileChoice& choice) override;
  std::optional<std::string> chooseFolder(const std::string& title) override;
  bool sendDialog(SendDialogValues& values) override;

  std::vector<Message> messages;
  std::vector<std::string> statuses;
  std::vector<FileChoice> fileChoices;
  std::deque<Answer> answers;                    // consumed by message()
  std::deque<std::optional<std::string>> files;  // consumed by chooseFile() / chooseFolder()
  std::vector<SendDialogValues> sendDialogs;     // what each send dialog was opened with
  // Consumed by sendDialog(): nothing cancels, values replace the dialog's;
  // with the queue empty the dialog is confirmed unchanged.
  std::deque<std::optional<SendDialogValues>> sendAnswers;

  // The texts of all messages shown, in order.
  std::vector<std::string> texts() const;
};

}  // namespace zuv
