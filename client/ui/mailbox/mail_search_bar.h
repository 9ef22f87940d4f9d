// The mailbox window's search box: typing filters the message list to the
// messages of all four folders that hold every word typed (MailIndex: any
// substring, width, case and the JIS/CP932 twins aside), newest first; Esc
// or an emptied box gives the folder back. The index is brought up to date
// when the window first shows, behind a progress box when there is much to
// index, and follows the store by itself after that.
#pragma once

#include <QLineEdit>
#include <memory>
#include <vector>

#include "core/mail_store.h"

class QTimer;

namespace zuv {
class MailIndex;
}

namespace zuv::ui {

class MailSearchBar : public QLineEdit {
  Q_OBJECT
 public:
  MailSearchBar(const AppSettings& settings, CSQMailBoxDoc& doc, QWidget* parent = nullptr);
  ~MailSearchBar() override;

  // Opens the index and indexes what it lacks; a progress box when that is
  // much. Later calls do nothing.
  void prepareIndex();
  // Empties the box without a signal: the list shows a folder chosen.
  void reset();
  // The query of the hits shown; empty when the list shows a folder.
  const QString& activeQuery() const { return active_; }

 signals:
  // The rows of the hits, in the list's order.
  void hitsFound(const std::vector<zuv::MailListRow>& rows);
  // The box was emptied: the list should show a folder again.
  void cleared();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void search();

  const AppSettings& settings_;
  CSQMailBoxDoc& doc_;
  std::unique_ptr<MailIndex> index_;
  bool prepared_ = false;
  QTimer* typing_;
  QString active_;
};

}  // namespace zuv::ui
