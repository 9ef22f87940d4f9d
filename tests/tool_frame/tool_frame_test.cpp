// The block-interface tools' contract seen from outside: console texts, exit
// statuses, when the output file comes into being, and what a damaged
// ciphertext does. Runs the real executables of both cipher families.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace zuv::test {
namespace {

namespace fs = std::filesystem;

const std::string kKey128 = "0123456789abcdef0123456789ABCDEF";
const std::string kIv = "00112233445566778899aabbccddeeff";

std::string keyFile(int mode, int bits, const std::string& key, const std::string& iv = kIv) {
  return std::to_string(mode) + "\n" + std::to_string(bits) + "\n" + key + "\n" + iv + "\n";
}

enum class Input { Plain, Missing, ShortCipher };
enum class Output { Fresh, Unwritable };

struct ErrorCase {
  std::string name;
  std::string tool;
  std::string key;  // key file text; empty: no key file
  Input input;
  Output output;
  int argCount;  // arguments after the program name
  std::string expectedOut;
  int expectedStatus;
  bool outputCreated;
};

std::string errorCaseName(const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; }

class BlockToolErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(BlockToolErrors, PrintsTheTextAndEndsWithTheStatus) {
  const ErrorCase& c = GetParam();
  TempDir dir;
  const fs::path key = dir / "key.txt", in = dir / "in.bin";
  const fs::path out = c.output == Output::Unwritable ? dir / "no-such-folder" / "out.bin" : dir / "out.bin";
  if (!c.key.empty()) writeText(key, c.key);
  if (c.input == Input::Plain) writeFile(in, patternBytes(5000, 1));
  if (c.input == Input::ShortCipher) writeFile(in, patternBytes(2047, 2));

  std::vector<std::string> args{key.string(), in.string(), out.string(), "extra"};
  args.resize(c.argCount);
  const ToolResult r = runTool(binPath(c.tool), args);

