/*
 * Seals a correspondent's address, name and stage keys into a package protected by a passphrase,
 * and opens it again. sealKeyPackage checks the content text, derives a key with Argon2id over a
 * fresh salt and encrypts with XChaCha20-Poly1305 under a fresh nonce, using the whole header as
 * associated data. openKeyPackage checks the header's shape, length and cost before the costly
 * derivation, then decrypts and parses the content. Each way it can fail has its own PackageFault.
 */
#include "keys/key_package.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

#include "keys/key_folder.h"
#include "platform/random_bytes.h"

namespace zuv {

namespace {

constexpr std::string_view kMagicStart = "Zuvenna key package v";
constexpr std::string_view kMagic = "Zuvenna key package v1\n";
constexpr std::size_t kSaltSize = crypto_pwhash_SALTBYTES;
constexpr std::size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr std::size_t kKeySize = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t kMaxNameBytes = 80;
// The header is laid out in the order sealKeyPackage writes it: magic, passes, memory, salt,
// nonce, sealed length. openKeyPackage's fixed offsets follow from this layout.
static_assert(kMagic.size() + 4 + 4 + kSaltSize + kNonceSize + 4 == kPackageHeaderSize);

void initSodium() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

void putU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Rebuilds the little-endian value putU32 wrote, reading from the last byte back; the caller must
// make sure the four bytes lie within `in`.
std::uint32_t getU32(std::string_view in, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
  return v;
}

bool costInBounds(KdfCost c) {
  return c.passes >= kLeastCost.passes && c.passes <= kMostCost.passes && c.memoryKiB >= kLeastCost.memoryKiB &&
         c.memoryKiB <= kMostCost.memoryKiB;
}

// The 32-byte key; false when Argon2id could not get its memory.
bool deriveKey(std::string_view passphrase, const unsigned char* salt, KdfCost cost, unsigned char (&key)[kKeySize]) {
  // memoryKiB is widened before the multiply so a large cost does not wrap around in 32 bits.
  return crypto_pwhash(key, kKeySize, passphrase.data(), passphrase.size(), salt, cost.passes,
                       static_cast<std::size_t>(cost.memoryKiB) * 1024, crypto_pwhash_ALG_ARGON2ID13) == 0;
}

// Wipes the key however the function is left.
struct KeyBuffer {
  unsigned char bytes[kKeySize];
  ~KeyBuffer() { sodium_memzero(bytes, sizeof bytes); }
};

// ---- content text ----

std::string stageLine(const char* direction, int stage, const StageKey& key) {
  const bool camellia = key.family == KeyFamily::Camellia;
  // Seven words, such as "ec 1 camellia - 256 HEX -" or "dc 2 serpent 2 256 HEX IV"; Camellia's
  // missing mode and IV are written as '-' so the word count stays fixed.
  return std::string(direction) + " " + std::to_string(stage) + " " + keyFamilyInfo(key.family).name + " " +
         (camellia ? "-" : std::to_string(key.mode)) + " " + std::to_string(key.bits) + " " + key.keyHex + " " +
         (camellia ? "-" : key.ivHex) + "\n";
}

bool nameFits(std::string_view name) {
  if (name.size() > kMaxNameBytes) return false;
  for (unsigned char c : name) {
    // Control bytes are refused because a line end in the name would break the line format; UTF-8
    // bytes pass.
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

bool hasBothDirections(const KeyPackageContent& c) {
  auto any = [](const auto& stages) {
    for (const auto& s : stages) {
      if (s) return true;
    }
    return false;
  };
  // A package must carry at least one key to seal with and at least one to open with.
  return any(c.keys.ec) && any(c.keys.dc);
}

bool contentFits(const KeyPackageContent& c) {
  if (keyAddressProblem(c.address) || !nameFits(c.name) || !hasBothDirections(c)) return false;
  for (int k = 0; k < kKeyStages; ++k) {
    if ((c.keys.ec[k] && !isWholeStageKey(*c.keys.ec[k])) || (c.keys.dc[k] && !isWholeStageKey(*c.keys.dc[k]))) return false;
  }
  return true;
}

std::vector<std::string_view> splitWords(std::string_view line) {
  std::vector<std::string_view> words;
  while (true) {
    // Splits on single spaces only: two spaces in a row give an empty word, which then fails the
    // word count or a number check.
    const std::size_t space = line.find(' ');
    words.push_back(line.substr(0, space));
    if (space == std::string_view::npos) break;
    line.remove_prefix(space + 1);
  }
  return words;
}

// One "ec"/"dc" line into `content`; false when it breaks a rule.
bool readStageLine(std::string_view line, KeyPackageContent& content) {
  const std::vector<std::string_view> w = splitWords(line);
  if (w.size() != 7 || (w[0] != "ec" && w[0] != "dc")) return false;
  const std::optional<int> stage = keyFormNumber(w[1]);
  const std::optional<KeyFamily> family = keyFamilyNamed(w[2]);
  const std::optional<int> bits = keyFormNumber(w[4]);
  if (!stage || *stage < 1 || *stage > kKeyStages || !family || !bits) return false;
  StageKey key;
  key.family = *family;
  key.bits = *bits;
  // Unlike parseKeyFile, the hex is taken as written, so lower-case digits make isWholeStageKey
  // refuse the line.
  key.keyHex = std::string(w[5]);
  if (*family == KeyFamily::Camellia) {
    if (w[3] != "-" || w[6] != "-") return false;
  } else {
    const std::optional<int> mode = keyFormNumber(w[3]);
    if (!mode) return false;
    key.mode = *mode;
    key.ivHex = std::string(w[6]);
  }
  if (!isWholeStageKey(key)) return false;
  auto& slot = (w[0] == "ec" ? content.keys.ec : content.keys.dc)[static_cast<std::size_t>(*stage - 1)];
  // A second line for the same direction and stage makes the whole content unreadable instead of
  // overwriting the first.
  if (slot) return false;
  slot = key;
  return true;
}

}  // namespace

std::string keyPackageContentText(const KeyPackageContent& c) {
  std::string text = "address " + c.address + "\nname " + c.name + "\n";
  // ec lines in stage order, then dc lines, one per filled slot, so reading the text back restores
  // the same arrays.
  for (int k = 0; k < kKeyStages; ++k) {
    if (c.keys.ec[k]) text += stageLine("ec", k + 1, *c.keys.ec[k]);
  }
  for (int k = 0; k < kKeyStages; ++k) {
    if (c.keys.dc[k]) text += stageLine("dc", k + 1, *c.keys.dc[k]);
  }
  return text;
}

std::optional<KeyPackageContent> readKeyPackageContent(std::string_view text) {
  // The final line end is dropped so the loop sees no empty last line; a second line end leaves an
  // empty line, which readStageLine refuses.
  if (text.empty() || text.back() != '\n') return std::nullopt;
  text.remove_suffix(1);
  KeyPackageContent content;
  int index = 0;
  while (true) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (index == 0) {
      if (line.substr(0, 8) != "address ") return std::nullopt;
      content.address = std::string(line.substr(8));
    } else if (index == 1) {
      if (line.substr(0, 5) != "name ") return std::nullopt;
      content.name = std::string(line.substr(5));
    } else if (!readStageLine(line, content)) {
      return std::nullopt;
    }
    ++index;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  if (!contentFits(content)) return std::nullopt;
  return content;
}

std::size_t passphraseChars(std::string_view passphrase) {
  std::size_t count = 0;
  for (unsigned char c : passphrase) {
    // Counts UTF-8 characters by skipping continuation bytes: "é", stored as C3 A9, counts as one.
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

std::string sealKeyPackage(const KeyPackageContent& content, std::string_view passphrase, KdfCost cost) {
  initSodium();
  if (!contentFits(content)) throw std::invalid_argument("key package content breaks its rules");
  if (!costInBounds(cost)) throw std::invalid_argument("key package cost out of bounds");
  const std::string salt = randomBytes(kSaltSize);
  const std::string nonce = randomBytes(kNonceSize);
  std::string plain = keyPackageContentText(content);
  // The length field holds plaintext plus tag, and openKeyPackage refuses more than
  // kMaxSealedContent, so no package that large is ever written.
  if (plain.size() + kTagSize > kMaxSealedContent) throw std::invalid_argument("key package content too long");

  std::string package(kMagic);
  putU32(package, cost.passes);
  putU32(package, cost.memoryKiB);
  package += salt;
  package += nonce;
  putU32(package, static_cast<std::uint32_t>(plain.size() + kTagSize));

  KeyBuffer key;
  const bool derived = deriveKey(passphrase, reinterpret_cast<const unsigned char*>(salt.data()), cost, key.bytes);
  if (!derived) {
    // The plaintext holds the keys, so it is wiped before the throw; KeyBuffer wipes the derived
    // key.
    sodium_memzero(plain.data(), plain.size());
    throw std::runtime_error("not enough memory for the passphrase derivation");
  }
  // The header is complete at this point, so all of it, cost and salt included, is authenticated
  // as associated data.
  const std::size_t headerSize = package.size();
  package.resize(headerSize + plain.size() + kTagSize);
  unsigned long long sealedSize = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(
      reinterpret_cast<unsigned char*>(package.data() + headerSize), &sealedSize,
      reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
      reinterpret_cast<const unsigned char*>(package.data()), headerSize, nullptr,
      reinterpret_cast<const unsigned char*>(nonce.data()), key.bytes);
  sodium_memzero(plain.data(), plain.size());
  return package;
}

OpenedPackage openKeyPackage(std::string_view package, std::string_view passphrase) {
  initSodium();
  OpenedPackage opened;
  auto fail = [&opened](PackageFault fault) {
    opened.fault = fault;
    return opened;
  };
  if (package.substr(0, kMagic.size()) != kMagic) {
    // "v" and a number on a line of its own: a version this reader does not know.
    if (package.substr(0, kMagicStart.size()) == kMagicStart) {
      // Looks at up to 12 bytes after the "v": "…v2\n" gives UnknownVersion, while "…v1x" falls
      // through to NotAPackage.
      const std::string_view rest = package.substr(kMagicStart.size(), 12);
      const std::size_t end = rest.find('\n');
      if (end != std::string_view::npos && end > 0 &&
          rest.substr(0, end).find_first_not_of("0123456789") == std::string_view::npos) {
        return fail(PackageFault::UnknownVersion);
      }
    }
    // A file shorter than the magic that matches its start is a cut package; anything else is not
    // a package.
    return fail(package.size() < kMagic.size() && kMagic.substr(0, package.size()) == package ? PackageFault::Cut
                                                                                              : PackageFault::NotAPackage);
  }
  if (package.size() < kPackageHeaderSize) return fail(PackageFault::Cut);
  // The offsets follow the layout: passes at 23 and memory at 27 come right after the 23-byte
  // magic, and the length at 71 follows the 16-byte salt at 31 and the 24-byte nonce at 47.
  const KdfCost cost{getU32(package, 23), getU32(package, 27)};
  const std::uint32_t sealedSize = getU32(package, 71);
  // Length and cost are checked before derivation, so a damaged header costs no Argon2id run.
  if (sealedSize < kTagSize || sealedSize > kMaxSealedContent) return fail(PackageFault::BadLength);
  if (package.size() != kPackageHeaderSize + sealedSize) return fail(PackageFault::Cut);
  if (!costInBounds(cost)) return fail(PackageFault::BadCost);

  const auto* bytes = reinterpret_cast<const unsigned char*>(package.data());
  KeyBuffer key;
  if (!deriveKey(passphrase, bytes + 31, cost, key.bytes)) return fail(PackageFault::NoMemory);
  std::string plain(sealedSize - kTagSize, '\0');
  unsigned long long plainSize = 0;
  const int rc = crypto_aead_xchacha20poly1305_ietf_decrypt(
      reinterpret_cast<unsigned char*>(plain.data()), &plainSize, nullptr, bytes + kPackageHeaderSize, sealedSize,
      bytes, kPackageHeaderSize, bytes + 47, key.bytes);
  // A wrong passphrase and a changed byte, in the header or the body, look alike here, because the
  // header is the associated data.
  if (rc != 0) return fail(PackageFault::NotOpened);
  std::optional<KeyPackageContent> content = readKeyPackageContent(plain);
  // The plaintext is wiped whether it parsed or not; the parsed content keeps its own copy.
  sodium_memzero(plain.data(), plain.size());
  if (!content) return fail(PackageFault::BadContent);
  opened.content = std::move(*content);
  return opened;
}

std::string packageFaultText(PackageFault fault) {
  switch (fault) {
    case PackageFault::None:
      return "the package is sound";
    case PackageFault::NotAPackage:
      return "the file is not a Zuvenna key package";
    case PackageFault::UnknownVersion:
      return "the key package has a version this program does not know; a newer Zuvenna may read it";
    case PackageFault::Cut:
      return "the key package is cut short or has bytes added (damaged on the way?)";
    case PackageFault::BadLength:
      return "the key package holds an impossible length (damaged)";
    case PackageFault::BadCost:
      return "the key package asks for a passphrase derivation outside the accepted bounds (damaged or forged)";
    case PackageFault::NotOpened:
      return "the passphrase is wrong, or the key package was changed";
    case PackageFault::BadContent:
      return "the key package opened, but what it holds breaks the rules (an unusable address or key)";
    case PackageFault::NoMemory:
      return "not enough memory to derive the key from the passphrase";
  }
  return "unknown fault";
}

}  // namespace zuv
