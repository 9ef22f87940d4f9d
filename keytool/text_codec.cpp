#include "keytool/text_codec.h"

#include "platform/local_encoding.h"

namespace zuv::keytool {

QString fromLocal(const std::string& local) { return QString::fromStdString(utf8FromLocal(local)); }

std::string toLocal(const QString& text) { return localFromUtf8(text.toStdString()); }

}  // namespace zuv::keytool
