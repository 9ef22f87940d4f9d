// zuv init [DIR]: makes DIR (default: the current folder) a ready start
// directory: the database folders, the temporary and working folders of the
// cipher cascade, the output folders of file encryption and the dummy texts.
// The folders it makes are private (mode 0700).
#include <cstdio>
#include <filesystem>

#include "cli/command.h"
#include "core/start_directory.h"

namespace zuv::cli {
namespace {

namespace fs = std::filesystem;

int runInit(Context& context) {
  Args args(context.words, {});
  if (args.positional().size() > 1) throw UsageError{"at most one folder"};
  const fs::path root = args.positional().empty() ? fs::path(".") : fs::path(args.positional()[0]);

  const std::string failure = MakeStartDirectory(root);
  if (!failure.empty()) {
    std::fprintf(stderr, "zuv init: %s\n", failure.c_str());
    return 1;
  }
  std::printf("start directory ready: %s\n", fs::absolute(root).lexically_normal().c_str());
  return 0;
}

const Registration registration{{"init", "init [DIR]", runInit}};

}  // namespace
}  // namespace zuv::cli
