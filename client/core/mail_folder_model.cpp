#include "core/mail_folder_model.h"

#include <algorithm>
#include <numeric>

#include "core/address_book_model.h"
#include "core/inbox_date.h"
#include "platform/local_encoding.h"
#include "platform/paths.h"

namespace zuv {
namespace {

constexpr const char* kFolderNames[kFolderCount] = {"メール", "受信トレイ", "送信済みトレイ", "迷惑メール", "ごみ箱"};

constexpr ListColumn kListColumns[kMailListColumns] = {
    {"＠", false, 50, 50},      {"件名", false, 200, 200},   {"送信者", true, 200, 0},  {"受信者", false, 0, 200},
    {"日付", false, 50, 50},    {"ｻｲｽﾞ", true, 40, 40},     {"優先度", true, 50, 50},  {"未読", true, 30, 30},
    {"状態", true, 30, 30},     {"番号", false, 60, 60},
};

constexpr ListColumn kAttachColumns[kAttachListColumns] = {
    {"＠", false, 50, 50},          {"添付ファイル名", false, 250, 250}, {"送信者", false, 200, 200},
    {"ファイル属性", true, 100, 100}, {"番号", false, 50, 50},
};

std::string number(const std::optional<std::int64_t>& value) { return value ? std::to_string(*value) : std::string(); }

bool isFolder(int folder) { return folder >= kStateInbox && folder <= kStateTrash; }

}  // namespace

const char* folderName(int folder) { return folder >= 0 && folder < kFolderCount ? kFolderNames[folder] : ""; }

const ListColumn& mailListColumn(int column) { return kListColumns[column]; }

int mailListColumnWidth(int column, int folder) {
  return folder == kStateSent ? kListColumns[column].sentWidth : kListColumns[column].width;
}

const ListColumn& attachListColumn(int column) { return kAttachColumns[column]; }

const std::vector<MenuItem>& contextMenuItems(int menu) {
  static const std::vector<MenuItem> mail = {
      {kCmdMoveToTrash, "ゴミ箱へ移動"}, {kCmdDeleteRow, "&Delete Row(1件削除)"}, {0, "&Cancel(中止)"}};
  static const std::vector<MenuItem> back = {
      {kCmdBackToInbox, "受信箱へ戻す"}, {kCmdDeleteRow, "&Delete Row(1件削除)"}, {0, "Cancel(中止)"}};
  static const std::vector<MenuItem> junk = {{kCmdDeleteJunk, "全て削除"}, {0, "Cancel(中止)"}};
  static const std::vector<MenuItem> trash = {{kCmdDeleteTrash, "全て削除"}, {0, "Cancel(中止)"}};
  static const std::vector<MenuItem> save = {
      {kCmdSaveAttachment, "ファイル保存"}, {kCmdSaveAttachmentAsIs, "暗号のまま保存"}, {0, "Cancel(中止)"}};
  static const std::vector<MenuItem> none;
  switch (menu) {
    case kMenuListMail: return mail;
    case kMenuListJunk:
    case kMenuListTrash: return back;
    case kMenuTreeJunk: return junk;
    case kMenuTreeTrash: return trash;
    case kMenuAttachments: return save;
    default: return none;
  }
}

int listMenuFor(int folder) {
  switch (folder) {
    case kStateInbox:
    case kStateSent: return kMenuListMail;
    case kStateJunk: return kMenuListJunk;
    case kStateTrash: return kMenuListTrash;
    default: return 0;
  }
}

int treeMenuFor(int folder) {
  return folder == kStateJunk ? kMenuTreeJunk : folder == kStateTrash ? kMenuTreeTrash : 0;
}

namespace {

// Tells the listeners around a change of the whole list.
class ResetScope {
 public:
  explicit ResetScope(MailFolderModel& model) : model_(model) {
    if (model_.aboutToReset) model_.aboutToReset();
  }
  ~ResetScope() {
    if (model_.reset) model_.reset();
  }

