// rsa-seal and rsa-open run as the client runs them, with keys made by
// OpenSSL: every ciphertext chunk is checked against BN_mod_exp of the same
// plaintext chunk, every file goes round trip, and each refusal is checked
// for its texts, its status and what it leaves behind.
#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <map>
#include <stdexcept>

#include "bn_oracle.h"
#include "common/length_header.h"
#include "support/rsa_keys.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace zuv::test::rsa {
namespace {

const char* const kDamaged = "Encrypted data is damaged or does not match the key.\n";

struct RsaKey {
  int bits;
  Bn n, e, d;
};

Bn keyParam(EVP_PKEY* pkey, const char* name) {
  BIGNUM* b = nullptr;
  if (!EVP_PKEY_get_bn_param(pkey, name, &b)) throw std::runtime_error(std::string("no RSA parameter ") + name);
  return Bn(b);
}

// One key per modulus size for the whole run; generating them is the slow part.
const RsaKey& rsaKey(int bits) {
  static std::map<int, RsaKey> keys;
  auto it = keys.find(bits);
  if (it != keys.end()) return it->second;
  const RsaKeyPtr pkey = generateRsaKey(bits);
  RsaKey key{bits, keyParam(pkey.get(), OSSL_PKEY_PARAM_RSA_N), keyParam(pkey.get(), OSSL_PKEY_PARAM_RSA_E),
             keyParam(pkey.get(), OSSL_PKEY_PARAM_RSA_D)};
  return keys.emplace(bits, std::move(key)).first->second;
}

std::size_t cipherChunk(int bits) { return static_cast<std::size_t>(bits + 7) / 8; }
std::size_t plainChunk(int bits) { return cipherChunk(bits) - 1; }

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The ciphertext the tools must write: the length header and the file cut
// into k-byte chunks (the last one zero-filled), each raised by OpenSSL.
Bytes oracleSeal(const Bytes& plain, const BIGNUM* e, const BIGNUM* n, int bits) {
  const std::size_t k = plainChunk(bits);
  Bytes stream(tools::kLengthHeaderBytes);
  tools::putLengthHeader(stream.data(), static_cast<std::uint32_t>(plain.size()));
  stream.insert(stream.end(), plain.begin(), plain.end());
  stream.resize((stream.size() + k - 1) / k * k, 0);
  Bytes out;
  for (std::size_t off = 0; off < stream.size(); off += k) {
    const Bn m = bnFromLittleEndian(Bytes(stream.begin() + static_cast<std::ptrdiff_t>(off),
                                          stream.begin() + static_cast<std::ptrdiff_t>(off + k)));
    const Bytes c = bnToLittleEndian(bnModExp(m.get(), e, n).get(), cipherChunk(bits));
    out.insert(out.end(), c.begin(), c.end());
  }
  return out;
}

// Compares chunk by chunk, so that a failure names the first chunk that differs.
void expectSameChunks(const Bytes& ours, const Bytes& want, std::size_t chunk) {
  ASSERT_EQ(ours.size(), want.size());
  for (std::size_t off = 0; off < want.size(); off += chunk) {
    ASSERT_TRUE(std::equal(want.begin() + static_cast<std::ptrdiff_t>(off),
                           want.begin() + static_cast<std::ptrdiff_t>(off + chunk),
                           ours.begin() + static_cast<std::ptrdiff_t>(off)))
        << "chunk " << off / chunk;
  }
}

ToolResult run(const std::string& tool, const TempDir& dir, const std::string& key, const std::string& in,
               const std::string& out) {
  return runTool(binPath(tool), {(dir / key).string(), (dir / in).string(), (dir / out).string()});
}

void expectClean(const ToolResult& r) {
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Start!\nEnd!\n");
  EXPECT_EQ(r.err, "");
}

// ---- round trips against the oracle ------------------------------------------

struct RoundTrip {
  int bits;
  const char* label;
  std::size_t (*size)(std::size_t k);
};

const RoundTrip kRoundTrips[] = {
    {1024, "Empty", [](std::size_t) -> std::size_t { return 0; }},
    {1024, "OneChunkFull", [](std::size_t k) { return k - 4; }},
    {1024, "TwoChunks", [](std::size_t k) { return k - 3; }},
    {1024, "OnePassFull", [](std::size_t k) { return 20 * k - 4; }},
    {1024, "TwoSegments", [](std::size_t k) { return 20 * k - 3; }},
    {1024, "SixteenSegments", [](std::size_t) -> std::size_t { return 40000; }},
    {1020, "Empty", [](std::size_t) -> std::size_t { return 0; }},
    {1020, "TwoSegments", [](std::size_t k) { return 20 * k - 3; }},
    {1020, "ThreeSegmentsPartial", [](std::size_t k) { return 45 * k + 17; }},
    {2592, "OneChunk", [](std::size_t) -> std::size_t { return 100; }},
    {2592, "TwoSegments", [](std::size_t k) { return 20 * k - 3; }},
};

void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.bits << " bits, " << c.label; }

class RsaRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(RsaRoundTrip, SealsLikeTheOracleAndOpensBack) {
  const RsaKey& key = rsaKey(GetParam().bits);
  const std::size_t size = GetParam().size(plainChunk(key.bits));
  TempDir dir;
  const Bytes plain = patternBytes(size, static_cast<std::uint32_t>(size + key.bits));
  writeFile(dir / "plain.bin", plain);
  // Upper-case words on one line; lower-case words on CR LF lines, the
  // private exponent padded with zeros up to the longest text (649 characters).
  const std::string bits = std::to_string(key.bits);
  writeText(dir / "seal.key", bits + " " + bnToHex(key.e.get()) + " " + bnToHex(key.n.get()) + "\n");
  std::string d = lower(bnToHex(key.d.get()));
  if (key.bits > 2048) d.insert(0, 649 - d.size(), '0');
  writeText(dir / "open.key", bits + "\r\n" + d + "\r\n" + lower(bnToHex(key.n.get())) + "\r\n");

  expectClean(run("rsa-seal", dir, "seal.key", "plain.bin", "sealed.bin"));
  const Bytes sealed = readFile(dir / "sealed.bin");
  expectSameChunks(sealed, oracleSeal(plain, key.e.get(), key.n.get(), key.bits), cipherChunk(key.bits));

  expectClean(run("rsa-open", dir, "open.key", "sealed.bin", "opened.bin"));
  EXPECT_EQ(readFile(dir / "opened.bin"), plain);
}

std::string roundTripName(const testing::TestParamInfo<RoundTrip>& info) {
  return "Key" + std::to_string(info.param.bits) + info.param.label;
}

INSTANTIATE_TEST_SUITE_P(Sizes, RsaRoundTrip, testing::ValuesIn(kRoundTrips), roundTripName);

// ---- texts, statuses and what is left behind ---------------------------------

enum class Input {
  kNone,
  kPlain,                 // 100 plain bytes
  kEmpty,                 // an empty file
  kSealed,                // 300 plain bytes sealed by the oracle: three chunks
  kSealedShort,           // the same less its last byte
  kHeaderExactlyCarried,  // one chunk whose header claims the k - 4 bytes it carries
  kHeaderBeyondChunks,    // one chunk whose header claims one byte more
  kBeyondLengthHeader,    // 2^32 bytes (sparse): more than the length header can say
};

struct MessageCase {
  const char* name;
  const char* tool;
  const char* key;  // key file text; $E, $D, $N name the 1024-bit key's numbers; nullptr: no key file
  Input input;
  bool outputFolderMissing;
  int args;  // arguments after the program's name
  int status;
  const char* out;
  const char* err;
  long outputSize;  // -1: no output file may exist
};

