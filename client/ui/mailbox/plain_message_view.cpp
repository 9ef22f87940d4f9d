#include "mailbox/plain_message_view.h"

#include <QPlainTextEdit>
#include <QTextDocumentFragment>
#include <algorithm>
#include <fstream>
#include <iterator>

#include "text_codec.h"

namespace zuv::ui {

PlainMessageView::PlainMessageView() : edit_(new QPlainTextEdit) {
  edit_->setReadOnly(true);
  edit_->setObjectName(QStringLiteral("messageText"));
}

// The widget belongs to the window's widget tree, which deletes it.
PlainMessageView::~PlainMessageView() = default;

QWidget* PlainMessageView::widget() { return edit_; }

void PlainMessageView::showFile(const std::filesystem::path& file, const std::vector<std::filesystem::path>&) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return clear();
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A text view ends at the first zero byte, as the body files are read.
  bytes.erase(std::min(bytes.find('\0'), bytes.size()));
  const QString text = fromLocal(bytes);
  const auto extension = file.extension().string();
  if (extension == ".htm" || extension == ".html") {
    showText(QTextDocumentFragment::fromHtml(text).toPlainText());
  } else {
    showText(text);
  }
}

void PlainMessageView::showText(const QString& text) { edit_->setPlainText(text); }

void PlainMessageView::clear() { edit_->clear(); }

}  // namespace zuv::ui