 private:
  MailFolderModel& model_;
};

}  // namespace

void MailFolderModel::selectFolder(int folder) {
  const ResetScope scope(*this);
  folder_ = folder;
  rows_.clear();
  current_ = lastClicked_ = -1;
  from_.clear();
  to_.clear();
  hasColumns_ = folder == kFolderRoot || isFolder(folder);
  if (!isFolder(folder)) return;
  rows_ = doc_.ListFolder(folder);
  std::erase_if(rows_, [folder](const MailListRow& row) { return row.state != folder; });
  // Newest first; like a header click, this reverses the kept direction.
  // The table gives its rows in id order, so this is usually a reversal.
  const auto newer = [](const MailListRow& a, const MailListRow& b) { return a.id > b.id; };
  if (std::is_sorted(rows_.rbegin(), rows_.rend(), newer)) std::reverse(rows_.begin(), rows_.end());
  else std::stable_sort(rows_.begin(), rows_.end(), newer);
  descendingNext_ = !descendingNext_;
}

void MailFolderModel::showRows(std::vector<MailListRow> rows) {
  const ResetScope scope(*this);
  folder_ = kFolderSearch;
  rows_ = std::move(rows);
  current_ = lastClicked_ = -1;
  from_.clear();
  to_.clear();
  hasColumns_ = true;
}

std::string MailFolderModel::text(int row, int column) const {
  const MailListRow& r = rows_.at(static_cast<std::size_t>(row));
  switch (column) {
    case kColAttach: return r.attach;
    case kColSubject: return r.subject;
    case kColFrom: return r.addressFrom;
    case kColTo: return r.addressTo;
    // The inbox shows its dates in the sent folder's form (only the rows in
    // view are ever asked); sorting reads the shown text.
    case kColDate: return r.state == kStateInbox ? NormaliseInboxDate(r.date) : r.date;
    case kColSize: return number(r.size);
    case kColPriority: return number(r.priority);
    case kColRead: return number(r.read);
    case kColState:
      return folder_ == kFolderSearch && r.state && isFolder(static_cast<int>(*r.state))
                 ? localFromUtf8(folderName(static_cast<int>(*r.state)))
                 : number(r.state);
    case kColId: return std::to_string(r.id);
    default: return {};
  }
}

void MailFolderModel::sortBy(int column) {
  const bool descending = descendingNext_;
  descendingNext_ = !descendingNext_;
  if (column < 0 || column >= kMailListColumns || rows_.empty()) return;
  const ResetScope scope(*this);
  std::vector<std::size_t> order(rows_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  if (column == kColId) {
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return descending ? rows_[a].id > rows_[b].id : rows_[a].id < rows_[b].id;
    });
  } else {
    // The texts once, not at every comparison.
    std::vector<std::string> keys(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) keys[i] = text(static_cast<int>(i), column);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      const int c = compareLocalNoCase(keys[a], keys[b]);
      return descending ? c > 0 : c < 0;
    });
  }
  // The selection stays on its messages.
  std::vector<int> newIndex(rows_.size());
  std::vector<MailListRow> sorted;
  sorted.reserve(rows_.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    newIndex[order[i]] = static_cast<int>(i);
    sorted.push_back(std::move(rows_[order[i]]));
  }
  rows_ = std::move(sorted);
  if (current_ >= 0) current_ = newIndex[static_cast<std::size_t>(current_)];
  if (lastClicked_ >= 0) lastClicked_ = newIndex[static_cast<std::size_t>(lastClicked_)];
}

bool MailFolderModel::click(int row, bool& written) {
  written = false;
  if (folder_ == kFolderRoot || row < 0 || row >= rowCount()) return false;
  current_ = lastClicked_ = row;
  MailListRow& r = rows_[static_cast<std::size_t>(row)];
  from_ = r.addressFrom;
  to_ = r.addressTo;
  if (r.read == 1) {
    r.read = 0;
    doc_.MarkRead(r.id);
  }
  written = writeMessage(row);
  return true;
}