  EXPECT_EQ(r.out, c.expectedOut);
  EXPECT_EQ(r.status, c.expectedStatus);
  EXPECT_EQ(fs::exists(out), c.outputCreated);
  if (c.outputCreated && c.expectedStatus != 0) {
    EXPECT_EQ(fs::file_size(out), 0u);
  }
}

const std::string kStart = "Start!\n";
const std::string kModeError = "モード設定が出来ません。";

std::vector<ErrorCase> errorCases() {
  const std::string good = keyFile(1, 128, kKey128);
  std::vector<ErrorCase> cases;
  for (std::string family : {"serpent", "mars"}) {
    const std::string seal = family + "-seal", open = family + "-open";
    const int tooBig = family == "serpent" ? 257 : 449;
    auto add = [&](std::string name, const std::string& tool, std::string key, Input input, Output output,
                   int argCount, std::string text, int status, bool created) {
      std::string id = family + name + (tool == seal ? "Seal" : "Open");
      cases.push_back({id, tool, std::move(key), input, output, argCount, kStart + text, status, created});
    };
    for (const std::string& tool : {seal, open}) {
      const bool sealing = tool == seal;
      add("TwoArguments", tool, good, Input::Plain, Output::Fresh, 2, "argc != 4 \n", 255, false);
      add("FourArguments", tool, good, Input::Plain, Output::Fresh, 4, "argc != 4 \n", 255, false);
      add("NoKeyFile", tool, "", Input::Plain, Output::Fresh, 3,
          sealing ? "Can not find key file for encryption. \n" : "Can not find key file for decryption. \n", 255, false);
      // The key size is checked before the input file is looked at.
      add("KeySize55", tool, keyFile(1, 55, kKey128), Input::Missing, Output::Fresh, 3, "Wrong key size. \n", 255, false);
      add("KeySizeTooBig", tool, keyFile(1, tooBig, kKey128 + kKey128 + kKey128 + kKey128), Input::Missing,
          Output::Fresh, 3, "Wrong key size. \n", 255, false);
      add("Mode4", tool, keyFile(4, 128, kKey128), Input::Plain, Output::Fresh, 3, kModeError, 254, false);
      add("Mode0", tool, keyFile(0, 128, kKey128), Input::Plain, Output::Fresh, 3, kModeError, 254, false);
      add("NoInput", tool, good, Input::Missing, Output::Fresh, 3,
          sealing ? "Can not open plane text file. \n" : "Can not open crypted file. \n", 255, false);
      add("OutputNotCreatable", tool, good, Input::Plain, Output::Unwritable, 3,
          sealing ? "Can not open encrypted data file. \n" : "Can not open plane data file. \n", 255, false);
    }
    // A key the cipher cannot set up stops the tool before any file but the key file is touched.
    const std::string badKey = family == "serpent" ? keyFile(1, 128, "0123456789abcdefXY23456789abcdef")
                                                   : keyFile(1, 96, kKey128);
    add("RejectedKey", seal, badKey, Input::Plain, Output::Fresh, 3, "Wrong key text. \n", 255, false);
    add("RejectedKey", open, badKey, Input::Plain, Output::Fresh, 3, "Wrong key text. \n", 255, false);
    // Less than one chunk: the output exists, empty.
    add("ShortCiphertext", open, good, Input::ShortCipher, Output::Fresh, 3, "", 253, true);
  }
  // Serpent needs all 32 IV digits in CBC and CFB1.
  for (int mode : {2, 3}) {
    cases.push_back({"serpentShortIvMode" + std::to_string(mode), "serpent-seal",
                     keyFile(mode, 128, kKey128, kIv.substr(0, 31)), Input::Plain, Output::Fresh, 3,
                     kStart + kModeError, 254, false});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, BlockToolErrors, testing::ValuesIn(errorCases()), errorCaseName);

class BlockToolFrame : public testing::TestWithParam<std::string> {
 protected:
  TempDir dir;
  fs::path key = dir / "key.txt";

  ToolResult run(const std::string& direction, const fs::path& in, const fs::path& out) {
    return runTool(binPath(GetParam() + "-" + direction), {key.string(), in.string(), out.string()});
  }
  Bytes seal(const Bytes& plain) {
    writeFile(dir / "plain", plain);
    EXPECT_EQ(run("seal", dir / "plain", dir / "sealed").status, 0);
    return readFile(dir / "sealed");
  }
};

TEST_P(BlockToolFrame, CiphertextIsWholeChunksAndRestoresExactly) {
  writeText(key, keyFile(2, 128, kKey128));
  for (std::size_t size : {0u, 1u, 2044u, 2045u, 6000u}) {
    const Bytes plain = patternBytes(size, static_cast<std::uint32_t>(size));
    const Bytes sealed = seal(plain);
    const std::size_t chunks = 1 + (size > 2044 ? (size - 2044 + 2047) / 2048 : 0);
    EXPECT_EQ(sealed.size(), 2048 * chunks) << size;
    const ToolResult r = run("open", dir / "sealed", dir / "back");
    EXPECT_EQ(r.status, 0) << size;
    EXPECT_EQ(r.out, "Start!\nEnd!\n");
    EXPECT_EQ(readFile(dir / "back"), plain) << size;
  }
}

TEST_P(BlockToolFrame, WindowsLineEndsInTheKeyFileReadAsLineEnds) {
  writeText(key, keyFile(2, 128, kKey128));
  const Bytes plain = patternBytes(3000, 7);
  const Bytes unixSealed = seal(plain);
  writeText(key, "2\r\n128\r\n" + kKey128 + "\r\n" + kIv + "\r\n");
  EXPECT_EQ(seal(plain), unixSealed);
}

// A header that claims more than the chunks carry: the decryptor writes what
// the chunks hold and no more, and reports the failure.
TEST_P(BlockToolFrame, OverClaimingHeaderWritesOnlyWhatTheChunksHold) {
  writeText(key, keyFile(1, 128, kKey128));
  const Bytes plain = patternBytes(5000, 3);
  Bytes sealed = seal(plain);
  ASSERT_EQ(sealed.size(), 3u * 2048);
  sealed.resize(2048);
  writeFile(dir / "cut", sealed);
  const ToolResult r = run("open", dir / "cut", dir / "back");
  EXPECT_EQ(r.status, 254);
  EXPECT_EQ(readFile(dir / "back"), Bytes(plain.begin(), plain.begin() + 2044));

  sealed = seal(plain);
  sealed.resize(2048 + 100);  // a partial second chunk
  writeFile(dir / "cut", sealed);
  EXPECT_EQ(run("open", dir / "cut", dir / "back").status, 254);
  EXPECT_LE(readFile(dir / "back").size(), 2044u + 100u);
}

// A file cut inside its last chunk, even where the header asks for no more
// bytes than the cut chunk still holds, is damaged: never a success with
// wrongly deciphered bytes, in any mode.
TEST_P(BlockToolFrame, CutInsideTheLastChunkIsDamage) {
  const Bytes plain = patternBytes(2144, 6);  // two chunks, 100 bytes in the second
  for (int mode : {1, 2, 3}) {
    writeText(key, keyFile(mode, 128, kKey128));
    Bytes sealed = seal(plain);
    ASSERT_EQ(sealed.size(), 4096u);
    sealed.resize(2148);
    writeFile(dir / "cut", sealed);
    EXPECT_EQ(run("open", dir / "cut", dir / "back").status, 254) << "mode " << mode;
    const Bytes back = readFile(dir / "back");
    ASSERT_LE(back.size(), plain.size()) << "mode " << mode;
    EXPECT_EQ(back, Bytes(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(back.size()))) << "mode " << mode;
  }
}

// A header of L <= 2044 ends the plain file in the first chunk, whatever follows.
TEST_P(BlockToolFrame, ShortHeaderIgnoresFurtherChunks) {
  writeText(key, keyFile(1, 128, kKey128));
  const Bytes plain = patternBytes(100, 4);
  Bytes sealed = seal(plain);
  const Bytes more = patternBytes(4096, 5);
  sealed.insert(sealed.end(), more.begin(), more.end());
  writeFile(dir / "long", sealed);
  EXPECT_EQ(run("open", dir / "long", dir / "back").status, 0);
  EXPECT_EQ(readFile(dir / "back"), plain);
}

INSTANTIATE_TEST_SUITE_P(Families, BlockToolFrame, testing::Values("serpent", "mars"));

}  // namespace
}  // namespace zuv::test
