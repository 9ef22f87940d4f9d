// KeyLoom's one crossing between its texts (CP932 bytes) and Qt's QString.
#pragma once

#include <QString>
#include <string>

namespace zuv::keytool {

// CP932 -> QString; bytes that are not CP932 show as U+FFFD.
QString fromLocal(const std::string& local);
// QString -> CP932; characters CP932 lacks become "?".
std::string toLocal(const QString& text);

}  // namespace zuv::keytool
