#include "child_window.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zuv::ui {

PlaceholderWindow::PlaceholderWindow(int menu, const QString& title, const QString& text, QWidget* parent)
    : ChildWindow(menu, parent) {
  setWindowTitle(title);
  auto* label = new QLabel(text);
  label->setAlignment(Qt::AlignCenter);
  label->setObjectName(QStringLiteral("placeholderText"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
}

}  // namespace zuv::ui
