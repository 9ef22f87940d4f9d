// KeyLoom: with arguments a command-line tool, without them the dialog.
#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "keytool/keyloom_cli.h"
#include "keytool/keyloom_dialog.h"
#include "platform/file_io.h"

int main(int argc, char** argv) {
  // Whatever this program or the programs it starts create is private, also
  // a file made by a path that did not ask for it.
  const zuv::PrivateFileMask privateFiles;
  if (argc > 1) return zuv::keytool::runCommandLine(argc, argv);
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
    std::cerr << "KeyLoom: no display for the dialog; the same work is done by the command line:\n\n"
              << zuv::keytool::usageText();
    return 1;
  }
  QApplication app(argc, argv);
  // The start folder is the folder current when the dialog is made.
  zuv::keytool::KeyLoomDialog dialog(std::filesystem::current_path());
  dialog.exec();
  return 0;
}
