// The Ui of the zuv command line.
#pragma once

#include <optional>
#include <string>

#include "platform/ui.h"

namespace zuv {

// Command line: messages go to standard error as "[caption] text" in UTF-8;
// a question is answered Yes/Ok only when the command was given --yes
// (assumeYes), else No/Cancel. Choosers return the configured path; the send
// dialog takes the values the command's options gave (sendValues), or is
// confirmed unchanged when there are none.
class CliUi : public Ui {
 public:
  Answer message(const std::string& text, const std::string& caption, Buttons buttons) override;
  void status(const std::string& text) override;
  std::optional<std::string> chooseFile(const FileChoice& choice) override;
  std::optional<std::string> chooseFolder(const std::string& title) override;
  bool sendDialog(SendDialogValues& values) override;

  bool assumeYes = false;
  std::optional<SendDialogValues> sendValues;
  std::optional<std::string> chosenPath;  // answer to any chooser
};

}  // namespace zuv
