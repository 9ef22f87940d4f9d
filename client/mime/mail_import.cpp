/*
 * Imports mail from an mbox file, a Maildir folder or message files into the mailbox store, one
 * message at a time. Each message goes through a Message sink in the order beginMessage,
 * messageData any number of times, then endMessage. The sink writes the bytes to the work file and
 * hands them to its ArrivingHeader. endMessage calls finishMessage, which checks the message,
 * parses its header, skips it when stored bytes of the same length match, and otherwise stores it
 * inside a batch. report counts each outcome, commits every kBatchMessages reports and asks the
 * listener whether to go on.
 */
#include "mime/mail_import.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "mime/arriving_header.h"
#include "mime/mbox_reader.h"
#include "platform/ascii_case.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace zuv {

namespace {

namespace fs = std::filesystem;

// The Status line an mbox export writes first is short; a longer first
// line is passed on unread.
constexpr std::size_t kStatusLineBytes = 64;
// Stores between commits: few enough that a cancel or a crash loses
// little, many enough that syncing the database costs little.
constexpr std::size_t kBatchMessages = 500;
// Upper bound of the read buffer, 1 MiB.
constexpr std::size_t kReadPiece = 1 << 20;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && lowerAscii(text.substr(0, prefix.size())) == lowerAscii(prefix);
}

// A message begins with a header field ("Name:"), or it is not mail.
bool beginsWithField(std::string_view header) {
  // Counts the name bytes: above space, below DEL and not a colon. "Subject: x" stops at 7 on ':'
  // and passes; " Subject:" and "Hello world" stop on a space and fail.
  std::size_t i = 0;
  while (i < header.size() && header[i] > ' ' && header[i] < 0x7F && header[i] != ':') ++i;
  return i > 0 && i < header.size() && header[i] == ':';
}

// The value of the first "Status:" field of a header, if it has one.
std::optional<std::string_view> statusField(std::string_view header) {
  for (std::size_t start = 0; start < header.size();) {
    const std::size_t lf = header.find('\n', start);
    // A CR before the LF stays in the line; the value returned is everything after the 7 bytes of
    // "Status:", leading blank included.
    const std::string_view line = header.substr(start, lf == std::string_view::npos ? lf : lf - start);
    if (startsWithNoCase(line, "Status:")) return line.substr(7);
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  return std::nullopt;
}

// Reads the file at `native` in pieces; false when it cannot be opened or read.
template <typename Piece>
bool readPieces(const fs::path& native, Piece&& piece) {
  std::error_code ec;
  // A directory or missing path fails here, before fopen.
  if (!fs::is_regular_file(native, ec)) return false;
  FilePtr file(std::fopen(native.c_str(), "rb"));
  if (!file) return false;
  // A small file gets a small buffer: a fresh large one costs page faults
  // for every message compared.
  const std::uintmax_t size = fs::file_size(native, ec);
  // For a 300-byte file the buffer is 301 bytes, so the first fread returns 300, which is short,
  // and the loop ends after one read. When the size cannot be had, the full 1 MiB is used.
  std::vector<char> buffer(ec ? kReadPiece : static_cast<std::size_t>(std::min<std::uintmax_t>(size + 1, kReadPiece)));
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
    // A piece callback that returns false ends the read early, and that still counts as success.
    if (got > 0 && !piece(std::string_view(buffer.data(), got))) return true;
    // A short read means end of file or an error; ferror tells which.
    if (got < buffer.size()) return std::ferror(file.get()) == 0;
  }
}

// The whole work file, for comparing it with stored messages.
std::string workFileBytes() {
  std::string bytes;
  // A file that cannot be opened yields an empty string; the result is not checked.
  readPieces(nativePath(kImportWorkFile), [&](std::string_view piece) {
    bytes.append(piece);
    return true;
  });
  return bytes;
}

}  // namespace

int StoreReceivedMessage(CSQMailBoxDoc& doc, const CMailHeaderInfo& header, std::uint64_t size, int folder, bool read,
                         const std::string& localPath) {
  doc.SetPending(MailColumn::Attach, AttachColumnFor(header.GetContentType()));
  doc.SetPending(MailColumn::Subject, header.GetSubject());
  doc.SetPending(MailColumn::AddressFrom, header.GetFrom());
  doc.SetPending(MailColumn::AddressTo, header.GetTo());
  doc.SetPending(MailColumn::Date, header.GetDate());
  doc.SetPending(MailColumn::Size, std::to_string(size));
  doc.SetPending(MailColumn::Priority, "2");
  // The read column holds 1 for unread, 0 for read.
  doc.SetPending(MailColumn::Read, read ? "0" : "1");
  doc.SetPending(MailColumn::State, std::to_string(folder));
  return doc.StoreMessage(localPath);
}

