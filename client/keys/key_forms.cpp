/*
 * Makes, writes and reads the key files of the three cipher families. kFamilies ties each family
 * to its names and largest size. makeStageKey fills a key with random hex, keyFileText prints it
 * in the family's form, and parseKeyFile cuts text into lines or words and upper-cases the hex.
 * Every read key then passes isWholeStageKey. makeCascadeKeys builds both directions and mirrored
 * swaps them.
 */
#include "keys/key_forms.h"

#include <algorithm>
#include <vector>

#include "platform/random_bytes.h"

namespace zuv {

namespace {

// Listed in KeyFamily order, because keyFamilyInfo indexes this array by the enum value.
constexpr KeyFamilyInfo kFamilies[] = {
    {KeyFamily::Serpent, "serpent", "serpent-seal", "serpent-open", 256},
    {KeyFamily::Mars, "mars", "mars-seal", "mars-open", 448},
    {KeyFamily::Camellia, "camellia", "camellia-seal", "camellia-open", 256},
};

constexpr std::size_t kIvDigits = 32;
constexpr int kCbc = 2;

std::string upperHex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char b : bytes) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Tests only that every character is an upper-case hex digit; an empty text passes, so callers
// check the length too.
bool allUpperHex(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return isHexDigit(c) && !(c >= 'a' && c <= 'f'); });
}

// Upper-cases only a to f; any other character stays as it is and is left for allUpperHex to
// refuse.
std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Digits the key text of `bits` bits has.
std::size_t keyDigits(int bits) { return static_cast<std::size_t>((bits + 3) / 4); }

// Every accepted size is a whole number of hex digits, so keyDigits is exact: 256 bits need 64
// digits.
bool sizeFits(KeyFamily family, int bits) {
  switch (family) {
    case KeyFamily::Serpent:
      return bits >= 56 && bits <= 256 && bits % 4 == 0;
    case KeyFamily::Mars:
      return bits >= 128 && bits <= 448 && bits % 32 == 0;
    case KeyFamily::Camellia:
      return bits == 128 || bits == 192 || bits == 256;
  }
  return false;
}

// The text cut into lines (LF or CR LF); a final line end adds no line.
std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  // Example: "a\r\nb\n" gives "a" and "b". A blank line in the middle stays as an empty line and
  // counts toward the four a form needs.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::vector<std::string_view> wordsOf(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  // Any run of spaces, tabs or line ends separates words, so a Camellia file may split its two
  // words over two lines.
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (at < text.size()) {
    while (at < text.size() && blank(text[at])) ++at;
    const std::size_t start = at;
    while (at < text.size() && !blank(text[at])) ++at;
    if (at > start) words.push_back(text.substr(start, at - start));
  }
  return words;
}

}  // namespace

const KeyFamilyInfo& keyFamilyInfo(KeyFamily family) { return kFamilies[static_cast<int>(family)]; }

std::optional<KeyFamily> keyFamilyNamed(std::string_view name) {
  for (const KeyFamilyInfo& info : kFamilies) {
    if (name == info.name) return info.family;
  }
  return std::nullopt;
}

std::optional<KeyFamily> keyFamilyOfTool(std::string_view program, bool seal) {
  const std::size_t cut = program.find_last_of("/\\");
  const std::string_view base = cut == std::string_view::npos ? program : program.substr(cut + 1);
  for (const KeyFamilyInfo& info : kFamilies) {
    if (base == (seal ? info.sealTool : info.openTool)) return info.family;
  }
  return std::nullopt;
}

std::optional<int> keyFormNumber(std::string_view text) {
  // At most four digits keeps the value at or below 9999, so it cannot overflow; leading zeros
  // pass, and "0256" reads as 256.
  if (text.empty() || text.size() > 4) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

StageKey makeStageKey(KeyFamily family) {
  StageKey key;
  key.family = family;
  key.bits = keyFamilyInfo(family).largestBits;
  // bits/8 random bytes at two digits each: MARS 448 bits gives 56 bytes and 112 digits, as
  // keyDigits asks.
  key.keyHex = upperHex(randomBytes(static_cast<std::size_t>(key.bits / 8)));
  if (family != KeyFamily::Camellia) {
    key.mode = kCbc;
    // 16 bytes give the 32 digits. Camellia keeps mode 0 and no IV, which isWholeStageKey demands.
    key.ivHex = upperHex(randomBytes(kIvDigits / 2));
  }
  return key;
}

CascadeKeys makeCascadeKeys(const std::vector<KeyFamily>& stages) {
  CascadeKeys keys;
  // Families beyond kKeyStages are ignored and slots past stages.size() stay empty; each direction
  // gets a key of its own.
  for (std::size_t k = 0; k < stages.size() && k < kKeyStages; ++k) {
    keys.ec[k] = makeStageKey(stages[k]);
    keys.dc[k] = makeStageKey(stages[k]);
  }
  return keys;
}

CascadeKeys mirrored(const CascadeKeys& keys) { return CascadeKeys{keys.dc, keys.ec}; }

std::string keyFileText(const StageKey& key) {
  if (key.family == KeyFamily::Camellia) return std::to_string(key.bits) + " " + key.keyHex + "\n";
  return std::to_string(key.mode) + "\n" + std::to_string(key.bits) + "\n" + key.keyHex + "\n" + key.ivHex + "\n";
}

bool isWholeStageKey(const StageKey& key) {
  if (!sizeFits(key.family, key.bits)) return false;
  if (key.keyHex.size() != keyDigits(key.bits) || !allUpperHex(key.keyHex)) return false;
  if (key.family == KeyFamily::Camellia) return key.mode == 0 && key.ivHex.empty();
  return key.mode >= 1 && key.mode <= 3 && key.ivHex.size() == kIvDigits && allUpperHex(key.ivHex);
}

std::optional<StageKey> parseKeyFile(KeyFamily family, std::string_view text) {
  StageKey key;
  key.family = family;
  std::optional<int> bits;
  if (family == KeyFamily::Camellia) {
    const std::vector<std::string_view> words = wordsOf(text);
    if (words.size() != 2 || !(bits = keyFormNumber(words[0]))) return std::nullopt;
    key.keyHex = upper(words[1]);
  } else {
    const std::vector<std::string_view> lines = linesOf(text);
    std::optional<int> mode;
    // Exactly four lines are needed: a trailing blank line makes a fifth, and the file is refused.
    if (lines.size() != 4 || !(mode = keyFormNumber(lines[0])) || !(bits = keyFormNumber(lines[1]))) return std::nullopt;
    key.mode = *mode;
    // The hex is upper-cased before the check, so lower-case digits are read; a mode or size
    // holding anything but digits is not.
    key.keyHex = upper(lines[2]);
    key.ivHex = upper(lines[3]);
  }
  key.bits = *bits;
  if (!isWholeStageKey(key)) return std::nullopt;
  return key;
}

}  // namespace zuv
