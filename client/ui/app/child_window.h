// ChildWindow: what every MDI child of the main window is to the frame: the
// menu resource shown while it is active and the commands it handles. The
// frame routes a command to the active child first and to the application
// after it; a command neither handles is disabled.
#pragma once

#include <QWidget>
#include <optional>

namespace zuv::ui {

class ChildWindow : public QWidget {
  Q_OBJECT
 public:
  ChildWindow(int menu, QWidget* parent = nullptr) : QWidget(parent), menu_(menu) {}

  int menu() const { return menu_; }
  virtual bool handles(int /*id*/) const { return false; }
  virtual void run(int /*id*/) {}
  // A check mark for the item, when the command has one.
  virtual std::optional<bool> checked(int /*id*/) const { return std::nullopt; }

 private:
  int menu_;
};

// A window whose real content comes with a later version of the program:
// it opens, says so, and closes like any other child.
class PlaceholderWindow : public ChildWindow {
  Q_OBJECT
 public:
  PlaceholderWindow(int menu, const QString& title, const QString& text, QWidget* parent = nullptr);
};

}  // namespace zuv::ui
