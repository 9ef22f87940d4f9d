// The key files of the symmetric cipher tools, as the client makes and
// reads them: one StageKey is one key file of one tool family.
//
//   serpent, mars  four lines: mode, key size in bits, key in hexadecimal,
//                  IV as 32 hexadecimal digits
//   camellia       two words: key size and the key in upper-case hexadecimal
//
// Keys made here take each family's largest size (Serpent 256, MARS 448,
// Camellia 256 bits) and, where the form has a mode, CBC with an IV of its
// own; key and IV come fresh from the kernel's random source. The IV sits in
// the key file, so every file sealed with one key file starts from the same
// IV: that is the tools' design, and a fresh key per correspondent and
// direction keeps two correspondents from ever sharing one.
//
// Only forms the tools take whole are accepted (a MARS size that is not a
// whole number of words, or a key text the tool would cut, is refused), so
// a key that crosses a package means exactly what it meant at home.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuv {

enum class KeyFamily { Serpent, Mars, Camellia };

struct KeyFamilyInfo {
  KeyFamily family;
  const char* name;      // as on the command line and in a key package
  const char* sealTool;  // the tool that encrypts with the key file
  const char* openTool;  // the one that decrypts
  int largestBits;
};
const KeyFamilyInfo& keyFamilyInfo(KeyFamily family);
std::optional<KeyFamily> keyFamilyNamed(std::string_view name);
// The family of a cascade program name ("serpent-seal", "./tools/mars-open"):
// its last path element must be the family's seal tool (seal) or open tool.
std::optional<KeyFamily> keyFamilyOfTool(std::string_view program, bool seal);

struct StageKey {
  KeyFamily family = KeyFamily::Serpent;
  int mode = 0;        // 1 ECB, 2 CBC, 3 CFB1; 0 for Camellia, which has none
  int bits = 0;
  std::string keyHex;  // upper case, as many digits as the size needs
  std::string ivHex;   // 32 upper-case digits; empty for Camellia

  bool operator==(const StageKey&) const = default;
};

// A new key of the family's largest size (CBC where the form has a mode).
StageKey makeStageKey(KeyFamily family);

// The key file's text in the tool's form.
std::string keyFileText(const StageKey& key);

// A key file of `family` read back: line ends CR LF or LF, digits in either
// case. Nothing when the text is not a complete form the tool takes whole.
std::optional<StageKey> parseKeyFile(KeyFamily family, std::string_view text);

inline constexpr int kKeyStages = 5;

// One correspondent's keys from one side: `ec` are the key files that side
// seals with (address-book columns eckey1..5), `dc` those it opens with
// (dckey1..5). An empty slot is a stage that does not run.
struct CascadeKeys {
  std::array<std::optional<StageKey>, kKeyStages> ec;
  std::array<std::optional<StageKey>, kKeyStages> dc;

  bool operator==(const CascadeKeys&) const = default;
};

// Fresh keys for both directions, stage k of either direction of family
// stages[k - 1].
CascadeKeys makeCascadeKeys(const std::vector<KeyFamily>& stages);

// What the other side needs: our sealing keys are its opening keys and the
// other way round.
CascadeKeys mirrored(const CascadeKeys& keys);

// A decimal field of a key form (mode, size): one to four digits and
// nothing else.
std::optional<int> keyFormNumber(std::string_view text);

// Whether the fields are a key the family's tools take whole (the rules
// parseKeyFile applies, for keys that arrive in other shapes).
bool isWholeStageKey(const StageKey& key);

}  // namespace zuv
