// ファイル → "メールのインポート..." and "メールのエクスポート...": the
// mailbox window's way to bring mail in from an mbox file, a Maildir or .eml
// files, and to write a folder out as an mbox file or a Maildir. The user
// picks the kind and the place through the Ui, the work runs behind a
// progress box with Cancel (stopping between messages; what was stored
// stays stored), and the outcome is shown in one message box.
#pragma once

#include "core/app_settings.h"
#include "platform/ui.h"

class QWidget;

namespace zuv::ui {

// Imports into `folder` (1 to 4). True when anything was stored, so the
// list wants refreshing.
bool runImportCommand(const AppSettings& settings, Ui& ui, int folder, QWidget* parent);
// Exports `folder` (1 to 4).
void runExportCommand(const AppSettings& settings, Ui& ui, int folder, QWidget* parent);

}  // namespace zuv::ui
