#include "platform/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "platform/ascii_case.h"

namespace zuv {

namespace {

namespace fs = std::filesystem;

// CP932 lead byte: the byte after it belongs to the same character and may
// look like '\\' or an ASCII letter.
bool isLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// "A\B\C" -> {"A", "B", "C"}; nothing when a name is empty or holds a
// control byte.
std::optional<std::vector<std::string>> splitKeyPath(const std::string& path) {
  std::vector<std::string> names(1);
  for (std::size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if (isLeadByte(c) && i + 1 < path.size()) {
      names.back() += path.substr(i++, 2);
    } else if (isControl(c)) {
      return std::nullopt;
    } else if (c == '\\') {
      names.emplace_back();
    } else {
      names.back() += path[i];
    }
  }
  for (const auto& name : names) {
    if (name.empty()) return std::nullopt;
  }
  return names;
}

bool sameName(const std::string& a, const std::string& b) { return a.size() == b.size() && lowerAscii(a) == lowerAscii(b); }

// Whether the first `count` names of a and b are the same.
bool samePrefix(const std::vector<std::string>& a, const std::vector<std::string>& b, std::size_t count) {
  if (a.size() < count || b.size() < count) return false;
  for (std::size_t i = 0; i < count; ++i) {
    if (!sameName(a[i], b[i])) return false;
  }
  return true;
}

struct Value {
  std::string name, data;
};

struct Key {
  std::vector<std::string> names;
  std::vector<Value> values;

  Value* find(const std::string& name) {
    for (auto& v : values) {
      if (sameName(v.name, name)) return &v;
    }
    return nullptr;
  }
  void set(const std::string& name, const std::string& data) {
    if (Value* v = find(name)) {
      v->data = data;
    } else {
      values.push_back({name, data});
    }
  }
};

struct Hive {
  std::vector<Key> keys;  // creation order; every key's ancestors come before it