int MailFolderModel::rightClick(int row) {
  if (folder_ == kFolderRoot || row < 0 || row >= rowCount()) return 0;
  lastClicked_ = row;
  from_ = rows_[static_cast<std::size_t>(row)].addressFrom;
  to_ = rows_[static_cast<std::size_t>(row)].addressTo;
  return listMenuFor(folder_);
}

bool MailFolderModel::key(ListKey key) {
  if (rows_.empty()) return false;
  const int last = rowCount() - 1;
  switch (key) {
    case ListKey::Home: current_ = 0; break;
    case ListKey::End: current_ = last; break;
    case ListKey::Up: current_ = std::max(0, current_ - 1); break;
    case ListKey::Down: current_ = std::min(last, current_ + 1); break;
    default: return false;
  }
  // The display decrypts with the shown row's correspondent, so the
  // keyboard's row is the selection too.
  from_ = rows_[static_cast<std::size_t>(current_)].addressFrom;
  to_ = rows_[static_cast<std::size_t>(current_)].addressTo;
  return writeMessage(current_);
}

std::int64_t MailFolderModel::selectedId() const {
  const int row = current_ >= 0 ? current_ : lastClicked_;
  return row >= 0 && row < rowCount() ? rows_[static_cast<std::size_t>(row)].id : 0;
}

int MailFolderModel::selectedState() const {
  const int row = current_ >= 0 ? current_ : lastClicked_;
  if (row < 0 || row >= rowCount()) return folder_;
  const std::optional<std::int64_t>& state = rows_[static_cast<std::size_t>(row)].state;
  return state ? static_cast<int>(*state) : folder_;
}

bool MailFolderModel::writeMessage(int row) {
  return WriteMessageFile(doc_, id(row)) == 0;
}

void MailFolderModel::removeRow(int row) {
  if (rowAboutToBeRemoved) rowAboutToBeRemoved(row);
  rows_.erase(rows_.begin() + row);
  if (rowRemoved) rowRemoved();
  for (int* index : {&current_, &lastClicked_}) {
    if (*index == row) *index = -1;
    else if (*index > row) --*index;
  }
}

int MailFolderModel::moveToTrash() {
  const int row = lastClicked_;
  if (row < 0 || row >= rowCount()) return -1;
  const auto state = rows_[static_cast<std::size_t>(row)].state;
  if (state == kStateInbox || state == kStateSent) doc_.MoveMessage(id(row), kStateTrash);
  removeRow(row);
  return row;
}

int MailFolderModel::backToInbox() {
  const int row = lastClicked_;
  if (row < 0 || row >= rowCount()) return -1;
  const auto state = rows_[static_cast<std::size_t>(row)].state;
  if (state != kStateJunk && state != kStateTrash) return -1;
  doc_.MoveMessage(id(row), kStateInbox);
  removeRow(row);
  return row;
}

int MailFolderModel::deleteOne() {
  const int row = lastClicked_;
  if (row < 0 || row >= rowCount()) return -1;
  doc_.DeleteMessage(id(row));
  removeRow(row);
  return row;
}

bool MailFolderModel::deleteFolder(int folder) {
  if (folder != kStateJunk && folder != kStateTrash) return false;
  doc_.DeleteFolderContent(folder);
  if (folder_ == folder) {
    const ResetScope scope(*this);
    rows_.clear();
    current_ = lastClicked_ = -1;
    hasColumns_ = false;
  }
  return true;
}

std::array<std::string, kAttachListColumns> MailFolderModel::attachmentRow(int index, const std::string& fileName,
                                                                           const std::string& contentType) const {
  return {std::string(), index == 0 ? localFromUtf8("メール本文") : fileName, from_, contentType, std::to_string(index)};
}

}  // namespace zuv
