/*
 * Shows the address book as a child window, with an edit form and a table of every row side by
 * side in a splitter; the window owns both the document and the model built on it. The model holds
 * the rows and the current index. The window only mirrors them: fillList rebuilds the table, and
 * afterMove copies the current row into the form. Every move of the selection, by mouse, key or
 * command, first asks formMayGo, then asks the model to move, then calls afterMove. filling_ keeps
 * the table's own selection signal from echoing back during those redraws. The three key commands
 * are handed to runKeyCommand, and the list is then reloaded.
 */
#include "address_book_window.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QVBoxLayout>

#include "addressbook/address_book_keys.h"
#include "app/command_ids.h"
#include "core/chosen_paths.h"
#include "local_limit.h"
#include "text_codec.h"
#include "platform/local_encoding.h"

namespace zuv::ui {

namespace {

struct ListColumn {
  const char* header;
  int width;
};
// One header and width per list column, in the order the model's text(row, column) returns them.
const ListColumn kListColumns[kAddrListColumns] = {
    {"名前", 100},    {"ﾒｰﾙｱﾄﾞﾚｽ", 120}, {"組織", 60},    {"暗号化1", 60}, {"暗号鍵1", 60}, {"暗号化2", 60},
    {"暗号鍵2", 60},  {"暗号化3", 60},  {"暗号鍵3", 60}, {"暗号化4", 60}, {"暗号鍵4", 60}, {"暗号化5", 60},
    {"暗号鍵5", 60},  {"復号化1", 60},  {"復号鍵1", 60}, {"復号化2", 60}, {"復号鍵2", 60}, {"復号化3", 60},
    {"復号鍵3", 60},  {"復号化4", 60},  {"復号鍵4", 60}, {"復号化5", 60}, {"復号鍵5", 60}, {"備考", 60},
    {"ID", 40},
};

// The six small row images, drawn once: a card in one of six colours.
QIcon rowImage(int index) {
  // Called for every first-column item. The colours cycle by index modulo 6, and fillList passes
  // row + 1, so row 0 takes the second colour.
  static const QColor colours[6] = {QColor(0x3a, 0x6e, 0xa5), QColor(0x4c, 0x9a, 0x2a), QColor(0xc0, 0x7a, 0x12),
                                    QColor(0x8e, 0x3b, 0x8e), QColor(0xb0, 0x30, 0x30), QColor(0x2a, 0x8a, 0x8a)};
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setBrush(colours[index % 6]);
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(1, 3, 14, 10, 2, 2);
  p.setBrush(Qt::white);
  p.drawEllipse(3, 5, 4, 4);
  return QIcon(pixmap);
}

}  // namespace

AddressBookWindow::AddressBookWindow(const AppSettings& settings, Ui& ui, std::function<void(const std::string& to)> openCryptedMessage,
                                     QWidget* parent)
    : ChildWindow(28, parent),
      settings_(settings),
      ui_(ui),
      doc_(std::make_unique<CSQMailBoxDoc>(settings, ui)),
      model_(std::make_unique<AddressBookModel>(*doc_, ui)),
      openCryptedMessage_(std::move(openCryptedMessage)) {
  setWindowTitle(QStringLiteral("SQAdBook"));
  // The form is the splitter's first pane and the list its second; showEvent sizes them in that
  // order.
  splitter_ = new QSplitter(Qt::Horizontal);
  splitter_->addWidget(buildForm());

  list_ = new QTableWidget(0, kAddrListColumns);
  list_->setObjectName(QStringLiteral("addressList"));
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->verticalHeader()->hide();
  list_->setIconSize(QSize(16, 16));
  for (int c = 0; c < kAddrListColumns; ++c) {
    list_->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromUtf8(kListColumns[c].header)));
    list_->setColumnWidth(c, kListColumns[c].width);
  }
  list_->horizontalHeader()->setSectionsClickable(true);
  // A header click re-sorts the model and redraws every row; fillList re-selects the current row
  // in its new place.
  connect(list_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
    model_->sortBy(column);
    fillList();
  });
  // Only the new current row is used. Changes made during fillList or afterMove are ignored
  // through filling_, and so is a change to the row that is already current.
  connect(list_, &QTableWidget::currentCellChanged, this, [this](int row) {
    if (!filling_ && row != model_->currentIndex()) showRow(row);
  });
  // Mouse presses arrive at the viewport and keys at the table itself, so both are filtered.
  list_->viewport()->installEventFilter(this);
  list_->installEventFilter(this);
  splitter_->addWidget(list_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter_);

  model_->load();
  fillList();
}

