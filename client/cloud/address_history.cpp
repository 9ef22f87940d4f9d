#include "cloud/address_history.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/local_encoding.h"

namespace zuv {

std::vector<std::string> LoadAddressHistory() {
  std::ifstream in(kAddressHistoryFile, std::ios::binary);
  if (!in) return {localFromUtf8("文字列1"), localFromUtf8("文字列2"), localFromUtf8("文字列3")};
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> entries;
  for (std::size_t pos = 0; pos < text.size();) {
    // One read takes at most 255 characters, or fewer up to and with a LF.
    std::size_t take = std::min(kHistoryLineChars, text.size() - pos);
    const std::size_t newline = text.find('\n', pos);
    if (newline != std::string::npos && newline < pos + take) take = newline - pos + 1;
    std::string line = text.substr(pos, take);
    pos += take;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) break;
    entries.push_back(std::move(line));
  }
  return entries;
}

bool SaveAddressHistory(std::vector<std::string>& entries, const std::string& address, Ui& ui) {
  if (!address.empty()) entries.insert(entries.begin(), address);
  std::FILE* file = std::fopen(kAddressHistoryFile, "wb");
  if (!file) {
    ui.message("Error:: Unable to open addhistory.dat file.");
    return false;
  }
  const std::size_t count = std::min(kHistoryEntries, entries.size());
  for (std::size_t i = 0; i < count; ++i) {
    std::fwrite(entries[i].data(), 1, entries[i].size(), file);
    std::fwrite("\r\n", 1, 2, file);
  }
  if (std::fclose(file) != 0) {
    ui.message("Error:: Unable to close addhistory.dat file.");
    return false;
  }
  return true;
}

}  // namespace zuv
