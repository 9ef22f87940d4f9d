#include "local_limit.h"

#include <QLineEdit>

#include "text_codec.h"

namespace zuv::ui {

QValidator::State LocalLimit::validate(QString& text, int&) const {
  return localLength(text) <= maxBytes_ ? Acceptable : Invalid;
}

void limitLocal(QLineEdit* edit, int maxBytes) { edit->setValidator(new LocalLimit(maxBytes, edit)); }

}  // namespace zuv::ui
