#include "mailbox/plain_message_view.h"

#include <QPlainTextEdit>
#include <QTextDocumentFragment>
#include <algorithm>
#include <fstream>
#include <iterator>

#include "mime/plain_display.h"

namespace zuv::ui {

QString bodyFileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A text view ends at the first zero byte, as the body files are read.
  bytes.erase(std::min(bytes.find('\0'), bytes.size()));
  const QString text = QString::fromStdString(BodyFileUtf8(bytes));
  const auto extension = file.extension().string();
  if (extension == ".htm" || extension == ".html") return QTextDocumentFragment::fromHtml(text).toPlainText();
  return text;
}

PlainMessageView::PlainMessageView() : edit_(new QPlainTextEdit) {
  edit_->setReadOnly(true);
  edit_->setObjectName(QStringLiteral("messageText"));
}

// The widget belongs to the window's widget tree, which deletes it.
PlainMessageView::~PlainMessageView() = default;

QWidget* PlainMessageView::widget() { return edit_; }

void PlainMessageView::showFile(const std::filesystem::path& file, const std::vector<std::filesystem::path>&) {
  showText(bodyFileText(file));
}

void PlainMessageView::showText(const QString& text) { edit_->setPlainText(text); }

void PlainMessageView::clear() { edit_->clear(); }

}  // namespace zuv::ui
