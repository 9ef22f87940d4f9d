// The sealed key package against its documented layout and against hostile
// files: a package built by hand with libsodium from the layout opens, every
// changed byte and every cut is refused, and header or content that breaks
// a rule is refused before or after the derivation as the layout says.
// Packages here use the cheapest costs the reader accepts.
#include <gtest/gtest.h>
#include <sodium.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "keys/key_package.h"
#include "keys/passphrase_strength.h"

namespace zuv::test {
namespace {

// The least cost the reader accepts keeps each derivation quick; the layout test expects it to be
// 1 pass and 8192 KiB.
constexpr KdfCost kCheap = kLeastCost;
constexpr const char* kPass = "a long passphrase";

KeyPackageContent sampleContent() {
  KeyPackageContent c;
  c.address = "alice@example.jp";
  c.name = "Alice 有子";
  c.keys = makeCascadeKeys({KeyFamily::Serpent, KeyFamily::Camellia, KeyFamily::Mars});
  c.keys.dc[2].reset();  // the directions need not match
  return c;
}

// Writes v as four bytes, least significant first, matching how the cost and length fields are
// laid out.
void putU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A package written from the layout alone: magic line, costs, salt, nonce,
// length, then the content sealed with the header as associated data.
std::string handSeal(const std::string& content, std::uint32_t passes, std::uint32_t memoryKiB,
                     const std::string& magic = "Zuvenna key package v1\n") {
  EXPECT_GE(sodium_init(), 0);
  // Sizes from the layout: a 16-byte salt, a 24-byte XChaCha20 nonce and a 32-byte key.
  unsigned char salt[16], nonce[24], key[32];
  randombytes_buf(salt, sizeof salt);
  randombytes_buf(nonce, sizeof nonce);
  std::string package = magic;
  putU32(package, passes);
  putU32(package, memoryKiB);
  package.append(reinterpret_cast<char*>(salt), sizeof salt);
  package.append(reinterpret_cast<char*>(nonce), sizeof nonce);
  // The length field counts the sealed content together with its 16-byte Poly1305 tag.
  putU32(package, static_cast<std::uint32_t>(content.size() + 16));
  // Argon2id uses the header's own passes and memory (KiB times 1024 bytes), so a reader deriving
  // from the header gets the same key.
  EXPECT_EQ(crypto_pwhash(key, sizeof key, kPass, std::strlen(kPass), salt, passes, std::size_t{memoryKiB} * 1024,
                          crypto_pwhash_ALG_ARGON2ID13),
            0);
  std::string sealed(content.size() + 16, '\0');
  unsigned long long sealedSize = 0;
  // The whole header, up to and including the length field, is the associated data. A change to
  // any header byte then fails the tag check even though the header is not encrypted.
  crypto_aead_xchacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char*>(sealed.data()), &sealedSize,
                                             reinterpret_cast<const unsigned char*>(content.data()), content.size(),
                                             reinterpret_cast<const unsigned char*>(package.data()), package.size(),
                                             nullptr, nonce, key);
  return package + sealed;
}

// 64 hex digits for a 256-bit key; kIv is 32 hex digits.
const std::string kSerpentKey = std::string(64, 'A');
const std::string kIv = std::string(32, '0');
// One ec and one dc line; the camellia line has "-" for its mode and for its IV.
const std::string kGoodContent = "address bob@example.jp\nname Bob\n"
                                 "ec 1 serpent 2 256 " + kSerpentKey + " " + kIv + "\n"
                                 "dc 1 camellia - 128 " + std::string(32, 'F') + " -\n";

TEST(KeyPackageTest, SealedPackageFollowsTheLayoutAndOpensToItsContent) {
  const KeyPackageContent content = sampleContent();
  const std::string package = sealKeyPackage(content, kPass, kCheap);
  ASSERT_GT(package.size(), kPackageHeaderSize);
  EXPECT_EQ(package.substr(0, 23), "Zuvenna key package v1\n");
  EXPECT_EQ(package.substr(23, 8), std::string("\x01\0\0\0\x00\x20\0\0", 8));  // 1 pass, 8192 KiB
  // Offset 71 is 23 bytes of magic line, plus 4 for passes, 4 for memory, 16 for salt and 24 for
  // nonce.
  const std::string lengthField = package.substr(71, 4);
  // Only the two low bytes are combined, which is enough for a package this small.
  EXPECT_EQ(static_cast<std::size_t>(static_cast<unsigned char>(lengthField[0]) |
                                     static_cast<unsigned char>(lengthField[1]) << 8),
            package.size() - kPackageHeaderSize);

  const OpenedPackage opened = openKeyPackage(package, kPass);
  ASSERT_EQ(opened.fault, PackageFault::None) << packageFaultText(opened.fault);
  EXPECT_EQ(opened.content, content);
  // Two packages of the same content share no salt, nonce or sealed byte run.
  EXPECT_NE(sealKeyPackage(content, kPass, kCheap).substr(31), package.substr(31));
}

TEST(KeyPackageTest, PackageWrittenFromTheLayoutByHandOpens) {
  const OpenedPackage opened = openKeyPackage(handSeal(kGoodContent, 1, 8192), kPass);
  ASSERT_EQ(opened.fault, PackageFault::None) << packageFaultText(opened.fault);
  EXPECT_EQ(opened.content.address, "bob@example.jp");
  EXPECT_EQ(opened.content.name, "Bob");
  ASSERT_TRUE(opened.content.keys.ec[0]);
  EXPECT_EQ(opened.content.keys.ec[0]->keyHex, kSerpentKey);
  EXPECT_EQ(opened.content.keys.ec[0]->ivHex, kIv);
  ASSERT_TRUE(opened.content.keys.dc[0]);
  EXPECT_EQ(opened.content.keys.dc[0]->family, KeyFamily::Camellia);
  EXPECT_EQ(opened.content.keys.dc[0]->bits, 128);
}

TEST(KeyPackageTest, WrongPassphraseEveryChangedByteAndEveryCutAreRefused) {
  KeyPackageContent small;
  small.address = "a@b";
  small.keys = makeCascadeKeys({KeyFamily::Camellia});
  const std::string package = sealKeyPackage(small, kPass, kCheap);
  // This differs from kPass only in the case of its last letter.
  EXPECT_EQ(openKeyPackage(package, "a long passphrasE").fault, PackageFault::NotOpened);
  EXPECT_EQ(openKeyPackage(package, "").fault, PackageFault::NotOpened);

  for (std::size_t i = 0; i < package.size(); ++i) {
    std::string changed = package;
    // Flips the lowest bit of each byte in turn. Header bytes change a field or the associated
    // data, the others change the sealed bytes, and every flip must give some fault.
    changed[i] = static_cast<char>(changed[i] ^ 0x01);
    EXPECT_NE(openKeyPackage(changed, kPass).fault, PackageFault::None) << "byte " << i;
  }
  // Every proper prefix, from 0 bytes up, including those shorter than the header.
  for (std::size_t length = 0; length < package.size(); ++length) {
    EXPECT_NE(openKeyPackage(package.substr(0, length), kPass).fault, PackageFault::None) << "cut at " << length;
  }
  // One byte past the sealed content no longer matches the length field and is reported as Cut.
  EXPECT_EQ(openKeyPackage(package + '\0', kPass).fault, PackageFault::Cut);
}

struct HeaderCase {
  const char* name;
  std::size_t offset;    // where `bytes` replace the package's own
  std::string bytes;
  PackageFault fault;
};

// Each refused before any derivation, so none of them may cost time even
// where it asks for huge costs.
TEST(KeyPackageTest, HostileHeadersAreRefusedWithoutWork) {
  const std::string package = sealKeyPackage(sampleContent(), kPass, kCheap);
  // Offset 21 is the version digit of the magic line, 23 the passes, 27 the memory and 71 the
  // length.
  const HeaderCase cases[] = {
      {"OtherVersion", 21, "2\n", PackageFault::UnknownVersion},
      {"LongerVersion", 0, "Zuvenna key package v17\n", PackageFault::UnknownVersion},
      {"OtherFile", 0, "From alice@example.jp", PackageFault::NotAPackage},
      {"HugeLength", 71, "\xff\xff\xff\xff", PackageFault::BadLength},
      {"ZeroLength", 71, std::string(4, '\0'), PackageFault::BadLength},
      {"LengthPastTheEnd", 71, std::string("\x00\x40\x00\x00", 4), PackageFault::Cut},
      {"NoPasses", 23, std::string(4, '\0'), PackageFault::BadCost},
      {"TooManyPasses", 23, std::string("\x00\x01\x00\x00", 4), PackageFault::BadCost},
      {"NoMemory", 27, std::string("\x01\x00\x00\x00", 4), PackageFault::BadCost},
      {"HugeMemory", 27, "\xff\xff\xff\xff", PackageFault::BadCost},
  };
  for (const HeaderCase& c : cases) {
    std::string hostile = package;
    hostile.replace(c.offset, c.bytes.size(), c.bytes);
    // Timed: a case that reached the derivation with huge costs would take far longer than the
    // one-second limit.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(openKeyPackage(hostile, kPass).fault, c.fault) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.name;
  }
}

struct ContentCase {
  const char* name;
  std::string content;
};

// Content sealed properly (the passphrase is right) that breaks a rule: the
// writer of a package is not trusted either.
TEST(KeyPackageTest, ContentThatBreaksARuleIsRefused) {
  const std::string ec = "ec 1 serpent 2 256 " + kSerpentKey + " " + kIv + "\n";
  // Mars at 448 bits needs 112 hex digits.
  const std::string dc = "dc 1 mars 2 448 " + std::string(112, 'B') + " " + kIv + "\n";
  const std::string head = "address bob@example.jp\nname Bob\n";
  // Each case breaks one rule that the well-formed content checked at the end keeps.
  const ContentCase cases[] = {
      {"AddressLeavingTheFolder", "address ../../etc\nname x\n" + ec + dc},
      {"AddressWithASlash", "address bob/../../x\nname x\n" + ec + dc},
      {"AddressDotDot", "address ..\nname x\n" + ec + dc},
      {"AddressAbsolute", "address /tmp\nname x\n" + ec + dc},
      {"AddressTooLongForTheRow", "address " + std::string(28, 'a') + "\nname x\n" + ec + dc},
      {"AddressWithABlank", "address a b\nname x\n" + ec + dc},
      {"NameWithAControl", "address a@b\nname x\x1b[2J\n" + ec + dc},
      {"OneDirectionOnly", head + ec},
      {"StageTwice", head + ec + ec + dc},
      {"StageSix", head + ec + dc + "dc 6 mars 2 448 " + std::string(112, 'B') + " " + kIv + "\n"},
      {"UnknownFamily", head + ec + "dc 1 rsa 2 256 " + kSerpentKey + " " + kIv + "\n"},
      {"ShortKey", head + ec + "dc 1 serpent 2 256 " + kSerpentKey.substr(1) + " " + kIv + "\n"},
      {"KeyNotHex", head + ec + "dc 1 serpent 2 256 " + kSerpentKey.substr(1) + "G " + kIv + "\n"},
      {"MarsPartWord", head + ec + "dc 1 mars 2 200 " + std::string(50, 'B') + " " + kIv + "\n"},
      {"ModeFour", head + ec + "dc 1 serpent 4 256 " + kSerpentKey + " " + kIv + "\n"},
      {"CamelliaWithIv", head + ec + "dc 1 camellia - 128 " + std::string(32, 'F') + " " + kIv + "\n"},
      {"UnknownLine", head + ec + dc + "comment hello\n"},
      {"NoFinalLineEnd", head + ec + dc.substr(0, dc.size() - 1)},
      {"CrLf", "address bob@example.jp\r\nname Bob\n" + ec + dc},
      {"Empty", ""},
  };
  // handSeal uses the right passphrase, so the tag always checks out and only the content rules
  // can refuse.
  for (const ContentCase& c : cases) {
    EXPECT_EQ(openKeyPackage(handSeal(c.content, 1, 8192), kPass).fault, PackageFault::BadContent) << c.name;
  }
  // The same parts in proper form open, so each case above fails only for its one change.
  EXPECT_EQ(openKeyPackage(handSeal(head + ec + dc, 1, 8192), kPass).fault, PackageFault::None);
}

TEST(KeyPackageTest, PassphraseLengthCountsCharactersAndTheHintItsKinds) {
  // Counts characters, not bytes: each of these Japanese characters takes three UTF-8 bytes.
  EXPECT_EQ(passphraseChars("123456789"), 9u);
  EXPECT_EQ(passphraseChars("秘密の合言葉です。"), 9u);
  EXPECT_EQ(passphraseChars("秘密の合言葉ですよ。"), 10u);
  // The hint goes by kinds of characters as well as length: 24 copies of one letter are Weak,
  // while 12 characters mixing letters and digits are Fair.
  const std::pair<const char*, PassphraseStrength> cases[] = {
      {"123456789", PassphraseStrength::TooShort},
      {"秘密の合言葉です。", PassphraseStrength::TooShort},  // 27 bytes, 9 characters
      {"aaaaaaaaaaaaaaaaaaaaaaaa", PassphraseStrength::Weak},
      {"abcdefghij", PassphraseStrength::Weak},
      {"abcdef12345", PassphraseStrength::Weak},
      {"abcdefg12345", PassphraseStrength::Fair},
      {"yama kawa 2026", PassphraseStrength::Strong},
      {"a long phrase of many words", PassphraseStrength::Strong},
  };
  for (const auto& [text, strength] : cases) EXPECT_EQ(passphraseStrength(text), strength) << text;
}

}  // namespace
}  // namespace zuv::test
