// The `zuv` command line: each command lives in its own file and registers
// itself here; zuv_main.cpp only dispatches. A command runs in the start
// directory (the current folder), prints UTF-8, and shows the core's
// messages through CliUi on standard error.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_ui.h"

namespace zuv::cli {

// Arguments after the command name: `--name value` options, `--flag`
// switches and positional words, in any order.
class Args {
 public:
  // `flags` names the switches that take no value; every other "--x" takes
  // the next word as its value. Throws UsageError on a missing value.
  Args(const std::vector<std::string>& words, const std::vector<std::string>& flags);
  bool has(const std::string& name) const;                          // switch or option given
  std::optional<std::string> value(const std::string& name) const;  // last value of an option
  std::vector<std::string> values(const std::string& name) const;   // every value of a repeatable option
  const std::vector<std::string>& positional() const { return positional_; }
  // Option names given, in order (for commands that take field names as options).
  const std::vector<std::string>& names() const { return names_; }

 private:
  std::multimap<std::string, std::string> options_;
  std::vector<std::string> names_;
  std::vector<std::string> positional_;
};

struct UsageError {
  std::string text;
};

struct Context {
  std::vector<std::string> words;  // arguments after the command name
  CliUi ui;
};

struct Command {
  std::string name;
  std::string usage;    // shown by --help and on a usage error
  int (*run)(Context&); // exit status
};

// Registers a command at static initialisation; one object per command file.
struct Registration {
  explicit Registration(Command command);
};

const std::map<std::string, Command>& commands();

// Prints local-encoding text on standard output as UTF-8.
void printLocal(const std::string& local);

}  // namespace zuv::cli