// One message on its way from the input to the work file: its bytes are
// written as they come, its header kept for the columns.
class MailImporter::Message : public MboxSink {
 public:
  Message(MailImporter& importer, bool mbox) : importer_(importer), mbox_(mbox) {}

  // All per-message state is cleared before the stop check, so after a stop file_ stays null and
  // messageData and write drop every byte. Only mbox messages have their first line held back
  // (firstLineDone_ false).
  void beginMessage() override {
    file_.reset();
    header_.clear();
    firstLine_.clear();
    firstLineDone_ = !mbox_;
    statusRead_.reset();
    size_ = 0;
    writeFailed_ = false;
    name_.clear();
    if (importer_.result_.stopped) return;
    // The work file is removed and created anew for each message, so it holds exactly one message.
    removeLocalFile(kImportWorkFile);
    file_.reset(createPrivateFile(kImportWorkFile));
    if (file_) std::setvbuf(file_.get(), nullptr, _IOFBF, 256 * 1024);
  }

  void messageData(std::string_view bytes) override {
    if (!file_) return;
    if (!firstLineDone_) bytes = takeFirstLine(bytes);
    write(bytes);
  }

  void endMessage() override {
    // A first line that never reached an LF or 65 bytes is written as it stands here, even if it
    // starts with "Status:".
    if (!firstLineDone_) {
      firstLineDone_ = true;
      write(std::exchange(firstLine_, {}));
    }
    importer_.finishMessage(*this);
  }

  // Where the message came from, for a failure report (a file's name).
  void setName(std::string name) { name_ = std::move(name); }
  void setRead(bool read) { read_ = read; }

 private:
  friend class MailImporter;

  // Holds the first line back until it is known whether it is an export's
  // Status line; returns the bytes after it.
  std::string_view takeFirstLine(std::string_view bytes) {
    const std::size_t lf = bytes.find('\n');
    const std::size_t take = lf == std::string_view::npos ? bytes.size() : lf + 1;
    // Room left in firstLine_ out of 65 bytes (kStatusLineBytes + 1), never negative.
    const std::size_t room = kStatusLineBytes + 1 - std::min(kStatusLineBytes + 1, firstLine_.size());
    firstLine_.append(bytes.substr(0, std::min(take, room)));
    bytes.remove_prefix(std::min(take, room));
    // The line is decided once it ends in LF or passes 64 bytes. "Status: RO\n" is 11 bytes: it is
    // dropped, and statusRead_ becomes true because an 'R' follows index 7. A 100-byte first line
    // is cut at 65 bytes and written, and the rest comes back to messageData.
    if (!firstLine_.empty() && (firstLine_.back() == '\n' || firstLine_.size() > kStatusLineBytes)) {
      firstLineDone_ = true;
      if (firstLine_.back() == '\n' && firstLine_.starts_with("Status:")) {
        statusRead_ = firstLine_.find('R', 7) != std::string::npos;
      } else {
        write(firstLine_);
      }
      firstLine_.clear();
    }
    return bytes;
  }

  void write(std::string_view bytes) {
    if (bytes.empty() || !file_) return;
    // size_ and header_ take the bytes even when fwrite falls short; writeFailed_ then makes close
    // report failure.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) writeFailed_ = true;
    size_ += bytes.size();
    header_.add(bytes);
  }

  // The work file closed; false when it could not be written whole.
  bool close() {
    // True only when the file was open, every fwrite was whole and the flush succeeded.
    const bool written = file_ && !writeFailed_ && std::fflush(file_.get()) == 0;
    file_.reset();
    return written;
  }

  bool read() const {
    // Precedence: the export's Status line, then the mbox header's Status field, then the value
    // given to setRead.
    if (statusRead_) return *statusRead_;
    if (mbox_) {
      if (const auto status = statusField(header_.text())) return status->find('R') != std::string_view::npos;
    }
    return read_;
  }

