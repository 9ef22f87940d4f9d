#include "worker_progress.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <memory>

namespace zuv::ui {

namespace {

void run(const ProgressBox& box, QWidget* parent, std::atomic<bool>* cancel,
         const std::function<void(const WorkNote&)>& work) {
  QProgressDialog progress(box.label, cancel ? QStringLiteral("キャンセル") : QString(), 0,
                           static_cast<int>(box.total), parent);
  progress.setWindowTitle(box.title);
  progress.setWindowModality(Qt::ApplicationModal);
  progress.setMinimumDuration(0);
  progress.setAutoClose(false);
  if (cancel) {
    // A press on Cancel only asks the work to stop; the box goes with the
    // work, not before (the dialog's own cancel() would hide it).
    progress.setAutoReset(false);
    QObject::disconnect(&progress, &QProgressDialog::canceled, &progress, nullptr);
    QObject::connect(&progress, &QProgressDialog::canceled, &progress, [&progress, cancel] {
      cancel->store(true);
      progress.setLabelText(QStringLiteral("中止しています..."));
    });
  }
  progress.setValue(0);
  if (box.cancel) {
    progress.setCancelButtonText(QStringLiteral("キャンセル"));
    // Not QProgressDialog's own cancel, which would hide the box while the
    // work still runs.
    QObject::disconnect(&progress, SIGNAL(canceled()), &progress, SLOT(cancel()));
    QObject::connect(&progress, &QProgressDialog::canceled, &progress, box.cancel);
  }

  const QString label = box.label;
  const WorkNote tell = [&progress, label, cancel](std::size_t done, std::size_t total, const QString& current) {
    QMetaObject::invokeMethod(
        &progress,
        [&progress, label, done, total, current, cancel] {
          if (cancel && cancel->load()) return;
          progress.setMaximum(static_cast<int>(total));
          progress.setValue(static_cast<int>(done));
          QString text = total ? QStringLiteral("%1 %2 / %3").arg(label).arg(done).arg(total)
                               : QStringLiteral("%1 %2").arg(label).arg(done);
          if (!current.isEmpty()) text += QLatin1Char('\n') + current;
          progress.setLabelText(text);
        },
        Qt::QueuedConnection);
  };
  std::unique_ptr<QThread> worker(QThread::create([&] { work(tell); }));
  QEventLoop loop;
  QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
  worker->start();
  loop.exec();
  worker->wait();
  // Progress updates still queued refer to the box: run them before it goes.
  QCoreApplication::processEvents();
}

}  // namespace

void runWithProgress(const ProgressBox& box, QWidget* parent, const std::function<void(const WorkProgress&)>& work) {
  run(box, parent, nullptr, [&](const WorkNote& note) {
    work([&note](std::size_t done, std::size_t total) { note(done, total, QString()); });
  });
}

void runCancellableWithProgress(const ProgressBox& box, QWidget* parent, std::atomic<bool>& cancel,
                                const std::function<void(const WorkNote&)>& work) {
  run(box, parent, &cancel, work);
}

}  // namespace zuv::ui
