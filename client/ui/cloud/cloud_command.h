// The four cloud commands of the mailbox window's "暗号(クラウド)ツール"
// menu: the dialog, then the transfer. The transfer (cipher tools, possibly
// a large folder) runs on a thread of its own; the windows stay responsive
// behind a modal progress box that counts the entries done, and every
// message and question of the transfer is shown on the windows' thread.
#pragma once

#include "cloud/cloud_dialog.h"
#include "core/app_settings.h"

class QWidget;

namespace zuv::ui {

// 32863, 2006, 32860, 2007 -> the dialog kind.
CloudDialogKind cloudCommandOf(int id);

// Runs the command: false when the dialog was cancelled.
bool runCloudCommand(CloudDialogKind kind, const AppSettings& settings, Ui& ui, QWidget* parent);

}  // namespace zuv::ui
