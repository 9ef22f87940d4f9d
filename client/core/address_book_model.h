// AddressBookModel: what the address book window knows, without the window.
//
// It keeps the list as the window shows it (one AddressRow per item, in list
// order), the current index, the row to delete with the selected-line flag,
// and the sort direction, and runs the window's commands on the document's
// address-book statements (CSQMailBoxDoc):
//   - load():        the list from "select * from AddrTbl", in table order
//   - select(i):     item i becomes the current row (form and AddressRow)
//   - newRow():      one empty row inserted and appended; refused while a
//                    row made this way is not yet registered
//   - registerForm(): the form's values written into the current item and
//                    the table (a pending new row gets its id here)
//   - click / deleteClicked(): the delete flow with its two messages
//   - sortBy(c):     header-click sort, ascending first, then alternating
// The list and the table change together only through these commands; a
// failed statement is not reported and the list keeps what was written to it.
//
// Never calls a window toolkit: messages go through Ui.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/address_book.h"
#include "core/mail_store.h"
#include "platform/ui.h"

namespace zuv {

// The 25 list columns: 0 name, 1 address, 2 org, 3..22 the stages, 23 notes,
// 24 the id.
inline constexpr int kAddrListColumns = 25;
inline constexpr int kAddrListIdColumn = 24;
// The AddrTbl column a list column shows.
int addrTableColumn(int listColumn);

// Compares two local-encoding texts ignoring the case of single-byte
// letters; a double-byte character (lead byte and trail byte) compares by
// its bytes, so its trail byte is never taken for a letter.
int compareLocalNoCase(std::string_view a, std::string_view b);

class AddressBookModel {
 public:
  AddressBookModel(CSQMailBoxDoc& doc, Ui& ui) : doc_(doc), ui_(ui) {}

  void load();

  int rowCount() const { return static_cast<int>(rows_.size()); }
  // -1 while no row is current.
  int currentIndex() const { return current_; }
  const AddressRow& row(int index) const { return rows_.at(static_cast<std::size_t>(index)); }
  // The text of list column `listColumn` of item `index`.
  const std::string& text(int index, int listColumn) const { return row(index).get(addrTableColumn(listColumn)); }

  // Makes item `index` current and copies it into the document's AddressRow;
  // false (nothing changes) for an index outside the list.
  bool select(int index);
  // One row down / up, never past the ends; false when there was no move.
  bool selectNext();
  bool selectPrevious();
  bool selectFirst() { return select(0); }
  bool selectLast() { return select(rowCount() - 1); }

  // A mouse click on item `index`: it becomes current and the row to
  // delete; a left click also sets the selected-line flag.
  void click(int index, bool leftButton);
  bool lineSelected() const { return lineSelected_; }
  int deleteIndex() const { return deleteIndex_; }

  // "新規作成": false while a new row is pending.
  bool newRow();
  // "編集結果登録" with the form's 24 values (and the id it shows). A form
  // typed while no row is current becomes a new row; an empty one is left.
  int registerForm(const AddressRow& form);
  // Before the form shows another row: when `form` differs from the row it
  // shows (typed and not registered), asks whether to register it. Yes
  // registers, No lets the typing go, Cancel keeps the form (false).
  bool mayReplaceForm(const AddressRow& form);
  // "&Delete Row(1件削除)": the two messages, then the deletion on OK.
  // True when a row was deleted.
  bool deleteClicked();
  // "アドレス帳の圧縮".
  int compact() { return doc_.CompactAddressBook(); }

  // A click on the header of list column `listColumn`.
  void sortBy(int listColumn);
  bool nextSortAscending() const { return ascending_; }

 private:
  CSQMailBoxDoc& doc_;
  Ui& ui_;
  std::vector<AddressRow> rows_;
  int current_ = -1;
  int deleteIndex_ = -1;
  bool lineSelected_ = false;
  bool ascending_ = true;
};

}  // namespace zuv