AddressBookWindow::~AddressBookWindow() = default;

QWidget* AddressBookWindow::buildForm() {
  auto* form = new QWidget;
  form->setObjectName(QStringLiteral("addressForm"));
  auto* grid = new QGridLayout(form);
  // Each edit is stored in edits_ at its column number, which showForm, tooLongEntry and
  // formValues index by. The max length only limits typing; registration still checks the
  // local-form length.
  auto edit = [this](int column) {
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(addrColumnInfo(column).name));
    e->setMaxLength(static_cast<int>(addrColumnInfo(column).entry));
    edits_[column] = e;
    return e;
  };
  int row = 0;
  grid->addWidget(new QLabel(QStringLiteral("右の窓から編集対象を選択")), row++, 0, 1, 5);
  const std::pair<const char*, int> heads[] = {{"名前", kAddrName}, {"電子ﾒｰﾙｱﾄﾞﾚｽ", kAddrAddress}, {"組織", kAddrOrg}};
  for (const auto& [label, column] : heads) {
    grid->addWidget(new QLabel(QString::fromUtf8(label)), row, 0);
    grid->addWidget(edit(column), row++, 1, 1, 4);
  }
  const char* captions[] = {"暗号化ｿﾌﾄ", "暗号化鍵", "復号化ｿﾌﾄ", "復号化鍵"};
  for (int c = 0; c < 4; ++c) grid->addWidget(new QLabel(QString::fromUtf8(captions[c])), row, c + 1);
  ++row;
  // Each stage's four edits lie two columns further on than the last stage's: stage 2 uses
  // kAddrEcPrg1 + 2, kAddrEcKey1 + 2, and so on, in grid columns 1 to 4.
  for (int stage = 0; stage < kCipherStages; ++stage) {
    grid->addWidget(new QLabel(QString::number(stage + 1)), row, 0);
    grid->addWidget(edit(kAddrEcPrg1 + 2 * stage), row, 1);
    grid->addWidget(edit(kAddrEcKey1 + 2 * stage), row, 2);
    grid->addWidget(edit(kAddrDcPrg1 + 2 * stage), row, 3);
    grid->addWidget(edit(kAddrDcKey1 + 2 * stage), row, 4);
    ++row;
  }
  grid->addWidget(new QLabel(QStringLiteral("備考")), row, 0);
  // The notes are multi-line and kept out of edits_, so the loops over edits_ stop before
  // kAddrNotes.
  notes_ = new QPlainTextEdit;
  notes_->setObjectName(QStringLiteral("notes"));
  notes_->setMaximumHeight(60);
  grid->addWidget(notes_, row++, 1, 1, 4);
  grid->addWidget(new QLabel(QStringLiteral("入力保存には、編集結果登録")), row++, 0, 1, 5);
  grid->setRowStretch(row, 1);
  return form;
}

QLineEdit* AddressBookWindow::formEdit(int column) const { return edits_[column]; }

void AddressBookWindow::showEvent(QShowEvent* event) {
  ChildWindow::showEvent(event);
  // Sized only on the first show, so later shows keep the user's split. At width 800 the form gets
  // 550 pixels and the list 250; the form never gets fewer than 20.
  if (sized_) return;
  sized_ = true;
  splitter_->setSizes({std::max(20, width() - 250), 250});
}

void AddressBookWindow::fillList() {
  // Rebuilds every item from the model; filling_ makes the table's current-cell changes during
  // this pass be ignored.
  filling_ = true;
  list_->setRowCount(model_->rowCount());
  for (int r = 0; r < model_->rowCount(); ++r) {
    for (int c = 0; c < kAddrListColumns; ++c) {
      auto* item = new QTableWidgetItem(fromLocal(model_->text(r, c)));
      if (c == 0) item->setIcon(rowImage(r + 1));
      list_->setItem(r, c, item);
    }
  }
  if (model_->currentIndex() >= 0) list_->selectRow(model_->currentIndex());
  filling_ = false;
}

