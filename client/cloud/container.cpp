#include "cloud/container.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/file_io.h"
#include "platform/local_encoding.h"
#include "platform/paths.h"

namespace zuv {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kMaxContainerBytes = std::numeric_limits<std::uint32_t>::max();

// ---- small file helpers ----

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // Closes now; false when the close reports an error (a late write failure).
  bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_;
};

void putLe32(std::string& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t getLe32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Dates and times as the C library formats them in the "C" locale, whatever
// locale the process runs in.
std::string formatTime(const char* format, std::time_t when) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  std::tm parts{};
  localtime_r(&when, &parts);
  char text[128];
  const std::size_t n = strftime_l(text, sizeof text, format, &parts, cLocale);
  return std::string(text, n);
}

// ---- packing ----

struct PackedFile {
  fs::path source;
  std::uint64_t length;
};

struct PackPlan {
  std::string root;  // the folder's own name
  std::vector<std::string> directoryLines, pathLines, descriptionLines;
  std::vector<PackedFile> files;
  std::uint64_t dataBytes = 0;
};

// A reason packing cannot go on, as shown to the user.
struct PackRefusal {
  std::string text;
};

std::string packName(const fs::path& name, const fs::path& where) {
  bool lossless = true;
  const std::string local = localFromUtf8(name.string(), &lossless);
  // A name the container cannot carry unchanged would come back as another
  // name, or be refused by the unpacker: better to say so now.
  if (!lossless || !isPlainFileName(local))
    throw PackRefusal{localFromUtf8("この名前はフォルダごと暗号化できません。\n") + localName(where)};
  return local;
}

void addFile(const fs::path& source, const std::string& relative, PackPlan& plan) {
  struct statx info{};
  if (::statx(AT_FDCWD, source.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0)
    throw PackRefusal{"Can not open plane file. \n"};
  if (info.stx_size == 0) return;
  if (info.stx_size > kMaxContainerBytes)
    throw PackRefusal{localFromUtf8("4 GiB 以上のファイルは暗号化できません。\n") + localName(source)};
  // Linux keeps the birth time only on some file systems; the status-change
  // time stands in for it elsewhere.
  const std::time_t created = (info.stx_mask & STATX_BTIME) ? info.stx_btime.tv_sec : info.stx_ctime.tv_sec;
  plan.descriptionLines.push_back("J_:" + std::to_string(plan.pathLines.size()) + ":" + localName(source) + "\t" +
                                  std::to_string(info.stx_size) + "\t" + formatTime("%c", info.stx_mtime.tv_sec) +
                                  "\t" + formatTime("%c", created));
  plan.pathLines.push_back(relative);
  plan.files.push_back({source, info.stx_size});
  plan.dataBytes += info.stx_size;
}

// Depth first, in the order the directory listing returns the entries.
// Real subfolders are walked; a link is packed only when it leads to a
// regular file (a linked folder could lead back into the tree).
void walk(const fs::path& folder, const std::string& relative, const fs::path& container, PackPlan& plan) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) throw PackRefusal{localFromUtf8("フォルダを読めません。\n") + localName(folder)};
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) throw PackRefusal{localFromUtf8("フォルダを読めません。\n") + localName(folder)};
    const fs::path& path = it->path();
    if (path == container) continue;  // an earlier packing's container is not content
    const std::string name = packName(path.filename(), path);
    const std::string inner = relative.empty() ? name : relative + "\\" + name;
    std::error_code statusError;
    if (it->is_directory(statusError) && !it->is_symlink(statusError)) {
      plan.directoryLines.push_back(plan.root + "\\" + inner);
      walk(path, inner, container, plan);
    } else if (it->is_regular_file(statusError)) {
      addFile(path, inner, plan);
    }
  }
  if (ec) throw PackRefusal{localFromUtf8("フォルダを読めません。\n") + localName(folder)};
}

