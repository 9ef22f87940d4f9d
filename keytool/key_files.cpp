#include "keytool/key_files.h"

#include <algorithm>
#include <cstdint>

#include "keytool/input_file.h"
#include "keytool/output_file.h"

namespace zuv::keytool {

bool writeKeyFile(const std::filesystem::path& path, const std::string& text) {
  OutputFile out;
  if (!out.create(path)) return false;
  out.write(text.data(), std::min(text.size(), kKeyFileTextMax));
  return out.commit();
}

std::optional<std::string> readKeyFile(const std::filesystem::path& path) {
  InputFile in;
  if (!in.open(path)) return std::nullopt;
  std::uint8_t line[kKeyFileTextMax];
  const std::int64_t n = in.read(line, sizeof line, true);
  if (n < 0) return std::nullopt;
  std::string text(reinterpret_cast<const char*>(line), static_cast<std::size_t>(n));
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.replace(text.size() - 2, 2, "\n");
  return text;
}

}  // namespace zuv::keytool
