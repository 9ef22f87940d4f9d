// The program's own profile (window placement, editor settings, recent
// files): an INI file at $ZUV_PROFILE, else
// $XDG_CONFIG_HOME/zuvenna/ZUVMJ.ini (~/.config/... when unset).
#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

namespace zuv::ui {

QString profilePath();

// The recent-file list of six entries, "Recent File List" / "File1".."File6".
inline constexpr int kRecentFileCount = 6;
QStringList readRecentFiles(QSettings& profile);
void writeRecentFiles(QSettings& profile, const QStringList& files);
// `path` put first, duplicates and entries past the sixth dropped.
QStringList addRecentFile(QStringList files, const QString& path);

}  // namespace zuv::ui
