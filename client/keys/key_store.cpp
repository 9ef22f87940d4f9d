/*
 * Puts a correspondent's cascade keys in place and reads them back, with each stage's key in its
 * own file under the address's key folder and the tool and file path in the address-book row.
 * installCascadeKeys checks everything first, then asks the user, writes the new files under
 * staged ".new" names, renames any old key files aside with a date, and only then moves the new
 * files to their final names and updates the row. An error in the file steps undoes what those
 * steps did so far. loadCascadeKeys walks the same row columns back into a CascadeKeys and applies
 * the same both-directions and whole-key rules.
 */
#include "keys/key_store.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <utility>

#include "keys/key_folder.h"
#include "platform/file_io.h"
#include "platform/local_encoding.h"
#include "platform/paths.h"

namespace zuv {

namespace {

constexpr const char* kCaption = "暗号鍵";
// Upper bound in bytes for reading one key file back in loadCascadeKeys.
constexpr std::size_t kMaxKeyFile = 4096;

// True when any stage of the row has a program or key file in either direction, even half-filled;
// only such a row makes the install ask before replacing.
bool rowHasStage(const AddressRow& row) {
  for (int stage = 1; stage <= kKeyStages; ++stage) {
    if (!row.encProgram(stage).empty() || !row.encKey(stage).empty() || !row.decProgram(stage).empty() ||
        !row.decKey(stage).empty()) {
      return true;
    }
  }
  return false;
}

bool hasKey(const std::array<std::optional<StageKey>, kKeyStages>& stages) {
  for (const auto& key : stages) {
    if (key) return true;
  }
  return false;
}

// Shared by install and load, so both refuse the same sets. The first rule needs at least one ec
// and one dc key; a set with keys for only one direction is refused before any stage is looked at.
// The reported stage number is 1-based.
std::optional<std::string> keysProblem(const CascadeKeys& keys) {
  if (!hasKey(keys.ec) || !hasKey(keys.dc)) return "a key set needs keys for both directions";
  for (int k = 0; k < kKeyStages; ++k) {
    if ((keys.ec[k] && !isWholeStageKey(*keys.ec[k])) || (keys.dc[k] && !isWholeStageKey(*keys.dc[k]))) {
      return "stage " + std::to_string(k + 1) + " holds a key its tools would not take";
    }
  }
  return std::nullopt;
}

bool renameLocal(const std::string& from, const std::string& to) {
  return std::rename(nativePath(from).c_str(), nativePath(to).c_str()) == 0;
}

// "keys/a/ec1.key" -> "keys/a/ec1.2026-12-14.key", or "...-2.key" and on
// when that name is taken.
std::string keptName(const std::string& path, const std::string& date) {
  // Cuts the last four characters (".key") and adds the date: "keys/a/ec1.key" with DATE becomes
  // "keys/a/ec1.DATE.key". If that name exists, it tries "ec1.DATE-2.key", then "-3" and so on.
  const std::string stem = path.substr(0, path.size() - 4) + "." + date;
  std::string name = stem + ".key";
  for (int n = 2; localFileExists(name); ++n) name = stem + "-" + std::to_string(n) + ".key";
  return name;
}

// One planned file: where it is written first and where it ends.
struct Placement {
  std::string path, staged;
  std::string text;
};

void removeStaged(const std::vector<Placement>& files) {
  for (const Placement& f : files) removeLocalFile(f.staged);
}

std::string ask(const std::string& address) {
  return localFromUtf8(address + " には既に暗号化の設定があります。新しい暗号鍵に置き換えますか？\n\n"
                                 "古い鍵ファイルは日付を付けた名前で残します(以前のメールを読むのに必要です)。");
}

}  // namespace

KeyInstallOutcome installCascadeKeys(CSQMailBoxDoc& doc, Ui& ui, const std::string& address,
                                     const std::string& nameLocal, const CascadeKeys& keys, const std::string& date) {
  KeyInstallOutcome outcome;
  // Every failure path goes through this, so result and problem are always set together; the
  // returned copy is what the caller sees.
  auto failed = [&outcome](std::string problem) {
    outcome.result = KeyInstall::Failed;
    outcome.problem = std::move(problem);
    return outcome;
  };
  if (const auto problem = keyAddressProblem(address)) return failed(*problem);
  if (const auto problem = keysProblem(keys)) return failed(*problem);
  if (!doc.IsAddressBookOpen()) return failed("the address book is not open");

  const int found = doc.FindAddressRow(address);
  // Copied by value so the later inserts and updates on doc cannot change what is read from it.
  const AddressRow row = doc.CurrentAddressRow();
  if (found > 0 && rowHasStage(row) && ui.message(ask(address), localFromUtf8(kCaption), Buttons::YesNo) != Answer::Yes) {
    outcome.result = KeyInstall::Declined;
    return outcome;
  }

  if (!createPrivateFolders(nativePath(keyFolderPath(address)).string())) {
    return failed("cannot make the folder " + keyFolderPath(address));
  }
  std::vector<Placement> files;
  std::vector<std::pair<int, std::string>> fields;
  for (int k = 0; k < kKeyStages; ++k) {
    const int stage = k + 1;
    for (const bool send : {true, false}) {
      const std::optional<StageKey>& key = (send ? keys.ec : keys.dc)[k];
      // Each direction has two columns per stage, the program and then the key file. Stage 3 (k =
      // 2) of ec uses kAddrEcPrg1 + 4 for the program and kAddrEcPrg1 + 5 for the path.
      const int programColumn = (send ? kAddrEcPrg1 : kAddrDcPrg1) + 2 * k;
      if (!key) {
        // A stage without a key still gets both columns emptied, so no tool or path from an old
        // set stays in the row.
        fields.emplace_back(programColumn, "");
        fields.emplace_back(programColumn + 1, "");
        continue;
      }
      const std::string path = keyFilePath(address, send, stage);
      files.push_back({path, path + ".new", keyFileText(*key)});
      const KeyFamilyInfo& family = keyFamilyInfo(key->family);
      fields.emplace_back(programColumn, send ? family.sealTool : family.openTool);
      fields.emplace_back(programColumn + 1, path);
    }
  }
  for (const Placement& f : files) {
    // Everything is written under the staged name before any existing file is touched. One failed
    // write removes all staged files, including ones not yet written.
    if (!writePrivateFile(f.staged, f.text)) {
      removeStaged(files);
      return failed("cannot write " + f.path);
    }
  }

  // Every key file name of keys/ADDRESS, whether the new set uses it or not,
  // so no file of the old set stays under a name the new set might take.
  std::vector<std::pair<std::string, std::string>> kept;
  // Runs only after every staged file is written. Each successful rename is recorded so that a
  // later failure can rename the moved files back to their old names.
  for (int stage = 1; stage <= kKeyStages; ++stage) {
    for (const bool send : {true, false}) {
      const std::string path = keyFilePath(address, send, stage);
      if (!localFileExists(path)) continue;
      const std::string keptPath = keptName(path, date);
      if (!renameLocal(path, keptPath)) {
        for (const auto& [from, to] : kept) renameLocal(to, from);
        removeStaged(files);
        return failed("cannot rename " + path);
      }
      kept.emplace_back(path, keptPath);
    }
  }
  for (const Placement& f : files) {
    // The old names are all free at this point, because every existing key file name was renamed
    // aside just above.
    if (!renameLocal(f.staged, f.path)) {
      removeStaged(files);
      return failed("cannot rename " + f.staged + " to " + f.path);
    }
  }

  std::string id = row.id();
  if (found == 0) {
    if (doc.InsertEmptyAddressRow() != SQLITE_OK) return failed("cannot add a row to the address book");
    id = doc.NewRowId();
  }
  fields.emplace_back(kAddrAddress, address);
  // A name is written only into a new row or a row whose name is empty; a name the user already
  // set is kept. It is cut to the column's entry size.
  if (found == 0 || row.get(kAddrName).empty()) {
    fields.emplace_back(kAddrName, cutLocalText(nameLocal, addrColumnInfo(kAddrName).entry));
  }
  if (doc.UpdateAddressFields(std::stoll(id), fields) != SQLITE_OK) {
    return failed("the key files are in " + keyFolderPath(address) + ", but the address book could not be updated");
  }

  for (const auto& entry : kept) outcome.keptFiles.push_back(entry.second);
  if (!kept.empty()) {
    std::string note = "古い鍵ファイルは次の名前で残しました:";
    for (const std::string& path : outcome.keptFiles) note += "\n" + path;
    ui.message(localFromUtf8(note), localFromUtf8(kCaption), Buttons::Ok);
  }
  outcome.result = KeyInstall::Done;
  return outcome;
}

// Gives a "%Y-%m-%d" local date, ten characters, which fits the 16-byte buffer with its
// terminator.
std::string keyDateToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

LoadedKeys loadCascadeKeys(CSQMailBoxDoc& doc, const std::string& address) {
  LoadedKeys loaded;
  if (doc.FindAddressRow(address) == 0) {
    loaded.problem = "no address-book row for " + address;
    return loaded;
  }
  // Refers to the row FindAddressRow just made current.
  const AddressRow& row = doc.CurrentAddressRow();
  CascadeKeys keys;
  for (int stage = 1; stage <= kKeyStages; ++stage) {
    for (const bool send : {true, false}) {
      const std::string& program = send ? row.encProgram(stage) : row.decProgram(stage);
      const std::string& keyFile = send ? row.encKey(stage) : row.decKey(stage);
      // A stage where either column is empty counts as having no key, not as an error.
      if (program.empty() || keyFile.empty()) continue;
      const std::string where = std::string(send ? "encryption" : "decryption") + " stage " + std::to_string(stage);
      const std::optional<KeyFamily> family = keyFamilyOfTool(program, send);
      if (!family) {
        loaded.problem = where + ": " + utf8FromLocal(program) +
                         " is not a Serpent, MARS or Camellia tool of that direction; a key package carries only those";
        return loaded;
      }
      // An unreadable or oversized file and a file that does not parse both end in the same
      // message.
      const std::optional<std::string> text = readSmallFile(keyFile, kMaxKeyFile);
      std::optional<StageKey> key;
      if (text) key = parseKeyFile(*family, *text);
      if (!key) {
        loaded.problem = where + ": the key file " + utf8FromLocal(keyFile) + " cannot be read as a " +
                         keyFamilyInfo(*family).name + " key";
        return loaded;
      }
      (send ? keys.ec : keys.dc)[static_cast<std::size_t>(stage - 1)] = std::move(*key);
    }
  }
  if (const auto problem = keysProblem(keys)) {
    loaded.problem = "the row for " + address + ": " + *problem;
    return loaded;
  }
  loaded.keys = std::move(keys);
  return loaded;
}

}  // namespace zuv
