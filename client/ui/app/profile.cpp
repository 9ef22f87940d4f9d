#include "profile.h"

#include <QDir>

namespace zuv::ui {

QString profilePath() {
  const QByteArray override = qgetenv("ZUV_PROFILE");
  if (!override.isEmpty()) return QString::fromLocal8Bit(override);
  QString base = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
  if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
  return base + QStringLiteral("/zuvenna/ZUVMJ.ini");
}

QStringList readRecentFiles(QSettings& profile) {
  QStringList files;
  for (int i = 1; i <= kRecentFileCount; ++i) {
    const QString f = profile.value(QStringLiteral("Recent File List/File%1").arg(i)).toString();
    if (!f.isEmpty()) files << f;
  }
  return files;
}

void writeRecentFiles(QSettings& profile, const QStringList& files) {
  for (int i = 1; i <= kRecentFileCount; ++i) {
    const QString key = QStringLiteral("Recent File List/File%1").arg(i);
    if (i <= files.size()) {
      profile.setValue(key, files[i - 1]);
    } else {
      profile.remove(key);
    }
  }
}

QStringList addRecentFile(QStringList files, const QString& path) {
  files.removeAll(path);
  files.prepend(path);
  while (files.size() > kRecentFileCount) files.removeLast();
  return files;
}

}  // namespace zuv::ui
