// A Ui that shows nothing and declines every question: for work that runs
// unseen (building a header, indexing stored mail), where a converter's
// complaint is not the user's business.
#pragma once

#include "platform/ui.h"

namespace zuv {

class SilentUi : public Ui {
 public:
  Answer message(const std::string&, const std::string&, Buttons) override { return Answer::Ok; }
  void status(const std::string&) override {}
  std::optional<std::string> chooseFile(const FileChoice&) override { return std::nullopt; }
  std::optional<std::string> chooseFolder(const std::string&) override { return std::nullopt; }
  bool sendDialog(SendDialogValues&) override { return false; }
};

}  // namespace zuv
