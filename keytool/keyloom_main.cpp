// KeyLoom: with arguments a command-line tool, without them the dialog.
#include <QApplication>
#include <filesystem>

#include "keytool/keyloom_cli.h"
#include "keytool/keyloom_dialog.h"

int main(int argc, char** argv) {
  if (argc > 1) return zuv::keytool::runCommandLine(argc, argv);
  QApplication app(argc, argv);
  // The start folder is the folder current when the dialog is made.
  zuv::keytool::KeyLoomDialog dialog(std::filesystem::current_path());
  dialog.exec();
  return 0;
}
