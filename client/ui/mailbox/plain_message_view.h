// The message pane as plain text: a read-only text widget. An HTML body is
// shown as the text it renders to; nothing it refers to is ever loaded.
#pragma once

#include "mailbox/message_view.h"

class QPlainTextEdit;

namespace zuv::ui {

// The text of a body file the display wrote: up to its first zero byte, an
// HTML body as the text it renders to (nothing it refers to is loaded).
QString bodyFileText(const std::filesystem::path& file);

class PlainMessageView : public MessageView {
 public:
  PlainMessageView();
  ~PlainMessageView() override;

  QWidget* widget() override;
  void showFile(const std::filesystem::path& file, const std::vector<std::filesystem::path>& images) override;
  void showText(const QString& text) override;
  void clear() override;

  QPlainTextEdit* textEdit() const { return edit_; }

 private:
  QPlainTextEdit* edit_;
};

}  // namespace zuv::ui
