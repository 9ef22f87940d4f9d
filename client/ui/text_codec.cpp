#include "text_codec.h"

#include "platform/local_encoding.h"

namespace zuv::ui {

QString fromLocal(const std::string& local) { return QString::fromStdString(utf8FromLocal(local)); }

std::string toLocal(const QString& text) { return localFromUtf8(text.toStdString()); }

bool fitsLocal(const QString& text) {
  bool lossless = true;
  localFromUtf8(text.toStdString(), &lossless);
  return lossless;
}

int localLength(const QString& text) { return static_cast<int>(toLocal(text).size()); }

}  // namespace zuv::ui