  MailImporter& importer_;
  const bool mbox_;
  FilePtr file_;
  ArrivingHeader header_;
  std::string firstLine_;
  bool firstLineDone_ = true;
  std::optional<bool> statusRead_;
  bool read_ = false;
  std::uint64_t size_ = 0;
  bool writeFailed_ = false;
  std::string name_;
};

MailImporter::MailImporter(CSQMailBoxDoc& doc, Ui& ui, int folder, ImportListener listener)
    : doc_(doc), ui_(ui), folder_(folder), listener_(std::move(listener)) {
  // Maps each stored length to its ids, so a duplicate check reads only messages of equal size.
  for (const auto& [id, length] : doc_.ListStoredLengths()) lengths_.emplace(length, id);
}

MailImporter::~MailImporter() {
  // Ends any open batch so the stores made stay, then removes the work file.
  commit();
  removeLocalFile(kImportWorkFile);
}

void MailImporter::commit() {
  if (batch_) doc_.EndBatch();
  batch_ = false;
}

void MailImporter::importFile(const std::string& name, const fs::path& path, bool read) {
  Message message(*this, false);
  // beginMessage clears name_, so setName must come after it.
  message.beginMessage();
  message.setName(name);
  message.setRead(read);
  if (!readPieces(path, [&](std::string_view piece) {
        message.messageData(piece);
        return true;
      })) {
    // close drops the work file handle; the step keeps its default Failed outcome and still takes
    // a position.
    message.close();
    ImportStep step;
    step.position = ++position_;
    step.problem = name + ": cannot be read";
    report(std::move(step));
    return;
  }
  message.endMessage();
}

bool MailImporter::alreadyStored(std::int64_t size) {
  const auto [first, last] = lengths_.equal_range(size);
  if (first == last) return false;
  // The work file is read only when some stored message has the same length, and then only once
  // for all of them.
  const std::string bytes = workFileBytes();
  std::string stored;
  for (auto it = first; it != last; ++it) {
    const int rc = doc_.ReadMessage(it->second, [&](std::size_t n) {
      stored.resize(n);
      return stored.data();
    });
    // Only a read returning 0 counts, and then the bytes must be identical.
    if (rc == 0 && stored == bytes) return true;
  }
  return false;
}

void MailImporter::report(ImportStep step) {
  switch (step.outcome) {
    case ImportOutcome::Stored:
      ++result_.stored;
      break;
    case ImportOutcome::Skipped:
      ++result_.skipped;
      break;
    case ImportOutcome::Failed:
      ++result_.failed;
      break;
  }
  // Counts every reported message, stored, skipped or failed. sinceCommit_ goes back to 0 only
  // when finishMessage begins a new batch; with no batch open, commit does nothing.
  if (++sinceCommit_ >= kBatchMessages) commit();
  if (listener_ && !listener_(step)) result_.stopped = true;
  // What was stored before a stop is made lasting at once.
  if (result_.stopped) commit();
}

void MailImporter::finishMessage(Message& message) {
  // After a stop the message is neither stored nor reported.
  if (result_.stopped) return;
  ImportStep step;
  step.position = ++position_;
  step.problem = message.name_;
  const bool written = message.close();
  // Keeps the Failed outcome and puts the message's name before the reason when it has one; mbox
  // messages have none.
  const auto fail = [&](const char* why) {
    step.problem = message.name_.empty() ? why : message.name_ + ": " + why;
    report(std::move(step));
  };
  if (!written) return fail("cannot be written to the work file");
  if (message.size_ == 0) return fail("empty");
  if (!beginsWithField(message.header_.text())) return fail("not a mail message");
  CMailHeaderInfo header;
  // Parsed from the lines header_ gathered as the bytes were written.
  header.ParseHeaderLines(message.header_.lines(), ui_);
  step.subject = header.GetSubject();
  const auto size = static_cast<std::int64_t>(message.size_);
  if (alreadyStored(size)) {
    step.outcome = ImportOutcome::Skipped;
    step.problem.clear();
    return report(std::move(step));
  }
  if (!batch_) {
    // batch_ is true only when BeginBatch returned 0; otherwise this store runs outside a batch
    // and the next store tries again.
    batch_ = doc_.BeginBatch() == 0;
    sinceCommit_ = 0;
  }
  if (StoreReceivedMessage(doc_, header, message.size_, folder_, message.read(), kImportWorkFile) != 0) {
    return fail("not stored");
  }
  step.outcome = ImportOutcome::Stored;
  step.id = doc_.LastStoredId();
  step.problem.clear();
  // The new message joins the length map, so a copy later in the same input is skipped.
  lengths_.emplace(size, step.id);
  report(std::move(step));
}

