// MailFolderModel: what the mailbox window knows about its folder tree and
// message list, without the window.
//
// Folders are numbered as the tree's items: 0 the root "メール", then the
// MailTbl states 1 受信トレイ, 2 送信済みトレイ, 3 迷惑メール, 4 ごみ箱. The
// model keeps the folder shown, its rows (only the small columns: alldata is
// read one message at a time, when it is shown), the row last clicked or
// right-clicked with its From and To texts, the keyboard's current row and
// the direction of the next header-click sort, and runs the window's
// commands on the document's statements:
//   - selectFolder(f): the rows of folder f, newest (largest id) first; the
//                      root shows the property list instead
//   - click / rightClick / key: the selection; a click marks an unread row
//                      read (list and table); click and key write the
//                      message to .\temp\mimedata.txt for the display
//   - moveToTrash, backToInbox, deleteOne, deleteFolder, compact
//   - sortBy(c):       header-click sort, direction alternating
// Rows leave the list as they are moved or deleted; the list is read again
// only by selecting a folder. Statement failures are silent (the row still
// leaves the list; the next selection shows the true state).
//
// Never calls a window toolkit.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/mail_store.h"

namespace zuv {

inline constexpr int kFolderRoot = 0;
inline constexpr int kFolderCount = 5;  // the root and the four states
// Not a tree item: the list shows the hits of a search, from any folder.
inline constexpr int kFolderSearch = kFolderCount;

// Tree item texts (UTF-8), by folder number.
const char* folderName(int folder);

// The message list: ten columns, one table for every folder.
inline constexpr int kMailListColumns = 10;
enum MailListColumnIndex : int {
  kColAttach = 0, kColSubject, kColFrom, kColTo, kColDate, kColSize, kColPriority, kColRead, kColState, kColId
};
struct ListColumn {
  const char* title;  // UTF-8
  bool rightAligned;
  int width;          // inbox, junk, trash
  int sentWidth;      // sent
};
const ListColumn& mailListColumn(int column);
int mailListColumnWidth(int column, int folder);

// The attachment list: five columns, one row per part of the shown message.
inline constexpr int kAttachListColumns = 5;
const ListColumn& attachListColumn(int column);

// The root's property list: two columns, (name, value) rows.
inline constexpr const char* kPropertyTitles[2] = {"Property  ", "Value                                             "};
struct PropertyRow {
  const char* name;
  const char* value;
};
inline constexpr PropertyRow kPropertyRows[] = {{"Name", "Zuvenna"}, {"Version", "Version 2.0.0"}};

// Context menus: resource id and items (command id, UTF-8 text; id 0 only
// closes the menu).
inline constexpr int kMenuListMail = 171;   // inbox and sent rows
inline constexpr int kMenuListJunk = 316;
inline constexpr int kMenuListTrash = 317;
inline constexpr int kMenuTreeJunk = 315;
inline constexpr int kMenuTreeTrash = 32876;
inline constexpr int kMenuAttachments = 313;
struct MenuItem {
  int id;
  const char* text;
};
const std::vector<MenuItem>& contextMenuItems(int menu);
// The menu a right-click on a list row / a tree item opens; 0 for none.
int listMenuFor(int folder);
int treeMenuFor(int folder);

// Their commands.
inline constexpr int kCmdMoveToTrash = 32885;
inline constexpr int kCmdBackToInbox = 32877;
inline constexpr int kCmdDeleteRow = 32811;
inline constexpr int kCmdDeleteJunk = 32881;
inline constexpr int kCmdDeleteTrash = 32880;
inline constexpr int kCmdSaveAttachment = 32888;
inline constexpr int kCmdSaveAttachmentAsIs = 32902;

enum class ListKey { Home, End, Up, Down, PageUp, PageDown };

class MailFolderModel {
 public:
  explicit MailFolderModel(CSQMailBoxDoc& doc) : doc_(doc) {}

  // Folder 0 to 4; any other number shows nothing.
  void selectFolder(int folder);
  // The list shows `rows` (the hits of a search, from any folder, in their
  // order) as folder kFolderSearch: clicks, keys and the display work on
  // them as on a folder's rows, the state column names each row's folder,
  // and no row menu applies.
  void showRows(std::vector<MailListRow> rows);
  int folder() const { return folder_; }
  // The list has its columns (false after a folder was deleted, until the
  // next selection).
  bool hasColumns() const { return hasColumns_; }

  int rowCount() const { return static_cast<int>(rows_.size()); }
  // The text of a list cell (local encoding); the inbox's date normalised.
  std::string text(int row, int column) const;
  std::int64_t id(int row) const { return rows_.at(static_cast<std::size_t>(row)).id; }

  // A header click: sorts by `column`, descending when the kept direction
  // says so, then reverses the kept direction.
  void sortBy(int column);
  bool nextSortDescending() const { return descendingNext_; }

  // A left click on `row`: false (nothing happens) with the root selected
  // or outside the rows. Otherwise the row becomes current and remembered,
  // an unread row is marked read, and the message is written for display;
  // `written` tells whether that succeeded.
  bool click(int row, bool& written);
  // A right click: the menu to open (0 for none); the row is remembered.
  int rightClick(int row);
  // A key in the list: Home, End, Up, Down move the current row and write
  // its message (the read flag stays); the others do nothing. True when the
  // message was written.
  bool key(ListKey key);

  int currentRow() const { return current_; }
  int lastClicked() const { return lastClicked_; }
  // From and To of the row last clicked or right-clicked (for the display
  // and the reply window).
  const std::string& selectedFrom() const { return from_; }
  const std::string& selectedTo() const { return to_; }
  // The remembered row's message id, for the display; 0 when none.
  std::int64_t selectedId() const;
  // The folder of the remembered row (in a search, the row's own); the
  // folder shown when no row is remembered.
  int selectedState() const;

  // The context-menu commands, on the row last clicked. Each returns the
  // index of the row removed from the list, or -1.
  int moveToTrash();
  int backToInbox();
  int deleteOne();
  // "全て削除" of folder 3 or 4: its rows leave the table; the list, when it
  // shows that folder, loses its rows and columns. False for another folder.
  bool deleteFolder(int folder);
  int compact() { return doc_.CompactMailBox(); }

  // One row of the attachment list for part `index` of the shown message.
  std::array<std::string, kAttachListColumns> attachmentRow(int index, const std::string& fileName,
                                                             const std::string& contentType) const;

  // Told around every change of the rows (a view keeps its place): a row
  // leaving the list, and a change of the whole list.
  std::function<void(int row)> rowAboutToBeRemoved;
  std::function<void()> rowRemoved;
  std::function<void()> aboutToReset;
  std::function<void()> reset;

 private:
  bool writeMessage(int row);
  void removeRow(int row);

  CSQMailBoxDoc& doc_;
  int folder_ = -1;
  bool hasColumns_ = false;
  std::vector<MailListRow> rows_;
  int current_ = -1;
  int lastClicked_ = -1;
  std::string from_, to_;
  bool descendingNext_ = true;
};

}  // namespace zuv
