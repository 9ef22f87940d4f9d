#include "support/tool_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/temp_dir.h"

extern char** environ;

namespace zuv::test {

std::filesystem::path binPath(const std::string& name) { return std::filesystem::path(ZUV_BIN_DIR) / name; }

namespace {
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

ToolResult runTool(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const std::filesystem::path& cwd, const std::optional<std::string>& input) {
  TempDir capture;
  const auto outPath = capture.path() / "stdout";
  const auto errPath = capture.path() / "stderr";

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const auto inPath = capture.path() / "stdin";
  if (input) {
    writeText(inPath, *input);
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
  }
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

  std::vector<std::string> argvStore{program.string()};
  argvStore.insert(argvStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argvStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + program.string());

  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0) {
  }
  ToolResult result;
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  result.out = slurp(outPath);
  result.err = slurp(errPath);
  return result;
}

std::optional<Bytes> runToolByHand(const std::filesystem::path& program, const std::filesystem::path& keyFile,
                                   const Bytes& input) {
  TempDir scratch;
  writeFile(scratch / "in", input);
  runTool(program, {std::filesystem::absolute(keyFile).string(), "in", "out"}, scratch.path());
  if (!std::filesystem::exists(scratch / "out")) return std::nullopt;
  return readFile(scratch / "out");
}

std::optional<Bytes> runToolsByHand(const std::vector<ToolByHand>& tools, Bytes input) {
  for (const ToolByHand& tool : tools) {
    std::optional<Bytes> out = runToolByHand(binPath(tool.program), tool.key, input);
    if (!out) return std::nullopt;
    input = std::move(*out);
  }
  return input;
}

}  // namespace zuv::test
