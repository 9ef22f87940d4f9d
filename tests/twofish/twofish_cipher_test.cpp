// The Twofish cipher and its block-interface operations: published known
// answers, and many blocks at once (the interleaved path) against Crypto++.
#include <gtest/gtest.h>

#include <cryptopp/modes.h>
#include <cryptopp/twofish.h>

#include <cctype>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/vectors.h"
#include "twofish/block_interface.h"
#include "twofish/twofish.h"

namespace zuv::test {
namespace {

using twofish::Twofish;

// One parameter per section of the vector file ("Iterated-128", ...).
struct Section {
  std::string name;
  std::vector<VectorCase> cases;
};

std::vector<Section> sections() {
  std::vector<Section> out;
  for (VectorCase& c : readVectors(dataPath("twofish/twofish.vec"))) {
    if (out.empty() || out.back().name != c.section) out.push_back({c.section, {}});
    out.back().cases.push_back(std::move(c));
  }
  return out;
}

void PrintTo(const Section& s, std::ostream* os) { *os << s.name; }

std::string sectionName(const testing::TestParamInfo<Section>& info) {
  std::string name = info.param.name;
  std::erase(name, '-');
  return name;
}

class TwofishKnownAnswer : public testing::TestWithParam<Section> {};

TEST_P(TwofishKnownAnswer, EncryptsAndDecrypts) {
  for (const VectorCase& v : GetParam().cases) {
    SCOPED_TRACE(v.name);
    const Bytes key = fromHex(v.at("Key"));
    const Bytes plain = fromHex(v.at("Plaintext"));
    const Bytes sealed = fromHex(v.at("Ciphertext"));

    Twofish cipher;
    ASSERT_TRUE(cipher.setKey(key.data(), key.size()));
    Bytes out(16);
    cipher.encryptBlocks(plain.data(), out.data(), 1);
    EXPECT_EQ(toHex(out), toHex(sealed));
    cipher.decryptBlocks(sealed.data(), out.data(), 1);
    EXPECT_EQ(toHex(out), toHex(plain));
  }
}

// The key text of a key file, in lower case, gives the published key bytes.
TEST_P(TwofishKnownAnswer, BlockInterfaceTakesTheKeyText) {
  for (const VectorCase& v : GetParam().cases) {
    SCOPED_TRACE(v.name);
    std::string keyText = v.at("Key");
    for (char& c : keyText) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const Bytes plain = fromHex(v.at("Plaintext"));
    const Bytes sealed = fromHex(v.at("Ciphertext"));
    const int bits = static_cast<int>(keyText.size()) * 4;

    twofish::CipherState state;
    ASSERT_EQ(twofish::cipherInit(state, twofish::kEcbMode, ""), twofish::kBlockOk);
    twofish::KeyState encryptKey, decryptKey;
    ASSERT_EQ(twofish::makeKey(encryptKey, twofish::kDirEncrypt, bits, keyText.c_str()), twofish::kBlockOk);
    ASSERT_EQ(twofish::makeKey(decryptKey, twofish::kDirDecrypt, bits, keyText.c_str()), twofish::kBlockOk);
    Bytes out(16);
    EXPECT_EQ(twofish::blockEncrypt(state, encryptKey, plain.data(), 128, out.data()), 128);
    EXPECT_EQ(toHex(out), toHex(sealed));
    EXPECT_EQ(twofish::blockDecrypt(state, decryptKey, sealed.data(), 128, out.data()), 128);
    EXPECT_EQ(toHex(out), toHex(plain));
  }
}

INSTANTIATE_TEST_SUITE_P(Published, TwofishKnownAnswer, testing::ValuesIn(sections()), sectionName);

// Block counts around the interleaving widths (4 blocks of the table rounds,
// groups of 16 of the vector rounds and four such groups side by side, with
// every kind of remainder), in place and out of place, for every key size.
TEST(TwofishBlocks, ManyBlocksMatchTheOracle) {
  std::vector<std::size_t> counts;
  for (std::size_t blocks = 1; blocks <= 40; ++blocks) counts.push_back(blocks);
  counts.insert(counts.end(), {63, 64, 65, 79, 80, 111, 112, 127, 128, 129, 191, 195});
  for (std::size_t keyBytes : {16u, 24u, 32u}) {
    for (std::size_t blocks : counts) {
      SCOPED_TRACE(testing::Message() << keyBytes * 8 << "-bit key, " << blocks << " blocks");
      const Bytes key = patternBytes(keyBytes, static_cast<std::uint32_t>(keyBytes * 100 + blocks));
      const Bytes plain = patternBytes(16 * blocks, static_cast<std::uint32_t>(blocks));
      Bytes expected(plain.size());
      CryptoPP::ECB_Mode<CryptoPP::Twofish>::Encryption oracle(key.data(), key.size());
      oracle.ProcessData(expected.data(), plain.data(), plain.size());

      Twofish cipher;
      ASSERT_TRUE(cipher.setKey(key.data(), key.size()));
      Bytes out(plain.size());
      cipher.encryptBlocks(plain.data(), out.data(), blocks);
      EXPECT_EQ(out, expected);
      Bytes inPlace = expected;
      cipher.decryptBlocks(inPlace.data(), inPlace.data(), blocks);
      EXPECT_EQ(inPlace, plain);
    }
  }
}

TEST(TwofishBlocks, RefusesOtherKeyLengths) {
  const Bytes key(40, 1);
  Twofish cipher;
  for (std::size_t length : {0u, 8u, 15u, 17u, 20u, 31u, 33u, 40u}) {
    EXPECT_FALSE(cipher.setKey(key.data(), length)) << length;
    EXPECT_FALSE(cipher.hasKey());
  }
}

}  // namespace
}  // namespace zuv::test
