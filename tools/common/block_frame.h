// The frame shared by the block-interface cipher tools (serpent-*, mars-*):
// command line, four-line key file, length header, 2048-byte chunks, console
// texts and exit statuses. The cipher behind it is reached only through the
// four block-interface operations.
//
// Contract kept by both procedures:
//  - nothing but the key file is opened before the key size, the mode and the
//    key are accepted;
//  - the output file is created only after the input file has been opened;
//  - memory is two 2048-byte chunk buffers whatever the file size;
//  - a decryptor writes exactly the length the header gives, never more than
//    the chunks it read carry; if they carry less, or a chunk it needs is cut
//    short, it ends with -2.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zuv::tools {

constexpr std::size_t kChunkBytes = 2048;
constexpr int kChunkBits = 8 * kChunkBytes;

// The four block-interface operations of one cipher, bound to the tool's
// single key state and cipher state.
class BlockCipherOps {
 public:
  virtual ~BlockCipherOps() = default;
  // Positive on success.
  virtual int cipherInit(int mode, const char* ivText) = 0;
  // Positive on success; direction 0 encrypts, 1 decrypts.
  virtual int makeKey(int direction, int keyBits, const char* keyText) = 0;
  // Return the number of bits processed, negative on failure.
  virtual int blockEncrypt(const std::uint8_t* in, int bits, std::uint8_t* out) = 0;
  virtual int blockDecrypt(const std::uint8_t* in, int bits, std::uint8_t* out) = 0;
};

// What differs between the block-interface tools besides the cipher.
struct BlockToolProfile {
  int minKeyBits;
  int maxKeyBits;
  std::size_t keyTextChars;  // characters read from key-file line 3
};

// Exit statuses of the block-interface family.
enum BlockToolStatus : int {
  kToolOk = 0,
  kToolSetupError = -1,  // arguments, files, key size or key text
  kToolModeOrIoError = -2,
  kToolShortInput = -3,
};

int runBlockEncryptor(int argc, char** argv, BlockCipherOps& cipher, const BlockToolProfile& profile);
int runBlockDecryptor(int argc, char** argv, BlockCipherOps& cipher, const BlockToolProfile& profile);

}  // namespace zuv::tools
