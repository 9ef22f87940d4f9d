#include "mailbox/mail_list_model.h"

#include <QApplication>
#include <QStyle>
#include <iterator>

#include "text_codec.h"

namespace zuv::ui {

MailListModel::MailListModel(MailFolderModel& folder, QObject* parent)
    : QAbstractTableModel(parent), folder_(folder), rowIcon_(QApplication::style()->standardIcon(QStyle::SP_FileIcon)) {
  folder_.aboutToReset = [this] { beginResetModel(); };
  folder_.reset = [this] { endResetModel(); };
  folder_.rowAboutToBeRemoved = [this](int row) { beginRemoveRows({}, row, row); };
  folder_.rowRemoved = [this] { endRemoveRows(); };
}

MailListModel::~MailListModel() {
  folder_.aboutToReset = nullptr;
  folder_.reset = nullptr;
  folder_.rowAboutToBeRemoved = nullptr;
  folder_.rowRemoved = nullptr;
}

int MailListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return showsProperties() ? static_cast<int>(std::size(kPropertyRows)) : folder_.rowCount();
}

int MailListModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid() || !folder_.hasColumns()) return 0;
  return showsProperties() ? 2 : kMailListColumns;
}

QVariant MailListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (showsProperties()) {
    if (role != Qt::DisplayRole) return {};
    const PropertyRow& row = kPropertyRows[index.row()];
    return QString::fromUtf8(index.column() == 0 ? row.name : row.value);
  }
  switch (role) {
    case Qt::DisplayRole:
      return fromLocal(folder_.text(index.row(), index.column()));
    case Qt::TextAlignmentRole:
      return static_cast<int>((mailListColumn(index.column()).rightAligned ? Qt::AlignRight : Qt::AlignLeft) |
                              Qt::AlignVCenter);
    case Qt::DecorationRole:
      return index.column() == 0 ? QVariant(rowIcon_) : QVariant();
    default:
      return {};
  }
}

void MailListModel::rowChanged(int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); }

QVariant MailListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (showsProperties()) return QString::fromUtf8(kPropertyTitles[section]);
  return QString::fromUtf8(mailListColumn(section).title);
}

}  // namespace zuv::ui
