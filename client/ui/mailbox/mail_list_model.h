// MailListModel: the message list of the mailbox window as a Qt table model
// over MailFolderModel (core), which holds the rows and every rule. Only the
// rows in view are ever turned into QStrings, so a folder of any size opens
// in the time its small columns take to read. With the root selected it
// shows the property list; after a folder was deleted, no columns at all.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>

#include "core/mail_folder_model.h"

namespace zuv::ui {

class MailListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit MailListModel(MailFolderModel& folder, QObject* parent = nullptr);
  ~MailListModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // A row's texts changed in the folder model (its read flag).
  void rowChanged(int row);

 private:
  bool showsProperties() const { return folder_.folder() == kFolderRoot; }

  MailFolderModel& folder_;
  QIcon rowIcon_;
};

}  // namespace zuv::ui
