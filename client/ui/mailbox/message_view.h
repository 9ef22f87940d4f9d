// The pane of the mailbox window that shows the selected message. The window
// knows only this interface, so the plain-text pane and the browser pane are
// interchangeable.
#pragma once

#include <filesystem>
#include <vector>

#include <QString>

class QWidget;

namespace zuv::ui {

class MessageView {
 public:
  virtual ~MessageView() = default;
  // The widget to place in the window; owned by the caller's widget tree.
  virtual QWidget* widget() = 0;
  // Shows a file the display of a received message wrote (under the start
  // directory's temp folder): its body text or HTML, with the images the
  // display wrote beside an HTML body (the only other files it may show).
  virtual void showFile(const std::filesystem::path& file, const std::vector<std::filesystem::path>& images) = 0;
  // Shows a text that is not a file (for example a message that could not be
  // shown, or nothing selected).
  virtual void showText(const QString& text) = 0;
  virtual void clear() = 0;
  // Marks the places of `text` in what is shown (the words of a search);
  // a pane that cannot mark shows it unmarked.
  virtual void highlight(const QString& text) { (void)text; }
};

}  // namespace zuv::ui
