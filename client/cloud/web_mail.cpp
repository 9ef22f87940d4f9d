#include "cloud/web_mail.h"

#include "crypt/encrypted_display.h"
#include "mime/plain_display.h"
#include "platform/file_io.h"
#include "platform/local_encoding.h"
#include "platform/paths.h"

namespace zuv {

namespace {

constexpr const char* kQuestion = "暗号化しますか？";
constexpr const char* kQuestionCaption = "暗号化";
constexpr const char* kInstruction = "(ツール　ヤフーメールの表示　をクリックして)\n\n 添付ファイル(mdata05.bmp)を良く見てね。";
constexpr const char* kChanged = "メールの内容を変更しました。";
constexpr const char* kFinished = "暗号化終了\n\n WebEncryptフォルダー内の\n mdata05.bmp ファイルを添付して、\n送信して下さい。";
constexpr const char* kFinishedCaption = "暗号化終了";
constexpr const char* kNotRegistered = "受信者のアドレス帳への登録が無いので、\n\n暗号化はされません。";
constexpr const char* kFailedCaption = "暗号化失敗";
constexpr const char* kUnknownRecipient = "受信者がアドレス帳に設定されていません。\n暗号化ソフトが利用できません。";
constexpr const char* kNoResult =
    "暗号化できませんでした。\n\n WebEncryptフォルダーと、アドレス帳の暗号化ソフトと\nキーファイルを確認してください。";
constexpr const char* kNothingSelected = "復号化するファイル(mdata05.bmp)が \n選択されていません。";

void tell(Ui& ui, const char* utf8, const char* captionUtf8 = nullptr) {
  ui.message(localFromUtf8(utf8), captionUtf8 ? localFromUtf8(captionUtf8) : std::string(), Buttons::Ok);
}

// The steps after the question; the compose text stays in .\temp\mdata05.bmp
// whatever happens after it was written.
WebEncryptOutcome encryptComposeArea(CSQMailBoxDoc& doc, CipherCascade& cascade, const ComposePage& page, Ui& ui) {
  if (!page.recipient || !page.compose) return WebEncryptOutcome::Refused;
  ui.message(*page.compose, kComposeAreaId, Buttons::Ok);
  if (!writePrivateFile(kWebComposeFile, *page.compose)) return WebEncryptOutcome::Refused;
  if (doc.FindAddressRow(*page.recipient) == 0) {
    tell(ui, kUnknownRecipient);
    return WebEncryptOutcome::Refused;
  }
  const std::optional<StageList> stages = cascade.LoadEncryptionStages(doc.CurrentAddressRow(), false);
  if (!stages) return WebEncryptOutcome::Refused;
  // The user attaches whatever this file is: an earlier run's must not stay
  // behind looking like this one's.
  removeLocalFile(kWebEncryptResult);
  const std::optional<std::string> sealed = cascade.EncryptFile(*stages, kWebComposeFile, kCipherBodyName);
  const bool copied = sealed && copyToPrivateFile(*sealed, kWebEncryptResult);
  cascade.RemoveStageFiles(CascadeDirection::Encrypt, kCipherBodyName);
  if (!copied) {
    removeLocalFile(kWebEncryptResult);
    tell(ui, kNoResult, kFailedCaption);
    return WebEncryptOutcome::NoResult;
  }
  return WebEncryptOutcome::Encrypted;
}

}  // namespace

bool DoubleClickFlag::consume(BrowserEvent event) {
  if (event == BrowserEvent::NavigateComplete || !set_) return false;
  set_ = false;
  return true;
}

WebEncryptOutcome AnswerComposeDoubleClick(CSQMailBoxDoc& doc, CipherCascade& cascade, const ComposePage& page,
                                           const std::function<void(const std::string&)>& replaceCompose, Ui& ui) {
  if (ui.message(localFromUtf8(kQuestion), localFromUtf8(kQuestionCaption), Buttons::YesNo) != Answer::Yes)
    return WebEncryptOutcome::Declined;
  const WebEncryptOutcome outcome = encryptComposeArea(doc, cascade, page, ui);
  switch (outcome) {
    case WebEncryptOutcome::Encrypted:
      replaceCompose(localFromUtf8(kInstruction));
      tell(ui, kChanged, "OK");
      tell(ui, kFinished, kFinishedCaption);
      break;
    case WebEncryptOutcome::Refused:
      tell(ui, kNotRegistered, kFailedCaption);
      break;
    case WebEncryptOutcome::Declined:
    case WebEncryptOutcome::NoResult:
      break;
  }
  return outcome;
}

std::optional<std::string> ShowEncryptedWebMail(CSQMailBoxDoc& doc, CipherCascade& cascade,
                                                const std::vector<std::string>& paths, const std::string& address,
                                                Ui& ui) {
  if (paths.empty()) {
    tell(ui, kNothingSelected);
    return std::nullopt;
  }
  if (doc.FindAddressRow(address) == 0) {
    tell(ui, kUnknownSenderText);
    return std::nullopt;
  }
  const std::optional<StageList> stages = cascade.LoadDecryptionStages(doc.CurrentAddressRow(), false);
  if (!stages) return std::nullopt;
  bool last = false;
  for (const std::string& path : paths) {
    // Each entry's text replaces the one before; an entry that gives none
    // must not leave the previous entry's text to pass for its own.
    removeLocalFile(kBodyTextFile);
    const std::string workName = sanitizeFileName(localName(nativePath(path).filename()), kCipherBodyName);
    std::optional<std::string> opened;
    if (copyToPrivateFile(path, CipherCascade::StageFile(CascadeDirection::Decrypt, 5, workName)))
      opened = cascade.DecryptFile(*stages, workName, true);
    last = opened && replaceWithPrivateCopy(*opened, kBodyTextFile);
    cascade.RemoveStageFiles(CascadeDirection::Decrypt, workName);
  }
  if (!last) {
    removeLocalFile(kBodyTextFile);
    tell(ui, kDecryptFailedText);
    return std::nullopt;
  }
  return std::string(kBodyTextFile);
}

}  // namespace zuv
