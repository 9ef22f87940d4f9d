// What KeyLoom's dialog does, without the dialog: the key fields and file
// names, making, loading and saving a key, the test on sample files, and
// encrypting and decrypting the attachment list into the Encrypted and
// Decrypted sub-folders of the start folder.
//
// The dialog and the command line are thin front ends over this class: they
// copy their controls into `fields`, run a command, and show what it sent to
// KeyLoomView. All texts (fields, paths, log, messages) are bytes in the
// local encoding (CP932), as the log has always been; the front ends convert
// at their edge. Relative paths are taken in the start folder, so no command
// depends on (or changes) the process's current folder.
//
// Failures: a file that cannot be opened or created, a memory shortage, a
// damaged cipher file end the command with a log line; a file that cannot be
// closed is reported in a message and the command goes on. Nothing is ever
// written to an output that could not be created, and an output is only
// given its name once it is complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "keytool/input_file.h"
#include "keytool/misty1.h"
#include "keytool/output_file.h"

namespace zuv::keytool {

// Where the commands show what they do.
class KeyLoomView {
 public:
  virtual ~KeyLoomView() = default;
  // Appends text to the log (line ends as written: "\r\n", sometimes "\n").
  virtual void appendLog(const std::string& text) = 0;
  // A modal message box.
  virtual void showMessage(const std::string& text) = 0;
  // The attachment list entry being worked on.
  virtual void selectEntry(std::size_t index) = 0;
};

// The dialog's texts with their defaults.
struct KeyLoomFields {
  std::string encryptionKey;
  std::string decryptionKey;
  std::string plainTestFile = "plane.txt";
  std::string cipherTestFile = ".\\EC\\encrypt.enc";
  std::string decryptedTestFile = ".\\DC\\decrypt.txt";
  std::string encryptionKeyFile = "KeyLoomEC.bin";
  std::string decryptionKeyFile = "KeyLoomDC.bin";
  std::vector<std::string> attachments;  // paths, in the order added
};

enum class LogDetail { Full, Short };

enum class CommandResult {
  Done,
  NoKey,   // no key made or loaded yet: message, nothing else
  BadKey,  // the key field does not start with 32 hexadecimal digits: message, nothing else
  Failed,  // a file, memory or closing failure, logged or reported
};

class KeyLoomSession {
 public:
  KeyLoomSession(std::filesystem::path startFolder, KeyLoomView& view);

  KeyLoomFields fields;
  // Output folders of the file commands, relative to the start folder.
  std::string encryptedFolder = ".\\Encrypted";
  std::string decryptedFolder = ".\\Decrypted";
  // Whether the key lines of the log show the key text; the command line
  // turns it off, since its log may end up in files others can read.
  bool logKeyText = true;

  const std::filesystem::path& startFolder() const { return startFolder_; }
  // Set by making or loading a key; it stays set.
  bool keyPresent() const { return keyPresent_; }

  // A new random key into both key fields. False (with a message) when the
  // system's random source fails.
  bool makeKey();
  // Both key fields from the first line of a key file, both key file names
  // from its name without the folder. False (with a message) when it cannot
  // be read.
  bool loadKey(const std::string& path);
  // Both key files from the key fields. Reports each file that cannot be
  // written; true, with "saved", only when both were.
  bool saveKeys();
  // Encrypts the plain test file into the cipher test file and decrypts that
  // again into the decrypted test file, logging every step.
  CommandResult runTest();
  // Every listed file into the Encrypted / Decrypted folder.
  CommandResult encryptFiles(LogDetail detail);
  CommandResult decryptFiles(LogDetail detail);

 private:
  std::filesystem::path resolve(const std::string& localPath) const;
  std::optional<Misty1::Key> keyForCommand();
  // The plain file at offset 4 of a buffer of its cipher size (plus one
  // spare byte); nothing, after logging why, when it is too large, memory is
  // short or the read fails.
  std::optional<std::vector<std::uint8_t>> readPlain(InputFile& in, const std::string& name);
  static std::string plainLines(std::uint32_t length, const std::uint8_t* plain);
  enum class EntryOutcome { Done, Failed, EndCommand };
  CommandResult runOnList(bool encrypt, LogDetail detail);
  EntryOutcome encryptEntry(std::size_t index, const Misty1& cipher, LogDetail detail);
  EntryOutcome decryptEntry(std::size_t index, const Misty1& cipher, LogDetail detail);
  // Selects list entry `index`, opens it and logs whether it opened.
  bool openEntry(std::size_t index, InputFile& in);
  // Prepares the output of `entry` in `folder` (its file name, without the
  // entry's folder) and logs whether it could be created.
  bool createOutput(const std::string& entry, const std::string& folder, OutputFile& out);
  void log(const std::string& text) { view_.appendLog(text); }
  std::string keyForLog() const;

  std::filesystem::path startFolder_;
  KeyLoomView& view_;
  bool keyPresent_ = false;
};

}  // namespace zuv::keytool
