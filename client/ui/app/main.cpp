// ZUVMJ: the windowed client. Runs in its start directory (the current
// folder), as every part of the client expects.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "app/zuvmj_application.h"
#include "platform/file_io.h"

int main(int argc, char** argv) {
  // Whatever this program or the programs it starts create is private, also
  // a file made by a path that did not ask for it.
  const zuv::PrivateFileMask privateFiles;
  // Without a display Qt would abort; say what to do instead.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
    std::fprintf(stderr, "ZUVMJ needs a display; without one run it as: xvfb-run -a ./ZUVMJ\n");
    return 1;
  }
  // The browser engine shares its contexts with the windows, and as root
  // (CI, containers) its sandbox cannot start.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("ZUVMJ"));
  zuv::ui::ZuvmjApplication zuvmj;
  if (!zuvmj.start()) return 1;
  return app.exec();
}
