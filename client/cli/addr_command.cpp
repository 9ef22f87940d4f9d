// zuv addr: the address book from the command line.
//
//   zuv addr list                      every row
//   zuv addr add [--FIELD VALUE]...    a new row (prints its id)
//   zuv addr update ID [--FIELD VALUE]...  only the fields given change
//   zuv addr delete ID
//   zuv addr find TEXT                 the row the cipher cascade would use
//   zuv addr compact
//
// Fields are named like the AddrTbl columns (--name, --address, --org,
// --ecprg1 ... --dckey5, --notes). Values are UTF-8 on the command line and
// CP932 in the table; a value that CP932 cannot write or that is longer than
// the address book form accepts is refused, and nothing is changed. Rows are
// printed one per line, tab-separated, id first, then the 24 columns in table
// order, as printRecord prints records (notes may span lines).
#include <sqlite3.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/command.h"
#include "cli/mail_commands.h"
#include "core/mail_store.h"
#include "core/start_up.h"
#include "platform/local_encoding.h"

namespace zuv::cli {
namespace {

std::optional<int> columnNamed(const std::string& name) {
  for (int c = kAddrName; c < kAddrColumns; ++c) {
    if (name == addrColumnInfo(c).name) return c;
  }
  return std::nullopt;
}

using FieldValues = std::vector<std::pair<int, std::string>>;

// The --FIELD options, converted to CP932 and checked against the form's
// limits.
FieldValues fieldOptions(const Args& args) {
  FieldValues fields;
  for (const std::string& name : args.names()) {
    const std::optional<int> column = columnNamed(name);
    if (!column) throw UsageError{"unknown field --" + name};
    bool lossless = true;
    std::string local = localFromUtf8(*args.value(name), &lossless);
    if (!lossless) throw MailCommandFailure{"--" + name + ": a character has no CP932 form"};
    const std::size_t entry = addrColumnInfo(*column).entry;
    if (local.size() > entry) {
      throw MailCommandFailure{"--" + name + " is longer than " + std::to_string(entry) +
                               " bytes in CP932 (a Japanese character takes 2)"};
    }
    fields.emplace_back(*column, std::move(local));
  }
  return fields;
}

AddressRow existingRow(CSQMailBoxDoc& doc, std::int64_t id) {
  const std::string idText = std::to_string(id);
  for (AddressRow& row : doc.ListAddressRows()) {
    if (row.id() == idText) return std::move(row);
  }
  throw MailCommandFailure{"no row with id " + idText};
}

void check(int rc) {
  if (rc != SQLITE_OK) throw MailCommandFailure{sqlite3_errstr(rc)};
}

void printRow(const AddressRow& row) {
  std::vector<std::string> fields;
  for (int c = kAddrId; c < kAddrColumns; ++c) fields.push_back(row.get(c));
  printRecord(fields);
}


struct Subcommand {
  const char* name;
  std::size_t words;  // positional words, the subcommand's name included
  bool takesFields;
};
constexpr Subcommand kSubcommands[] = {
    {"list", 1, false}, {"add", 1, true}, {"update", 2, true},
    {"delete", 2, false}, {"find", 2, false}, {"compact", 1, false},
};

// Checks the words before any database is opened, so a mistyped command
// creates nothing.
const Subcommand& subcommandOf(const Args& args) {
  if (args.positional().empty()) throw UsageError{"which one?"};
  const std::string& name = args.positional()[0];
  for (const Subcommand& sub : kSubcommands) {
    if (name != sub.name) continue;
    if (args.positional().size() != sub.words) throw UsageError{"wrong number of arguments"};
    if (!sub.takesFields && !args.names().empty()) throw UsageError{"no options here"};
    return sub;
  }
  throw UsageError{"unknown subcommand '" + name + "'"};
}

int runSubcommand(Context& context) {
  const Args args(context.words, {});
  const std::string what = subcommandOf(args).name;
  const FieldValues fields = fieldOptions(args);
  const bool takesId = what == "update" || what == "delete";
  const std::int64_t id = takesId ? numberArg(args.positional()[1], "ID", "row") : 0;

  AppSettings settings;
  loadSettings(settings, context.ui);
  CSQMailBoxDoc doc(settings, context.ui);
  // The reason was shown when the document opened.
  if (!doc.IsAddressBookOpen()) return 1;

  if (what == "list") {
    for (const AddressRow& row : doc.ListAddressRows()) printRow(row);
  } else if (what == "add") {
    check(doc.InsertEmptyAddressRow());
    check(doc.UpdateAddressFields(numberArg(doc.NewRowId(), "the new ID", "row"), fields));
    std::printf("%s\n", doc.NewRowId().c_str());
  } else if (what == "update") {
    existingRow(doc, id);
    check(doc.UpdateAddressFields(id, fields));
  } else if (what == "delete") {
    existingRow(doc, id);
    check(doc.DeleteAddressRow(id));
  } else if (what == "find") {
    const std::string text = localFromUtf8(args.positional()[1]);
    const int found = doc.FindAddressRow(text);
    if (found == 0) throw MailCommandFailure{"no row with address " + utf8FromLocal(ExtractAddress(text))};
    if (found > 1) std::fprintf(stderr, "zuv addr: %d rows match; the last one is used\n", found);
    printRow(doc.CurrentAddressRow());
  } else {
    check(doc.CompactAddressBook());
  }
  return 0;
}

int runAddr(Context& context) { return runMailCommand("addr", context, runSubcommand); }

const Registration registration{
    {"addr",
     "addr list | add [--FIELD VALUE]... | update ID [--FIELD VALUE]... | delete ID | find TEXT | compact\n"
     "      FIELD: name address org ecprg1..5 eckey1..5 dcprg1..5 dckey1..5 notes",
     runAddr}};

}  // namespace
}  // namespace zuv::cli