void AddressBookWindow::showRow(int index) {
  // afterMove runs only when the model accepts the new row.
  if (model_->select(index)) afterMove();
}

bool AddressBookWindow::formMayGo() {
  // The model decides whether the form's values may be dropped. fillList runs whichever way it
  // answers.
  const bool go = model_->mayReplaceForm(formValues());
  // A registration on the way changed the list.
  fillList();
  return go;
}

void AddressBookWindow::afterMove() {
  const int index = model_->currentIndex();
  // With no current row, the form keeps whatever it shows.
  if (index < 0) return;
  showForm(model_->row(index));
  // selectRow fires currentCellChanged; filling_ stops that from calling showRow again.
  filling_ = true;
  list_->selectRow(index);
  filling_ = false;
}

void AddressBookWindow::showForm(const AddressRow& row) {
  // Relies on the line-edit columns running from kAddrName up to just before kAddrNotes.
  for (int c = kAddrName; c < kAddrNotes; ++c) edits_[c]->setText(fromLocal(row.get(c)));
  notes_->setPlainText(fromLocal(row.get(kAddrNotes)));
}

QString AddressBookWindow::tooLongEntry() const {
  const auto label = [](int column) {
    if (column == kAddrName) return QStringLiteral("名前");
    if (column == kAddrAddress) return QStringLiteral("電子ﾒｰﾙｱﾄﾞﾚｽ");
    if (column == kAddrOrg) return QStringLiteral("組織");
    if (column == kAddrNotes) return QStringLiteral("備考");
    // The stage columns run ecprg1, eckey1, ... ecprg5, eckey5, then dc.
    const int stage = (column - kAddrEcPrg1) % (2 * kCipherStages) / 2 + 1;
    const bool decrypt = column >= kAddrDcPrg1;
    const bool key = (column - kAddrEcPrg1) % 2 == 1;
    const char* kinds[2][2] = {{"暗号化ｿﾌﾄ", "暗号化鍵"}, {"復号化ｿﾌﾄ", "復号化鍵"}};
    return QStringLiteral("%1 %2").arg(QString::fromUtf8(kinds[decrypt][key])).arg(stage);
  };
  // Returns the first too-long field in column order, notes included, measured by local-form
  // length rather than by the edit's character count.
  for (int c = kAddrName; c <= kAddrNotes; ++c) {
    const QString text = c == kAddrNotes ? notes_->toPlainText() : edits_[c]->text();
    const int entry = static_cast<int>(addrColumnInfo(c).entry);
    if (localLength(text) > entry) return localLimitText(label(c), entry);
  }
  return {};
}

AddressRow AddressBookWindow::formValues() const {
  AddressRow row;
  auto entry = [](int column, const QString& text) {
    // Each value is converted to local form and cut to its entry size, so every value formValues
    // returns fits its column.
    return cutLocalText(toLocal(text), addrColumnInfo(column).entry);
  };
  for (int c = kAddrName; c < kAddrNotes; ++c) row.set(c, entry(c, edits_[c]->text()));
  row.set(kAddrNotes, entry(kAddrNotes, notes_->toPlainText()));
  // The id comes from the document's current row, not from the form, so a registration is tied to
  // the row the document has selected.
  row.set(kAddrId, doc_->CurrentAddressRow().id());
  return row;
}

bool AddressBookWindow::handles(int id) const {
  switch (id) {
    case cmd::kAddrNew:
    case cmd::kAddrRegister:
    case cmd::kAddrNext:
    case cmd::kAddrPrevious:
    case cmd::kAddrCompact:
    case cmd::kAddrDeleteRow:
    case cmd::kCryptedMessage:
    case cmd::kAddrMakeKeys:
    case cmd::kAddrExportKeys:
    case cmd::kAddrImportKeys:
      return true;
    default:
      return false;
  }
}

