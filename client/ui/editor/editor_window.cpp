#include "editor_window.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QFontDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/command_ids.h"
#include "app/command_table.h"
#include "app/window_placement.h"
#include "page_setup_dialog.h"
#include "page_text.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "text_codec.h"

namespace zuv::ui {

namespace {

// Tab stops are kept in dialog units: four to a character.
constexpr int kUnitsPerCharacter = 4;

}  // namespace

EditorWindow* EditorWindow::open(const std::string& path, EditorSettings& settings, Ui& ui, QPrinter& printer) {
  std::ifstream in(nativePath(path), std::ios::binary);
  if (!in) return nullptr;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto* window = new EditorWindow(path, fromLocal(bytes), settings, ui, printer);
  window->crLf_ = bytes.find("\r\n") != std::string::npos;
  return window;
}

EditorWindow::EditorWindow(const std::string& path, const QString& text, EditorSettings& settings, Ui& ui, QPrinter& printer)
    : ChildWindow(kMenuEditor), path_(path), settings_(settings), ui_(ui), printer_(printer), edit_(new QPlainTextEdit) {
  setWindowTitle(fromLocal(path));
  edit_->setObjectName(QStringLiteral("editor"));
  edit_->setPlainText(text);
  if (settings.screenFont.isSet()) edit_->setFont(settings.screenFont.toFont());
  setWordWrap(settings.wordWrap != 0);
  setTabStops(settings.tabStops);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(edit_);
  setFocusProxy(edit_);
}

void EditorWindow::showEvent(QShowEvent* event) {
  ChildWindow::showEvent(event);
  auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
  if (watching_ || !frame) return;
  watching_ = true;
  // The show state of the next editor window follows the last one the user
  // maximised or restored.
  connect(frame, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates, Qt::WindowStates now) {
    if (now & Qt::WindowMinimized) return;
    settings_.showCmd = (now & Qt::WindowMaximized) ? static_cast<int>(kShowMaximized) : static_cast<int>(kShowNormal);
  });
}

void EditorWindow::setWordWrap(bool on) {
  edit_->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  edit_->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  settings_.wordWrap = on ? 1 : 0;
}

void EditorWindow::setTabStops(int dialogUnits) {
  const double character = edit_->fontMetrics().horizontalAdvance(QLatin1Char('x'));
  edit_->setTabStopDistance(character * dialogUnits / kUnitsPerCharacter);
  settings_.tabStops = dialogUnits;
}

bool EditorWindow::handles(int id) const {
  switch (id) {
    case cmd::kFileSave: case cmd::kFileSaveAs: case cmd::kFilePrint: case cmd::kFilePrintPreview:
    case cmd::kEditUndo: case cmd::kEditCut: case cmd::kEditCopy: case cmd::kEditPaste: case cmd::kEditClear:
    case cmd::kEditFind: case cmd::kEditRepeat: case cmd::kEditReplace: case cmd::kEditSelectAll:
    case cmd::kWordWrap: case cmd::kTabStops: case cmd::kChooseFont:
      return true;
    default:
      return false;
  }
}

std::optional<bool> EditorWindow::checked(int id) const {
  if (id == cmd::kWordWrap) return settings_.wordWrap != 0;
  return std::nullopt;
}

void EditorWindow::run(int id) {
  switch (id) {
    case cmd::kFileSave: save(); break;
    case cmd::kFileSaveAs: {
      FileChoice choice;
      choice.save = true;
      choice.defaultName = path_;
      choice.filter = "Text File(*.txt)|*.txt|";
      choice.defaultExtension = "txt";
      if (auto chosen = ui_.chooseFile(choice)) {
        path_ = *chosen;
        setWindowTitle(fromLocal(path_));
        save();
      }
      break;
    }
    case cmd::kFilePrint: {
      QPrintDialog dialog(&printer_, this);
      if (dialog.exec() == QDialog::Accepted) print(printer_);
      break;
    }
    case cmd::kFilePrintPreview: {
      QPrintPreviewDialog preview(&printer_, this);
      connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { print(*p); });
      preview.exec();
      break;
    }
    case cmd::kEditUndo: edit_->undo(); break;
    case cmd::kEditCut: edit_->cut(); break;
    case cmd::kEditCopy:
      // With nothing selected the whole text is copied.
      if (edit_->textCursor().hasSelection()) {
        edit_->copy();
      } else {
        QGuiApplication::clipboard()->setText(edit_->toPlainText());
      }
      break;
    case cmd::kEditPaste: edit_->paste(); break;
    case cmd::kEditClear: edit_->textCursor().removeSelectedText(); break;
    case cmd::kEditFind: find(false); break;
    case cmd::kEditRepeat: find(true); break;
    case cmd::kEditReplace: replace(); break;
    case cmd::kEditSelectAll: edit_->selectAll(); break;
    case cmd::kWordWrap: setWordWrap(settings_.wordWrap == 0); break;
    case cmd::kTabStops: {
      TabStopsDialog dialog(settings_.tabStops / kUnitsPerCharacter, this);
      if (dialog.exec() == QDialog::Accepted && dialog.characters() > 0) setTabStops(dialog.characters() * kUnitsPerCharacter);
      break;
    }
    case cmd::kChooseFont: {
      bool ok = false;
      const QFont font = QFontDialog::getFont(&ok, edit_->font(), this);
      if (ok) {
        edit_->setFont(font);
        settings_.screenFont = FontEntry::fromFont(font);
        setTabStops(settings_.tabStops);
      }
      break;
    }
    default: break;
  }
}

