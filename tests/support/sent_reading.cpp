#include "support/sent_reading.h"

#include <gtest/gtest.h>

#include "support/tool_run.h"

namespace zuv::test {

std::string unescapeReading(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const char next = value[++i];
    out += next == 't' ? '\t' : next == 'r' ? '\r' : next == 'n' ? '\n' : next;
  }
  return out;
}

std::map<std::string, std::string> readSent(const std::filesystem::path& message) {
  const ToolResult run = runTool("/usr/bin/python3", {ZUV_READ_SENT_SCRIPT, message.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  std::map<std::string, std::string> items;
  std::size_t start = 0;
  while (start < run.out.size()) {
    std::size_t end = run.out.find('\n', start);
    if (end == std::string::npos) end = run.out.size();
    const std::string line = run.out.substr(start, end - start);
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos) items[line.substr(0, tab)] = unescapeReading(line.substr(tab + 1));
    start = end + 1;
  }
  std::string& body = items["body"];
  for (std::size_t at; (at = body.find("\r\n")) != std::string::npos;) body.erase(at, 1);
  return items;
}

}  // namespace zuv::test
