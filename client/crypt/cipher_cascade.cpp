#include "crypt/cipher_cascade.h"

#include <system_error>
#include <utility>
#include <vector>

#include "core/start_directory.h"
#include "platform/file_io.h"
#include "platform/local_encoding.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace zuv {

namespace fs = std::filesystem;

namespace {

// Stands in for a work name that has nothing usable left once made plain
// ("", "..", "....").
constexpr const char* kFallbackWorkName = "part.bin";

// An inactive stage: the input passed on unchanged. A missing input copies
// nothing (the output was removed beforehand, so nothing stale is left).
// Stage files hold plaintext at one end of the cascade, so they are private.
bool copyFile(const std::string& from, const std::string& to) { return copyToPrivateFile(from, to); }

bool nameTooLong(const std::string& name) { return name.size() > kMaxStageName; }

}  // namespace

CipherCascade::CipherCascade(const AppSettings& settings, Ui& ui, fs::path startDirectory)
    : settings_(settings), ui_(ui), startDirectory_(std::move(startDirectory)) {}

void CipherCascade::enterStartDirectory() const {
  std::error_code ec;
  fs::current_path(startDirectory_, ec);
}

std::optional<StageList> CipherCascade::LoadEncryptionStages(const AddressRow& row, bool groupOverride) const {
  return loadStages(row, groupOverride, CascadeDirection::Encrypt);
}

std::optional<StageList> CipherCascade::LoadDecryptionStages(const AddressRow& row, bool groupOverride) const {
  return loadStages(row, groupOverride, CascadeDirection::Decrypt);
}

std::optional<StageList> CipherCascade::loadStages(const AddressRow& row, bool groupOverride,
                                                   CascadeDirection direction) const {
  const bool encrypt = direction == CascadeDirection::Encrypt;
  StageList stages;
  if (groupOverride && settings_.groupMode == 1) {
    stages[0] = encrypt ? CipherStage{settings_.groupEncProgram, settings_.groupEncKey}
                        : CipherStage{settings_.groupDecProgram, settings_.groupDecKey};
  } else {
    for (int k = 1; k <= kCipherStages; ++k) {
      stages[static_cast<std::size_t>(k - 1)] = encrypt ? CipherStage{row.encProgram(k), row.encKey(k)}
                                                        : CipherStage{row.decProgram(k), row.decKey(k)};
    }
  }
  // The row's fields are short enough by construction; the group settings
  // may hold longer names, which a stage does not take.
  for (const CipherStage& stage : stages) {
    for (const std::string* name : {&stage.program, &stage.keyFile}) {
      if (!nameTooLong(*name)) continue;
      ui_.message(localFromUtf8("暗号化ソフトまたは鍵ファイルの名前が長すぎます（最大 63 文字）。\n\n") + *name, {},
                  Buttons::Ok);
      return std::nullopt;
    }
  }
  return stages;
}

std::string CipherCascade::StageFile(CascadeDirection direction, int folder, const std::string& workName) {
  const bool encrypt = direction == CascadeDirection::Encrypt;
  return CascadeFolder(encrypt, folder) + "\\" + sanitizeFileName(workName, kFallbackWorkName);
}

bool CipherCascade::runStage(const CipherStage& stage, const std::string& input, const std::string& output) const {
  // A tool that fails must not leave an earlier output to pass for its own.
  removeLocalFile(output);
  // Some tools create their output before they find the input damaged or
  // missing; a status other than 0 therefore discards whatever was written,
  // so an empty or partial file never travels on as the stage's result.
  // What the tool writes is plaintext at one end of the cascade.
  const PrivateFileMask privateOutput;
  const ProcessResult run =
      runAndWait({nativePath(stage.program), nativePath(stage.keyFile), nativePath(input), nativePath(output)});
  if (run.started && run.exitStatus != 0) removeLocalFile(output);
  return localFileExists(output);
}

