#include "worker_progress.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <memory>

namespace zuv::ui {

void runWithProgress(const ProgressBox& box, QWidget* parent, const std::function<void(const WorkProgress&)>& work) {
  QProgressDialog progress(box.label, QString(), 0, static_cast<int>(box.total), parent);
  progress.setWindowTitle(box.title);
  progress.setWindowModality(Qt::ApplicationModal);
  progress.setMinimumDuration(0);
  progress.setAutoClose(false);
  progress.setValue(0);
  if (box.cancel) {
    progress.setCancelButtonText(QStringLiteral("キャンセル"));
    // Not QProgressDialog's own cancel, which would hide the box while the
    // work still runs.
    QObject::disconnect(&progress, SIGNAL(canceled()), &progress, SLOT(cancel()));
    QObject::connect(&progress, &QProgressDialog::canceled, &progress, box.cancel);
  }

  const QString label = box.label;
  const WorkProgress tell = [&progress, label](std::size_t done, std::size_t total) {
    QMetaObject::invokeMethod(
        &progress,
        [&progress, label, done, total] {
          progress.setValue(static_cast<int>(done));
          progress.setLabelText(QStringLiteral("%1 %2 / %3").arg(label).arg(done).arg(total));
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

}  // namespace zuv::ui
