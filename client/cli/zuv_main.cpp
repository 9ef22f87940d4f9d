// zuv: the mail client's command-line front end. Dispatches to the command
// files of this folder; holds no logic of its own.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "platform/file_io.h"

namespace {

void printCommands() {
  std::puts("usage: zuv COMMAND [ARGS...]   (zuv COMMAND --help for a command's usage)\ncommands:");
  for (const auto& [name, command] : zuv::cli::commands()) std::printf("  %s\n", command.usage.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // Whatever this program or the programs it starts create is private, also
  // a file made by a path that did not ask for it.
  const zuv::PrivateFileMask privateFiles;
  if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "help") {
    printCommands();
    return argc < 2 ? 2 : 0;
  }
  const auto& all = zuv::cli::commands();
  auto it = all.find(argv[1]);
  if (it == all.end()) {
    std::fprintf(stderr, "zuv: unknown command '%s'\n", argv[1]);
    printCommands();
    return 2;
  }
  zuv::cli::Context context;
  context.words.assign(argv + 2, argv + argc);
  for (const auto& w : context.words) {
    if (w == "--help") {
      std::printf("usage: %s\n", it->second.usage.c_str());
      return 0;
    }
  }
  try {
    return it->second.run(context);
  } catch (const zuv::cli::UsageError& e) {
    std::fprintf(stderr, "zuv %s: %s\nusage: %s\n", argv[1], e.text.c_str(), it->second.usage.c_str());
    return 2;
  }
}
