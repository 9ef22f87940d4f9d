/*
 * Runs the address book's three key commands. Each command opens its dialog through runDialog, so
 * tests can answer the dialog in place of exec(). The typed passphrase is held in a
 * TypedPassphrase that zeroes its bytes on every return path. The slow sealing or opening of a
 * package goes through derive behind a progress box, and its results are read once derive returns.
 * Installs go through reportInstall, which is the only place a command can return true, and every
 * message goes through tell under one caption.
 */
#include "addressbook/address_book_keys.h"

#include <exception>
#include <optional>

#include "addressbook/key_dialogs.h"
#include "app/command_ids.h"
#include "keys/key_package.h"
#include "keys/key_store.h"
#include "platform/file_io.h"
#include "platform/local_encoding.h"
#include "text_codec.h"
#include "worker_progress.h"

namespace zuv::ui {

namespace {

// The caption of every message shown here, converted once to the local form that Ui::message is
// given.
const std::string kCaption = localFromUtf8("暗号鍵");

// When keyDialogHook is set, tests answer the dialog instead of the modal exec().
int runDialog(QDialog& dialog) { return keyDialogHook ? keyDialogHook(dialog) : dialog.exec(); }

void tell(Ui& ui, const std::string& utf8) { ui.message(localFromUtf8(utf8), kCaption, Buttons::Ok); }

// Wipes the passphrase's bytes when it goes.
struct TypedPassphrase {
  QByteArray bytes;
  // Zeroed on destruction, so the bytes this struct holds are overwritten however the function
  // leaves.
  ~TypedPassphrase() { bytes.fill('\0'); }
  std::string_view view() const { return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())); }
};

// The derivation takes about a second: it runs beside the windows.
template <class Work>
void derive(QWidget* parent, Work work) {
  // `work` is captured by reference, and the caller reads what it stored (package, problem,
  // opened) after this returns.
  runWithProgress({QStringLiteral("鍵パッケージ"), QStringLiteral("合言葉から鍵を作っています..."), 0}, parent,
                  [&work](const WorkProgress&) { work(); });
}

bool reportInstall(Ui& ui, const KeyInstallOutcome& outcome, const std::string& address) {
  // A Failed install shows its problem. Any result other than Done returns false with no further
  // message, and only Done tells where the keys were saved.
  if (outcome.result == KeyInstall::Failed) tell(ui, "暗号鍵を登録できませんでした: " + outcome.problem);
  if (outcome.result != KeyInstall::Done) return false;
  tell(ui, address + " の暗号鍵を keys/" + address + " に保存し、アドレス帳に登録しました。");
  return true;
}

}  // namespace

bool makeKeys(QWidget* parent, CSQMailBoxDoc& doc, Ui& ui, const std::string& address, const std::string& name) {
  KeyMakeDialog dialog(QString::fromStdString(address), parent);
  if (runDialog(dialog) != QDialog::Accepted) return false;
  // The address can be edited in the dialog, so the one chosen there, not the row's, is installed
  // and reported.
  const std::string chosen = dialog.address().toStdString();
  return reportInstall(ui, installCascadeKeys(doc, ui, chosen, name, makeCascadeKeys(dialog.stages()), keyDateToday()),
                       chosen);
}

bool exportKeyPackage(QWidget* parent, CSQMailBoxDoc& doc, Ui& ui, const AppSettings& settings,
                      const std::string& address) {
  // Exporting needs keys already stored for `address`; when there are none, the loader's problem
  // is shown.
  const LoadedKeys loaded = loadCascadeKeys(doc, address);
  if (!loaded.keys) {
    tell(ui, "鍵パッケージを作れません: " + loaded.problem);
    return false;
  }
  KeyPackageContent content;
  // The package carries the user's own address and name from the settings, converted from local
  // form to UTF-8, not the selected row's.
  content.address = utf8FromLocal(settings.mailAddress);
  content.name = utf8FromLocal(settings.senderName);
  content.keys = mirrored(*loaded.keys);
  if (content.address.empty()) {
    tell(ui, "自分のメールアドレスが設定されていません(SMTP の設定)。");
    return false;
  }
  KeyPackageDialog dialog(KeyPackageDialog::Mode::Export, ui, QString::fromStdString(address + ".zkp"), parent);
  if (runDialog(dialog) != QDialog::Accepted) return false;
  const TypedPassphrase passphrase{dialog.passphrase()};
  std::optional<std::string> package;
  std::string problem;
  // sealKeyPackage may throw. Its message is kept in `problem` and `package` stays empty, which
  // the check below reports.
  derive(parent, [&] {
    try {
      package = sealKeyPackage(content, passphrase.view());
    } catch (const std::exception& e) {
      problem = e.what();
    }
  });
  if (!package) {
    tell(ui, "鍵パッケージを作れません: " + problem);
    return false;
  }
  const std::string file = toLocal(dialog.file());
  if (!writePrivateFile(file, *package)) {
    tell(ui, "書き込めません: " + utf8FromLocal(file));
    return false;
  }
  tell(ui, "鍵パッケージを " + utf8FromLocal(file) + " に書き出しました。\n合言葉は電話など別の方法で伝えてください。");
  // False even on success, because writing a package changes nothing in the address book.
  return false;
}

bool importKeyPackage(QWidget* parent, CSQMailBoxDoc& doc, Ui& ui) {
  KeyPackageDialog dialog(KeyPackageDialog::Mode::Import, ui, {}, parent);
  if (runDialog(dialog) != QDialog::Accepted) return false;
  const std::string file = toLocal(dialog.file());
  // Reading is capped at kMaxPackageSize. An empty result, whatever its cause, is reported as a
  // file that cannot be read as a package.
  const std::optional<std::string> package = readSmallFile(file, kMaxPackageSize);
  if (!package) {
    tell(ui, "鍵パッケージとして読めません: " + utf8FromLocal(file));
    return false;
  }
  const TypedPassphrase passphrase{dialog.passphrase()};
  OpenedPackage opened;
  derive(parent, [&] { opened = openKeyPackage(*package, passphrase.view()); });
  // Any fault stops before installCascadeKeys, so nothing is written.
  if (opened.fault != PackageFault::None) {
    tell(ui, "鍵パッケージを読み込めませんでした。何も書き込んでいません。\n(" + packageFaultText(opened.fault) + ")");
    return false;
  }
  bool lossless = true;
  // installCascadeKeys is given the name in local form. When the name cannot be converted without
  // loss, an empty name is passed instead.
  const std::string name = localFromUtf8(opened.content.name, &lossless);
  return reportInstall(ui,
                       installCascadeKeys(doc, ui, opened.content.address, lossless ? name : std::string(),
                                          opened.content.keys, keyDateToday()),
                       opened.content.address);
}

bool runKeyCommand(int id, QWidget* parent, CSQMailBoxDoc& doc, Ui& ui, const AppSettings& settings, bool rowSelected) {
  const AddressRow& row = doc.CurrentAddressRow();
  // The address goes on as UTF-8, while the name stays in the row's local form, the same pair
  // importKeyPackage hands over. With no row selected, both are empty.
  const std::string address = rowSelected ? utf8FromLocal(row.get(kAddrAddress)) : std::string();
  switch (id) {
    case cmd::kAddrMakeKeys:
      return makeKeys(parent, doc, ui, address, rowSelected ? row.get(kAddrName) : std::string());
    case cmd::kAddrExportKeys:
      return exportKeyPackage(parent, doc, ui, settings, address);
    case cmd::kAddrImportKeys:
      return importKeyPackage(parent, doc, ui);
    default:
      return false;
  }
}

}  // namespace zuv::ui
