// The editor's page setup: header and footer texts and where each takes
// its time from (the file's time or the system time).
#pragma once

#include <QDialog>

#include "editor_settings.h"

class QButtonGroup;
class QLineEdit;

namespace zuv::ui {

class PageSetupDialog : public QDialog {
  Q_OBJECT
 public:
  PageSetupDialog(EditorSettings& settings, QWidget* parent = nullptr);
  QLineEdit* headerEdit() const { return header_; }
  QLineEdit* footerEdit() const { return footer_; }
  void setTimeChoices(int header, int footer);
  void accept() override;

 private:
  EditorSettings& settings_;
  QLineEdit *header_, *footer_;
  QButtonGroup *headerTime_, *footerTime_;
};

// The tab stops, in characters.
class TabStopsDialog : public QDialog {
  Q_OBJECT
 public:
  TabStopsDialog(int characters, QWidget* parent = nullptr);
  int characters() const;
  QLineEdit* edit() const { return edit_; }

 private:
  QLineEdit* edit_;
};

}  // namespace zuv::ui
