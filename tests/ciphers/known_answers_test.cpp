// Published known answers of Serpent, MARS, Camellia and Twofish, read from
// their vector files under tests/data and run through each cipher the way the
// tools key it: Serpent, MARS and Twofish through the block interface with
// the key text of a key file, Camellia with the key bytes.
//
// Every case holds both ways: `Iterations` encryptions (default 1) of the
// plain block give the cipher block, and as many decryptions give it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "camellia/camellia.h"
#include "mars.h"
#include "serpent.h"
#include "support/temp_dir.h"
#include "support/vectors.h"
#include "twofish/block_interface.h"

namespace zuv::test {
namespace {

// One block `times` times through a cipher keyed from a case.
using BlockRun = Bytes (*)(const std::string& keyText, int keyBits, Bytes block, bool encrypt, int times);

// Serpent and MARS: the tool's four operations, one key state per direction.
template <typename Ops>
Bytes runOps(Ops& ops, const std::string& keyText, int keyBits, Bytes block, bool encrypt, int times) {
  EXPECT_GT(ops.cipherInit(1, ""), 0);
  EXPECT_GT(ops.makeKey(encrypt ? 0 : 1, keyBits, keyText.c_str()), 0) << keyText;
  Bytes out(block.size());
  for (int i = 0; i < times; ++i) {
    const int bits = encrypt ? ops.blockEncrypt(block.data(), 128, out.data()) : ops.blockDecrypt(block.data(), 128, out.data());
    EXPECT_EQ(bits, 128);
    block = out;
  }
  return block;
}

Bytes serpentRun(const std::string& keyText, int keyBits, Bytes block, bool encrypt, int times) {
  serpent::SerpentOps ops;
  return runOps(ops, keyText, keyBits, std::move(block), encrypt, times);
}

Bytes marsRun(const std::string& keyText, int keyBits, Bytes block, bool encrypt, int times) {
  mars::KeyState key;
  mars::CipherState cipher;
  mars::BlockOps ops(key, cipher);
  return runOps(ops, keyText, keyBits, std::move(block), encrypt, times);
}

// Twofish key files carry the key text in lower case.
Bytes twofishRun(const std::string& keyText, int keyBits, Bytes block, bool encrypt, int times) {
  std::string text = keyText;
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  twofish::CipherState cipher;
  EXPECT_EQ(twofish::cipherInit(cipher, twofish::kEcbMode, ""), twofish::kBlockOk);
  twofish::KeyState key;
  EXPECT_EQ(twofish::makeKey(key, encrypt ? twofish::kDirEncrypt : twofish::kDirDecrypt, keyBits, text.c_str()),
            twofish::kBlockOk);
  Bytes out(block.size());
  for (int i = 0; i < times; ++i) {
    const int bits = encrypt ? twofish::blockEncrypt(cipher, key, block.data(), 128, out.data())
                             : twofish::blockDecrypt(cipher, key, block.data(), 128, out.data());
    EXPECT_EQ(bits, 128);
    block = out;
  }
  return block;
}

Bytes camelliaRun(const std::string& keyText, int keyBits, Bytes block, bool encrypt, int times) {
  camellia::Camellia cipher;
  EXPECT_TRUE(cipher.setKey(fromHex(keyText).data(), keyBits));
  for (int i = 0; i < times; ++i) {
    if (encrypt) {
      cipher.encryptBlocks(block.data(), block.data(), 1);
    } else {
      cipher.decryptBlocks(block.data(), block.data(), 1);
    }
  }
  return block;
}

// How one cipher's vector file is read.
struct Cipher {
  const char* name;
  const char* file;
  const char* plainField;
  const char* cipherField;
  // Blocks written as one number, most significant digit first: as block
  // bytes they read backwards (the Serpent package's notation).
  bool blocksAsNumbers;
  BlockRun run;
};

const Cipher kCiphers[] = {
    {"Serpent", "serpent/known_answers.vec", "Plain", "Cipher", true, serpentRun},
    {"Mars", "mars/ecb_tbl.vec", "Plaintext", "Ciphertext", false, marsRun},
    {"Camellia", "camellia/rfc3713.vec", "Plaintext", "Ciphertext", false, camelliaRun},
    {"Twofish", "twofish/twofish.vec", "Plaintext", "Ciphertext", false, twofishRun},
};

struct Case {
  const Cipher* cipher;
  VectorCase vector;
};

std::vector<Case> allCases() {
  std::vector<Case> out;
  for (const Cipher& cipher : kCiphers)
    for (VectorCase& v : readVectors(dataPath(cipher.file))) out.push_back({&cipher, std::move(v)});
  return out;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.cipher->name << " " << c.vector.name; }

class KnownAnswers : public testing::TestWithParam<Case> {};

TEST_P(KnownAnswers, EncryptAndDecrypt) {
  const Cipher& cipher = *GetParam().cipher;
  const VectorCase& v = GetParam().vector;
  auto block = [&](const char* field) {
    Bytes b = fromHex(v.at(field));
    if (cipher.blocksAsNumbers) std::reverse(b.begin(), b.end());
    return b;
  };
  const std::string keyText = v.at("Key");
  const int keyBits = v.fields.count("KeyBits") ? std::stoi(v.at("KeyBits")) : static_cast<int>(4 * keyText.size());
  const int times = v.fields.count("Iterations") ? std::stoi(v.at("Iterations")) : 1;
  const Bytes plain = block(cipher.plainField);
  const Bytes sealed = block(cipher.cipherField);

  EXPECT_EQ(toHex(cipher.run(keyText, keyBits, plain, true, times)), toHex(sealed));
  EXPECT_EQ(toHex(cipher.run(keyText, keyBits, sealed, false, times)), toHex(plain));
}

INSTANTIATE_TEST_SUITE_P(Published, KnownAnswers, testing::ValuesIn(allCases()), [](const auto& info) {
  std::string name = std::string(info.param.cipher->name) + "_" + info.param.vector.section + "_" + info.param.vector.name;
  std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
});

}  // namespace
}  // namespace zuv::test
