#include "core/address_book_model.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/local_encoding.h"

namespace zuv {

namespace {

unsigned char lowerAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

// The form's values without the id it only shows.
bool sameValues(const AddressRow& a, const AddressRow& b) {
  for (int c = 0; c < kAddrColumns; ++c) {
    if (c != kAddrId && a.get(c) != b.get(c)) return false;
  }
  return true;
}

}  // namespace

int addrTableColumn(int listColumn) { return listColumn == kAddrListIdColumn ? kAddrId : listColumn + 1; }

int compareLocalNoCase(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[j]);
    const bool da = isLocalLeadByte(ca) && i + 1 < a.size(), db = isLocalLeadByte(cb) && j + 1 < b.size();
    // A character is its lead byte (and trail byte): compare lead bytes or
    // single bytes first, folding only single-byte letters.
    const unsigned char ka = da ? ca : lowerAscii(ca), kb = db ? cb : lowerAscii(cb);
    if (ka != kb) return ka < kb ? -1 : 1;
    if (da != db) return da ? 1 : -1;
    if (da) {
      const auto ta = static_cast<unsigned char>(a[i + 1]), tb = static_cast<unsigned char>(b[j + 1]);
      if (ta != tb) return ta < tb ? -1 : 1;
    }
    i += da ? 2 : 1;
    j += db ? 2 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

void AddressBookModel::load() {
  rows_ = doc_.ListAddressRows();
  current_ = -1;
  deleteIndex_ = -1;
  lineSelected_ = false;
}

bool AddressBookModel::select(int index) {
  if (index < 0 || index >= rowCount()) return false;
  current_ = index;
  doc_.CurrentAddressRow() = row(index);
  return true;
}

bool AddressBookModel::selectNext() { return current_ + 1 < rowCount() && select(current_ + 1); }

bool AddressBookModel::selectPrevious() { return current_ > 0 && select(current_ - 1); }

void AddressBookModel::click(int index, bool leftButton) {
  if (!select(index)) return;
  deleteIndex_ = index;
  if (leftButton) lineSelected_ = true;
}

bool AddressBookModel::newRow() {
  if (doc_.NewRowPending()) return false;
  doc_.InsertEmptyAddressRow();
  // The new item shows no id until its row is registered.
  rows_.emplace_back();
  current_ = rowCount() - 1;
  doc_.CurrentAddressRow() = rows_.back();
  return true;
}

int AddressBookModel::registerForm(const AddressRow& form) {
  if (current_ < 0 || current_ >= rowCount()) {
    if (sameValues(form, AddressRow())) return 0;
    newRow();
  }
  AddressRow values = form;
  if (doc_.NewRowPending()) values.set(kAddrId, doc_.NewRowId());
  if (current_ >= 0 && current_ < rowCount()) rows_[static_cast<std::size_t>(current_)] = values;
  doc_.CurrentAddressRow() = values;
  return doc_.UpdateAddressRow(values);
}

bool AddressBookModel::mayReplaceForm(const AddressRow& form) {
  const bool shown = current_ >= 0 && current_ < rowCount();
  if (sameValues(form, shown ? row(current_) : AddressRow())) return true;
  switch (ui_.message(localFromUtf8("入力した内容はまだ登録されていません。\n登録しますか？"), {}, Buttons::YesNoCancel)) {
    case Answer::Yes:
      registerForm(form);
      return true;
    case Answer::No:
      return true;
    default:
      return false;
  }
}

bool AddressBookModel::deleteClicked() {
  if (!lineSelected_) {
    ui_.message("Line is not selected.", {}, Buttons::Ok);
    return false;
  }
  char text[96];
  std::snprintf(text, sizeof text, "Line %d is selected.\n\nSelected row will be deleted.", deleteIndex_);
  if (ui_.message(text, "Warning", Buttons::OkCancel) != Answer::Ok) return false;
  if (deleteIndex_ < 0 || deleteIndex_ >= rowCount()) return false;
  // An item whose id column is empty has no row to delete (atoi gives 0).
  doc_.DeleteAddressRow(std::atoll(row(deleteIndex_).id().c_str()));
  rows_.erase(rows_.begin() + deleteIndex_);
  lineSelected_ = false;
  if (current_ >= rowCount()) current_ = rowCount() - 1;
  return true;
}

void AddressBookModel::sortBy(int listColumn) {
  const int column = addrTableColumn(listColumn);
  const bool ascending = ascending_;
  std::stable_sort(rows_.begin(), rows_.end(), [&](const AddressRow& a, const AddressRow& b) {
    const int c = compareLocalNoCase(a.get(column), b.get(column));
    return ascending ? c < 0 : c > 0;
  });
  ascending_ = !ascending_;
}

}  // namespace zuv
