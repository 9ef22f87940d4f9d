#include "mailbox/event_loop_download.h"

namespace zuv::ui {

EventLoopDownload::EventLoopDownload(const AppSettings& settings, CSQMailBoxDoc& doc, Ui& ui,
                                     net::Pop3Options options, QObject* parent)
    : QObject(parent), run_(std::make_unique<net::Pop3Run>(settings, doc, ui, options)) {
  silence_.setSingleShot(true);
  connect(&silence_, &QTimer::timeout, this, [this] { step(false, false, true); });
}

// Not called from a notifier's signal (owners delete a finished download
// later), so the notifiers can go at once.
EventLoopDownload::~EventLoopDownload() = default;

void EventLoopDownload::start() {
  run_->start();
  watch();
}

// Not while a step runs (its message box is modal, so the user cannot get
// here then).
void EventLoopDownload::cancel() {
  if (!running() || busy_) return;
  run_->cancel();
  watch();
}

// A step may show a message box, whose own event loop must not run the
// session again before the step has ended: the notifiers and the timer are
// off meanwhile.
void EventLoopDownload::step(bool readable, bool writable, bool silent) {
  if (busy_) return;
  busy_ = true;
  silence_.stop();
  for (auto* notifier : {reader_.get(), writer_.get()}) {
    if (notifier) notifier->setEnabled(false);
  }
  if (silent) run_->timedOut();
  else run_->ready(readable, writable);
  busy_ = false;
  watch();
}

// Follows the run after each step: the socket may have changed (the next
// address of a server) or closed, and writing is watched only while there
// is something to write.
void EventLoopDownload::watch() {
  if (run_->finished()) {
    unwatch();
    silence_.stop();
    if (!reported_) {
      reported_ = true;
      emit progress(run_->currentMessage(), run_->messageCount());
      emit finished(static_cast<int>(run_->outcome()));
    }
    return;
  }
  if (run_->fd() != fd_) {
    unwatch();
    fd_ = run_->fd();
    reader_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    writer_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
    connect(reader_.get(), &QSocketNotifier::activated, this, [this] { step(true, false); });
    connect(writer_.get(), &QSocketNotifier::activated, this, [this] { step(false, true); });
  }
  reader_->setEnabled(true);
  writer_->setEnabled(run_->wantsWrite());
  silence_.start(static_cast<int>(run_->waitLimit().count()));
  emit progress(run_->currentMessage(), run_->messageCount());
  // Bytes the TLS layer already holds raise no notifier.
  if (run_->readPending()) QTimer::singleShot(0, this, [this] { step(true, false); });
}

// A notifier may be the one whose signal is running: it is disabled now and
// deleted once control is back in the event loop.
void EventLoopDownload::unwatch() {
  for (auto* notifier : {&reader_, &writer_}) {
    if (!*notifier) continue;
    (*notifier)->setEnabled(false);
    (*notifier).release()->deleteLater();
  }
  fd_ = -1;
}

}  // namespace zuv::ui
