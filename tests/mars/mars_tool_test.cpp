// mars-seal and mars-open run as the client runs them (program, key file,
// input, output), their files compared byte for byte with Crypto++'s MARS
// driven through the same layout: length header, 2048-byte chunks, zero
// padding, one ECB, CBC or CFB1 stream across the chunks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>

#include "mars_oracle.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace zuv::test {
namespace {

using mars_oracle::Mode;

const std::string kKey128 = "00112233445566778899aabbccddeeff";
const std::string kKey192 = "0f1e2d3c4b5a69788796a5b4c3d2e1f00123456789abcdef";
const std::string kKey256 = "fedcba98765432100123456789abcdef08192a3b4c5d6e7f8091a2b3c4d5e6f7";
const std::string kKey448 = kKey256 + "314159265358979323846264338327950288419716939937";
const std::string kIv = "0123456789abcdeffedcba9876543210";

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

struct KeyFile {
  int mode;
  int bits;
  std::string keyLine;
  std::string ivLine;
};

void writeKeyFile(const std::filesystem::path& path, const KeyFile& k) {
  writeText(path, std::to_string(k.mode) + "\n" + std::to_string(k.bits) + "\n" + k.keyLine + "\n" + k.ivLine + "\n");
}

struct SealCase {
  const char* name;
  KeyFile keyFile;
  std::string oracleKey;  // the key bytes the tool must end up with, hex
  std::string oracleIv;   // the IV bytes, hex (ignored in ECB)
  std::size_t size;       // plain file bytes
};

void PrintTo(const SealCase& c, std::ostream* os) { *os << c.name; }

class MarsSeal : public ::testing::TestWithParam<SealCase> {
 protected:
  TempDir dir;
};

TEST_P(MarsSeal, WritesWhatTheOracleWritesAndOpensBack) {
  const SealCase& c = GetParam();
  writeKeyFile(dir / "key.txt", c.keyFile);
  const Bytes plain = patternBytes(c.size, static_cast<std::uint32_t>(c.size) + 1);
  writeFile(dir / "plain.bin", plain);

  const ToolResult seal = runTool(binPath("mars-seal"), {"key.txt", "plain.bin", "sealed.bin"}, dir.path());
  ASSERT_EQ(seal.status, 0) << seal.out;
  EXPECT_EQ(seal.out, "Start!\nEnd!\n");
  const Bytes expected = mars_oracle::sealedFile(static_cast<Mode>(c.keyFile.mode), fromHex(c.oracleKey),
                                                 fromHex(c.oracleIv), plain);
  const Bytes sealed = readFile(dir / "sealed.bin");
  ASSERT_EQ(sealed.size(), expected.size());
  EXPECT_TRUE(sealed == expected) << "first difference at byte "
                                  << std::mismatch(sealed.begin(), sealed.end(), expected.begin()).first -
                                         sealed.begin();

  const ToolResult open = runTool(binPath("mars-open"), {"key.txt", "sealed.bin", "back.bin"}, dir.path());
  ASSERT_EQ(open.status, 0) << open.out;
  EXPECT_EQ(open.out, "Start!\nEnd!\n");
  EXPECT_TRUE(readFile(dir / "back.bin") == plain);
}

// CFB1 costs one block encryption per bit, so its files stay small.
const SealCase kSealCases[] = {
    {"EcbEmpty", {1, 128, kKey128, kIv}, kKey128, kIv, 0},
    {"EcbOneFullChunk", {1, 256, kKey256, kIv}, kKey256, kIv, 2044},
    {"EcbUpperCaseKey", {1, 256, upper(kKey256), kIv}, kKey256, kIv, 2045},
    {"EcbKeyLineRunsOn", {1, 128, kKey128 + "fedcba JUNK", kIv}, kKey128, kIv, 4093},
    {"CbcTwoFullChunks", {2, 192, kKey192, kIv}, kKey192, kIv, 4092},
    {"CbcKey448", {2, 448, kKey448, upper(kIv)}, kKey448, kIv, 4093},
    {"Cbc200BitsAre192", {2, 200, kKey192 + "99", kIv}, kKey192, kIv, 5000},
    {"CbcIvNonHexIsZero", {2, 128, kKey128, "0g1h2i3j4k5l6m7n8o9p0q1r2s3t4u5v"}, kKey128,
     "00102030405060708090001020304050", 3000},
    {"CbcManyChunks", {2, 256, kKey256, kIv}, kKey256, kIv, 20000},
    {"EcbManyChunks", {1, 320, kKey448.substr(0, 80), kIv}, kKey448.substr(0, 80), kIv, 20001},
    {"Cfb1Empty", {3, 128, kKey128, kIv}, kKey128, kIv, 0},
    {"Cfb1Short", {3, 256, kKey256, upper(kIv)}, kKey256, kIv, 100},
    {"Cfb1TwoChunks", {3, 192, kKey192, "ffeeddccbbaa99887766554433221100"}, kKey192,
     "ffeeddccbbaa99887766554433221100", 2045},
};

INSTANTIATE_TEST_SUITE_P(Mars, MarsSeal, ::testing::ValuesIn(kSealCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Keys the tools refuse: 56..127 bits pass the frame's range but make fewer
// than four key words, and a key line without size / 4 hexadecimal digits
// would give a mostly zero key, so the key is refused before the input is
// looked at (the input here does not even exist); 449 is out of range.
struct RefusalCase {
  const char* tool;
  int bits;
  const char* message;
  std::string keyLine = kKey448;
  const char* name = "";
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.tool << " " << c.bits << c.name; }

class MarsRefusal : public ::testing::TestWithParam<RefusalCase> {
 protected:
  TempDir dir;
};

TEST_P(MarsRefusal, StopsBeforeTouchingInputOrOutput) {
  const RefusalCase& c = GetParam();
  writeKeyFile(dir / "key.txt", {2, c.bits, c.keyLine, kIv});
  const ToolResult r = runTool(binPath(c.tool), {"key.txt", "missing.bin", "out.bin"}, dir.path());
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, std::string("Start!\n") + c.message);
  EXPECT_FALSE(std::filesystem::exists(dir / "out.bin"));
}

INSTANTIATE_TEST_SUITE_P(Mars, MarsRefusal,
                         ::testing::Values(RefusalCase{"mars-seal", 56, "Wrong key text. \n"},
                                           RefusalCase{"mars-seal", 127, "Wrong key text. \n"},
                                           RefusalCase{"mars-open", 96, "Wrong key text. \n"},
                                           RefusalCase{"mars-seal", 449, "Wrong key size. \n"},
                                           RefusalCase{"mars-open", 449, "Wrong key size. \n"},
                                           RefusalCase{"mars-seal", 55, "Wrong key size. \n"},
                                           RefusalCase{"mars-seal", 128, "Wrong key text. \n", "", "EmptyKey"},
                                           RefusalCase{"mars-open", 128, "Wrong key text. \n", "", "EmptyKey"},
                                           RefusalCase{"mars-seal", 256, "Wrong key text. \n", kKey128, "ShortKey"},
                                           RefusalCase{"mars-open", 128, "Wrong key text. \n",
                                                       "secret passphrase, not hexadecimal", "NotHex"}),
                         [](const auto& info) {
                           std::string name = info.param.tool;
                           name.erase(name.find('-'), 1);
                           return name + std::to_string(info.param.bits) + info.param.name;
                         });

}  // namespace
}  // namespace zuv::test
