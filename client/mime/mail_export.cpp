#include "mime/mail_export.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

#include "core/address_book.h"
#include "core/inbox_date.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace zuv {

namespace {

namespace fs = std::filesystem;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The stored bytes of message `id`; false when it cannot be read.
bool readStored(CSQMailBoxDoc& doc, std::int64_t id, std::string& bytes) {
  return doc.ReadMessage(id, [&](std::size_t n) {
    bytes.resize(n);
    return bytes.data();
  }) == 0;
}

// The sender for the "From " line: one word with an '@', or the usual
// stand-in when the From text gives none.
std::string senderWord(const std::string& from) {
  const std::string address = ExtractAddress(from);
  bool plain = !address.empty() && address.find('@') != std::string::npos;
  for (unsigned char c : address) plain = plain && c > ' ' && c < 0x7F;
  return plain ? address : "MAILER-DAEMON";
}

// The date for the "From " line in asctime form ("Tue Jan 15 10:00:00 2013"),
// from the date column; the start of the epoch when it cannot be read.
std::string asctimeDate(const std::string& date) {
  const std::string normal = NormaliseInboxDate(date);
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char tail = 0;
  using namespace std::chrono;
  if (normal.size() == 19 && std::sscanf(normal.c_str(), "%4d/%2d/%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) == 6) {
    const year_month_day day{year{y}, month{static_cast<unsigned>(mo)}, std::chrono::day{static_cast<unsigned>(d)}};
    if (day.ok() && h < 24 && mi < 60 && s < 61 && h >= 0 && mi >= 0 && s >= 0) {
      static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
      static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
      char text[40];
      std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %04d", kDays[weekday{sys_days{day}}.c_encoding()],
                    kMonths[mo - 1], d, h, mi, s, y);
      return text;
    }
  }
  return "Thu Jan  1 00:00:00 1970";
}

// The message's own line end, so the lines added around it match it.
std::string_view lineEndOf(std::string_view message) {
  const std::size_t lf = message.find('\n');
  return lf != std::string_view::npos && lf > 0 && message[lf - 1] == '\r' ? "\r\n" : "\n";
}

// True when the line at `at` is ">...>From ", which mboxrd quotes.
bool needsQuote(std::string_view message, std::size_t at) {
  while (at < message.size() && message[at] == '>') ++at;
  return message.substr(at, 5) == "From ";
}

// The message in mboxrd form, written to `out`.
bool writeMboxEntry(std::FILE* out, const MailListRow& row, std::string_view message) {
  const std::string_view eol = lineEndOf(message);
  std::string head = "From " + senderWord(row.addressFrom) + " " + asctimeDate(row.date);
  head += eol;
  head += row.read == 0 ? "Status: RO" : "Status: O";
  head += eol;
  bool ok = std::fwrite(head.data(), 1, head.size(), out) == head.size();
  // Runs of lines go out as they stand; a '>' goes in before each quoted one.
  std::size_t run = 0;
  for (std::size_t at = 0; at < message.size() && ok;) {
    if (needsQuote(message, at)) {
      ok = std::fwrite(message.data() + run, 1, at - run, out) == at - run && std::fputc('>', out) != EOF;
      run = at;
    }
    const std::size_t lf = message.find('\n', at);
    at = lf == std::string_view::npos ? message.size() : lf + 1;
  }
  ok = ok && std::fwrite(message.data() + run, 1, message.size() - run, out) == message.size() - run;
  std::string tail;
  if (!message.empty() && message.back() != '\n') tail += eol;
  tail += eol;
  return ok && std::fwrite(tail.data(), 1, tail.size(), out) == tail.size();
}

// Hands each message of `folder` to `write` (false: it could not be
// written), counting and telling the listener, until all are out, one
// fails or the listener stops the export.
template <typename Write>
void eachMessage(CSQMailBoxDoc& doc, int folder, const ExportListener& listener, ExportResult& result, Write&& write) {
  const std::vector<MailListRow> rows = doc.ListFolder(folder);
  std::string message;
  for (const MailListRow& row : rows) {
    if (!readStored(doc, row.id, message)) {
      result.problem = "message " + std::to_string(row.id) + " cannot be read";
      return;
    }
    if (!write(row, message, result.written)) {
      result.problem = "cannot be written";
      return;
    }
    ++result.written;
    if (listener && !listener(result.written, rows.size())) {
      result.stopped = true;
      return;
    }
  }
}

}  // namespace

ExportResult ExportMbox(CSQMailBoxDoc& doc, int folder, const std::string& target, const ExportListener& listener) {
  ExportResult result;
  const std::string part = target + ".part";
  removeLocalFile(part);
  FilePtr out(createPrivateFile(part));
  if (!out) {
    result.problem = "cannot be written";
    return result;
  }
  std::setvbuf(out.get(), nullptr, _IOFBF, 256 * 1024);
  eachMessage(doc, folder, listener, result, [&](const MailListRow& row, const std::string& message, std::size_t) {
    return writeMboxEntry(out.get(), row, message);
  });
  const bool closed = std::fclose(out.release()) == 0;
  if (result.problem.empty() && !closed) result.problem = "cannot be written";
  if (result.problem.empty() && !result.stopped && !replaceWithPrivateFile(part, target)) {
    result.problem = "cannot be written";
  }
  removeLocalFile(part);
  return result;
}

ExportResult ExportMaildir(CSQMailBoxDoc& doc, int folder, const std::string& target, const ExportListener& listener) {
  ExportResult result;
  const fs::path root = nativePath(target);
  for (const char* sub : {"tmp", "new", "cur"}) {
    if (!createPrivateFolders((root / sub).string())) {
      result.problem = "cannot be written";
      return result;
    }
  }
  // Unique among exports: the time and this process, then the message's place.
  const std::string stem = std::to_string(std::time(nullptr)) + ".P" + std::to_string(::getpid()) + "Q";
  eachMessage(doc, folder, listener, result,
              [&](const MailListRow& row, const std::string& message, std::size_t written) {
                char sequence[24];
                std::snprintf(sequence, sizeof sequence, "%08zu", written + 1);
                const std::string name = stem + sequence + ".zuvenna";
                const std::string temporary = target + "/tmp/" + name;
                const std::string final = target + "/cur/" + name + (row.read == 0 ? ":2,S" : ":2,");
                if (writePrivateFile(temporary, message)) {
                  std::error_code ec;
                  fs::rename(nativePath(temporary), nativePath(final), ec);
                  if (!ec) return true;
                }
                removeLocalFile(temporary);
                return false;
              });
  return result;
}

}  // namespace zuv