// <folder>/<name>.zuv, or, when the folder already holds something of that
// name (the user's own file, or a link), <name>-2.zuv, <name>-3.zuv, ...: a
// container never replaces or follows anything, and the user's file of that
// name is packed like any other.
fs::path freeContainerPath(const fs::path& root) {
  const std::string name = root.filename().string();
  for (int n = 1;; ++n) {
    const fs::path candidate = root / (name + (n == 1 ? "" : "-" + std::to_string(n)) + kContainerExtension);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate;
  }
}

std::string buildHeader(const PackPlan& plan, const std::string& folderLine) {
  std::string header(16, '\0');  // the four integers, filled in last
  header += "\r\n";
  header += '\x01';
  header += '\0';
  header.append(kContainerTag, 16);
  header.append(4, '\0');
  putLe32(header, 36, kContainerVersion);
  header += kContainerFormatLine;
  header += "LastDateTime:" + formatTime("%A, %B %d, %Y", std::time(nullptr)) + "\n";
  header += "\r\n";
  header += "B_:" + folderLine + "\r\n";
  for (const auto* lines : {&plan.directoryLines, &plan.pathLines, &plan.descriptionLines})
    for (const std::string& line : *lines) header += line + "\r\n";
  return header;
}

// Writes the container; false after removing a partly written one (the
// reason was shown).
bool writeContainer(const fs::path& target, const std::string& header, const PackPlan& plan, Ui& ui) {
  // O_EXCL: the name was free when it was chosen; anything that took it
  // since is the user's and stays untouched.
  Fd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!out.ok()) {
    ui.message(localFromUtf8("暗号化用のファイルを作れません。\n") + localName(target));
    return false;
  }
  auto fail = [&](const std::string& text) {
    out.close();
    std::error_code ec;
    fs::remove(target, ec);
    ui.message(text);
    return false;
  };
  if (!writeAll(out.get(), header.data(), header.size()))
    return fail(localFromUtf8("書き込みに失敗しました。\n") + localName(target));
  for (const PackedFile& file : plan.files) {
    Fd in(::open(file.source.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info{};
    // A file that changed length since the walk would break the recorded
    // offsets, so it counts as unreadable.
    if (!in.ok() || ::fstat(in.get(), &info) != 0 || static_cast<std::uint64_t>(info.st_size) != file.length ||
        !copyBytes(in.get(), nullptr, out.get(), file.length))
      return fail("Can not open plane file. \n");
  }
  if (!out.close()) return fail(localFromUtf8("書き込みに失敗しました。\n") + localName(target));
  return true;
}

// ---- unpacking ----

enum class Refusal { None, FormatLine, NoFolderLine, MissingLines, BadName, BadLength, SizeMismatch, Link };

struct FileTarget {
  std::vector<std::string> components;  // native names below the root
  std::uint64_t length;
};

struct ContainerPlan {
  std::uint64_t dataOffset = 0;
  std::vector<std::vector<std::string>> directories;  // native names below the output folder
  std::vector<FileTarget> files;
  std::string detail;  // the offending name or path, for the message
};

// The line's components as native names, or nothing when one is not plain.
std::optional<std::vector<std::string>> plainComponents(std::string_view line) {
  std::vector<std::string> components;
  for (const std::string& part : SplitLocalPath(std::string(line))) {
    if (!isPlainFileName(part)) return std::nullopt;
    components.push_back(nativePath(part).string());
  }
  if (components.empty()) return std::nullopt;
  return components;
}

// The length between the first and the second tab, leading blanks ignored.
std::optional<std::uint64_t> describedLength(std::string_view line) {
  const auto first = line.find('\t');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = line.find('\t', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  std::string_view digits = line.substr(first + 1, second - first - 1);
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  if (digits.empty() || digits.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > kMaxContainerBytes) return std::nullopt;
  return value;
}

std::string joinNative(const std::vector<std::string>& components, std::size_t count) {
  std::string joined;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) joined += '/';
    joined += components[i];
  }
  return joined;
}

