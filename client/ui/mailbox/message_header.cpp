/*
 * Fills the block of header fields shown above a message. The constructor builds a form of five
 * titled, plain-text, selectable labels whose order matches the from, to, date, subject and
 * attachments accessors, then hides the block. showMessage writes the loaded message's header into
 * the labels, passing the date through localMailDate and each attached part's size through
 * partSizeText, and makes the block visible. clear empties every label and hides the block again.
 */
#include "mailbox/message_header.h"

#include <QDateTime>
#include <QFormLayout>
#include <QLabel>

#include "mime/multipart.h"
#include "text_codec.h"

namespace zuv::ui {

QString localMailDate(const QString& date) {
  // simplified() folds runs of whitespace and line breaks into single spaces before the RFC 2822
  // parse; a date that still fails to parse is returned unchanged.
  const QDateTime when = QDateTime::fromString(date.simplified(), Qt::RFC2822Date);
  if (!when.isValid()) return date;
  return when.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm"));
}

QString partSizeText(std::uint64_t bytes) {
  if (bytes < 1024) return QStringLiteral("%1 バイト").arg(bytes);
  // Example: 12600 bytes is 12600 / 1024 = 12.3 with one decimal, giving "12.3 KB"; 1023 bytes
  // stays "1023 バイト".
  if (bytes < 1024 * 1024) return QStringLiteral("%1 KB").arg(static_cast<double>(bytes) / 1024, 0, 'f', 1);
  return QStringLiteral("%1 MB").arg(static_cast<double>(bytes) / (1024 * 1024), 0, 'f', 1);
}

MessageHeaderBlock::MessageHeaderBlock(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("messageHeader"));
  auto* form = new QFormLayout(this);
  form->setContentsMargins(6, 4, 6, 4);
  form->setVerticalSpacing(1);
  const char* titles[] = {"差出人:", "宛先:", "日付:", "件名:", "添付:"};
  for (int i = 0; i < 5; ++i) {
    values_[i] = new QLabel;
    values_[i]->setTextFormat(Qt::PlainText);
    values_[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    values_[i]->setWordWrap(true);
    auto* title = new QLabel(QString::fromUtf8(titles[i]));
    // Only the subject value (index 3) is bold.
    if (i == 3) {
      QFont bold = values_[i]->font();
      bold.setBold(true);
      values_[i]->setFont(bold);
    }
    form->addRow(title, values_[i]);
    // The attachments row's title is kept so showMessage can hide it together with its value.
    if (i == 4) attachmentsTitle_ = title;
  }
  clear();
}

void MessageHeaderBlock::showMessage(const CMailMessage& message) {
  const CMailHeaderInfo& header = message.MessageHeader();
  from()->setText(fromLocal(header.GetFrom()));
  to()->setText(fromLocal(header.GetTo()));
  date()->setText(localMailDate(fromLocal(header.GetDate())));
  subject()->setText(fromLocal(header.GetSubject()));
  QStringList parts;
  // Starts at 1 because part 0 is the body; a part without a file name is listed by its content
  // type, e.g. "photo.jpg (12.3 KB)".
  for (int i = 1; i < message.GetPartCount(); ++i) {
    const std::string& name = message.GetPartFileName(i);
    parts << QStringLiteral("%1 (%2)")
                 .arg(fromLocal(name.empty() ? message.GetPartContentType(i) : name), partSizeText(message.GetPartSize(i)));
  }
  attachments()->setText(parts.join(QStringLiteral(", ")));
  // With no attached parts the whole attachments row, title included, disappears.
  attachments()->setVisible(!parts.isEmpty());
  attachmentsTitle_->setVisible(!parts.isEmpty());
  setVisible(true);
}

void MessageHeaderBlock::clear() {
  for (QLabel* value : values_) value->clear();
  setVisible(false);
}

}  // namespace zuv::ui
