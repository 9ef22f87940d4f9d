#include "common/block_frame.h"

#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/key_file.h"
#include "common/length_header.h"

namespace zuv::tools {

namespace {

constexpr std::size_t kModeLineChars = 3;
constexpr std::size_t kKeySizeLineChars = 7;
constexpr std::size_t kIvLineChars = 63;
constexpr std::size_t kFirstChunkData = kChunkBytes - kLengthHeaderBytes;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

void say(const char* text) { std::fputs(text, stdout); }

// Lines of the four-line key file.
struct KeyFile {
  int mode = 0;
  int keyBits = 0;
  std::string keyText;
  std::string ivText;
};

KeyFile readFourLineKeyFile(std::FILE* f, std::size_t keyTextChars) {
  KeyFile key;
  key.mode = std::atoi(readKeyLine(f, kModeLineChars).c_str());
  key.keyBits = std::atoi(readKeyLine(f, kKeySizeLineChars).c_str());
  key.keyText = readKeyLine(f, keyTextChars);
  key.ivText = readKeyLine(f, kIvLineChars);
  return key;
}

// Steps 1 to 5 of both procedures: arguments, key file, key size, mode, key.
// Returns kToolOk or the status to end with.
int setUpCipher(int argc, char** argv, BlockCipherOps& cipher, const BlockToolProfile& profile, int direction) {
  say("Start!\n");
  if (argc != 4) {
    say("argc != 4 \n");
    return kToolSetupError;
  }
  KeyFile key;
  {
    File keyFile(std::fopen(argv[1], "r"));
    if (!keyFile) {
      say(direction == 0 ? "Can not find key file for encryption. \n" : "Can not find key file for decryption. \n");
      return kToolSetupError;
    }
    key = readFourLineKeyFile(keyFile.get(), profile.keyTextChars);
  }
  if (key.keyBits < profile.minKeyBits || key.keyBits > profile.maxKeyBits) {
    say("Wrong key size. \n");
    return kToolSetupError;
  }
  const char* iv = key.mode == 1 ? "" : key.ivText.c_str();
  if (key.mode < 1 || key.mode > 3 || cipher.cipherInit(key.mode, iv) <= 0) {
    say("モード設定が出来ません。");
    return kToolModeOrIoError;
  }
  // Never encrypt or decrypt under a key that was not set up.
  if (cipher.makeKey(direction, key.keyBits, key.keyText.c_str()) <= 0) {
    say("Wrong key text. \n");
    return kToolSetupError;
  }
  return kToolOk;
}

// Size of an open file in bytes, or -1.
off_t fileSize(std::FILE* f) {
  if (fseeko(f, 0, SEEK_END) != 0) return -1;
  off_t size = ftello(f);
  if (fseeko(f, 0, SEEK_SET) != 0) return -1;
  return size;
}

bool writeAll(std::FILE* f, const std::uint8_t* data, std::size_t n) { return std::fwrite(data, 1, n, f) == n; }

}  // namespace

int runBlockEncryptor(int argc, char** argv, BlockCipherOps& cipher, const BlockToolProfile& profile) {
  if (int status = setUpCipher(argc, argv, cipher, profile, 0); status != kToolOk) return status;

  File in(std::fopen(argv[2], "rb"));
  if (!in) {
    say("Can not open plane text file. \n");
    return kToolSetupError;
  }
  const off_t size = fileSize(in.get());
  if (size < 0) {
    say("Can not open plane text file. \n");
    return kToolSetupError;
  }
  // The length header holds 32 bits; a larger file could not be restored.
  if (static_cast<std::uint64_t>(size) > UINT32_MAX) {
    say("Plane text file is too large. \n");
    return kToolSetupError;
  }
  File out(std::fopen(argv[3], "wb"));
  if (!out) {
    say("Can not open encrypted data file. \n");
    return kToolSetupError;
  }

  std::uint8_t plain[kChunkBytes];
  std::uint8_t sealed[kChunkBytes];
  std::uint64_t remaining = static_cast<std::uint64_t>(size);
  bool first = true;
  do {
    // Padding after the data is zero bytes.
    std::memset(plain, 0, sizeof plain);
    std::size_t offset = 0;
    if (first) {
      putLengthHeader(plain, static_cast<std::uint32_t>(size));
      offset = kLengthHeaderBytes;
    }
    const std::size_t want = std::min<std::uint64_t>(kChunkBytes - offset, remaining);
    const std::size_t got = std::fread(plain + offset, 1, want, in.get());
    if (got != want) return kToolModeOrIoError;
    remaining -= got;
    if (cipher.blockEncrypt(plain, kChunkBits, sealed) != kChunkBits) return kToolModeOrIoError;
    if (!writeAll(out.get(), sealed, kChunkBytes)) return kToolModeOrIoError;
    first = false;
  } while (remaining > 0);

  if (std::fclose(out.release()) != 0) return kToolModeOrIoError;
  say("End!\n");
  return kToolOk;
}

int runBlockDecryptor(int argc, char** argv, BlockCipherOps& cipher, const BlockToolProfile& profile) {
  if (int status = setUpCipher(argc, argv, cipher, profile, 1); status != kToolOk) return status;

  File in(std::fopen(argv[2], "rb"));
  if (!in) {
    say("Can not open crypted file. \n");
    return kToolSetupError;
  }
  File out(std::fopen(argv[3], "wb"));
  if (!out) {
    say("Can not open plane data file. \n");
    return kToolSetupError;
  }

  std::uint8_t sealed[kChunkBytes];
  std::uint8_t plain[kChunkBytes];
  if (std::fread(sealed, 1, kChunkBytes, in.get()) != kChunkBytes) return kToolShortInput;
  if (cipher.blockDecrypt(sealed, kChunkBits, plain) != kChunkBits) return kToolModeOrIoError;

  // Bytes still owed to the plain file; each chunk gives at most what it carries.
  std::uint64_t owed = getLengthHeader(plain);
  std::size_t n = std::min<std::uint64_t>(owed, kFirstChunkData);
  if (!writeAll(out.get(), plain + kLengthHeaderBytes, n)) return kToolModeOrIoError;
  owed -= n;

  while (owed > 0) {
    const std::size_t got = std::fread(sealed, 1, kChunkBytes, in.get());
    if (got == 0) break;
    // The encryptor writes whole chunks only: a file cut inside a chunk is
    // damaged, and deciphering the part that is there would give wrong bytes.
    if (got < kChunkBytes) return kToolModeOrIoError;
    if (cipher.blockDecrypt(sealed, kChunkBits, plain) != kChunkBits) return kToolModeOrIoError;
    n = std::min<std::uint64_t>(owed, kChunkBytes);
    if (!writeAll(out.get(), plain, n)) return kToolModeOrIoError;
    owed -= n;
  }
  // The header claimed more than the chunks carry, or a read failed.
  if (owed > 0 || std::ferror(in.get())) return kToolModeOrIoError;

  if (std::fclose(out.release()) != 0) return kToolModeOrIoError;
  say("End!\n");
  return kToolOk;
}

}  // namespace zuv::tools
