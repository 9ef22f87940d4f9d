/*
 * Checks that an address can name a key folder and builds the relative paths of that folder and of
 * its stage key files; the paths assume an address that keyAddressProblem accepted.
 */
#include "keys/key_folder.h"

#include <string_view>

namespace zuv {

std::optional<std::string> keyAddressProblem(const std::string& address) {
  if (address.empty()) return "the address is empty";
  if (address.size() > kMaxKeyAddress) {
    return "the address is longer than " + std::to_string(kMaxKeyAddress) +
           " characters, too long for key file names in the address book";
  }
  if (address.front() == '.') return "the address starts with '.'";
  for (char c : address) {
    // Bytes above 0x7F fail one of the two range tests whether char is signed or not, and DEL
    // fails c > '~'.
    if (c <= ' ' || c > '~' || std::string_view("/\\:<>()").find(c) != std::string_view::npos) {
      return "the address may hold only printable ASCII without blanks, '/', '\\', ':', '<', '>', '(' or ')'";
    }
  }
  return std::nullopt;
}

std::string keyFolderPath(const std::string& address) { return std::string(kKeysFolder) + "/" + address; }

std::string keyFilePath(const std::string& address, bool send, int stage) {
  return keyFolderPath(address) + (send ? "/ec" : "/dc") + std::to_string(stage) + ".key";
}

}  // namespace zuv
