// Runs a built executable the way the client does (a true argument vector,
// no shell) and captures what it printed and its exit status.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace zuv::test {

struct ToolResult {
  int status = -1;  // exit status as the caller sees it (0..255), -1 if killed by a signal
  std::string out;  // standard output
  std::string err;  // standard error
};

// Path of an executable in the build's bin folder.
std::filesystem::path binPath(const std::string& name);

// Runs `program` with `args` in `cwd` (the current folder when empty);
// `input`, when given, is all its standard input.
ToolResult runTool(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const std::filesystem::path& cwd = {}, const std::optional<std::string>& input = std::nullopt);

// What a cipher tool makes of `input` when a user runs it by hand
// ("program key in out" in a scratch folder); nothing when it wrote no output.
std::optional<Bytes> runToolByHand(const std::filesystem::path& program, const std::filesystem::path& keyFile,
                                   const Bytes& input);

// One tool of a chain run by hand: a program of the build's bin folder and
// its key file.
struct ToolByHand {
  std::string program;
  std::filesystem::path key;
};
// `input` through `tools` in order, each run by hand; nothing when one of
// them wrote no output.
std::optional<Bytes> runToolsByHand(const std::vector<ToolByHand>& tools, Bytes input);

}  // namespace zuv::test