const MessageCase kMessageCases[] = {
    {"SealArgCount", "rsa-seal", "1024 $E $N", Input::kPlain, false, 2, 1, "Start!\n", "", -1},
    {"OpenArgCount", "rsa-open", "1024 $D $N", Input::kSealed, false, 4, 1, "Start!\n", "", -1},
    {"SealNoKeyFile", "rsa-seal", nullptr, Input::kPlain, false, 3, 1, "Start!\nCan not open key file for encryption.\n",
     "", -1},
    {"OpenNoKeyFile", "rsa-open", nullptr, Input::kSealed, false, 3, 1,
     "Start!\nCan not open key file for decryption.\n", "", -1},
    // rsa-seal opens its input before it creates its output; rsa-open the other way round.
    {"SealNoInput", "rsa-seal", "1024 $E $N", Input::kNone, false, 3, 1, "Start!\nCan not open plane text file.\n", "",
     -1},
    {"OpenNoInput", "rsa-open", "1024 $D $N", Input::kNone, false, 3, 1, "Start!\nCan not open encrypted data file.\n",
     "", 0},
    {"SealPlainTooLarge", "rsa-seal", "1024 $E $N", Input::kBeyondLengthHeader, false, 3, 1,
     "Start!\nPlane text file is too large.\n", "", 0},
    {"SealNoOutputFolder", "rsa-seal", "1024 $E $N", Input::kPlain, true, 3, 1,
     "Start!\nCan not open file for encrypted data.\n", "", -1},
    {"OpenNoOutputFolder", "rsa-open", "1024 $D $N", Input::kSealed, true, 3, 1,
     "Start!\nCan not open file for decrypted data.\n", "", -1},
    {"SealKeySize31", "rsa-seal", "31 3 $N", Input::kPlain, false, 3, 1, "Start!\n", "", 0},
    {"OpenKeySize31", "rsa-open", "31 3 $N", Input::kSealed, false, 3, 1, "Start!\n", "Key length error.\n", 0},
    {"SealEmptyKeyFile", "rsa-seal", "", Input::kPlain, false, 3, 1, "Start!\n", "", 0},
    {"SealKeySizeHuge", "rsa-seal", "99999999999 $E $N", Input::kPlain, false, 3, 1, "Start!\n", "Key length error.\n",
     0},
    // The modulus must be exactly ceil(size / 8) bytes long.
    {"SealKeySizeAboveModulus", "rsa-seal", "1032 $E $N", Input::kPlain, false, 3, 1, "Start!\n",
     "Key length error.\n", 0},
    {"SealKeySizeBelowModulus", "rsa-seal", "1016 $E $N", Input::kPlain, false, 3, 1, "Start!\n",
     "Key length error.\n", 0},
    {"SealZeroModulus", "rsa-seal", "1024 $E 0", Input::kPlain, false, 3, 1, "Start!\n", "Calculation error.\n", 0},
    {"OpenZeroModulus", "rsa-open", "1024 $D 0", Input::kSealed, false, 3, 1, "Start!\n", "Calculation error.\n", 0},
    // Exponents 0 and 1 are no key: every chunk would become 1, or stay readable.
    {"SealExponentZero", "rsa-seal", "1024 0 $N", Input::kPlain, false, 3, 1, "Start!\n", "Key exponent error.\n", 0},
    {"SealExponentOne", "rsa-seal", "1024 1 $N", Input::kPlain, false, 3, 1, "Start!\n", "Key exponent error.\n", 0},
    {"SealExponentOneWritten", "rsa-seal", "1024 +0001 $N", Input::kPlain, false, 3, 1, "Start!\n",
     "Key exponent error.\n", 0},
    {"SealZeroExponentZeroModulus", "rsa-seal", "1024 0 0", Input::kPlain, false, 3, 1, "Start!\n",
     "Key exponent error.\n", 0},
    {"OpenExponentZero", "rsa-open", "1024 -0 $N", Input::kSealed, false, 3, 1, "Start!\n", "Key exponent error.\n", 0},
    {"OpenExponentOne", "rsa-open", "1024 1 $N", Input::kSealed, false, 3, 1, "Start!\n", "Key exponent error.\n", 0},
    {"SealNegativeExponent", "rsa-seal", "1024 -3 $N", Input::kPlain, false, 3, 1, "Start!\n", "Calculation error.\n",
     0},
    {"SealBadModulusText", "rsa-seal", "1024 $E 12g4", Input::kPlain, false, 3, 1, "Start!\n", "Another error.\n", 0},
    {"SealMissingModulus", "rsa-seal", "1024 $E", Input::kPlain, false, 3, 1, "Start!\n", "Another error.\n", 0},
    {"OpenOverlongExponentText", "rsa-open", "1024 $LONG $N", Input::kSealed, false, 3, 1, "Start!\n",
     "Another error.\n", 0},
    {"OpenTruncated", "rsa-open", "1024 $D $N", Input::kSealedShort, false, 3, 1, "Start!\n", kDamaged, 0},
    {"OpenEmpty", "rsa-open", "1024 $D $N", Input::kEmpty, false, 3, 1, "Start!\n", kDamaged, 0},
    {"OpenHeaderBeyondChunks", "rsa-open", "1024 $D $N", Input::kHeaderBeyondChunks, false, 3, 1, "Start!\n",
     kDamaged, 0},
    {"OpenHeaderExactlyCarried", "rsa-open", "1024 $D $N", Input::kHeaderExactlyCarried, false, 3, 0,
     "Start!\nEnd!\n", "", 123},
};

