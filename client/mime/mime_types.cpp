#include "mime/mime_types.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/ascii_case.h"

namespace zuv {

namespace {

constexpr std::size_t kLongestType = 39;  // a 40-byte field with its terminating zero
constexpr char kDefaultType[] = "application/octet-stream";

// Exactly one "/", with something on both sides.
bool isWellFormed(const std::string& type) {
  const std::size_t slash = type.find('/');
  return slash != std::string::npos && slash != 0 && slash + 1 != type.size() &&
         type.find('/', slash + 1) == std::string::npos;
}

}  // namespace

MimeTypeTable::MimeTypeTable(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line.substr(0, line.find('#')));
    std::string type, extension;
    if (!(words >> type)) continue;
    // The first line that names an extension wins, as in other readers of
    // this table.
    while (words >> extension) types_.emplace(lowerAscii(extension), type);
  }
}

const MimeTypeTable& MimeTypeTable::System() {
  static const MimeTypeTable table("/etc/mime.types");
  return table;
}

std::string MimeTypeTable::Lookup(const std::string& extension) const {
  const auto found = types_.find(lowerAscii(extension));
  return found == types_.end() ? std::string() : found->second;
}

std::string ContentTypeOf(const std::string& fileName, const MimeTypeTable& table) {
  // "." is never a CP932 trail byte, so the last one is found byte-wise.
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string::npos) return kDefaultType;
  const std::string extension = fileName.substr(dot + 1);
  std::string type = table.Lookup(extension);
  if (type.size() > kLongestType) type.clear();
  if (type.empty()) {
    const std::string lower = lowerAscii(extension);
    if (lower == "pdf") return "application/pdf";
    if (lower == "xls") return "application/vnd.ms-excel";
    return kDefaultType;
  }
  return isWellFormed(type) ? type : kDefaultType;
}

std::string ContentTypeLine(const std::string& fileName, const std::string& encodedName, const MimeTypeTable& table) {
  return "Content-Type: " + ContentTypeOf(fileName, table) + ";\r\n name=\"" + encodedName + "\"\r\n";
}

}  // namespace zuv
