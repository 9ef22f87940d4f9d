// zuv search QUERY [--folder F] [--limit N]: the stored messages that hold
// every word of QUERY anywhere in their subject, sender, recipients or shown
// body (any substring, Japanese or not; width, case and the JIS/CP932
// twins do not matter), newest first, one tab-separated line each: id,
// folder, date, from, subject and the text around the first match.
// --reindex builds the index anew; --stats tells its size against the text
// it covers. The index follows the mail database by itself.
#include <cstdio>

#include "cli/mail_commands.h"
#include "search/mail_index.h"

namespace zuv::cli {
namespace {

constexpr int kDefaultLimit = 100;

// Progress on standard error, for the first indexing of a large mailbox.
bool showProgress(std::int64_t done, std::int64_t total) {
  if (total >= 100) std::fprintf(stderr, "\rindexing %lld / %lld", static_cast<long long>(done), static_cast<long long>(total));
  if (total >= 100 && done == total) std::fputc('\n', stderr);
  return true;
}

int search(Context& context) {
  const Args args(context.words, {"reindex", "stats"});
  const bool reindex = args.has("reindex");
  const bool stats = args.has("stats");
  if (args.positional().size() > 1) throw UsageError{"one query (quote a query of several words)"};
  if (args.positional().empty() && !reindex && !stats) throw UsageError{"search for what?"};
  const std::optional<int> folder =
      args.value("folder") ? std::optional<int>(folderArg(*args.value("folder"))) : std::nullopt;
  const int limit = args.value("limit") ? static_cast<int>(std::min<std::int64_t>(
                                              numberArg(*args.value("limit"), "--limit", "hit"), 1'000'000))
                                        : kDefaultLimit;

  const MailStore store = openMailStore(context);
  MailIndex index;
  if (!index.open(store.settings)) throw MailCommandFailure{index.error()};
  const SearchOutcome outcome = reindex ? index.rebuild(showProgress) : index.sync(showProgress);
  if (outcome != SearchOutcome::Done) throw MailCommandFailure{"the search index could not be brought up to date"};
  if (stats) {
    const SearchStats s = index.stats();
    std::printf("messages %lld (encrypted, headers only: %lld), text %lld bytes, index %lld bytes\n",
                static_cast<long long>(s.messages), static_cast<long long>(s.encrypted),
                static_cast<long long>(s.textBytes), static_cast<long long>(s.indexBytes));
  }
  if (args.positional().empty()) return 0;
  for (const SearchHit& hit : index.search(args.positional()[0], folder, limit)) {
    printUtf8Record({std::to_string(hit.id), folderWord(hit.state), hit.date, hit.sender, hit.subject, hit.snippet});
  }
  return 0;
}

int runSearch(Context& context) { return runMailCommand("search", context, search); }

const Registration registration{
    {"search", "search QUERY [--folder inbox|sent|junk|trash] [--limit N] | search --reindex | --stats", runSearch}};

}  // namespace
}  // namespace zuv::cli