void AddressBookWindow::run(int id) {
  switch (id) {
    case cmd::kAddrNew:
      // A new row is made only once the current form may be left; the list is then redrawn to
      // include it.
      if (formMayGo() && model_->newRow()) {
        fillList();
        afterMove();
      }
      break;
    case cmd::kAddrRegister:
      // A text longer than its field would be cut: the user hears which
      // field and how much it holds, and the form stays as typed.
      if (const QString tooLong = tooLongEntry(); !tooLong.isEmpty()) {
        ui_.message(toLocal(tooLong), {}, Buttons::Ok);
        break;
      }
      // After registering, the list is always redrawn and the current row shown again, which may
      // now stand elsewhere in the list.
      model_->registerForm(formValues());
      fillList();
      afterMove();
      break;
    case cmd::kAddrNext:
      if (formMayGo() && model_->selectNext()) afterMove();
      break;
    case cmd::kAddrPrevious:
      if (formMayGo() && model_->selectPrevious()) afterMove();
      break;
    case cmd::kAddrCompact:
      // Compacting leaves the list as it is drawn.
      model_->compact();
      break;
    case cmd::kAddrDeleteRow:
      if (model_->deleteClicked()) {
        fillList();
        afterMove();
      }
      break;
    case cmd::kCryptedMessage:
      if (openCryptedMessage_) {
        const bool current = model_->currentIndex() >= 0;
        const AddressRow& row = doc_->CurrentAddressRow();
        // With no current row, the message is opened with an empty name and address.
        openCryptedMessage_(current ? CryptedMessageTo(row.get(kAddrName), row.get(kAddrAddress)) : CryptedMessageTo({}, {}));
      }
      break;
    case cmd::kAddrMakeKeys:
    case cmd::kAddrExportKeys:
    case cmd::kAddrImportKeys:
    {
      // The list is read again after the command: the row that was
      // selected stays selected, so the next key command finds it.
      const int at = model_->currentIndex();
      // After the reload, rows are matched again by id because indexes may shift. With no
      // selection, or when no row has that id, nothing is re-selected.
      const std::string selectedId = at >= 0 ? model_->row(at).id() : std::string();
      // Only a true result, meaning the address book changed, triggers the reload.
      if (runKeyCommand(id, this, *doc_, ui_, settings_, at >= 0)) {
        model_->load();
        fillList();
        for (int i = 0; i < model_->rowCount(); ++i) {
          if (!selectedId.empty() && model_->row(i).id() == selectedId && model_->select(i)) {
            afterMove();
            break;
          }
        }
      }
      break;
    }
    default:
      break;
  }
}

void AddressBookWindow::contextMenu(const QPoint& pos) {
  QMenu menu(QStringLiteral("Address List"), this);
  QAction* remove = menu.addAction(QStringLiteral("&Delete Row(1件削除)"));
  menu.addAction(QStringLiteral("&Cancel(中止)"));
  // Only the delete entry acts; the cancel entry and closing the menu both do nothing.
  if (menu.exec(pos) == remove) run(cmd::kAddrDeleteRow);
}

bool AddressBookWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_->viewport() && event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Every press on the viewport is consumed, so the table never moves the selection itself; the
    // model does.
    const int row = list_->rowAt(mouse->position().toPoint().y());
    // A click below the last item changes nothing.
    if (row < 0) return true;
    const bool left = mouse->button() == Qt::LeftButton;
    // A press on another row is swallowed when the form may not be left.
    if (row != model_->currentIndex() && !formMayGo()) return true;
    model_->click(row, left);
    afterMove();
    // A right click first selects its row, then offers the menu for it.
    if (mouse->button() == Qt::RightButton) contextMenu(mouse->globalPosition().toPoint());
    return true;
  }
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // These keys are consumed even when the move is refused or there is nowhere to go; other keys
    // pass on to ChildWindow.
    switch (key->key()) {
      case Qt::Key_Delete:
        run(cmd::kAddrDeleteRow);
        return true;
      case Qt::Key_Home:
        if (formMayGo() && model_->selectFirst()) afterMove();
        return true;
      case Qt::Key_End:
        if (formMayGo() && model_->selectLast()) afterMove();
        return true;
      case Qt::Key_Down:
        if (formMayGo() && model_->selectNext()) afterMove();
        return true;
      case Qt::Key_Up:
        if (formMayGo() && model_->selectPrevious()) afterMove();
        return true;
      default:
        break;
    }
  }
  return ChildWindow::eventFilter(watched, event);
}

}  // namespace zuv::ui
