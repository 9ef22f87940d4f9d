#include "cli/cli_ui.h"

#include <cstdio>

#include "platform/local_encoding.h"

namespace zuv {

namespace {
Answer agree(Buttons buttons) { return buttons == Buttons::Ok || buttons == Buttons::OkCancel ? Answer::Ok : Answer::Yes; }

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

Answer CliUi::message(const std::string& text, const std::string& caption, Buttons buttons) {
  std::fprintf(stderr, "[%s] %s\n", utf8FromLocal(caption).c_str(), utf8FromLocal(text).c_str());
  // A question is never answered "yes" unless the user said so up front.
  return buttons == Buttons::Ok ? Answer::Ok : (assumeYes ? agree(buttons) : decline(buttons));
}

void CliUi::status(const std::string& text) { std::fprintf(stderr, "%s\n", utf8FromLocal(text).c_str()); }

std::optional<std::string> CliUi::chooseFile(const FileChoice&) { return chosenPath; }

std::optional<std::string> CliUi::chooseFolder(const std::string&) { return chosenPath; }

bool CliUi::sendDialog(SendDialogValues& values) {
  if (sendValues) values = *sendValues;
  return true;
}

}  // namespace zuv
