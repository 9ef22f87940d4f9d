// The block above the shown message: 差出人, 宛先, 日付 (in local time),
// 件名 and the attached parts with their sizes, as a mail program shows
// them before the body. Every value is plain text: a header's content never
// becomes markup.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

class QLabel;

namespace zuv {
class CMailMessage;
}

namespace zuv::ui {

// A header's date (RFC 5322) in local time, "yyyy/MM/dd HH:mm"; a date
// that cannot be read is shown as it came.
QString localMailDate(const QString& date);
// "812 バイト", "12.3 KB", "4.0 MB".
QString partSizeText(std::uint64_t bytes);

class MessageHeaderBlock : public QWidget {
 public:
  explicit MessageHeaderBlock(QWidget* parent = nullptr);

  // The loaded message's header and its parts after the body (part 0).
  void showMessage(const CMailMessage& message);
  void clear();

  QLabel* from() const { return values_[0]; }
  QLabel* to() const { return values_[1]; }
  QLabel* date() const { return values_[2]; }
  QLabel* subject() const { return values_[3]; }
  QLabel* attachments() const { return values_[4]; }

 private:
  QLabel* values_[5];
  QLabel* attachmentsTitle_;
};

}  // namespace zuv::ui
