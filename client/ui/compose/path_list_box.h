// The path edit, the list of chosen paths and the "検索", "追加" and
// "削除" buttons that the attachment dialog and the send dialog share,
// over a ChosenPaths list. "検索" asks the Ui for a file (so tests answer
// it like the user would) and lists the chosen path.
#pragma once

#include <QWidget>

#include "core/chosen_paths.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace zuv::ui {

class PathListBox : public QWidget {
  Q_OBJECT
 public:
  // `searchText`, `addText`, `removeText`: the button captions of the dialog.
  PathListBox(ChosenPaths paths, Ui& ui, const QString& searchText, const QString& addText, const QString& removeText,
              QWidget* parent = nullptr);

  ChosenPaths& paths() { return paths_; }
  QLineEdit* pathEdit() const { return edit_; }
  QListWidget* list() const { return list_; }
  QPushButton* searchButton() const { return search_; }
  QPushButton* addButton() const { return add_; }
  QPushButton* removeButton() const { return remove_; }

 private:
  void refill();

  ChosenPaths paths_;
  Ui& ui_;
  QLineEdit* edit_;
  QListWidget* list_;
  QPushButton *search_, *add_, *remove_;
};

}  // namespace zuv::ui
