#include "local_limit.h"

#include <QLineEdit>

#include "text_codec.h"

namespace zuv::ui {

QValidator::State LocalLimit::validate(QString& text, int&) const {
  return localLength(text) <= maxBytes_ ? Acceptable : Invalid;
}

void limitLocal(QLineEdit* edit, int maxBytes) { edit->setValidator(new LocalLimit(maxBytes, edit)); }

QString localLimitText(const QString& label, int maxBytes) {
  return QStringLiteral("「%1」は全角%2文字（半角%3文字）までです。").arg(label).arg(maxBytes / 2).arg(maxBytes);
}

}  // namespace zuv::ui