ImportResult MailImporter::importMbox(const std::string& file) {
  result_ = {};
  position_ = 0;
  Message message(*this, true);
  MboxReader reader(message);
  const bool read = readPieces(nativePath(file), [&](std::string_view piece) {
    // Returning false stops the reading once the input is not an mbox or the listener has stopped
    // the run.
    return reader.feed(piece) && !result_.stopped;
  });
  // After a stop the message under way is never ended, so it is not stored.
  if (read && !result_.stopped) reader.finish();
  if (!read) {
    result_.problem = "cannot be read";
  } else if (reader.notMbox()) {
    result_.problem = "not an mbox file";
  }
  commit();
  return result_;
}

ImportResult MailImporter::importMaildir(const std::string& folder) {
  result_ = {};
  position_ = 0;
  const fs::path root = nativePath(folder);
  struct Entry {
    std::string name;
    fs::path path;
    bool read = false;
  };
  std::vector<Entry> entries;
  bool isMaildir = false;
  // Both subfolders are listed, and either one alone makes the folder a Maildir.
  for (const char* sub : {"new", "cur"}) {
    std::error_code ec;
    if (!fs::is_directory(root / sub, ec)) continue;
    isMaildir = true;
    for (fs::directory_iterator it(root / sub, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      std::error_code statusError;
      // Hidden names are skipped. Entries are tested by symlink_status, so a symbolic link is
      // never taken, even one to a file.
      if (name.empty() || name[0] == '.' || !fs::is_regular_file(it->symlink_status(statusError))) continue;
      // "name:2,FLAGS": S is seen. Mail in new/ has not been seen.
      const std::size_t info = name.rfind(":2,");
      // Only files in cur can be read. "1234.host:2,RS" has an 'S' after ":2," and comes in read;
      // the same name in new comes in unread.
      const bool seen = std::strcmp(sub, "cur") == 0 && info != std::string::npos &&
                        name.find('S', info + 3) != std::string::npos;
      entries.push_back({name, it->path(), seen});
    }
  }
  if (!isMaildir) {
    result_.problem = "not a Maildir folder (no cur or new)";
    return result_;
  }
  // Sorted by file name across new and cur together, not one subfolder after the other.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  for (const Entry& entry : entries) {
    if (result_.stopped) break;
    importFile(localName(entry.path.filename()), entry.path, entry.read);
  }
  commit();
  return result_;
}

ImportResult MailImporter::importFiles(const std::vector<std::string>& paths) {
  result_ = {};
  position_ = 0;
  struct Entry {
    std::string name;  // as the user gave it, or the folder's listing
    fs::path path;
  };
  std::vector<Entry> entries;
  for (const std::string& path : paths) {
    const fs::path native = nativePath(path);
    std::error_code ec;
    // A path that is not a directory, or whose test fails, is taken as a message file whatever its
    // extension; a missing one fails later as "cannot be read".
    if (!fs::is_directory(native, ec)) {
      entries.push_back({path, native});
      continue;
    }
    std::vector<Entry> inFolder;
    for (fs::directory_iterator it(native, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code statusError;
      if (!fs::is_regular_file(it->symlink_status(statusError))) continue;
      const std::string extension = it->path().extension().string();
      // Only files ending in ".eml", in any case, are taken from a folder.
      if (lowerAscii(extension) != ".eml") continue;
      inFolder.push_back({localName(it->path()), it->path()});
    }
    std::sort(inFolder.begin(), inFolder.end(), [](const Entry& a, const Entry& b) { return a.path < b.path; });
    // A folder's files take its place in the given order, sorted by path among themselves.
    entries.insert(entries.end(), inFolder.begin(), inFolder.end());
  }
  for (const Entry& entry : entries) {
    if (result_.stopped) break;
    // Message files always come in unread.
    importFile(entry.name, entry.path, false);
  }
  commit();
  return result_;
}

}  // namespace zuv
