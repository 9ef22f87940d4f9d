// runAndWait: a real program started with a true argument vector, found in the
// current folder only, waited for, with its exit status.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/start_dir.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace zuv::test {
namespace {

namespace fs = std::filesystem;

class ProcessTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(binPath("process_probe"), dir_ / "probe");
    fs::create_directory(dir_ / "tools");
    fs::copy_file(binPath("process_probe"), dir_ / "tools" / "probe");
  }

  // The argument vector the probe wrote.
  static std::vector<std::string> argsSeen(const fs::path& file) {
    const Bytes bytes = readFile(file);
    std::vector<std::string> args;
    std::string current;
    for (auto b : bytes) {
      if (b == 0) {
        args.push_back(current);
        current.clear();
      } else {
        current += static_cast<char>(b);
      }
    }
    return args;
  }

  TempDir dir_;
  ScopedStartDir inside_{dir_.path()};
};

TEST_F(ProcessTest, PassesEveryArgumentUnchanged) {
  const std::vector<std::string> args{"probe",          "args.bin", "0", "key file.txt", "\"quoted\" 'single'",
                                      "受信トレイ.txt", "$HOME;|&*", "", " lead and trail "};
  const ProcessResult r = runAndWait(std::vector<fs::path>(args.begin(), args.end()));
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(argsSeen("args.bin"), args);
}

TEST_F(ProcessTest, ReportsTheExitStatus) {
  const struct {
    const char* requested;
    int expected;
  } cases[] = {{"0", 0}, {"7", 7}, {"255", 255}, {"signal", -1}};
  for (const auto& c : cases) {
    const ProcessResult r = runAndWait({"probe", "args.bin", c.requested});
    EXPECT_TRUE(r.started) << c.requested;
    EXPECT_EQ(r.exitStatus, c.expected) << c.requested;
  }
}

TEST_F(ProcessTest, StartsProgramsNamedWithAFolder) {
  for (const fs::path& program : {fs::path("tools/probe"), fs::path("./probe"), dir_ / "tools" / "probe"}) {
    const ProcessResult r = runAndWait({program, "args.bin", "3"});
    EXPECT_TRUE(r.started) << program;
    EXPECT_EQ(r.exitStatus, 3) << program;
    EXPECT_EQ(argsSeen("args.bin").at(0), program.string());
  }
}

// A bare name is looked for in the current folder only: programs that exist
// on PATH are not found, nor are missing or non-executable files.
TEST_F(ProcessTest, ReportsProgramsThatCannotBeStarted) {
  writeText(dir_ / "notes.txt", "not a program\n");
  for (const char* name : {"sh", "true", "no-such-tool", "notes.txt", "tools"}) {
    const ProcessResult r = runAndWait({name, "args.bin", "0"});
    EXPECT_FALSE(r.started) << name;
  }
  EXPECT_FALSE(runAndWait({}).started);
  EXPECT_FALSE(fs::exists("args.bin"));
}

// Standard output is thrown away unless the caller asks to share it.
TEST_F(ProcessTest, DiscardsOutputUnlessAsked) {
  const fs::path captured = dir_ / "stdout.txt";
  std::fflush(stdout);
  const int saved = dup(1);
  const int file = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  dup2(file, 1);
  close(file);
  const ProcessResult quiet = runAndWait({"probe", "args.bin", "0"});
  const ProcessResult shared = runAndWait({"probe", "args.bin", "0"}, true);
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  EXPECT_TRUE(quiet.started && shared.started);
  const Bytes out = readFile(captured);
  EXPECT_EQ(std::string(out.begin(), out.end()), "probe was here\n");
}

}  // namespace
}  // namespace zuv::test