// Reads and checks the whole text part of an open container of `size`
// bytes. Nothing on disk is touched.
Refusal planContainer(int fd, std::uint64_t size, ContainerPlan& plan) {
  unsigned char fixed[kContainerFixedBytes];
  if (::pread(fd, fixed, sizeof fixed, 0) != static_cast<ssize_t>(sizeof fixed) ||
      std::memcmp(fixed + 40, kContainerFormatLine, 17) != 0)
    return Refusal::FormatLine;
  const std::uint64_t endOffset = getLe32(fixed);
  const std::uint64_t dataOffset = getLe32(fixed + 4);
  const std::uint64_t directoryCount = getLe32(fixed + 8);
  const std::uint64_t fileCount = getLe32(fixed + 12);
  if (dataOffset < kContainerFixedBytes || dataOffset > size) return Refusal::SizeMismatch;

  // The text lines lie between the format line and the data; the integers
  // before them are bytes like any other and never end a line early.
  std::string text(dataOffset - kContainerFixedBytes, '\0');
  if (!text.empty() && ::pread(fd, text.data(), text.size(), kContainerFixedBytes) != static_cast<ssize_t>(text.size()))
    return Refusal::SizeMismatch;
  std::vector<std::string_view> lines;
  const std::string_view all(text);
  for (std::size_t pos = 0;;) {
    const auto end = all.find('\n', pos);
    if (end == std::string_view::npos) break;
    std::string_view line = all.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    pos = end + 1;
  }
  std::size_t at = 0;
  while (at < lines.size() && lines[at].substr(0, 3) != "B_:") ++at;
  if (at == lines.size()) return Refusal::NoFolderLine;
  ++at;
  if (lines.size() - at < directoryCount + 2 * fileCount) return Refusal::MissingLines;
  if (directoryCount == 0 && fileCount > 0) return Refusal::MissingLines;

  std::unordered_set<std::string> folders;
  for (std::uint64_t i = 0; i < directoryCount; ++i) {
    auto components = plainComponents(lines[at + i]);
    // The root is one plain name; every later line names a folder below
    // the output folder.
    if (!components || (i == 0 && components->size() != 1)) {
      plan.detail = std::string(lines[at + i]);
      return Refusal::BadName;
    }
    folders.insert(joinNative(*components, components->size()));
    plan.directories.push_back(std::move(*components));
  }
  at += directoryCount;
  std::uint64_t dataBytes = 0;
  for (std::uint64_t j = 0; j < fileCount; ++j) {
    auto components = plainComponents(lines[at + j]);
    if (!components) {
      plan.detail = std::string(lines[at + j]);
      return Refusal::BadName;
    }
    components->insert(components->begin(), plan.directories[0][0]);
    // A file's folder must be one the container lists, so every folder a
    // file lands in is created (and asked about) before any file.
    if (!folders.count(joinNative(*components, components->size() - 1))) {
      plan.detail = std::string(lines[at + j]);
      return Refusal::BadName;
    }
    const auto length = describedLength(lines[at + fileCount + j]);
    if (!length) return Refusal::BadLength;
    dataBytes += *length;
    components->erase(components->begin());
    plan.files.push_back({std::move(*components), *length});
  }
  if (endOffset < dataOffset || endOffset > size || dataBytes != endOffset - dataOffset) return Refusal::SizeMismatch;
  plan.dataOffset = dataOffset;
  return Refusal::None;
}

