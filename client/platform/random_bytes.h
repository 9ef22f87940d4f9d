// Fresh random bytes from the kernel's random source (getrandom), for keys
// the client makes itself. getrandom blocks only until the kernel's pool
// has been seeded once after boot, never afterwards, and cannot run out of
// file descriptors the way reading /dev/urandom can.
#pragma once

#include <cstddef>
#include <string>

namespace zuv {

// `count` random bytes; throws std::system_error when the kernel refuses.
std::string randomBytes(std::size_t count);

}  // namespace zuv
