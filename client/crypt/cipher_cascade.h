// The cipher cascade: the client never encrypts anything itself. A file is
// protected by passing it through up to five external cipher tools, one after
// another, each reading the file the previous stage wrote. Which tool and key
// file serve at each stage comes from the correspondent's address-book row,
// or, in group mode on the mail paths, from the group settings.
//
// Files live in fixed working folders under the start directory:
//   encryption  .\ecws\ec0 .. .\ecws\ec5   (input enters at ec0, result in ec5)
//   decryption  .\dcws\dc5 .. .\dcws\dc0   (input enters at dc5, result in dc0)
// and the encrypted body of a message uses its own chain in the start
// directory: contents.txt -> mdata01.bmp -> ... -> mdata05.bmp.
//
// A tool is started with the argument vector (program, key file, input,
// output) and waited for; no shell sees any of it, and a program name without
// a folder is looked up in the start directory only. A stage has a result
// when the tool ended with status 0 and its output file exists; a failing
// tool's output is removed. Each stage's input is removed once the stage is
// done, so only the result is left at the end (the freeing of a large file
// then runs beside the next tool). Before a run the stage files it will write
// are removed too, so a failed tool can never leave an earlier operation's file
// (or a half-written one) to pass for its result. Stage files hold plaintext
// at one end of the cascade: the runner and the tools it starts create them
// private (mode 0600).
//
// Work names may come from received mail; they are made into plain file names
// before they become paths, so no work name reaches outside its folder.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "core/address_book.h"
#include "core/app_settings.h"
#include "platform/ui.h"

namespace zuv {

// The most characters of a stage's program or key file name.
inline constexpr std::size_t kMaxStageName = 63;

// One (program, key file) pair; local-encoding paths relative to the start
// directory unless absolute.
struct CipherStage {
  std::string program;
  std::string keyFile;
  // Only a stage with both names runs a tool; any other passes its input on.
  bool active() const { return !program.empty() && !keyFile.empty(); }
};

// Stage 1 is stages[0]. Encryption runs 1 to 5, decryption 5 to 1, so
// decryption stage k undoes the sender's encryption stage k.
using StageList = std::array<CipherStage, kCipherStages>;

enum class CascadeDirection { Encrypt, Decrypt };

// The bitmap chain's score: 10 per tool run, 1 per inactive stage passed on.
// From this score on a message counts as encrypted.
inline constexpr int kEncryptedScore = 10;

inline constexpr const char* kContentsFile = "contents.txt";
inline constexpr const char* kCipherBodyName = "mdata05.bmp";
// Said (UTF-8) when a sender has no address-book row to decrypt with.
inline constexpr const char* kUnknownSenderText = "送信者のアドレスに誤りがあります。\n復号化ソフトが利用できません。";

// What the bitmap chain did: its score, and the first stage whose tool gave
// no result (0 when every tool that ran gave one).
struct BitmapChainRun {
  int score = 0;
  int failedStage = 0;
};

class CipherCascade {
 public:
  // `startDirectory` is made the current folder before every operation, so
  // relative program, key and stage-file names resolve against it.
  CipherCascade(const AppSettings& settings, Ui& ui,
                std::filesystem::path startDirectory = std::filesystem::current_path());

  // The stage list of `row` (ecprg/eckey k, or dcprg/dckey k), or with
  // `groupOverride` and group mode on, the group program and key as stage 1
  // and nothing else. A program or key file name over kMaxStageName
  // characters is refused with a message; nothing is returned then.
  std::optional<StageList> LoadEncryptionStages(const AddressRow& row, bool groupOverride) const;
  std::optional<StageList> LoadDecryptionStages(const AddressRow& row, bool groupOverride) const;

  // The stage file of a work name in working folder `folder` (0..5), e.g.
  // ".\ecws\ec3\a.txt" (local encoding, relative to the start directory).
  static std::string StageFile(CascadeDirection direction, int folder, const std::string& workName);

  // Copies `sourcePath` to the ec0 stage file and runs stages 1 to 5. The
  // ec5 stage file's path, or nothing when the cascade produced no result
  // (the source could not be copied, a tool wrote nothing). ec0 to ec4 are
  // gone afterwards, except a source that is itself the ec0 stage file.
  std::optional<std::string> EncryptFile(const StageList& stages, const std::string& sourcePath,
                                         const std::string& workName);

  // Runs stages 5 to 1 over the dc5 stage file the caller wrote; with
  // `enabled` off every stage is a plain copy. The dc0 stage file's path, or
  // nothing when there is no result. dc5 to dc1 are gone afterwards.
  std::optional<std::string> DecryptFile(const StageList& stages, const std::string& workName, bool enabled);

  // Deletes the six stage files of a work name; missing ones are skipped.
  void RemoveStageFiles(CascadeDirection direction, const std::string& workName);

  // Deletes every file in ec5, ec4, ..., ec0, without asking.
  void EmptyEncryptionFolders();

  // The bitmap chain's file of stage 1..5 ("mdata0k.bmp"); stage 0 is the
  // chain's input, contents.txt.
  static std::string BitmapFile(int stage);
  // Deletes mdata01.bmp .. mdata05.bmp where present.
  void RemoveBitmapFiles();

  // The message body's chain in the start directory (the caller has deleted
  // mdata01.bmp .. mdata05.bmp). A stage tool that writes nothing shows
  // "mdata0k.bmp が見つかりません。..." and the chain goes on.
  BitmapChainRun RunBitmapChain(const StageList& stages);

 private:
  std::optional<StageList> loadStages(const AddressRow& row, bool groupOverride, CascadeDirection direction) const;
  void enterStartDirectory() const;
  // Runs one tool over input -> output; false when no output file exists
  // afterwards.
  bool runStage(const CipherStage& stage, const std::string& input, const std::string& output) const;

  const AppSettings& settings_;
  Ui& ui_;
  std::filesystem::path startDirectory_;
};

}  // namespace zuv
