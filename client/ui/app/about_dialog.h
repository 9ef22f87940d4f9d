// The about box: the program's name and version.
#pragma once

#include <QDialog>

namespace zuv::ui {

inline constexpr const char* kVersionText = "Ver.  3.4.1";

class AboutDialog : public QDialog {
  Q_OBJECT
 public:
  explicit AboutDialog(QWidget* parent = nullptr);
};

}  // namespace zuv::ui
