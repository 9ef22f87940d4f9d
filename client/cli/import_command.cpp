// zuv import FILE...: stores each file, byte for byte, as one received
// message in the inbox, as the POP3 download stores what it retrieves:
// subject, from, to and date from the decoded header, priority 2, unread,
// state 1; the size is the file's size in bytes. Prints each new id.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli/mail_commands.h"
#include "mime/mail_header.h"
#include "mime/text_file.h"
#include "platform/local_encoding.h"
#include "platform/paths.h"

namespace zuv::cli {
namespace {

// The id SQLite gave the row just stored: a new row gets the largest rowid
// of the table, and it is in the inbox.
std::int64_t newestInboxId(CSQMailBoxDoc& doc) {
  std::int64_t newest = 0;
  for (const MailListRow& row : doc.ListFolder(kStateInbox)) newest = std::max(newest, row.id);
  return newest;
}

void importFile(CSQMailBoxDoc& doc, const std::string& file, Ui& ui) {
  bool lossless = true;
  const std::string path = localFromUtf8(file, &lossless);
  if (!lossless) throw MailCommandFailure{file + ": the name has a character CP932 cannot write"};
  std::vector<std::string> lines;
  std::error_code ec;
  const auto size = std::filesystem::file_size(nativePath(path), ec);
  if (ec || !u_File2CStringArray(path, lines)) throw MailCommandFailure{file + ": cannot be read"};

  CMailHeaderInfo header;
  header.ParseHeaderLines(lines, ui);
  doc.SetPending(MailColumn::Attach, AttachColumnFor(header.GetContentType()));
  doc.SetPending(MailColumn::Subject, header.GetSubject());
  doc.SetPending(MailColumn::AddressFrom, header.GetFrom());
  doc.SetPending(MailColumn::AddressTo, header.GetTo());
  doc.SetPending(MailColumn::Date, header.GetDate());
  doc.SetPending(MailColumn::Size, std::to_string(size));
  doc.SetPending(MailColumn::Priority, "2");
  doc.SetPending(MailColumn::Read, "1");
  doc.SetPending(MailColumn::State, std::to_string(kStateInbox));
  if (doc.StoreMessage(path) != 0) throw MailCommandFailure{file + ": not stored"};
  std::printf("%lld\n", static_cast<long long>(newestInboxId(doc)));
}

int importFiles(Context& context) {
  const Args args(context.words, {});
  if (args.positional().empty()) throw UsageError{"which files?"};
  MailStore store = openMailStore(context);
  for (const std::string& file : args.positional()) importFile(*store.doc, file, context.ui);
  return 0;
}

int runImport(Context& context) { return runMailCommand("import", context, importFiles); }

const Registration registration{{"import", "import FILE...", runImport}};

}  // namespace
}  // namespace zuv::cli
