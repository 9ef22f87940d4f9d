// zuv list inbox|sent|junk|trash: the rows of one folder as the mailbox
// window lists them, newest (largest id) first, one tab-separated line each:
// id, subject, from, to, date, size, priority, read, state. The inbox shows
// its dates in the form sent mail is stored in ("%Y/%m/%d %H:%M:%S").
#include <algorithm>
#include <optional>

#include "cli/mail_commands.h"
#include "core/inbox_date.h"

namespace zuv::cli {
namespace {

std::string number(const std::optional<std::int64_t>& value) { return value ? std::to_string(*value) : std::string(); }

int listFolder(Context& context) {
  const Args args(context.words, {});
  if (args.positional().size() != 1) throw UsageError{"which folder?"};
  const int state = folderArg(args.positional()[0]);

  MailStore store = openMailStore(context);
  std::vector<MailListRow> rows = store.doc->ListFolder(state);
  std::erase_if(rows, [&](const MailListRow& row) { return row.state != state; });
  std::sort(rows.begin(), rows.end(), [](const MailListRow& a, const MailListRow& b) { return a.id > b.id; });
  for (const MailListRow& row : rows) {
    printRecord({std::to_string(row.id), row.subject, row.addressFrom, row.addressTo,
                 state == kStateInbox ? NormaliseInboxDate(row.date) : row.date, number(row.size),
                 number(row.priority), number(row.read), number(row.state)});
  }
  return 0;
}

int runList(Context& context) { return runMailCommand("list", context, listFolder); }

const Registration registration{{"list", "list inbox|sent|junk|trash", runList}};

}  // namespace
}  // namespace zuv::cli
