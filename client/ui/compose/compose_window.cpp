/*
 * Implements the compose windows as ChildWindows whose menu comes from composeMenu. Three edits
 * are placed in character cells by layOut, which reruns on every resize. The window handles two
 * command ids: send builds a ComposeView and hands it, with the shared attachment list, to
 * SendComposedMessage, and attach edits that list in an AttachDialog. During a send, confirmed
 * work runs behind a progress box whose cancel ends the connection, and the worker's questions
 * come back to the windows' thread through a GuiThreadUi.
 */
#include "compose/compose_window.h"

#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextCursor>
#include <filesystem>

#include "app/command_ids.h"
#include "app/command_table.h"
#include "compose/attach_dialog.h"
#include "gui_thread_ui.h"
#include "net/cancellation.h"
#include "platform/local_encoding.h"
#include "text_codec.h"
#include "worker_progress.h"

namespace zuv::ui {

int composeMenu(ComposeKind kind) {
  switch (kind) {
    case ComposeKind::NewMessage: return kMenuNewMessage;
    case ComposeKind::Reply: return kMenuReply;
    case ComposeKind::CryptedMessage: return kMenuCryptedMessage;
  }
  // Reached only by a value outside the three enumerators; it falls back to the new-message menu.
  return kMenuNewMessage;
}

namespace {

constexpr char kSendingText[] = "メール送信中です、しばらくお待ちください。";

QString titleOf(ComposeKind kind) {
  switch (kind) {
    case ComposeKind::NewMessage: return QStringLiteral("新規メール");
    case ComposeKind::Reply: return QStringLiteral("返信");
    case ComposeKind::CryptedMessage: return QStringLiteral("暗号メール");
  }
  return {};
}

}  // namespace

ComposeWindow::ComposeWindow(ComposeKind kind, const std::string& to, ComposeContext& context, QWidget* parent)
    : ChildWindow(composeMenu(kind), parent),
      kind_(kind),
      context_(context),
      doc_(std::make_unique<CSQMailBoxDoc>(context.settings, context.ui)),
      toLabel_(new QLabel(QStringLiteral("宛　先:"), this)),
      subjectLabel_(new QLabel(QStringLiteral("件　名:"), this)),
      to_(new QLineEdit(this)),
      subject_(new QLineEdit(this)),
      body_(new QPlainTextEdit(this)) {
  setWindowTitle(titleOf(kind));
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // One fixed-pitch font for all five widgets keeps every character one cell wide, which layOut's
  // geometry depends on.
  for (QWidget* w : std::initializer_list<QWidget*>{toLabel_, subjectLabel_, to_, subject_, body_}) w->setFont(fixed);
  to_->setObjectName(QStringLiteral("to"));
  subject_->setObjectName(QStringLiteral("subject"));
  body_->setObjectName(QStringLiteral("body"));
  body_->setLineWrapMode(QPlainTextEdit::NoWrap);
  body_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  body_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Filled here, once: a repaint never puts the opening text back over
  // what the user typed.
  to_->setText(fromLocal(to));
  if (kind == ComposeKind::CryptedMessage && context_.openMailBox) {
    auto* mailBox = new QShortcut(QKeySequence(QStringLiteral("Ctrl+M")), this);
    // The shortcut works only while focus is inside this window, and it exists only for the
    // crypted window when openMailBox is set.
    mailBox->setContext(Qt::WidgetWithChildrenShortcut);
    connect(mailBox, &QShortcut::activated, this, [this] { context_.openMailBox(); });
  }
  resize(560, 380);
  layOut();
}

ComposeWindow::ComposeWindow(const ReplySource& source, ComposeContext& context, QWidget* parent)
    : ComposeWindow(ComposeKind::Reply, source.from, context, parent) {
  inReplyTo_ = source.messageId;
  references_ = source.references;
  subject_->setText(QString::fromStdString(replySubject(source.subject)));
  // Two line breaks go before the quote so the cursor, put at the start, sits above it; with
  // nothing to quote the body stays empty.
  if (!source.quoted.empty()) body_->setPlainText(QStringLiteral("\n\n") + QString::fromStdString(quotedText(source.quoted)));
  body_->moveCursor(QTextCursor::Start);
  body_->setFocus();
}

ComposeWindow::~ComposeWindow() = default;

void ComposeWindow::resizeEvent(QResizeEvent* event) {
  ChildWindow::resizeEvent(event);
  layOut();
}

void ComposeWindow::layOut() {
  const QFontMetrics metrics(to_->font());
  // Example: with '0' 8 px wide and rows 24 px high, the labels are 72 px wide at y 0 and 48, the
  // fields start at x 80, and the body starts at y 96.
  const int w = metrics.horizontalAdvance(QLatin1Char('0'));
  // A row is one line of the fixed font plus the edit's frame.
  const int h = to_->sizeHint().height();
  const int right = width();
  toLabel_->setGeometry(0, 0, 9 * w, h);
  subjectLabel_->setGeometry(0, 2 * h, 9 * w, h);
  // The max keeps widths at zero rather than negative when the window is narrower than ten cells.
  to_->setGeometry(10 * w, 0, std::max(0, right - 10 * w), h);
  subject_->setGeometry(10 * w, 2 * h, std::max(0, right - 10 * w), h);
  body_->setGeometry(0, 4 * h, right, std::max(0, height() - 4 * h));
}

ComposeView ComposeWindow::composeView() const {
  ComposeView view;
  // toStdString yields UTF-8, so the view's fields are UTF-8 although the To text arrived in the
  // local encoding.
  view.to = to_->text().toStdString();
  view.subject = subject_->text().toStdString();
  // The editor's lines: a text ending in a line end has an empty last line.
  const std::string body = body_->toPlainText().toStdString();
  // Example: "a\nb" gives "a" and "b"; an empty body gives one empty line.
  std::size_t start = 0;
  for (std::size_t nl; (nl = body.find('\n', start)) != std::string::npos; start = nl + 1)
    view.bodyLines.push_back(body.substr(start, nl - start));
  view.bodyLines.push_back(body.substr(start));
  view.inReplyTo = inReplyTo_;
  view.references = references_;
  return view;
}

bool ComposeWindow::handles(int id) const { return id == cmd::kSendMail || id == cmd::kAttachFile; }

void ComposeWindow::run(int id) {
  // The two ids are distinct, so a call runs at most one action.
  if (id == cmd::kSendMail) send();
  if (id == cmd::kAttachFile) attach();
}

void ComposeWindow::send() {
  Ui& ui = context_.ui;
  // The status shows before the send dialog, and it is cleared after the result message.
  ui.status(localFromUtf8(kSendingText));
  // The send dialog is answered here; the encryption and the delivery then
  // run on a thread of their own behind a progress box, so the windows keep
  // painting through a slow server, and its キャンセル ends the connection.
  GuiThreadUi workerUi(ui, this);
  net::Cancellation cancellation;
  SendOptions options = context_.sendOptions;
  options.cancellation = &cancellation;
  // The send calls this with its work once its dialog is answered; if the work never sets code,
  // the result stays kSendCancelled.
  options.runConfirmed = [this, &cancellation](const std::function<int()>& confirmed) {
    int code = kSendCancelled;
    const ProgressBox box{windowTitle(), QString::fromUtf8(kSendingText), 0, [&cancellation] { cancellation.cancel(); }};
    runWithProgress(box, this, [&](const WorkProgress&) { code = confirmed(); });
    return code;
  };
  // Asked from the send's thread; the box shows the characters themselves.
  options.askUtf8 = [this, &workerUi](const std::string& question) {
    // Cancel stands if nothing answers; askText is preferred because it receives the question as a
    // QString and keeps every character.
    Answer answer = Answer::Cancel;
    workerUi.run([&] {
      answer = context_.askText ? context_.askText(QString::fromStdString(question))
                                : context_.ui.message(localFromUtf8(question), {}, Buttons::OkCancel);
    });
    return answer;
  };
  // options refers to cancellation and workerUi on this stack frame, which outlive the call
  // because it returns only when the send ends.
  const int code = SendComposedMessage(composeView(), context_.attachments, context_.settings, *doc_, workerUi,
                                       options);
  // Every result code is shown, including a cancelled or failed send.
  ui.message("code number " + std::to_string(code) + " ");
  ui.status("");
  // The sent callback runs only after a delivery.
  if (code == kSendDelivered && context_.sent) context_.sent();
}

void ComposeWindow::attach() {
  // The dialog's file search may change the current folder; it is put back whatever the outcome,
  // and a failure to restore is ignored.
  const std::filesystem::path start = std::filesystem::current_path();
  AttachDialog dialog(context_.attachments, context_.ui, this);
  // Cancel leaves the shared attachment list as it was.
  if (dialog.exec() == QDialog::Accepted) context_.attachments = dialog.chosen();
  std::error_code ec;
  std::filesystem::current_path(start, ec);
}

}  // namespace zuv::ui
