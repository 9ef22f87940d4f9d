/*
 * Maps the cloud menu's command ids to dialog kinds and runs one command end to end. The dialog
 * runs modally, the current folder is put back, and on OK the encrypt or decrypt transfer runs
 * through runWithProgress with a GuiThreadUi. The mailbox document and cipher cascade are created
 * inside the work. A summary, if any, is shown afterwards.
 */
#include "cloud/cloud_command.h"

#include <QCoreApplication>
#include <filesystem>

#include "app/command_ids.h"
#include "cloud/cloud_transfer.h"
#include "core/mail_store.h"
#include "crypt/cipher_cascade.h"
#include "gui_thread_ui.h"
#include "platform/local_encoding.h"
#include "text_codec.h"
#include "worker_progress.h"

namespace zuv::ui {

CloudDialogKind cloudCommandOf(int id) {
  switch (id) {
    case cmd::kEncryptFolderUpload: return CloudDialogKind::EncryptFolders;
    case cmd::kDecryptDownload: return CloudDialogKind::DecryptFiles;
    case cmd::kDecryptFolderDownload: return CloudDialogKind::DecryptFolders;
    // Any id not listed, including an unknown one, opens the file encryption dialog.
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
  // Restored whether or not the dialog was accepted; a failure is ignored and leaves the folder
  // where the dialog left it.
  fs::current_path(start, ec);
  if (!accepted) return false;

  const bool encrypt = kind == CloudDialogKind::EncryptFiles || kind == CloudDialogKind::EncryptFolders;
  const CloudKind cloudKind = dialog.takesFolders() ? CloudKind::Folders : CloudKind::Files;
  const CloudSelection selection = dialog.selection();
  const QString label = encrypt ? QStringLiteral("暗号化しています...") : QStringLiteral("復号化しています...");

  GuiThreadUi threadUi(ui, QCoreApplication::instance());
  TransferResult result;
  // The progress box counts up to the number of selected paths.
  runWithProgress({dialog.windowTitle(), label, selection.paths.size()}, parent, [&](const WorkProgress& tell) {
    // Built inside the work so they speak only through threadUi; the cascade gets the start
    // directory rather than whatever folder is current.
    CSQMailBoxDoc doc(settings, threadUi);
    CipherCascade cascade(settings, threadUi, start);
    result = encrypt ? EncryptForUpload(doc, cascade, selection, cloudKind, threadUi, tell)
                     : DecryptForDownload(doc, cascade, selection, cloudKind, threadUi, tell);
  });
  // An empty summary shows no message.
  if (const std::string summary = TransferSummary(result, encrypt); !summary.empty())
    ui.message(summary, toLocal(dialog.windowTitle()));
  return true;
}

}  // namespace zuv::ui
