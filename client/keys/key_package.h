// The sealed key package: the keys a correspondent needs, handed over as one
// file that may travel as an ordinary attachment, while the passphrase that
// opens it goes by another channel.
//
// Layout (version 1; integers unsigned, least significant byte first):
//
//   offset  size  field
//   0       23    magic line "Zuvenna key package v1\n" (the version is the
//                 number after "v"; another number is an unknown version)
//   23      4     Argon2id passes
//   27      4     Argon2id memory in KiB
//   31      16    salt
//   47      24    XChaCha20-Poly1305 nonce
//   71      4     length C of the sealed content
//   75      C     the content, encrypted and followed by its 16-byte tag
//
// The file ends exactly after the sealed content. The key is Argon2id
// (version 1.3) of the passphrase with the stored salt and costs, 32 bytes;
// the sealed content is XChaCha20-Poly1305 (IETF) with the first 75 bytes as
// associated data, so no header byte can be changed unnoticed either.
//
// The costs come from the file, so a reader bounds them before it derives
// anything: passes kLeastCost..kMostCost and memory likewise. The floor keeps
// a package from asking for no work at all (which would make guessing its
// passphrase cheap), the ceiling from making the reader allocate gigabytes.
// The content is at most kMaxSealedContent bytes.
//
// The content is UTF-8 text, LF line ends, seen from the reader's side (the
// "ec" keys are those the reader seals with, the "dc" keys those it opens):
//
//   address ADDRESS                        the writer's address (key_folder.h rules)
//   name NAME                              the writer's name (may be empty)
//   ec K FAMILY MODE BITS KEY IV           one line per stage K (1..5) and direction;
//   dc K FAMILY MODE BITS KEY IV           Camellia writes "-" for MODE and IV
//
// Every line is checked: an unknown or repeated line, a key the family's
// tools would not take whole, or a package without keys for both directions
// is refused as a whole.
#pragma once

#include <cstdint>
#include <optional>
#include <optional>
#include <string>
#include <string_view>

#include "keys/key_forms.h"

namespace zuv {

// What a key package carries, from the reader's side.
struct KeyPackageContent {
  std::string address;  // the writer's mail address
  std::string name;     // the writer's name, UTF-8
  CascadeKeys keys;     // the reader's side: it seals with keys.ec, opens with keys.dc

  bool operator==(const KeyPackageContent&) const = default;
};

struct KdfCost {
  std::uint32_t passes;
  std::uint32_t memoryKiB;
};
// About a second for one derivation on the machine this was tuned on.
inline constexpr KdfCost kPackageCost{3, 128 * 1024};
inline constexpr KdfCost kLeastCost{1, 8 * 1024};
inline constexpr KdfCost kMostCost{16, 1024 * 1024};

inline constexpr std::size_t kMaxSealedContent = 16 * 1024;
inline constexpr std::size_t kPackageHeaderSize = 75;
inline constexpr std::size_t kMaxPackageSize = kPackageHeaderSize + kMaxSealedContent;

// The fewest characters (not bytes) a passphrase must have.
inline constexpr std::size_t kMinPassphraseChars = 10;
// Characters of a UTF-8 passphrase (each lead byte counts once).
std::size_t passphraseChars(std::string_view passphrase);

// A sealed package of `content` (address, name and keys must already pass
// the content rules) under `passphrase`; `cost` is bounded like a reader's.
// Throws std::invalid_argument for content or a cost out of bounds, and
// std::runtime_error when the derivation cannot get its memory.
std::string sealKeyPackage(const KeyPackageContent& content, std::string_view passphrase, KdfCost cost = kPackageCost);

enum class PackageFault {
  None,
  NotAPackage,     // no magic line
  UnknownVersion,  // a magic line of another version
  Cut,             // shorter than its header and lengths say, or longer
  BadLength,       // a content length out of bounds
  BadCost,         // costs outside the bounds
  NotOpened,       // wrong passphrase, or a changed byte
  BadContent,      // opened, but the content breaks its rules
  NoMemory,        // the derivation could not get its memory
};

struct OpenedPackage {
  PackageFault fault = PackageFault::None;
  KeyPackageContent content;  // filled when fault is None
};

OpenedPackage openKeyPackage(std::string_view package, std::string_view passphrase);

// The content text alone, both ways (what the seal carries); the reader
// refuses text that breaks a rule above. For tests and the fuzz target.
std::string keyPackageContentText(const KeyPackageContent& content);
std::optional<KeyPackageContent> readKeyPackageContent(std::string_view text);

// The reader's words for a fault (English, one sentence).
std::string packageFaultText(PackageFault fault);

}  // namespace zuv
