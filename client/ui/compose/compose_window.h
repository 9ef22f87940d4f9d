// The three windows mail is written in: a new message (menu 311), a reply
// (menu 310) and a crypted message addressed from the address book (menu
// 46). Each shows a To field, a Subject field and the body, in the system's
// fixed-pitch font, laid out in character cells: the labels at the left of
// rows 0 and 2, the fields from column 10, the body from row 4 down.
//
// To and Subject are filled once, when the window opens (empty, the
// replied message's From text, or the address book's current row); what the
// user types afterwards is never replaced.
//
// "送信" runs the encrypted send with the window's fields and the
// program's attachment list (which a delivery empties and a failed or
// cancelled send keeps); once its dialog is answered the send runs beside
// the windows behind a progress box with キャンセル. "ファイルを添付する"
// edits that list in the attachment dialog.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/child_window.h"
#include "core/app_settings.h"
#include "core/mail_store.h"
#include "compose/reply_source.h"
#include "crypt/encrypted_send.h"

class QLabel;
class QString;
class QLineEdit;
class QPlainTextEdit;

namespace zuv::ui {

enum class ComposeKind { NewMessage, Reply, CryptedMessage };

// What the compose windows share with the program.
struct ComposeContext {
  AppSettings& settings;
  Ui& ui;
  // The process-wide attachment list: filled by the attachment dialogs,
  // emptied at the end of every send.
  std::vector<std::string>& attachments;
  // "メールボックス" of the crypted-message window.
  std::function<void()> openMailBox;
  // How the send delivers (tests shorten the pause between tries).
  SendOptions sendOptions;
  // After a delivery: the sent folder shows the new message.
  std::function<void()> sent;
  // Asks an OK/Cancel question whose text may hold characters the local
  // encoding lacks; unset: through `ui`, converted.
  std::function<Answer(const QString& text)> askText;
};

class ComposeWindow : public ChildWindow {
  Q_OBJECT
 public:
  // `to`: the To text the window opens with (local encoding).
  ComposeWindow(ComposeKind kind, const std::string& to, ComposeContext& context, QWidget* parent = nullptr);
  // A reply to `source`: its subject with "Re: ", its text quoted (when it
  // was not encrypted) and the cursor in the body.
  ComposeWindow(const ReplySource& source, ComposeContext& context, QWidget* parent = nullptr);
  ~ComposeWindow() override;

  ComposeKind kind() const { return kind_; }
  QLineEdit* toEdit() const { return to_; }
  QLineEdit* subjectEdit() const { return subject_; }
  QPlainTextEdit* bodyEdit() const { return body_; }
  // The fields as the send reads them.
  ComposeView composeView() const;

  bool handles(int id) const override;
  void run(int id) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layOut();
  void send();
  void attach();

  ComposeKind kind_;
  ComposeContext& context_;
  std::string inReplyTo_, references_;
  std::unique_ptr<CSQMailBoxDoc> doc_;
  QLabel *toLabel_, *subjectLabel_;
  QLineEdit *to_, *subject_;
  QPlainTextEdit* body_;
};

// The menu resource of a kind of compose window.
int composeMenu(ComposeKind kind);

}  // namespace zuv::ui
