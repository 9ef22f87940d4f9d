// The Camellia cipher against OpenSSL and libgcrypt over many keys and block
// counts (the four-block fast path and the single-block tail both run); the
// RFC 3713 known answers are in tests/ciphers.
#include <gtest/gtest.h>

#include <tuple>

#include "camellia/camellia.h"
#include "camellia_oracle.h"
#include "support/temp_dir.h"

namespace zuv::test {

// Readable case names in test output.
void PrintTo(CamelliaOracle oracle, std::ostream* os) { *os << oracleName(oracle); }

namespace {

using camellia::Camellia;

Camellia keyed(const Bytes& key) {
  Camellia cipher;
  EXPECT_TRUE(cipher.setKey(key.data(), static_cast<int>(8 * key.size())));
  return cipher;
}

class CamelliaAgainstOracle : public testing::TestWithParam<std::tuple<CamelliaOracle, int>> {};

TEST_P(CamelliaAgainstOracle, ManyKeysAndBlockCounts) {
  const auto [oracle, keyBits] = GetParam();
  // 67 blocks: sixteen groups of four and a tail of three.
  constexpr std::size_t kBlocks = 67;
  for (std::uint32_t seed = 1; seed <= 16; ++seed) {
    const Bytes key = patternBytes(static_cast<std::size_t>(keyBits) / 8, seed);
    const Bytes data = patternBytes(16 * kBlocks, 1000 + seed);
    const Camellia cipher = keyed(key);
    SCOPED_TRACE("key " + toHex(key));

    Bytes out(data.size());
    cipher.encryptBlocks(data.data(), out.data(), kBlocks);
    EXPECT_EQ(out, oracleEcb(oracle, key, data, true));
    cipher.decryptBlocks(data.data(), out.data(), kBlocks);
    EXPECT_EQ(out, oracleEcb(oracle, key, data, false));

    // In place, a few blocks at a time, gives the same as one call.
    Bytes inPlace = data;
    for (std::size_t done = 0, n = 1; done < kBlocks; done += n, n = n % 5 + 1) {
      n = std::min(n, kBlocks - done);
      cipher.encryptBlocks(inPlace.data() + 16 * done, inPlace.data() + 16 * done, n);
    }
    EXPECT_EQ(inPlace, oracleEcb(oracle, key, data, true));
  }
}

INSTANTIATE_TEST_SUITE_P(Oracles, CamelliaAgainstOracle,
                         testing::Combine(testing::Values(CamelliaOracle::OpenSsl, CamelliaOracle::Gcrypt),
                                          testing::Values(128, 192, 256)),
                         [](const auto& info) {
                           return oracleName(std::get<0>(info.param)) + "Key" +
                                  std::to_string(std::get<1>(info.param));
                         });

TEST(CamelliaKeySizes, OthersAreRefusedAndLeaveTheKeyAlone) {
  const Bytes key = patternBytes(16, 7);
  const Bytes block = patternBytes(16, 8);
  const Bytes other = patternBytes(64, 9);
  Camellia cipher = keyed(key);
  for (int bits : {0, 64, 127, 129, 160, 200, 255, 257, 384, 512}) {
    EXPECT_FALSE(cipher.setKey(other.data(), bits)) << bits;
    Bytes out(16);
    cipher.encryptBlocks(block.data(), out.data(), 1);
    EXPECT_EQ(out, oracleEcb(CamelliaOracle::OpenSsl, key, block, true)) << bits;
  }
}

}  // namespace
}  // namespace zuv::test
