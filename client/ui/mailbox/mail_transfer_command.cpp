#include "mailbox/mail_transfer_command.h"

#include <QCoreApplication>
#include <atomic>
#include <filesystem>
#include <optional>
#include <string>

#include "core/mail_folder_model.h"
#include "core/mail_store.h"
#include "gui_thread_ui.h"
#include "mime/mail_export.h"
#include "mime/mail_import.h"
#include "platform/ascii_case.h"
#include "platform/local_encoding.h"
#include "platform/paths.h"
#include "worker_progress.h"

namespace zuv::ui {

namespace {

// Texts are written here in UTF-8 and go to the Ui in the local encoding.
std::string local(const char* utf8) { return localFromUtf8(utf8); }

QString fromLocal(const std::string& text) { return QString::fromStdString(utf8FromLocal(text)); }

// Yes: a file, No: a folder, nothing: cancelled.
std::optional<bool> askFileOrFolder(Ui& ui, const char* question, const char* caption) {
  switch (ui.message(local(question), local(caption), Buttons::YesNoCancel)) {
    case Answer::Yes:
      return true;
    case Answer::No:
      return false;
    default:
      return std::nullopt;
  }
}

bool isMaildir(const std::string& folder) {
  std::error_code ec;
  const std::filesystem::path root = nativePath(folder);
  return std::filesystem::is_directory(root / "cur", ec) || std::filesystem::is_directory(root / "new", ec);
}

bool isEml(const std::string& file) { return file.size() > 4 && lowerAscii(file.substr(file.size() - 4)) == ".eml"; }

// The first failures are named in the closing message; the rest are counted.
constexpr std::size_t kFailuresNamed = 5;

}  // namespace

bool runImportCommand(const AppSettings& settings, Ui& ui, int folder, QWidget* parent) {
  constexpr const char* kCaption = "メールのインポート";
  const std::optional<bool> file = askFileOrFolder(
      ui, "ファイル (mbox または .eml) から読み込みますか？\n「いいえ」でフォルダ (Maildir または .eml のフォルダ) を選びます。",
      kCaption);
  if (!file) return false;
  std::optional<std::string> source;
  if (*file) {
    FileChoice choice;
    choice.title = local(kCaption);
    choice.filter = local("メール (*.mbox;*.mbx;*.eml)|*.mbox;*.mbx;*.eml|すべてのファイル (*.*)|*.*");
    source = ui.chooseFile(choice);
  } else {
    source = ui.chooseFolder(local(kCaption));
  }
  if (!source) return false;

  std::atomic<bool> cancel{false};
  ImportResult result;
  std::vector<std::string> failures;
  GuiThreadUi threadUi(ui, QCoreApplication::instance());
  runCancellableWithProgress({QString::fromUtf8(kCaption), QStringLiteral("取り込んだメール")}, parent, cancel,
                             [&](const WorkNote& note) {
                               CSQMailBoxDoc doc(settings, threadUi);
                               if (!doc.IsMailOpen()) return;
                               MailImporter importer(doc, threadUi, folder, [&](const ImportStep& step) {
                                 if (step.outcome == ImportOutcome::Failed) failures.push_back(step.problem);
                                 note(step.position, 0, fromLocal(step.subject));
                                 return !cancel.load();
                               });
                               if (!*file) {
                                 result = isMaildir(*source) ? importer.importMaildir(*source)
                                                             : importer.importFiles({*source});
                               } else {
                                 result = isEml(*source) ? importer.importFiles({*source})
                                                         : importer.importMbox(*source);
                               }
                             });
  std::string text;
  if (!result.problem.empty()) {
    text = *source + ": " + result.problem;
  } else {
    text = local((std::to_string(result.stored) + " 通を取り込みました。").c_str());
    if (result.skipped) text += local(("\n" + std::to_string(result.skipped) + " 通は取り込み済みでした。").c_str());
    if (result.stopped) text += local("\n途中で中止しました。");
    if (result.failed) {
      text += local(("\n" + std::to_string(result.failed) + " 通は取り込めませんでした:").c_str());
      for (std::size_t i = 0; i < failures.size() && i < kFailuresNamed; ++i) text += "\n  " + failures[i];
    }
  }
  ui.message(text, local(kCaption), Buttons::Ok);
  return result.stored > 0;
}

void runExportCommand(const AppSettings& settings, Ui& ui, int folder, QWidget* parent) {
  constexpr const char* kCaption = "メールのエクスポート";
  const std::optional<bool> file = askFileOrFolder(
      ui, "mbox ファイルに書き出しますか？\n「いいえ」で Maildir のフォルダを選びます。", kCaption);
  if (!file) return;
  std::optional<std::string> target;
  if (*file) {
    FileChoice choice;
    choice.save = true;
    choice.title = local(kCaption);
    choice.defaultName = local(folderName(folder)) + ".mbox";
    choice.filter = local("mbox (*.mbox)|*.mbox|すべてのファイル (*.*)|*.*");
    choice.defaultExtension = "mbox";
    target = ui.chooseFile(choice);
  } else {
    target = ui.chooseFolder(local(kCaption));
  }
  if (!target) return;

  std::atomic<bool> cancel{false};
  ExportResult result;
  GuiThreadUi threadUi(ui, QCoreApplication::instance());
  runCancellableWithProgress({QString::fromUtf8(kCaption), QStringLiteral("書き出したメール")}, parent, cancel,
                             [&](const WorkNote& note) {
                               CSQMailBoxDoc doc(settings, threadUi);
                               if (!doc.IsMailOpen()) return;
                               const ExportListener listener = [&](std::size_t done, std::size_t total) {
                                 note(done, total, QString());
                                 return !cancel.load();
                               };
                               result = *file ? ExportMbox(doc, folder, *target, listener)
                                              : ExportMaildir(doc, folder, *target, listener);
                             });
  std::string text;
  if (!result.problem.empty()) {
    text = *target + ": " + result.problem;
  } else if (result.stopped) {
    text = local(*file ? "中止しました。ファイルは作られていません。" : "途中で中止しました。");
  } else {
    text = local((std::to_string(result.written) + " 通を書き出しました。").c_str());
  }
  ui.message(text, local(kCaption), Buttons::Ok);
}

}  // namespace zuv::ui
