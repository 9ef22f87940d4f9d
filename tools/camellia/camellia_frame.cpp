#include "camellia/camellia_frame.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "camellia/camellia.h"
#include "common/hex_digit.h"
#include "common/key_file.h"
#include "common/length_header.h"

namespace zuv::camellia {

namespace {

using tools::getLengthHeader;
using tools::hexDigitValue;
using tools::kLengthHeaderBytes;
using tools::putLengthHeader;

constexpr std::size_t kSizeWordChars = 15;
constexpr std::size_t kKeyWordChars = 127;
constexpr std::size_t kMaxKeyBytes = 32;

constexpr const char* kNoMemoryShort = "メモリ不足\r\n";
constexpr const char* kNoMemoryLong = "メモリ不足です。異常終了します。\r\n";
constexpr const char* kBrokenCiphertext = "Encrypted file is broken.\n";

// What differs between the two tools besides the direction.
struct ToolTexts {
  bool outputFirst;  // open creates its output before it opens its input
  const char* cannotOpenInput;
  const char* cannotOpenOutput;
  const char* cannotReadInput;
  const char* cannotWriteOutput;
  const char* cannotCloseInput;
  const char* cannotCloseOutput;
};

constexpr ToolTexts kSealTexts = {
    false,
    "Can not open Plane Text file.\n",
    "Can not open for Encrypted file.\n",
    "Can not read Plane Text file.\n",
    "Can not write Encrypted file.\n",
    "Can not close Plane Text file.\n",
    "Can not close Encrypted file.\n",
};

constexpr ToolTexts kOpenTexts = {
    true,
    "Can not open Encrypted file.\n",
    "Can not open file for Plane Text.\n",
    "Can not read Encrypted file.\n",
    "Can not write Plane Text file.\n",
    "暗号文のファイルは閉じられませんでした。\n",
    "平文用ファイルは閉じられませんでした。\n",
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
// Files still held when a run fails are closed without a word; only the
// orderly end reports a failed close.
using File = std::unique_ptr<std::FILE, FileCloser>;

using Buffer = std::unique_ptr<std::uint8_t[]>;

Buffer takeBuffer(std::size_t bytes) { return Buffer(new (std::nothrow) std::uint8_t[bytes]); }

void say(const char* text) { std::fputs(text, stdout); }

// Opens a file to read. A folder counts as a file that cannot be opened, as
// it does for the C library on Windows.
File openForReading(const char* path) {
  File f(std::fopen(path, "rb"));
  struct stat st;
  if (f && fstat(fileno(f.get()), &st) == 0 && S_ISDIR(st.st_mode)) f.reset();
  return f;
}

// The three files of a run and the key table.
struct Run {
  File in;
  File out;
  Camellia cipher;
};

// Key size word: decimal digits only.
int parseKeyBits(const std::string& word) {
  int bits = -1;
  const char* end = word.data() + word.size();
  auto [ptr, ec] = std::from_chars(word.data(), end, bits);
  if (word.empty() || ec != std::errc() || ptr != end) return -1;
  return bits;
}

// The first 2 * bytes characters of the key word, a pair per byte, high
// nibble first. Characters after them are not part of the key.
bool parseKeyText(const std::string& word, std::size_t bytes, std::uint8_t* key) {
  if (word.size() < 2 * bytes) return false;
  for (std::size_t i = 0; i < bytes; ++i) {
    const int hi = hexDigitValue(word[2 * i]);
    const int lo = hexDigitValue(word[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    key[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return true;
}

// Reads the two words of the key file, closes it and builds the key table.
int setUpKey(File keyFile, Camellia& cipher) {
  std::rewind(keyFile.get());
  const std::string sizeWord = tools::readKeyWord(keyFile.get(), kSizeWordChars);
  const std::string keyWord = tools::readKeyWord(keyFile.get(), kKeyWordChars);
  if (std::fclose(keyFile.release()) != 0) say("Can not close Key file.\n");

  const int bits = parseKeyBits(sizeWord);
  if (!Camellia::isKeyBits(bits)) {
    say("Wrong key size.\n");
    return kToolBadKey;
  }
  std::uint8_t key[kMaxKeyBytes];
  if (!parseKeyText(keyWord, static_cast<std::size_t>(bits) / 8, key)) {
    say("Wrong key text.\n");
    return kToolBadKey;
  }
  cipher.setKey(key, bits);
  return kToolOk;
}

// Start of both tools: arguments, the three files in the tool's order, key.
int startRun(int argc, char** argv, const ToolTexts& texts, const char* argumentCountText, Run& run) {
  say("Start!\n");
  if (argc != 4) {
    say(argumentCountText);
    return kToolArgumentCount;
  }
  File keyFile = openForReading(argv[1]);
  if (!keyFile) {
    say("Can not open Key file.\n");
    return kToolCannotOpen;
  }
  auto openInput = [&] {
    run.in = openForReading(argv[2]);
    if (!run.in) say(texts.cannotOpenInput);
    return run.in != nullptr;
  };
  auto openOutput = [&] {
    run.out.reset(std::fopen(argv[3], "wb"));
    if (!run.out) say(texts.cannotOpenOutput);
    return run.out != nullptr;
  };
  const bool opened = texts.outputFirst ? openOutput() && openInput() : openInput() && openOutput();
  if (!opened) return kToolCannotOpen;
  return setUpKey(std::move(keyFile), run.cipher);
}

// Size of the input by seeking to its end, then back to the start; -1 when
// it cannot be measured (a pipe).
std::int64_t measure(std::FILE* f) {
  if (fseeko(f, 0, SEEK_END) != 0) return -1;
  const off_t size = ftello(f);
  if (fseeko(f, 0, SEEK_SET) != 0) return -1;
  return size;
}

// Bytes move one character at a time through stdio's buffer; the unlocked
// calls keep that cheap (a run has one thread, so no stream locking).
bool readBytes(std::FILE* f, std::uint8_t* dst, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const int c = getc_unlocked(f);
    if (c == EOF) return false;
    dst[i] = static_cast<std::uint8_t>(c);
  }
  return true;
}

bool writeBytes(std::FILE* f, const std::uint8_t* src, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (putc_unlocked(src[i], f) == EOF) return false;
  return true;
}

// Orderly end: close the files in the order they were opened (a failed close
// is reported and the run goes on), then "End!". A failed close of the output
// may have lost its last bytes, so the status then says so.
int finishRun(Run& run, const ToolTexts& texts) {
  int status = kToolOk;
  auto closeInput = [&] {
    if (std::fclose(run.in.release()) != 0) say(texts.cannotCloseInput);
  };
  auto closeOutput = [&] {
    if (std::fclose(run.out.release()) != 0) {
      say(texts.cannotCloseOutput);
      status = kToolWriteFailed;
    }
  };
  if (texts.outputFirst) {
    closeOutput();
    closeInput();
  } else {
    closeInput();
    closeOutput();
  }
  say("End!\n");
  return status;
}

}  // namespace

int runCamelliaSeal(int argc, char** argv) {
  Run run;
  if (int status = startRun(argc, argv, kSealTexts, "引数の数が不正ですから異常終了します。\n", run);
      status != kToolOk)
    return status;

  const std::int64_t size = measure(run.in.get());
  if (size < 0) {
    say(kSealTexts.cannotReadInput);
    return kToolBadInput;
  }
  // The length header holds 32 bits; a larger file could not be restored.
  if (static_cast<std::uint64_t>(size) > UINT32_MAX) {
    say("Plane Text file is too large.\n");
    return kToolBadInput;
  }

  const std::uint64_t blocks = (static_cast<std::uint64_t>(size) + kLengthHeaderBytes + kBlockBytes - 1) / kBlockBytes;
  const bool segmented = blocks * kBlockBytes > kSegmentBytes;
  const std::size_t bufferBytes = segmented ? kSegmentBytes : blocks * kBlockBytes;
  Buffer plain = takeBuffer(bufferBytes);
  if (!plain) {
    say(segmented ? kNoMemoryShort : kNoMemoryLong);
    return kToolNoMemory;
  }
  Buffer sealed = takeBuffer(bufferBytes);
  if (!sealed) {
    say(kNoMemoryLong);
    return kToolNoMemory;
  }

  // Segment k holds stream bytes 1024k .. 1024k + 1023: the header and file
  // bytes 0 .. 1019 first, then 1024 file bytes each. Reading straight on
  // leaves the input exactly where the next segment starts.
  putLengthHeader(plain.get(), static_cast<std::uint32_t>(size));
  std::size_t offset = kLengthHeaderBytes;
  std::uint64_t fileLeft = static_cast<std::uint64_t>(size);
  for (std::uint64_t blocksLeft = blocks; blocksLeft > 0;) {
    const std::size_t n = std::min<std::uint64_t>(blocksLeft, bufferBytes / kBlockBytes);
    const std::size_t segmentBytes = n * kBlockBytes;
    const std::size_t want = std::min<std::uint64_t>(fileLeft, segmentBytes - offset);
    if (!readBytes(run.in.get(), plain.get() + offset, want)) {
      say(kSealTexts.cannotReadInput);
      return kToolBadInput;
    }
    // The padding after the data is zero bytes.
    std::memset(plain.get() + offset + want, 0, segmentBytes - offset - want);
    fileLeft -= want;
    run.cipher.encryptBlocks(plain.get(), sealed.get(), n);
    if (!writeBytes(run.out.get(), sealed.get(), segmentBytes)) {
      say(kSealTexts.cannotWriteOutput);
      return kToolWriteFailed;
    }
    blocksLeft -= n;
    offset = 0;
  }
  return finishRun(run, kSealTexts);
}

int runCamelliaOpen(int argc, char** argv) {
  Run run;
  if (int status = startRun(argc, argv, kOpenTexts, "", run); status != kToolOk) return status;

  const std::int64_t size = measure(run.in.get());
  if (size < 0) {
    say(kOpenTexts.cannotReadInput);
    return kToolBadInput;
  }
  const std::uint64_t sealedBytes = static_cast<std::uint64_t>(size);
  // Every ciphertext holds at least the header block and whole blocks only.
  if (sealedBytes == 0 || sealedBytes % kBlockBytes != 0) {
    say(kBrokenCiphertext);
    return kToolBadInput;
  }

  const bool segmented = sealedBytes > kSegmentBytes;
  const std::size_t bufferBytes = segmented ? kSegmentBytes : sealedBytes;
  Buffer plain = takeBuffer(bufferBytes);
  Buffer sealed = takeBuffer(bufferBytes);
  if (!plain || !sealed) {
    say(kNoMemoryShort);
    return kToolNoMemory;
  }

  std::uint64_t owed = 0;  // plain bytes still to write
  std::size_t offset = kLengthHeaderBytes;
  for (std::uint64_t blocksLeft = sealedBytes / kBlockBytes; blocksLeft > 0;) {
    const std::size_t n = std::min<std::uint64_t>(blocksLeft, bufferBytes / kBlockBytes);
    const std::size_t segmentBytes = n * kBlockBytes;
    if (!readBytes(run.in.get(), sealed.get(), segmentBytes)) {
      say(kOpenTexts.cannotReadInput);
      return kToolBadInput;
    }
    run.cipher.decryptBlocks(sealed.get(), plain.get(), n);
    if (offset == kLengthHeaderBytes) {
      owed = getLengthHeader(plain.get());
      // A header that claims more than the blocks carry: a wrong key or a
      // cut file. Nothing of it is written.
      if (owed > sealedBytes - kLengthHeaderBytes) {
        say(kBrokenCiphertext);
        return kToolBadInput;
      }
    }
    const std::size_t give = std::min<std::uint64_t>(owed, segmentBytes - offset);
    if (!writeBytes(run.out.get(), plain.get() + offset, give)) {
      say(kOpenTexts.cannotWriteOutput);
      return kToolWriteFailed;
    }
    owed -= give;
    blocksLeft -= n;
    offset = 0;
    // Blocks after the last data byte carry only padding.
    if (owed == 0) break;
  }
  return finishRun(run, kOpenTexts);
}

}  // namespace zuv::camellia
