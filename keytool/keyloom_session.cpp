#include "keytool/keyloom_session.h"

#include <new>
#include <string_view>
#include <system_error>

#include "keytool/input_file.h"
#include "keytool/key_files.h"
#include "keytool/key_text.h"
#include "keytool/misty1_file.h"
#include "keytool/output_file.h"
#include "platform/local_encoding.h"
#include "platform/paths.h"

namespace zuv::keytool {

namespace {

// The program's fixed texts, written here in UTF-8 and held in CP932 like
// every other text of the session.
struct Texts {
  static std::string local(std::string_view utf8) { return localFromUtf8(std::string(utf8)); }

  const std::string file = local("ファイル ");
  const std::string opened = local(" は開けました。\r\n");
  const std::string notOpened = local(" は開けませんでした。\r\n");
  const std::string tooLarge = local(" は大きすぎます (4 GiB 未満のファイルだけを扱えます)。\r\n");
  const std::string readFailed = local(" は読めませんでした。\r\n");
  const std::string notWholeBlocks =
      local(" は暗号ファイルではありません (大きさが 8 バイトの倍数ではありません)。\r\n");
  const std::string lengthBeyondData =
      local(" は復号できません (長さがデータを超えています。鍵が違うか、ファイルが壊れています)。\r\n");
  const std::string keyLine = local("秘密鍵 (TXT)  = ");
  const std::string shortKeyLine = local("秘密鍵  = ");
  const std::string plainLength = local("平文長   = ");
  const std::string plainText = local("平文     = \r\n");
  const std::string cipherLength = local("暗文長   = ");
  const std::string cipherHex = local("暗号文(HEX)= ");
  const std::string decryptedText = local("復号文   = \r\n");
  const std::string noMemory = local("メモリ不足\r\n");
  const std::string keyLength = local("鍵長     = ");
  const std::string encryptEnd = local("暗号化終了。\n");
  const std::string decryptEnd = local("復号化終了。\n");
  const std::string makeKeyFirst = local("鍵を作成してください。");
  const std::string badKey = local("鍵は 16 進数 32 桁 (0～9, A～F) で指定してください。");
  const std::string noRandom = local("乱数が得られないため、鍵を作成できませんでした。");
  const std::string encKeyFileFailed = local("暗号化鍵ファイル は開けませんでした。\n");
  const std::string decKeyFileFailed = local("復号化鍵ファイル は開けませんでした。\n");
  const std::string keysSaved = local("Key File を保存しました。");
  const std::string closeFailed = local("ファイル 'data' は閉じられませんでした。\n");
  const std::string keyFileMissing = "Can not find key file for encryption. \n";
};

const Texts& texts() {
  static const Texts t;
  return t;
}

const std::string kKeyBits = "128";

// Cipher bytes as the log shows them: upper-case hexadecimal, a line end
// before every 30th byte, starting with the first.
std::string hexLines(const std::uint8_t* p, std::size_t n) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(2 * n + 2 * (n / 30 + 1));
  for (std::size_t i = 0; i < n; ++i) {
    if (i % 30 == 0) out += "\r\n";
    out += kDigits[p[i] >> 4];
    out += kDigits[p[i] & 0x0f];
  }
  return out;
}

// Plain and decrypted texts are logged up to their first zero byte.
std::string textUpToZero(const std::uint8_t* p, std::size_t max) {
  std::size_t n = 0;
  while (n < max && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

// A buffer of `size` bytes plus the spare byte the log's text reads rely on;
// nothing when memory is short.
std::optional<std::vector<std::uint8_t>> allocate(std::uint64_t size) {
  try {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(size) + 1);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  } catch (const std::length_error&) {
    return std::nullopt;
  }
}

// "folder" + separator + name, with the separator the folder text uses.
std::string joinLocal(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  // '/' is never the second byte of a CP932 character; '\\' may be, so a
  // folder text is only tested for '/'.
  if (folder.back() == '/') return folder + name;
  const char separator = folder.find('/') != std::string::npos ? '/' : '\\';
  return folder + separator + name;
}

}  // namespace

KeyLoomSession::KeyLoomSession(std::filesystem::path startFolder, KeyLoomView& view)
    : startFolder_(std::move(startFolder)), view_(view) {}

std::filesystem::path KeyLoomSession::resolve(const std::string& localPath) const {
  std::filesystem::path p = nativePath(localPath);
  return p.is_absolute() ? p : startFolder_ / p;
}

bool KeyLoomSession::makeKey() {
  std::string key;
  try {
    key = makeKeyText();
  } catch (const std::system_error&) {
    view_.showMessage(texts().noRandom);
    return false;
  }
  fields.encryptionKey = key;
  fields.decryptionKey = key;
  keyPresent_ = true;
  return true;
}

bool KeyLoomSession::loadKey(const std::string& path) {
  const std::filesystem::path native = resolve(path);
  const std::optional<std::string> line = readKeyFile(native);
  if (!line) {
    view_.showMessage(texts().keyFileMissing);
    return false;
  }
  fields.encryptionKey = *line;
  fields.decryptionKey = *line;
  const std::string name = localName(native.filename());
  fields.encryptionKeyFile = name;
  fields.decryptionKeyFile = name;
  keyPresent_ = true;
  return true;
}

bool KeyLoomSession::saveKeys() {
  const bool enc = writeKeyFile(resolve(fields.encryptionKeyFile), fields.encryptionKey);
  if (!enc) view_.showMessage(texts().encKeyFileFailed);
  const bool dec = writeKeyFile(resolve(fields.decryptionKeyFile), fields.decryptionKey);
  if (!dec) view_.showMessage(texts().decKeyFileFailed);
  if (!enc || !dec) return false;
  view_.showMessage(texts().keysSaved);
  return true;
}

std::optional<std::vector<std::uint8_t>> KeyLoomSession::readPlain(InputFile& in, const std::string& name) {
  const Texts& t = texts();
  if (in.size() > kMaxPlainSize) {
    log(t.file + name + t.tooLarge);
    return std::nullopt;
  }
  const auto length = static_cast<std::uint32_t>(in.size());
  std::optional<std::vector<std::uint8_t>> buffer = allocate(cipherSizeFor(length));
  if (!buffer) {
    log(t.noMemory);
    return std::nullopt;
  }
  if (in.read(buffer->data() + kHeaderBytes, length) < 0) {
    log(t.file + name + t.readFailed);
    return std::nullopt;
  }
  return buffer;
}

std::string KeyLoomSession::plainLines(std::uint32_t length, const std::uint8_t* plain) {
  const Texts& t = texts();
  return t.plainLength + std::to_string(length) + " byte\r\n" + "\r\n" + t.plainText + textUpToZero(plain, length) +
         "\r\n" + "\r\n";
}

std::string KeyLoomSession::keyForLog() const {
  return logKeyText ? fields.encryptionKey : std::string(kKeyTextDigits, '*');
}

std::optional<Misty1::Key> KeyLoomSession::keyForCommand() {
  if (!keyPresent_) {
    view_.showMessage(texts().makeKeyFirst);
    return std::nullopt;
  }
  std::optional<Misty1::Key> key = keyFromText(fields.encryptionKey);
  if (!key) view_.showMessage(texts().badKey);
  return key;
}

CommandResult KeyLoomSession::runTest() {
  const std::optional<Misty1::Key> key = keyForCommand();
  if (!key) return keyPresent_ ? CommandResult::BadKey : CommandResult::NoKey;
  const Texts& t = texts();
  const std::string& plainName = fields.plainTestFile;
  const std::string& cipherName = fields.cipherTestFile;
  const std::string& decryptedName = fields.decryptedTestFile;

  InputFile plain;
  if (!plain.open(resolve(plainName))) {
    log(t.file + plainName + t.notOpened);
    return CommandResult::Failed;
  }
  log(t.file + plainName + t.opened);
  OutputFile cipherOut;
  if (!cipherOut.create(resolve(cipherName))) {
    log(t.file + cipherName + t.notOpened);
    return CommandResult::Failed;
  }
  log(t.file + cipherName + t.opened);
  OutputFile decryptedOut;
  const bool decryptedCreated = decryptedOut.create(resolve(decryptedName));
  log(t.file + decryptedName + (decryptedCreated ? t.opened : t.notOpened));
  log(t.keyLine + keyForLog() + "\r\n");

  std::optional<std::vector<std::uint8_t>> buffer = readPlain(plain, plainName);
  if (!buffer) return CommandResult::Failed;
  const auto length = static_cast<std::uint32_t>(plain.size());
  const std::uint64_t cipherSize = cipherSizeFor(length);
  std::uint8_t* data = buffer->data();
  log(plainLines(length, data + kHeaderBytes));

  const Misty1 cipher(*key);
  const std::span<std::uint8_t> blocks(data, cipherSize);
  sealInPlace(cipher, blocks, length);
  log(t.cipherHex + hexLines(data, cipherSize));
  cipherOut.write(data, cipherSize);
  log("\r\n");
  log("\r\n");
  bool failed = !decryptedCreated;
  if (!cipherOut.commit()) {
    view_.showMessage(t.closeFailed);
    failed = true;
  }

  std::uint32_t decryptedLength = 0;
  openInPlace(cipher, blocks, &decryptedLength);
  log(t.decryptedText + textUpToZero(data + kHeaderBytes, decryptedLength) + "\r\n" + "\r\n");
  if (decryptedCreated) {
    decryptedOut.write(data + kHeaderBytes, decryptedLength);
    if (!decryptedOut.commit()) {
      view_.showMessage(t.closeFailed);
      failed = true;
    }
  }
  return failed ? CommandResult::Failed : CommandResult::Done;
}

bool KeyLoomSession::openEntry(std::size_t index, InputFile& in) {
  view_.selectEntry(index);
  const std::string& entry = fields.attachments[index];
  const bool opened = in.open(resolve(entry));
  log(texts().file + entry + (opened ? texts().opened : texts().notOpened));
  return opened;
}

bool KeyLoomSession::createOutput(const std::string& entry, const std::string& folder, OutputFile& out) {
  const std::string name = localName(nativePath(entry).filename());
  const std::string outPath = joinLocal(folder, name);
  const bool created = isPlainFileName(name) && out.create(resolve(outPath));
  log(texts().file + outPath + (created ? texts().opened : texts().notOpened));
  return created;
}

CommandResult KeyLoomSession::encryptFiles(LogDetail detail) { return runOnList(true, detail); }

CommandResult KeyLoomSession::decryptFiles(LogDetail detail) { return runOnList(false, detail); }

CommandResult KeyLoomSession::runOnList(bool encrypt, LogDetail detail) {
  const std::optional<Misty1::Key> key = keyForCommand();
  if (!key) return keyPresent_ ? CommandResult::BadKey : CommandResult::NoKey;
  const Misty1 cipher(*key);
  bool failed = false;
  log("\r\n" + texts().keyLength + kKeyBits + " bit" + "\r\n" + "\r\n");
  for (std::size_t i = 0; i < fields.attachments.size(); ++i) {
    const EntryOutcome outcome = encrypt ? encryptEntry(i, cipher, detail) : decryptEntry(i, cipher, detail);
    if (outcome == EntryOutcome::EndCommand) return CommandResult::Failed;
    if (outcome == EntryOutcome::Failed) failed = true;
  }
  log("\r\n" + (encrypt ? texts().encryptEnd : texts().decryptEnd) + "\r\n");
  return failed ? CommandResult::Failed : CommandResult::Done;
}

KeyLoomSession::EntryOutcome KeyLoomSession::encryptEntry(std::size_t index, const Misty1& cipher,
                                                          LogDetail detail) {
  const Texts& t = texts();
  const bool full = detail == LogDetail::Full;
  const std::string entry = fields.attachments[index];
  InputFile in;
  if (!openEntry(index, in)) return EntryOutcome::EndCommand;
  OutputFile out;
  if (!createOutput(entry, encryptedFolder, out)) return EntryOutcome::EndCommand;
  log(t.keyLine + keyForLog() + "\r\n");

  std::optional<std::vector<std::uint8_t>> buffer = readPlain(in, entry);
  if (!buffer) return EntryOutcome::EndCommand;
  const auto length = static_cast<std::uint32_t>(in.size());
  const std::uint64_t cipherSize = cipherSizeFor(length);
  std::uint8_t* data = buffer->data();
  if (full) log(plainLines(length, data + kHeaderBytes));
  sealInPlace(cipher, std::span<std::uint8_t>(data, cipherSize), length);
  out.write(data, cipherSize);
  if (full) log(t.cipherHex + hexLines(data, cipherSize) + "\r\n" + "\r\n");
  if (!out.commit()) {
    view_.showMessage(t.closeFailed);
    return EntryOutcome::Failed;
  }
  return EntryOutcome::Done;
}

KeyLoomSession::EntryOutcome KeyLoomSession::decryptEntry(std::size_t index, const Misty1& cipher,
                                                          LogDetail detail) {
  const Texts& t = texts();
  const bool full = detail == LogDetail::Full;
  const std::string entry = fields.attachments[index];
  InputFile in;
  if (!openEntry(index, in)) return EntryOutcome::EndCommand;
  // Unlike encryption, a decrypted file that cannot be created does not end
  // the command: the log still shows the file, and nothing is written.
  OutputFile out;
  const bool created = createOutput(entry, decryptedFolder, out);
  log((full ? t.keyLine : t.shortKeyLine) + keyForLog() + "\r\n");

  const std::uint64_t size = in.size();
  if (size > cipherSizeFor(kMaxPlainSize)) {
    log(t.file + entry + t.tooLarge);
    return EntryOutcome::EndCommand;
  }
  std::optional<std::vector<std::uint8_t>> buffer = allocate(size);
  if (!buffer) {
    log(t.noMemory);
    return EntryOutcome::EndCommand;
  }
  std::uint8_t* data = buffer->data();
  if (in.read(data, size) < 0) {
    log(t.file + entry + t.readFailed);
    return EntryOutcome::EndCommand;
  }
  if (size == 0 || size % Misty1::kBlockBytes != 0) {
    log(t.file + entry + t.notWholeBlocks);
    return EntryOutcome::EndCommand;
  }
  if (full) {
    log(t.cipherLength + std::to_string(size) + " byte\r\n" + "\r\n" + "\r\n" + "\r\n");
    log(t.cipherHex + hexLines(data, size) + "\r\n" + "\r\n");
  }
  std::uint32_t length = 0;
  if (openInPlace(cipher, std::span<std::uint8_t>(data, size), &length) != OpenResult::Ok) {
    log(t.file + entry + t.lengthBeyondData);
    return EntryOutcome::EndCommand;
  }
  if (full) log(t.decryptedText + textUpToZero(data + kHeaderBytes, length) + "\r\n" + "\r\n");
  if (!created) return EntryOutcome::Failed;
  out.write(data + kHeaderBytes, length);
  if (!out.commit()) {
    view_.showMessage(t.closeFailed);
    return EntryOutcome::Failed;
  }
  return EntryOutcome::Done;
}

}  // namespace zuv::keytool
