// The address book's key commands: "暗号鍵を作成...", "鍵パッケージを書き
// 出す..." and "鍵パッケージを読み込む...". Each opens its dialog
// (key_dialogs.h) and hands the values to the keys library; the passphrase
// derivation runs beside the event loop behind a progress box. Results and
// refusals reach the user through the Ui; neither a key nor the passphrase
// is ever part of a message.
#pragma once

#include <QString>
#include <functional>
#include <string>

#include "core/app_settings.h"
#include "core/mail_store.h"
#include "platform/ui.h"

class QDialog;
class QWidget;

namespace zuv::ui {

// Tests answer the dialogs through this: when set, it is called instead of
// exec() and returns the dialog's result.
inline std::function<int(QDialog&)> keyDialogHook;

// Runs command kAddrMakeKeys, kAddrExportKeys or kAddrImportKeys for the
// document's current row (`rowSelected`: whether there is one); true when
// the address book changed.
bool runKeyCommand(int id, QWidget* parent, CSQMailBoxDoc& doc, Ui& ui, const AppSettings& settings, bool rowSelected);

// Each returns true when the address book changed.
bool makeKeys(QWidget* parent, CSQMailBoxDoc& doc, Ui& ui, const std::string& address, const std::string& name);
bool exportKeyPackage(QWidget* parent, CSQMailBoxDoc& doc, Ui& ui, const AppSettings& settings,
                      const std::string& address);
bool importKeyPackage(QWidget* parent, CSQMailBoxDoc& doc, Ui& ui);

}  // namespace zuv::ui
