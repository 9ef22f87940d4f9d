#include "cloud/cloud_transfer.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "cloud/container.h"
#include "platform/file_io.h"
#include "platform/local_encoding.h"
#include "platform/paths.h"

namespace zuv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFallbackName = "part.bin";

std::string workNameOf(const std::string& path) {
  return sanitizeFileName(localName(nativePath(path).filename()), kFallbackName);
}

// Results (decrypted ones above all) are private copies.
bool copyInto(const std::string& from, const std::string& to) { return copyToPrivateFile(from, to); }

// Steps shared by both directions: the selection, the correspondent and
// the output folder. Nothing when the work cannot start (result says why).
std::optional<std::string> prepare(CSQMailBoxDoc& doc, const CloudSelection& selection, const char* defaultFolder,
                                   const char* nothingText, const char* unknownText, Ui& ui, TransferResult& result) {
  if (selection.paths.empty()) {
    ui.message(localFromUtf8(nothingText));
    result.outcome = TransferOutcome::NothingSelected;
    return std::nullopt;
  }
  if (doc.FindAddressRow(selection.address) == 0) {
    ui.message(localFromUtf8(unknownText));
    result.outcome = TransferOutcome::UnknownAddress;
    return std::nullopt;
  }
  const std::string folder = selection.outputFolder.empty() ? defaultFolder : selection.outputFolder;
  std::error_code ec;
  // The output folder is the user's (often a synchronised one): it is never
  // made here, so a mistyped name cannot scatter results elsewhere.
  if (!fs::is_directory(nativePath(folder), ec)) {
    ui.message(localFromUtf8("出力フォルダがありません。\n") + folder);
    result.outcome = TransferOutcome::NoOutputFolder;
    return std::nullopt;
  }
  return folder;
}

void tell(const TransferProgress& progress, const TransferResult& result, const CloudSelection& selection) {
  if (progress) progress(result.written.size() + result.failed.size(), selection.paths.size());
}

void finish(TransferResult& result) {
  if (result.outcome == TransferOutcome::Done && !result.failed.empty()) result.outcome = TransferOutcome::Incomplete;
}

}  // namespace

TransferResult EncryptForUpload(CSQMailBoxDoc& doc, CipherCascade& cascade, const CloudSelection& selection,
                                CloudKind kind, Ui& ui, const TransferProgress& progress) {
  TransferResult result;
  const auto folder = prepare(doc, selection, kDefaultEncryptFolder,
                              kind == CloudKind::Files ? "暗号化するファイルが選択されていません。"
                                                       : "暗号化するフォルダが選択されていません。",
                              "受信者のアドレスに誤りがあります。\n暗号化ソフトが利用できません。", ui, result);
  if (folder) {
    if (auto stages = cascade.LoadEncryptionStages(doc.CurrentAddressRow(), false)) {
      for (const std::string& path : selection.paths) {
        const std::string workName = workNameOf(path);
        const auto sealed = cascade.EncryptFile(*stages, path, workName);
        const std::string target = *folder + "\\" + workName;
        if (sealed && copyInto(*sealed, target))
          result.written.push_back(target);
        else
          result.failed.push_back(path);
        cascade.RemoveStageFiles(CascadeDirection::Encrypt, workName);
        tell(progress, result, selection);
      }
    } else {
      result.outcome = TransferOutcome::StagesRefused;
    }
  }
  // The containers were only ever a means to an end: gone in every case.
  if (kind == CloudKind::Folders) DeleteContainers(selection.paths);
  finish(result);
  return result;
}

TransferResult DecryptForDownload(CSQMailBoxDoc& doc, CipherCascade& cascade, const CloudSelection& selection,
                                  CloudKind kind, Ui& ui, const TransferProgress& progress) {
  TransferResult result;
  const auto folder =
      prepare(doc, selection, kDefaultDecryptFolder, "復号化するファイルが選択されていません。",
              kUnknownSenderText, ui, result);
  if (!folder) return result;
  const auto stages = cascade.LoadDecryptionStages(doc.CurrentAddressRow(), false);
  if (!stages) {
    result.outcome = TransferOutcome::StagesRefused;
    return result;
  }
  for (const std::string& path : selection.paths) {
    const std::string workName = workNameOf(path);
    const std::string target = *folder + "\\" + workName;
    std::optional<std::string> opened;
    if (copyInto(path, CipherCascade::StageFile(CascadeDirection::Decrypt, 5, workName)))
      opened = cascade.DecryptFile(*stages, workName, true);
    if (opened && copyInto(*opened, target))
      result.written.push_back(target);
    else
      result.failed.push_back(path);
    cascade.RemoveStageFiles(CascadeDirection::Decrypt, workName);
    tell(progress, result, selection);
  }
  // Only what this run wrote is unpacked: a container left in the output
  // folder by an earlier run must not pass for a failed decryption's result.
  if (kind == CloudKind::Folders && !UnpackContainers(result.written, *folder, ui))
    result.outcome = TransferOutcome::Incomplete;
  finish(result);
  return result;
}

std::string TransferSummary(const TransferResult& result, bool encrypted) {
  if (result.written.empty()) return {};
  constexpr std::size_t kShown = 10;
  std::string text = localFromUtf8(encrypted ? "暗号化が終わりました。" : "復号化が終わりました。") +
                     localFromUtf8("書き込んだファイル (") + std::to_string(result.written.size()) +
                     localFromUtf8(" 件):\n");
  for (std::size_t i = 0; i < result.written.size() && i < kShown; ++i)
    text += "  " + localName(fs::absolute(nativePath(result.written[i])).lexically_normal()) + "\n";
  if (result.written.size() > kShown)
    text += localFromUtf8("  ほか ") + std::to_string(result.written.size() - kShown) + localFromUtf8(" 件\n");
  if (!result.failed.empty())
    text += localFromUtf8("できなかったもの: ") + std::to_string(result.failed.size()) + localFromUtf8(" 件\n");
  return text;
}

}  // namespace zuv
