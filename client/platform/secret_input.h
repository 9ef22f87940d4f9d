// Reads a secret (a password) from standard input without echo, so that it
// never has to be written on a command line, where `ps` and the shell history
// would show it.
#pragma once

#include <optional>
#include <string>

namespace zuv {

// One line from standard input, its line end removed. When standard input
// is a terminal, `prompt` goes to standard error and the typed characters
// are not echoed. Nothing when the input ended before any character.
std::optional<std::string> readSecretLine(const std::string& prompt);

}  // namespace zuv
