#include "page_text.h"

#include <vector>

namespace zuv::ui {

QString expandPageText(const QString& text, int page, const QString& pathName, std::time_t time) {
  QString out = text;
  if (const int at = out.indexOf(QStringLiteral("&p")); at >= 0) out.replace(at, 2, QString::number(page));
  if (const int at = out.indexOf(QStringLiteral("&f")); at >= 0) out.replace(at, 2, pathName);
  if (out.isEmpty()) return out;
  const std::string format = out.toStdString();
  std::tm local{};
  localtime_r(&time, &local);
  // A format that expands to nothing or beyond the buffer gives no text.
  std::vector<char> buffer(format.size() * 4 + 256);
  const std::size_t n = std::strftime(buffer.data(), buffer.size(), format.c_str(), &local);
  return QString::fromUtf8(buffer.data(), static_cast<qsizetype>(n));
}

}  // namespace zuv::ui
