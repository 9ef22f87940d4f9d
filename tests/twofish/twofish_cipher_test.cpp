// The Twofish cipher, many blocks at once (the interleaved path) against
// Crypto++; the published known answers are in tests/ciphers.
#include <gtest/gtest.h>

#include <cryptopp/modes.h>
#include <cryptopp/twofish.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "twofish/twofish.h"

namespace zuv::test {
namespace {

using twofish::Twofish;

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