bool EditorWindow::save() {
  // The edit shows line ends as '\n'; a file written with CR LF keeps them.
  QString text = edit_->toPlainText();
  if (crLf_) text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  // Written beside the document and renamed over it: a save that fails
  // half-way (a full disk) leaves the document as it was.
  if (!replaceWithBytes(path_, toLocal(text))) {
    ui_.message(toLocal(QStringLiteral("ファイル %1 を保存できません。").arg(fromLocal(path_))));
    return false;
  }
  edit_->document()->setModified(false);
  return true;
}

void EditorWindow::find(bool again) {
  if (!again || lastFind_.isEmpty()) {
    bool ok = false;
    const QString text = QInputDialog::getText(this, QStringLiteral("検索"), QStringLiteral("検索する文字列:"),
                                               QLineEdit::Normal, lastFind_, &ok);
    if (!ok || text.isEmpty()) return;
    lastFind_ = text;
  }
  if (edit_->find(lastFind_)) return;
  // From the end the search goes on at the top.
  const QTextCursor from = edit_->textCursor();
  edit_->moveCursor(QTextCursor::Start);
  if (edit_->find(lastFind_)) return;
  edit_->setTextCursor(from);
  ui_.message(toLocal(QStringLiteral("「%1」は見つかりません。").arg(lastFind_)), toLocal(QStringLiteral("検索")));
}

void EditorWindow::replace() {
  bool ok = false;
  const QString what = QInputDialog::getText(this, QStringLiteral("置換"), QStringLiteral("検索する文字列:"),
                                             QLineEdit::Normal, lastFind_, &ok);
  if (!ok || what.isEmpty()) return;
  const QString with = QInputDialog::getText(this, QStringLiteral("置換"), QStringLiteral("置換後の文字列:"),
                                             QLineEdit::Normal, {}, &ok);
  if (!ok) return;
  lastFind_ = what;
  // One edit of the document, not a new document: 元に戻す takes the
  // replacement back, and the history before it stays.
  QTextCursor cursor(edit_->document());
  cursor.beginEditBlock();
  cursor.select(QTextCursor::Document);
  cursor.insertText(edit_->toPlainText().replace(what, with));
  cursor.endEditBlock();
}

std::time_t EditorWindow::pageTime(int choice) const {
  std::error_code ec;
  const auto native = nativePath(path_);
  if (choice == kSystemTime || path_.empty() || !std::filesystem::exists(native, ec)) return std::time(nullptr);
  const auto written = std::filesystem::last_write_time(native, ec);
  if (ec) return std::time(nullptr);
  return std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
}

void EditorWindow::print(QPrinter& printer) {
  const QFont font = settings_.printFont.isSet() ? settings_.printFont.toFont() : edit_->font();
  const std::time_t headerTime = pageTime(settings_.headerTime), footerTime = pageTime(settings_.footerTime);
  const QString pathName = path_.empty() ? windowTitle() : fromLocal(path_);

  QPainter painter(&printer);
  painter.setFont(font);
  const QFontMetrics metrics(font, &printer);
  const int line = metrics.height();
  const QRect page(0, 0, printer.width(), printer.height());
  // A header takes its line, a quarter line down to the rule and a quarter
  // line of space; a footer the same upwards.
  const int headerHeight = settings_.header.isEmpty() ? 0 : line + line / 2;
  const int footerHeight = settings_.footer.isEmpty() ? 0 : line + line / 2;
  const QRect body = page.adjusted(0, headerHeight, 0, -footerHeight);

  QTextDocument document;
  document.setDefaultFont(font);
  document.documentLayout()->setPaintDevice(&printer);
  document.setDocumentMargin(0);
  document.setPlainText(edit_->toPlainText());
  document.setPageSize(body.size());
  const int pages = std::max(1, document.pageCount());

  for (int n = 1; n <= pages; ++n) {
    if (n > 1) printer.newPage();
    const QString header = expandPageText(settings_.header, n, pathName, headerTime);
    const QString footer = expandPageText(settings_.footer, n, pathName, footerTime);
    if (!header.isEmpty()) {
      painter.drawText(QRect(0, 0, page.width(), line), Qt::AlignLeft | Qt::AlignTop, header);
      painter.drawLine(0, line + line / 4, page.width(), line + line / 4);
    }
    if (!footer.isEmpty()) {
      painter.drawText(QRect(0, page.height() - line, page.width(), line), Qt::AlignLeft | Qt::AlignBottom, footer);
      painter.drawLine(0, page.height() - line - line / 4, page.width(), page.height() - line - line / 4);
    }
    painter.save();
    painter.translate(0, body.top() - (n - 1) * body.height());
    document.drawContents(&painter, QRectF(0, (n - 1) * body.height(), body.width(), body.height()));
    painter.restore();
  }
}

}  // namespace zuv::ui
