#include "mailbox/mail_search_bar.h"

#include <QKeyEvent>
#include <QSignalBlocker>
#include <QTimer>

#include "search/mail_index.h"
#include "worker_progress.h"

namespace zuv::ui {
namespace {

// Hits listed at most: more than anyone reads, few enough to list at once.
constexpr int kMaxHits = 1000;
// A pause in typing this long starts the search.
constexpr int kTypingPauseMs = 150;
// Below this many messages to index, indexing is quick enough to need no box.
constexpr std::int64_t kQuietIndexing = 100;

}  // namespace

MailSearchBar::MailSearchBar(const AppSettings& settings, CSQMailBoxDoc& doc, QWidget* parent)
    : QLineEdit(parent), settings_(settings), doc_(doc), index_(std::make_unique<MailIndex>()), typing_(new QTimer(this)) {
  setObjectName(QStringLiteral("mailSearch"));
  setPlaceholderText(QStringLiteral("検索 (Ctrl+F)"));
  setClearButtonEnabled(true);
  typing_->setSingleShot(true);
  typing_->setInterval(kTypingPauseMs);
  connect(typing_, &QTimer::timeout, this, &MailSearchBar::search);
  connect(this, &QLineEdit::textChanged, this, [this] { typing_->start(); });
  connect(this, &QLineEdit::returnPressed, this, [this] {
    typing_->stop();
    search();
  });
}

MailSearchBar::~MailSearchBar() = default;

void MailSearchBar::prepareIndex() {
  if (prepared_) return;
  prepared_ = true;
  if (!index_->open(settings_)) return;
  const std::int64_t pending = index_->pendingCount();
  if (pending < kQuietIndexing) {
    index_->sync();
    return;
  }
  // The index is used by the worker alone until the box closes.
  runWithProgress({QStringLiteral("検索"), QStringLiteral("検索用の索引を作成しています..."),
                   static_cast<std::size_t>(pending)},
                  window(), [this](const WorkProgress& tell) {
                    index_->sync([&tell](std::int64_t done, std::int64_t total) {
                      tell(static_cast<std::size_t>(done), static_cast<std::size_t>(total));
                      return true;
                    });
                  });
}

void MailSearchBar::reset() {
  const QSignalBlocker quiet(this);
  typing_->stop();
  clear();
  active_.clear();
}

void MailSearchBar::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && !text().isEmpty()) {
    clear();
    typing_->stop();
    search();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void MailSearchBar::search() {
  const QString query = text().trimmed();
  if (query.isEmpty()) {
    if (active_.isEmpty()) return;
    active_.clear();
    emit cleared();
    return;
  }
  prepareIndex();
  active_ = query;
  std::vector<MailListRow> rows;
  for (const SearchHit& hit : index_->search(query.toStdString(), std::nullopt, kMaxHits)) {
    if (std::optional<MailListRow> row = doc_.ListRow(hit.id)) rows.push_back(std::move(*row));
  }
  emit hitsFound(rows);
}

}  // namespace zuv::ui