std::string expandKey(std::string text, const RsaKey& key) {
  const std::map<std::string, std::string> names = {{"$E", bnToHex(key.e.get())},
                                                    {"$D", bnToHex(key.d.get())},
                                                    {"$N", bnToHex(key.n.get())},
                                                    {"$LONG", std::string(649, '0') + "1"}};
  for (const auto& [name, value] : names) {
    for (auto at = text.find(name); at != std::string::npos; at = text.find(name)) text.replace(at, name.size(), value);
  }
  return text;
}

// One plaintext chunk with a header of `length`, then k - 4 pattern bytes,
// and the zero top byte.
Bytes headerChunk(std::uint32_t length) {
  Bytes chunk = patternBytes(cipherChunk(1024), 5);
  tools::putLengthHeader(chunk.data(), length);
  chunk.back() = 0;
  return chunk;
}

Bytes inputBytes(Input input, const RsaKey& key) {
  const std::size_t k = plainChunk(key.bits);
  switch (input) {
    case Input::kPlain:
      return patternBytes(100, 3);
    case Input::kSealed:
      return oracleSeal(patternBytes(300, 4), key.e.get(), key.n.get(), key.bits);
    case Input::kSealedShort: {
      Bytes sealed = oracleSeal(patternBytes(300, 4), key.e.get(), key.n.get(), key.bits);
      sealed.pop_back();
      return sealed;
    }
    case Input::kHeaderExactlyCarried:
    case Input::kHeaderBeyondChunks: {
      // The chunk's header, sealed by the oracle under the public exponent.
      const Bytes chunk = headerChunk(static_cast<std::uint32_t>(input == Input::kHeaderExactlyCarried ? k - 4 : k - 3));
      const Bn m = bnFromLittleEndian(chunk);
      return bnToLittleEndian(bnModExp(m.get(), key.e.get(), key.n.get()).get(), cipherChunk(key.bits));
    }
    case Input::kEmpty:
    case Input::kNone:
    case Input::kBeyondLengthHeader:
      break;
  }
  return {};
}

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class RsaMessages : public testing::TestWithParam<MessageCase> {};

TEST_P(RsaMessages, TextStatusAndOutput) {
  const MessageCase& c = GetParam();
  const RsaKey& key = rsaKey(1024);
  TempDir dir;
  if (c.key) writeText(dir / "key.txt", expandKey(c.key, key));
  if (c.input != Input::kNone) writeFile(dir / "in.bin", inputBytes(c.input, key));
  if (c.input == Input::kBeyondLengthHeader) std::filesystem::resize_file(dir / "in.bin", std::uintmax_t{1} << 32);
  const auto output = c.outputFolderMissing ? dir / "missing" / "out.bin" : dir / "out.bin";
  std::vector<std::string> args = {(dir / "key.txt").string(), (dir / "in.bin").string(), output.string(), "extra"};
  args.resize(static_cast<std::size_t>(c.args));

  const ToolResult r = runTool(binPath(c.tool), args);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  if (c.outputSize < 0) {
    EXPECT_FALSE(std::filesystem::exists(output));
  } else {
    ASSERT_TRUE(std::filesystem::exists(output));
    EXPECT_EQ(std::filesystem::file_size(output), static_cast<std::uintmax_t>(c.outputSize));
  }
  if (c.input == Input::kHeaderExactlyCarried) {
    const Bytes chunk = headerChunk(0);
    EXPECT_EQ(readFile(output), Bytes(chunk.begin() + 4, chunk.end() - 1));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RsaMessages, testing::ValuesIn(kMessageCases),
                         [](const testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zuv::test::rsa
