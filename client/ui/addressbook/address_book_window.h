// The address book window: the form for one row on the left, the list of
// every row on the right, both over AddressBookModel (core), which holds
// every rule. The window only shows the model and passes clicks, keys and
// commands on to it. It opens its own connections to the databases.
#pragma once

#include <QTableWidget>
#include <functional>
#include <memory>

#include "app/child_window.h"
#include "core/address_book_model.h"
#include "core/app_settings.h"
#include "core/mail_store.h"

class QLineEdit;
class QPlainTextEdit;
class QSplitter;

namespace zuv::ui {

class AddressBookWindow : public ChildWindow {
  Q_OBJECT
 public:
  // `openCryptedMessage` opens a crypted-message window with the To text
  // of the current row (" <>" when no row is current).
  AddressBookWindow(const AppSettings& settings, Ui& ui, std::function<void(const std::string& to)> openCryptedMessage,
                    QWidget* parent = nullptr);
  ~AddressBookWindow() override;

  bool handles(int id) const override;
  void run(int id) override;

  AddressBookModel& model() { return *model_; }
  QTableWidget* list() const { return list_; }
  // The form's edit for AddrTbl column `column` (kAddrNotes: a QPlainTextEdit).
  QLineEdit* formEdit(int column) const;
  QPlainTextEdit* notesEdit() const { return notes_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* buildForm();
  void fillList();
  void showRow(int index);
  void showForm(const AddressRow& row);
  AddressRow formValues() const;
  // The message naming the first form field whose text is longer than the
  // field holds; empty when every text fits.
  QString tooLongEntry() const;
  // Whether the form may show another row (see mayReplaceForm).
  bool formMayGo();
  void afterMove();
  void contextMenu(const QPoint& pos);

  const AppSettings& settings_;
  Ui& ui_;
  std::unique_ptr<CSQMailBoxDoc> doc_;
  std::unique_ptr<AddressBookModel> model_;
  std::function<void(const std::string& to)> openCryptedMessage_;
  QSplitter* splitter_;
  QTableWidget* list_;
  QLineEdit* edits_[kAddrColumns] = {};
  QPlainTextEdit* notes_ = nullptr;
  bool filling_ = false;
  bool sized_ = false;
};

}  // namespace zuv::ui