std::optional<std::string> CipherCascade::EncryptFile(const StageList& stages, const std::string& sourcePath,
                                                      const std::string& workName) {
  enterStartDirectory();
  std::vector<std::string> files;
  for (int folder = 0; folder <= kCipherStages; ++folder)
    files.push_back(StageFile(CascadeDirection::Encrypt, folder, workName));
  for (int folder = 1; folder <= kCipherStages; ++folder) removeLocalFile(files[static_cast<std::size_t>(folder)]);

  // An ec0 file left by an interrupted run must never stand in for a source
  // that cannot be copied.
  std::error_code ec;
  const bool sourceIsStageFile = fs::equivalent(nativePath(sourcePath), nativePath(files[0]), ec);
  if (!sourceIsStageFile) {
    removeLocalFile(files[0]);
    if (!copyFile(sourcePath, files[0])) return std::nullopt;
  }

  for (int k = 1; k <= kCipherStages; ++k) {
    const CipherStage& stage = stages[static_cast<std::size_t>(k - 1)];
    const std::string& input = files[static_cast<std::size_t>(k - 1)];
    const std::string& output = files[static_cast<std::size_t>(k)];
    if (stage.active())
      runStage(stage, input, output);
    else
      copyFile(input, output);
    if (k > 1 || !sourceIsStageFile) removeLocalFile(input);
  }
  if (!localFileExists(files.back())) return std::nullopt;
  return files.back();
}

std::optional<std::string> CipherCascade::DecryptFile(const StageList& stages, const std::string& workName,
                                                      bool enabled) {
  enterStartDirectory();
  std::vector<std::string> files;
  for (int folder = 0; folder <= kCipherStages; ++folder)
    files.push_back(StageFile(CascadeDirection::Decrypt, folder, workName));
  // dc5 is the caller's input; everything below it is ours to write.
  for (int folder = 0; folder < kCipherStages; ++folder) removeLocalFile(files[static_cast<std::size_t>(folder)]);

  for (int k = kCipherStages; k >= 1; --k) {
    const CipherStage& stage = stages[static_cast<std::size_t>(k - 1)];
    const std::string& input = files[static_cast<std::size_t>(k)];
    const std::string& output = files[static_cast<std::size_t>(k - 1)];
    if (enabled && stage.active())
      runStage(stage, input, output);
    else
      copyFile(input, output);
    removeLocalFile(input);
  }
  if (!localFileExists(files.front())) return std::nullopt;
  return files.front();
}

void CipherCascade::RemoveStageFiles(CascadeDirection direction, const std::string& workName) {
  enterStartDirectory();
  for (int folder = 0; folder <= kCipherStages; ++folder) removeLocalFile(StageFile(direction, folder, workName));
}

std::string CipherCascade::BitmapFile(int stage) {
  return stage == 0 ? std::string(kContentsFile) : "mdata0" + std::to_string(stage) + ".bmp";
}

void CipherCascade::RemoveBitmapFiles() {
  enterStartDirectory();
  for (int stage = 1; stage <= kCipherStages; ++stage) removeLocalFile(BitmapFile(stage));
}

void CipherCascade::EmptyEncryptionFolders() {
  enterStartDirectory();
  for (int folder = kCipherStages; folder >= 0; --folder) {
    const fs::path dir = nativePath(CascadeFolder(true, folder));
    std::error_code ec;
    std::vector<fs::path> doomed;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code typeEc;
      if (!it->is_directory(typeEc)) doomed.push_back(it->path());
    }
    for (const fs::path& file : doomed) fs::remove(file, ec);
  }
}

BitmapChainRun CipherCascade::RunBitmapChain(const StageList& stages) {
  enterStartDirectory();
  BitmapChainRun run;
  int& score = run.score;
  for (int k = 1; k <= kCipherStages; ++k) {
    const CipherStage& stage = stages[static_cast<std::size_t>(k - 1)];
    const std::string input = BitmapFile(k - 1);
    const std::string output = BitmapFile(k);
    if (stage.active()) {
      score += 10;
      if (!runStage(stage, input, output)) {
        if (run.failedStage == 0) run.failedStage = k;
        ui_.message(output + localFromUtf8(" が見つかりません。\n 暗号化に失敗しました。\n\n "
                                           "アドレス帳の登録内容を確認してください。"),
                    {}, Buttons::Ok);
      }
    } else if (k == 1) {
      // The body is copied, so contents.txt stays for the caller.
      copyFile(input, output);
      score += 1;
    } else if (localFileExists(input)) {
      std::error_code ec;
      fs::rename(nativePath(input), nativePath(output), ec);
      score += 1;
    }
  }
  return run;
}

}  // namespace zuv
