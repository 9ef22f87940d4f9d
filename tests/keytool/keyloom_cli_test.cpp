// KeyLoom's command line as a program: make-key, encrypt and decrypt in a
// temporary folder, their files against Botan's MISTY1, and exit statuses
// for every kind of failure (a failure that exits 0 would let a script go on
// with missing files).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <botan/block_cipher.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace zuv::test {
namespace {

namespace fs = std::filesystem;

// Runs the built KeyLoom binary with the temporary folder as its working directory, so relative
// names such as "k.bin", "Encrypted/..." and the default key file names all resolve inside that
// folder.
ToolResult keyLoom(const std::vector<std::string>& args, const TempDir& dir) {
  return runTool(binPath("KeyLoom"), args, dir.path());
}

// Builds the cipher file the test expects without using KeyLoom: a 4-byte length field, the data,
// zero padding to whole 8-byte blocks, and every block encrypted alone with Botan's MISTY1.
// Example: 5 plain bytes give (5 + 4 + 7) / 8 * 8 = 16 bytes, two blocks; 0 bytes give a single
// block.
Bytes oracleCipherFile(const std::string& keyText, const Bytes& plain) {
  Bytes file((plain.size() + 4 + 7) / 8 * 8, 0);
  // Byte i takes bits 8i to 8i+7 of the size, least significant first. A size of 2^32 or more does
  // not fit, which is why huge.bin is refused below.
  for (int i = 0; i < 4; ++i) file[i] = static_cast<std::uint8_t>(plain.size() >> (8 * i));
  std::copy(plain.begin(), plain.end(), file.begin() + 4);
  auto cipher = Botan::BlockCipher::create_or_throw("MISTY1");
  cipher->set_key(fromHex(keyText));
  // The encryption is in place over file.size() / 8 blocks, each one independent of the others.
  cipher->encrypt_n(file.data(), file.data(), file.size() / 8);
  return file;
}

// Key files are hex text, so their bytes are compared as a string.
std::string textOf(const fs::path& p) {
  const Bytes b = readFile(p);
  return std::string(b.begin(), b.end());
}

TEST(KeyLoomCli, MakeKeyWritesPrivateKeyFilesAndKeepsExistingOnes) {
  TempDir dir;
  // With no options make-key writes KeyLoomEC.bin and KeyLoomDC.bin, both holding the same 32
  // upper-case hex digits (16 key bytes) and no line end.
  const ToolResult made = keyLoom({"make-key"}, dir);
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_NE(made.err.find("Key File を保存しました。"), std::string::npos) << made.err;
  const std::string key = textOf(dir / "KeyLoomEC.bin");
  EXPECT_EQ(key.size(), 32u);
  EXPECT_EQ(key.find_first_not_of("0123456789ABCDEF"), std::string::npos) << key;
  EXPECT_EQ(textOf(dir / "KeyLoomDC.bin"), key);
  for (const char* name : {"KeyLoomEC.bin", "KeyLoomDC.bin"}) {
    struct stat st {};
    ASSERT_EQ(::stat((dir / name).c_str(), &st), 0);
    // Only the permission bits are compared, so the check does not depend on the file type bits.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }
  // Standard output and standard error are each checked, since a script may capture either one
  // into a log.
  EXPECT_EQ(made.out.find(key), std::string::npos) << "the key is never printed";
  EXPECT_EQ(made.err.find(key), std::string::npos) << "the key is never printed";

  // With the files already present, make-key exits 1 rather than 0 or 2.
  const ToolResult again = keyLoom({"make-key"}, dir);
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(textOf(dir / "KeyLoomEC.bin"), key) << "an existing key file is kept";

  // --force with --enc and --dec writes a fresh key to both named files. KeyLoomDC.bin is
  // overwritten, so it now differs from the first key.
  const ToolResult forced = keyLoom({"make-key", "--force", "--enc", "e.key", "--dec", "KeyLoomDC.bin"}, dir);
  ASSERT_EQ(forced.status, 0) << forced.err;
  EXPECT_NE(textOf(dir / "KeyLoomDC.bin"), key);
  EXPECT_EQ(textOf(dir / "e.key"), textOf(dir / "KeyLoomDC.bin"));
}

TEST(KeyLoomCli, EncryptAndDecryptRoundTripThroughTheSameLayout) {
  TempDir dir;
  // The key file holds 32 hex digits and a trailing line end, which is accepted. An extra digit
  // after the 32 is refused (tail.bin in the failure test).
  const std::string keyText = "0F1E2D3C4B5A69788796A5B4C3D2E1F0";
  writeText(dir / "k.bin", keyText + "\n");
  fs::create_directories(dir / "Encrypted");
  fs::create_directories(dir / "back");
  fs::create_directories(dir / "in");
  // These sizes cross block edges. 0 and 4 fit in one block together with the length field, while
  // 5 and 8 need two. 4091 + 4 = 4095 pads to 4096, and 70000 is larger than 65536.
  const std::size_t sizes[] = {0, 3, 4, 5, 8, 4091, 70000};
  std::vector<std::string> inputs;
  for (std::size_t size : sizes) {
    const std::string name = "in/f" + std::to_string(size) + ".bin";
    writeFile(dir / name, patternBytes(size, static_cast<std::uint32_t>(size) + 1));
    inputs.push_back(name);
  }
  // A Japanese file name goes through the local encoding and back.
  writeText(dir / "in/日本語.txt", "テキスト");
  inputs.push_back("in/日本語.txt");

  // encrypt takes the key file and then any number of inputs. Without --out it writes to
  // Encrypted/ under the working directory, so that folder is made above; the
  // MissingEncryptedFolder case below relies on the same rule.
  std::vector<std::string> args = {"encrypt", "k.bin"};
  args.insert(args.end(), inputs.begin(), inputs.end());
  // Under the common umask 022 the files written are still private.
  const mode_t oldMask = ::umask(022);
  const ToolResult sealed = keyLoom(args, dir);
  ASSERT_EQ(sealed.status, 0) << sealed.err;
  EXPECT_EQ(sealed.err.find(keyText), std::string::npos) << "the key stays out of the log";
  EXPECT_NE(sealed.err.find("暗号化終了。"), std::string::npos) << sealed.err;

  // decrypt with --out back writes each result into back/ under the input's file name.
  std::vector<std::string> encrypted = {"decrypt", "k.bin", "--out", "back"};
  for (const std::string& in : inputs) {
    const std::string name = fs::path(in).filename().string();
    // Each cipher file must equal the oracle's output byte for byte, so the file layout is checked
    // apart from KeyLoom's own decrypt.
    EXPECT_TRUE(readFile(dir / "Encrypted" / name) == oracleCipherFile(keyText, readFile(dir / in))) << in;
    encrypted.push_back("Encrypted/" + name);
  }
  const ToolResult opened = keyLoom(encrypted, dir);
  ::umask(oldMask);
  ASSERT_EQ(opened.status, 0) << opened.err;
  for (const std::string& in : inputs) {
    const fs::path name = fs::path(in).filename();
    EXPECT_TRUE(readFile(dir / "back" / name) == readFile(dir / in)) << in;
    for (const fs::path& written : {dir / "back" / name, dir / "Encrypted" / name}) {
      struct stat st {};
      ASSERT_EQ(::stat(written.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u) << written;
    }
  }
}

// Status 2 marks a usage error (unknown command, missing arguments). Status 1 marks a key or file
// failure.
TEST(KeyLoomCli, FailuresExitNonZeroAndWriteNothing) {
  TempDir dir;
  writeText(dir / "k.bin", "00112233445566778899AABBCCDDEEFF");
  writeText(dir / "bad.bin", "not a key at all, no hex here....");
  writeText(dir / "tail.bin", "00112233445566778899AABBCCDDEEFF0");
  writeText(dir / "plain.txt", "hello");
  writeFile(dir / "odd.enc", Bytes(13, 7));
  fs::create_directories(dir / "out");
  fs::create_directories(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);  // opening it for reading must not wait for a writer
  // A sparse file too large for the 32-bit length field.
  { std::ofstream(dir / "huge.bin").put('x'); }
  // The file is sparse, so it reaches 2^32 + 1 bytes without using disk space. That is one byte
  // too many for the length field.
  fs::resize_file(dir / "huge.bin", (std::uintmax_t{1} << 32) + 1);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"UnknownCommand", {"shred"}, 2, "unknown command"},
      {"MissingFiles", {"encrypt", "k.bin"}, 2, "needs KEYFILE"},
      {"MissingKeyFile", {"encrypt", "none.bin", "plain.txt", "--out", "out"}, 1, "Can not find key file"},
      {"KeyTextNotHex", {"encrypt", "bad.bin", "plain.txt", "--out", "out"}, 1, "16 進数 32 桁"},
      {"KeyTextWithATail", {"encrypt", "tail.bin", "plain.txt", "--out", "out"}, 1, "16 進数 32 桁"},
      {"MissingInput", {"encrypt", "k.bin", "gone.txt", "--out", "out"}, 1, "gone.txt は開けませんでした"},
      {"InputIsAFolder", {"encrypt", "k.bin", "folder", "--out", "out"}, 1, "folder は開けませんでした"},
      {"InputIsAFifo", {"encrypt", "k.bin", "fifo", "--out", "out"}, 1, "fifo は開けませんでした"},
      {"PlainFileOf4GiB", {"encrypt", "k.bin", "huge.bin", "--out", "out"}, 1, "huge.bin は大きすぎます"},
      {"MissingEncryptedFolder", {"encrypt", "k.bin", "plain.txt"}, 1, "Encrypted/plain.txt は開けませんでした"},
      {"CipherNotWholeBlocks", {"decrypt", "k.bin", "odd.enc", "--out", "out"}, 1, "8 バイトの倍数ではありません"},
      {"WrongKey", {"decrypt", "k.bin", "wrongkey.enc", "--out", "out"}, 1, "長さがデータを超えています"},
  };
  // A cipher file made with another key: its length field decrypts to noise.
  writeFile(dir / "wrongkey.enc", oracleCipherFile("FFEEDDCCBBAA99887766554433221100", Bytes(4, 'x')));
  // All cases share the "out" folder, so the emptiness check after each case also catches files
  // left by earlier cases.
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    const ToolResult r = keyLoom(args, dir);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
    EXPECT_TRUE(fs::is_empty(dir / "out")) << c.name << " left a file behind";
  }
  // --help exits 0 and prints its usage on standard output.
  const ToolResult help = keyLoom({"--help"}, dir);
  EXPECT_EQ(help.status, 0);
  for (const char* command : {"make-key", "encrypt KEYFILE FILE", "decrypt KEYFILE FILE"})
    EXPECT_NE(help.out.find(command), std::string::npos) << command;
}

}  // namespace
}  // namespace zuv::test
