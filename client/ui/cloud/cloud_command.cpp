#include "cloud/cloud_command.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <filesystem>
#include <memory>

#include "app/command_ids.h"
#include "cloud/cloud_transfer.h"
#include "core/mail_store.h"
#include "crypt/cipher_cascade.h"
#include "gui_thread_ui.h"
#include "platform/local_encoding.h"

namespace zuv::ui {

CloudDialogKind cloudCommandOf(int id) {
  switch (id) {
    case cmd::kEncryptFolderUpload: return CloudDialogKind::EncryptFolders;
    case cmd::kDecryptDownload: return CloudDialogKind::DecryptFiles;
    case cmd::kDecryptFolderDownload: return CloudDialogKind::DecryptFolders;
    default: return CloudDialogKind::EncryptFiles;
  }
}

bool runCloudCommand(CloudDialogKind kind, const AppSettings& settings, Ui& ui, QWidget* parent) {
  namespace fs = std::filesystem;
  // The dialogs' file choosers may move the current folder; the work and
  // addhistory.dat belong to the start directory.
  const fs::path start = fs::current_path();
  CloudDialog dialog(kind, ui, parent);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  std::error_code ec;
  fs::current_path(start, ec);
  if (!accepted) return false;

  const bool encrypt = kind == CloudDialogKind::EncryptFiles || kind == CloudDialogKind::EncryptFolders;
  const CloudKind cloudKind = dialog.takesFolders() ? CloudKind::Folders : CloudKind::Files;
  const CloudSelection selection = dialog.selection();
  const QString label = encrypt ? QStringLiteral("暗号化しています...") : QStringLiteral("復号化しています...");

  QProgressDialog progress(label, QString(), 0, static_cast<int>(selection.paths.size()), parent);
  progress.setWindowTitle(dialog.windowTitle());
  progress.setWindowModality(Qt::ApplicationModal);
  progress.setMinimumDuration(0);
  progress.setAutoClose(false);
  progress.setValue(0);

  GuiThreadUi threadUi(ui, &progress);
  const TransferProgress tell = [&progress, label](std::size_t done, std::size_t total) {
    QMetaObject::invokeMethod(
        &progress,
        [&progress, label, done, total] {
          progress.setValue(static_cast<int>(done));
          progress.setLabelText(QStringLiteral("%1 %2 / %3").arg(label).arg(done).arg(total));
        },
        Qt::QueuedConnection);
  };
  std::unique_ptr<QThread> worker(QThread::create([&] {
    CSQMailBoxDoc doc(settings, threadUi);
    CipherCascade cascade(settings, threadUi, start);
    if (encrypt)
      EncryptForUpload(doc, cascade, selection, cloudKind, threadUi, tell);
    else
      DecryptForDownload(doc, cascade, selection, cloudKind, threadUi, tell);
  }));
  QEventLoop loop;
  QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
  worker->start();
  loop.exec();
  worker->wait();
  // Progress updates still queued refer to the box: run them before it goes.
  QCoreApplication::processEvents();
  return true;
}

}  // namespace zuv::ui
