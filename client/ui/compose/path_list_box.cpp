#include "compose/path_list_box.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "text_codec.h"

namespace zuv::ui {

namespace {
// String 201, the filter of every "検索" that picks a file.
const char* const kAllFilesFilter = "All files (*.*) |*.*||";
}  // namespace

PathListBox::PathListBox(ChosenPaths paths, Ui& ui, const QString& searchText, const QString& addText,
                         const QString& removeText, QWidget* parent)
    : QWidget(parent),
      paths_(std::move(paths)),
      ui_(ui),
      edit_(new QLineEdit),
      list_(new QListWidget),
      search_(new QPushButton(searchText)),
      add_(new QPushButton(addText)),
      remove_(new QPushButton(removeText)) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(edit_, 0, 0);
  grid->addWidget(add_, 0, 1);
  grid->addWidget(list_, 1, 0, 3, 1);
  grid->addWidget(search_, 1, 1);
  grid->addWidget(remove_, 2, 1);
  grid->setRowStretch(3, 1);

  connect(search_, &QPushButton::clicked, this, [this] {
    FileChoice choice;
    choice.filter = kAllFilesFilter;
    if (const auto chosen = ui_.chooseFile(choice); chosen && paths_.Add(*chosen)) refill();
  });
  connect(add_, &QPushButton::clicked, this, [this] {
    if (paths_.Add(toLocal(edit_->text()))) {
      edit_->clear();
      refill();
    }
  });
  connect(remove_, &QPushButton::clicked, this, [this] {
    if (list_->currentRow() < 0) return;
    paths_.Remove(static_cast<std::size_t>(list_->currentRow()));
    refill();
  });
  refill();
}

void PathListBox::refill() {
  list_->clear();
  for (const std::string& path : paths_.paths()) list_->addItem(fromLocal(path));
}

}  // namespace zuv::ui
