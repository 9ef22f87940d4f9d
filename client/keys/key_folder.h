// Where a correspondent's key files live: keys/ADDRESS/ in the start
// directory, one file per stage and direction, named after the address-book
// column that holds it (ec1.key ... ec5.key for what we send, dc1.key ...
// dc5.key for what we read).
//
// The address becomes a folder name, and it may come from a key package
// somebody else wrote, so it must be a plain name that stays inside keys/:
// printable ASCII without blanks, '/', '\\' or ':', not starting with '.';
// and without '<', '>', '(' or ')', which would make the address book's
// lookup take only a part of it. The paths go into the address book's key
// columns, which hold 40 bytes, so the address has at most kMaxKeyAddress.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace zuv {

inline constexpr const char* kKeysFolder = "keys";
// "keys/" + address + "/" + "ec1.key" within the 40 bytes of a key column.
inline constexpr std::size_t kMaxKeyAddress = 40 - 5 - 1 - 7;

// Why `address` cannot name a key folder (a sentence, ASCII), or nothing
// when it can.
std::optional<std::string> keyAddressProblem(const std::string& address);

// "keys/ADDRESS" and "keys/ADDRESS/ec3.key" (send) or ".../dc3.key"; paths
// relative to the start directory, as the address book holds them.
std::string keyFolderPath(const std::string& address);
std::string keyFilePath(const std::string& address, bool send, int stage);

}  // namespace zuv
