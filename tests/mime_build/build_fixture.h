// Shared pieces of the message builder's suites: a start directory to build
// in, local-encoding texts from UTF-8 source, the layout of a built message
// with its Date line and boundary made comparable, and a real reader
// (Python's email package, tests/data/mime_build/read_message.py).
#pragma once

#include <regex.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/local_encoding.h"
#include "support/sent_reading.h"
#include "support/start_dir.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "support/vectors.h"

namespace zuv::test {

// Expected texts are written in UTF-8 source; the client holds CP932.
inline std::string sj(const std::string& utf8) { return localFromUtf8(utf8); }

inline std::string asString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A fresh start directory, current while the object lives.
class BuildDir {
 public:
  BuildDir() : current_(dir_.path()) {}
  const std::filesystem::path& path() const { return dir_.path(); }
  std::filesystem::path operator/(const std::string& name) const { return dir_.path() / name; }
  // Writes a file named by a local-encoding name (stored under its UTF-8 name).
  void write(const std::string& localName, const std::string& bytes) const {
    writeText(dir_.path() / utf8FromLocal(localName), bytes);
  }

 private:
  TempDir dir_;
  ScopedStartDir current_;
};

// A POSIX extended regular expression searched in `text`; the whole match
// and its groups, or nothing.
inline std::vector<std::string> searchPattern(const std::string& text, const char* pattern) {
  regex_t compiled;
  if (regcomp(&compiled, pattern, REG_EXTENDED) != 0) {
    ADD_FAILURE() << "bad pattern " << pattern;
    return {};
  }
  regmatch_t groups[4];
  std::vector<std::string> found;
  if (regexec(&compiled, text.c_str(), 4, groups, 0) == 0) {
    for (const regmatch_t& g : groups) {
      if (g.rm_so >= 0) found.push_back(text.substr(g.rm_so, g.rm_eo - g.rm_so));
    }
  }
  regfree(&compiled);
  return found;
}

inline constexpr char kDatePattern[] =
    "^Date: (Sun|Mon|Tue|Wed|Thu|Fri|Sat), [0-9]{2} (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} "
    "[0-9]{2}:[0-9]{2}:[0-9]{2} [+-][0-9]{4}\r\n";
inline constexpr char kBoundaryPattern[] = "DadeRazivavu-[A-Za-z0-9]{21}";

// A built message with the parts that change from build to build replaced:
// the Date line by "Date: {DATE}" and the boundary by "{B}". Fails the test
// when either is not in its fixed form.
inline std::string comparableLayout(std::string text) {
  const std::vector<std::string> date = searchPattern(text, kDatePattern);
  EXPECT_FALSE(date.empty()) << text.substr(0, 60);
  if (!date.empty()) text.replace(0, date[0].size(), "Date: {DATE}\r\n");
  for (std::vector<std::string> boundary; !(boundary = searchPattern(text, kBoundaryPattern)).empty();) {
    text.replace(text.find(boundary[0]), boundary[0].size(), "{B}");
  }
  const std::vector<std::string> id = searchPattern(text, "\r\nMessage-ID: (<[A-Za-z0-9]{32}@[a-z0-9.-]+>)\r\n");
  EXPECT_EQ(id.size(), 2u) << text.substr(0, 400);
  if (id.size() == 2) text.replace(text.find(id[1]), id[1].size(), "{ID}");
  return text;
}

// What Python's email package read from a message (see read_message.py).
struct PythonReading {
  std::map<std::string, std::string> fields;
  std::filesystem::path folder;  // holds partN.bin and partN.uu
  std::string at(const std::string& key) const {
    auto it = fields.find(key);
    EXPECT_NE(it, fields.end()) << "no " << key;
    return it == fields.end() ? std::string() : it->second;
  }
  std::string part(int n, const char* suffix = ".bin") const {
    return asString(readFile(folder / ("part" + std::to_string(n) + suffix)));
  }
};

// Runs the reader on `message`; the decoded parts go to `folder`.
inline PythonReading readWithPython(const std::filesystem::path& message, const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  const ToolResult run =
      runTool("/usr/bin/python3", {dataPath("mime_build/read_message.py").string(), message.string(), folder.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  PythonReading reading{{}, folder};
  std::size_t start = 0;
  while (start < run.out.size()) {
    const std::size_t end = run.out.find('\n', start);
    const std::string line = run.out.substr(start, end - start);
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos) reading.fields[line.substr(0, tab)] = unescapeReading(line.substr(tab + 1));
    start = end == std::string::npos ? run.out.size() : end + 1;
  }
  return reading;
}

}  // namespace zuv::test
