// A line edit's limit counted as the core counts its fixed-size fields: in
// bytes of the local encoding, so a kanji takes two. Typing or pasting past
// the limit is refused, as the edit controls of the dialogs always did.
#pragma once

#include <QString>
#include <QValidator>

class QLineEdit;

namespace zuv::ui {

class LocalLimit : public QValidator {
  Q_OBJECT
 public:
  LocalLimit(int maxBytes, QObject* parent) : QValidator(parent), maxBytes_(maxBytes) {}
  State validate(QString& text, int& pos) const override;

 private:
  int maxBytes_;
};

// Gives `edit` a LocalLimit of `maxBytes`.
void limitLocal(QLineEdit* edit, int maxBytes);

// What a field of `maxBytes` local bytes holds, in the units a user sees:
// "「名前」は全角10文字（半角20文字）までです。"
QString localLimitText(const QString& label, int maxBytes);

}  // namespace zuv::ui