  Key* find(const std::vector<std::string>& names) {
    for (auto& k : keys) {
      if (k.names.size() == names.size() && samePrefix(k.names, names, names.size())) return &k;
    }
    return nullptr;
  }
  // Adds the key and any missing ancestor; returns the key and whether
  // anything was added.
  std::pair<Key*, bool> add(const std::vector<std::string>& names) {
    bool added = false;
    for (std::size_t depth = 1; depth <= names.size(); ++depth) {
      std::vector<std::string> prefix(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(depth));
      if (!find(prefix)) {
        keys.push_back({prefix, {}});
        added = true;
      }
    }
    return {find(names), added};
  }
  std::vector<const Key*> children(const std::vector<std::string>& names) const {
    std::vector<const Key*> out;
    for (const auto& k : keys) {
      if (k.names.size() == names.size() + 1 && samePrefix(k.names, names, names.size())) out.push_back(&k);
    }
    return out;
  }
};

// --- file form ---

std::string quote(const std::string& s) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (char ch : s) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (ch == '\\' || ch == '"') {
      out += '\\';
      out += ch;
    } else if (isControl(c)) {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += ch;
    }
  }
  return out + '"';
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads a quoted text starting at line[pos]; leaves pos after the closing quote.
// Escapes are undone byte by byte, which is exact for double-byte text too.
std::optional<std::string> unquote(const std::string& line, std::size_t& pos) {
  if (pos >= line.size() || line[pos] != '"') return std::nullopt;
  std::string out;
  for (++pos; pos < line.size(); ++pos) {
    const char c = line[pos];
    if (c == '"') {
      ++pos;
      return out;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++pos >= line.size()) return std::nullopt;
    if (line[pos] == '\\' || line[pos] == '"') {
      out += line[pos];
    } else if (line[pos] == 'x' && pos + 2 < line.size() && hexDigit(line[pos + 1]) >= 0 &&
               hexDigit(line[pos + 2]) >= 0) {
      out += static_cast<char>(hexDigit(line[pos + 1]) * 16 + hexDigit(line[pos + 2]));
      pos += 2;
    } else {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::string joinNames(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : "\\") + n;
  return out;
}

std::optional<Hive> parse(const std::string& text) {
  Hive hive;
  Key* current = nullptr;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // The path runs to the last ']': a double-byte character may end in ']'.
      if (line.size() < 3 || line.back() != ']') return std::nullopt;
      auto names = splitKeyPath(line.substr(1, line.size() - 2));
      if (!names) return std::nullopt;
      current = hive.add(*names).first;
      continue;
    }
    std::size_t at = 0;
    auto name = unquote(line, at);
    if (!current || !name || at >= line.size() || line[at] != '=') return std::nullopt;
    ++at;
    auto data = unquote(line, at);
    if (!data || at != line.size()) return std::nullopt;
    current->set(*name, *data);
  }
  return hive;
}

std::string serialize(const Hive& hive) {
  std::string out = "; Zuvenna registry (keys of the mail client). Keep it private: mode 0600.\n";
  for (const auto& key : hive.keys) {
    out += "\n[" + joinNames(key.names) + "]\n";
    for (const auto& v : key.values) out += quote(v.name) + "=" + quote(v.data) + "\n";
  }
  return out;
}

// --- the file itself ---

// The registry as stored; an empty one when there is no file yet; nothing
// when the file exists but cannot be read or does not parse.
std::optional<Hive> load(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return (errno == ENOENT || errno == ENOTDIR) ? std::optional<Hive>(Hive{}) : std::nullopt;
  struct stat st {};
  std::string text;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char buffer[4096];
  while (ok) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return parse(text);
}

bool writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Writes a temporary file beside the registry file and renames it over it.
// mkostemp creates the file with mode 0600, which the rename keeps.
bool save(const fs::path& file, const Hive& hive) {
  std::error_code ec;
  const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
  if (fs::create_directories(dir, ec)) fs::permissions(dir, fs::perms::owner_all, ec);
  if (ec) return false;
  std::string temp = (dir / (file.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = writeAll(fd, serialize(hive)) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && std::rename(temp.c_str(), file.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

enum class Change { Failed, None, Made };

// Loads, lets `edit` change the hive, and saves when it changed something.
template <class Edit>
bool modify(const fs::path& file, Edit edit) {
  auto hive = load(file);
  if (!hive) return false;
  switch (edit(*hive)) {
    case Change::Failed:
      return false;
    case Change::None:
      return true;
    case Change::Made:
      return save(file, *hive);
  }
  return false;
}

// Looks a key up in the stored registry; f(hive, key) runs when it is there.
template <class F>
auto withKey(const fs::path& file, const std::string& keyPath, F f) -> decltype(f(std::declval<Hive&>(), std::declval<Key&>())) {
  auto names = splitKeyPath(keyPath);
  auto hive = names ? load(file) : std::nullopt;
  Key* key = hive ? hive->find(*names) : nullptr;
  if (!key) return {};
  return f(*hive, *key);
}

}  // namespace

fs::path Registry::defaultFile() {
  if (const char* file = std::getenv("ZUV_REGISTRY"); file && *file) return file;
  fs::path config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
    config = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
      const passwd* pw = ::getpwuid(::getuid());
      home = pw ? pw->pw_dir : ".";
    }
    config = fs::path(home) / ".config";
  }
  return config / "zuvenna" / "registry.ini";
}

Registry::Registry(fs::path file) : file_(std::move(file)) {}

bool Registry::createKey(const std::string& keyPath) {
  auto names = splitKeyPath(keyPath);
  if (!names) return false;
  return modify(file_, [&](Hive& hive) { return hive.add(*names).second ? Change::Made : Change::None; });
}

bool Registry::keyExists(const std::string& keyPath) const {
  return withKey(file_, keyPath, [](Hive&, Key&) { return true; });
}

bool Registry::setValue(const std::string& keyPath, const std::string& name, const std::string& value) {
  auto names = splitKeyPath(keyPath);
  if (!names) return false;
  return modify(file_, [&](Hive& hive) {
    Key* key = hive.find(*names);
    if (!key) return Change::Failed;
    key->set(name, value);
    return Change::Made;
  });
}

std::optional<std::string> Registry::queryValue(const std::string& keyPath, const std::string& name) const {
  return withKey(file_, keyPath, [&](Hive&, Key& key) -> std::optional<std::string> {
    if (const Value* v = key.find(name)) return v->data;
    return std::nullopt;
  });
}

bool Registry::deleteKey(const std::string& keyPath) {
  auto names = splitKeyPath(keyPath);
  if (!names) return false;
  return modify(file_, [&](Hive& hive) {
    Key* key = hive.find(*names);
    if (!key || !hive.children(*names).empty()) return Change::Failed;
    hive.keys.erase(hive.keys.begin() + (key - hive.keys.data()));
    return Change::Made;
  });
}

std::optional<std::string> Registry::subkeyName(const std::string& keyPath, std::size_t index) const {
  return withKey(file_, keyPath, [&](Hive& hive, Key& key) -> std::optional<std::string> {
    const auto children = hive.children(key.names);
    if (index >= children.size()) return std::nullopt;
    return children[index]->names.back();
  });
}

}  // namespace zuv