// True when an existing component on the way to `components` under the
// output folder is a symbolic link. `seen` remembers what earlier checks
// found, so a large tree costs one look per distinct folder.
bool crossesLink(int outFd, const std::vector<std::string>& components, std::unordered_map<std::string, char>& seen) {
  for (std::size_t n = 1; n <= components.size(); ++n) {
    auto [it, added] = seen.try_emplace(joinNative(components, n), 'd');
    if (added) {
      struct stat info{};
      if (::fstatat(outFd, it->first.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        it->second = 'm';
      else if (S_ISLNK(info.st_mode))
        it->second = 'l';
    }
    if (it->second == 'l') return true;
    if (it->second == 'm') return false;  // nothing exists below a missing folder
  }
  return false;
}

// The folder `components[0..count)` under `base`, opened one component at a
// time without following a link; missing folders are made when `create`.
Fd openFolder(int base, const std::vector<std::string>& components, std::size_t count, bool create) {
  Fd current(::fcntl(base, F_DUPFD_CLOEXEC, 0));
  for (std::size_t i = 0; i < count && current.ok(); ++i) {
    const char* name = components[i].c_str();
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int next = ::openat(current.get(), name, flags);
    if (next < 0 && errno == ENOENT && create && (::mkdirat(current.get(), name, 0777) == 0 || errno == EEXIST))
      next = ::openat(current.get(), name, flags);
    current = Fd(next);
  }
  return current;
}

// "<head>\n\n<container>\n\n の処理を中止します。" with a local-encoding head.
std::string abandonText(const std::string& head, const std::string& container) {
  return head + "\n\n" + container + localFromUtf8("\n\n の処理を中止します。");
}

std::string refusalText(Refusal refusal, const std::string& container, const std::string& detail) {
  const char* reason = "";
  switch (refusal) {
    case Refusal::FormatLine:
      return abandonText(localFromUtf8("データ規格が異なります。"), container);
    case Refusal::NoFolderLine:
      reason = "B_: の行がありません。";
      break;
    case Refusal::MissingLines:
      reason = "フォルダとファイルの行が足りません。";
      break;
    case Refusal::BadName:
      reason = "使えない名前があります: ";
      break;
    case Refusal::BadLength:
      reason = "ファイルの長さが読めません。";
      break;
    case Refusal::SizeMismatch:
      reason = "長さがデータの大きさと合いません。";
      break;
    case Refusal::Link:
      reason = "出力フォルダの中のシンボリックリンクは使えません: ";
      break;
    case Refusal::None:
      break;
  }
  return abandonText(localFromUtf8(std::string("データが壊れています。") + reason) + detail, container);
}

UnpackStatus writeFiles(const std::string& container, int outFd, const ContainerPlan& plan, Ui& ui) {
  if (plan.files.empty()) return UnpackStatus::Done;
  Fd in(::open(nativePath(container).c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.ok()) {
    ui.message("Can not open Total plane file. \n");
    return UnpackStatus::Abort;
  }
  off_t offset = static_cast<off_t>(plan.dataOffset);
  const std::string& root = plan.directories[0][0];
  // Files come folder by folder, so the last folder stays open for the next.
  std::string openKey;
  Fd folder;
  for (const FileTarget& file : plan.files) {
    std::vector<std::string> components{root};
    components.insert(components.end(), file.components.begin(), file.components.end() - 1);
    const std::string key = joinNative(components, components.size());
    if (!folder.ok() || key != openKey) {
      folder = openFolder(outFd, components, components.size(), false);
      openKey = key;
    }
    // Unpacked files are decrypted content: private.
    Fd target(folder.ok() ? ::openat(folder.get(), file.components.back().c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600)
                          : -1);
    if (!target.ok() || !copyBytes(in.get(), &offset, target.get(), file.length) || !target.close()) {
      ui.message("Can not open file.");
      return UnpackStatus::Abort;
    }
  }
  return UnpackStatus::Done;
}

}  // namespace

std::vector<std::string> SplitLocalPath(const std::string& localPath) {
  std::vector<std::string> parts(1);
  forEachLocalChar(localPath, [&](std::size_t at, std::size_t length) {
    if (length == 1 && localPath[at] == '\\')
      parts.emplace_back();
    else
      parts.back().append(localPath, at, length);
  });
  return parts;
}

std::optional<std::string> PackFolder(const std::string& folder, Ui& ui) {
  std::error_code ec;
  fs::path root = fs::absolute(nativePath(folder), ec).lexically_normal();
  if (!root.has_filename()) root = root.parent_path();
  const fs::path container = freeContainerPath(root);
  PackPlan plan;
  try {
    plan.root = packName(root.filename(), root);
    plan.directoryLines.push_back(plan.root);
    walk(root, "", container, plan);
  } catch (const PackRefusal& refusal) {
    ui.message(refusal.text);
    return std::nullopt;
  }
  std::string header = buildHeader(plan, localName(root));
  if (header.size() + plan.dataBytes > kMaxContainerBytes) {
    ui.message(localFromUtf8("4 GiB 以上のフォルダは暗号化できません。\n") + localName(root));
    return std::nullopt;
  }
  putLe32(header, 0, static_cast<std::uint32_t>(header.size() + plan.dataBytes));
  putLe32(header, 4, static_cast<std::uint32_t>(header.size()));
  putLe32(header, 8, static_cast<std::uint32_t>(plan.directoryLines.size()));
  putLe32(header, 12, static_cast<std::uint32_t>(plan.files.size()));
  if (!writeContainer(container, header, plan, ui)) return std::nullopt;
  return localName(container);
}

UnpackStatus UnpackContainer(const std::string& container, const std::string& outputFolder, Ui& ui) {
  Fd in(::open(nativePath(container).c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info{};
  if (!in.ok() || ::fstat(in.get(), &info) != 0) {
    ui.message("Can not open plane file.");
    return UnpackStatus::Abort;
  }
  Fd out(::open(nativePath(outputFolder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!out.ok()) {
    ui.message("Can not open file.");
    return UnpackStatus::Abort;
  }
  ContainerPlan plan;
  Refusal refusal = planContainer(in.get(), static_cast<std::uint64_t>(info.st_size), plan);
  in.close();
  if (refusal == Refusal::None) {
    std::unordered_map<std::string, char> seen;
    for (const auto& folder : plan.directories)
      if (refusal == Refusal::None && crossesLink(out.get(), folder, seen)) {
        refusal = Refusal::Link;
        plan.detail = localName(joinNative(folder, folder.size()));
      }
    for (const FileTarget& file : plan.files) {
      if (refusal != Refusal::None) break;
      std::vector<std::string> components{plan.directories[0][0]};
      components.insert(components.end(), file.components.begin(), file.components.end());
      if (crossesLink(out.get(), components, seen)) {
        refusal = Refusal::Link;
        plan.detail = localName(joinNative(components, components.size()));
      }
    }
  }
  if (refusal != Refusal::None) {
    ui.message(refusalText(refusal, container, plan.detail));
    return UnpackStatus::Skipped;
  }

  bool overwriteConfirmed = false;
  for (const auto& folder : plan.directories) {
    Fd parent = openFolder(out.get(), folder, folder.size() - 1, true);
    if (!parent.ok()) continue;  // a file below it cannot be written then, and says so
    struct stat existing{};
    const char* name = folder.back().c_str();
    if (::fstatat(parent.get(), name, &existing, AT_SYMLINK_NOFOLLOW) == 0 && !overwriteConfirmed) {
      if (ui.message(localFromUtf8("フォルダはすでに存在します。上書きしますか？"), localFromUtf8("注意"),
                     Buttons::OkCancel) != Answer::Ok)
        return UnpackStatus::Skipped;
      overwriteConfirmed = true;
    }
    ::mkdirat(parent.get(), name, 0777);  // an existing folder stays as it is
  }
  return writeFiles(container, out.get(), plan, ui);
}

bool UnpackContainers(const std::vector<std::string>& containers, const std::string& outputFolder, Ui& ui) {
  bool all = true;
  for (const std::string& container : containers) {
    const UnpackStatus status = UnpackContainer(container, outputFolder, ui);
    if (status == UnpackStatus::Abort) return false;
    if (status != UnpackStatus::Done) all = false;
  }
  return all;
}

}  // namespace zuv
