// A message as a receiver reads it: Python's email package (read_sent.py)
// decodes its Subject, To, ids and text body, independently of the client.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace zuv::test {

// A value the readers print: \\, \t, \r and \n stand for themselves.
std::string unescapeReading(const std::string& value);

// Keys: Subject, To.name, To.address, Message-ID, In-Reply-To, References,
// defects, body (line ends as LF).
std::map<std::string, std::string> readSent(const std::filesystem::path& message);

}  // namespace zuv::test
