// ZUVMJ: the windowed client. Runs in its start directory (the current
// folder), as every part of the client expects.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "app/qt_translations.h"
#include "app/zuvmj_application.h"
#include "platform/file_io.h"

namespace {

const char* const kNoDisplay =
    "ZUVMJ: no display. Start it under a virtual one:  xvfb-run -a ./ZUVMJ\n"
    "(from the source tree:  xvfb-run -a scripts/run.sh)\n";

QtMessageHandler qtHandler = nullptr;

// While the application object is made, a fatal message is the platform
// failing to start (a display named but not there, a platform plugin that
// cannot connect): Qt would abort and dump core. Say what to do instead.
void startMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    std::fputs(kNoDisplay, stderr);
    std::_Exit(1);
  }
  if (qtHandler) qtHandler(type, context, text);
}

}  // namespace

int main(int argc, char** argv) {
  // Whatever this program or the programs it starts create is private, also
  // a file made by a path that did not ask for it.
  const zuv::PrivateFileMask privateFiles;
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
    std::fputs(kNoDisplay, stderr);
    return 1;
  }
  // The browser engine shares its contexts with the windows, and as root
  // (CI, containers) its sandbox cannot start.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  qtHandler = qInstallMessageHandler(startMessage);
  QApplication app(argc, argv);
  qInstallMessageHandler(qtHandler);
  app.setApplicationName(QStringLiteral("ZUVMJ"));
  zuv::ui::installQtTranslations(app);
  zuv::ui::ZuvmjApplication zuvmj;
  if (!zuvmj.startAsProgram()) return 1;
  return app.exec();
}
