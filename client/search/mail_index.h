// MailIndex: substring search over every stored message, Japanese or not.
//
// The index is a database file of its own beside the mail database
// ("sqmail.db" -> "sqmail.index.db", mode 0600): the mail database's tables
// stay exactly as they are, and a lost or damaged index is only rebuilt.
// It holds, per message of MailTbl, the message's folder and the columns
// that tell a changed row apart (size, date), the subject, sender and
// recipients as the list shows them, and one searchable text: Subject, From,
// To and the body the mail view shows (charset converted, HTML reduced to
// its text, base64 / quoted-printable decoded), folded by foldForSearch.
// An encrypted message contributes its header fields only: decrypted text
// never reaches this file, which would put plaintext beside the ciphertext.
//
// Searching: the text is indexed by SQLite FTS5 with the trigram tokenizer
// (detail=none keeps the index small). A query is folded the same way and
// split at blanks into terms that must all occur. Terms of three or more
// characters are looked up by their trigrams, and every candidate is checked
// against its stored text, so a hit always holds each term as written; a
// query of only one- or two-character terms, which trigrams cannot answer,
// reads the stored texts newest first until it has enough hits.
//
// Keeping up: sync() compares the index with MailTbl (each row's id, folder,
// size and date) and indexes new or changed rows, drops gone ones and moves
// moved ones, so it follows every change of the store whoever made it
// (windows, zuv, another process). Before each query the index asks SQLite
// whether the mail database has changed since its last look (PRAGMA
// data_version on its own connection) and syncs only then. An index of
// another version, or one that cannot be read, is rebuilt from nothing.
//
// Never calls a window toolkit; progress and cancel go through callbacks.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_settings.h"
#include "core/sqlite_statement.h"

namespace zuv {

// The index file of a mail database path ("...\sqmail.db" ->
// "...\sqmail.index.db"), in the same local form.
std::string searchIndexPath(const std::string& mailDbPath);

// The searchable text of one stored message, before folding: its header
// fields (the row's columns when the bytes cannot be read as mail), then the
// body as the mail view shows it; an encrypted message (`encrypted` is set)
// gives its header fields only.
std::string SearchableText(std::string_view stored, const std::string& subject, const std::string& from,
                           const std::string& to, bool& encrypted);

// The words of a query, each folded by foldForSearch, every one once, in
// byte order: what a hit must hold. Empty for a query of blanks only.
std::vector<std::string> SearchTerms(const std::string& query);

struct SearchHit {
  std::int64_t id = 0;
  int state = 0;                        // the folder (MailTbl state)
  std::string date, sender, subject;    // UTF-8, as the list shows them
  std::string snippet;                  // folded text around the first match
};

struct SearchStats {
  std::int64_t messages = 0;
  std::int64_t encrypted = 0;
  std::int64_t textBytes = 0;   // the searchable text it covers (UTF-8)
  std::int64_t indexBytes = 0;  // the index file
};

// Told during a sync: messages done of those to index; false cancels (what
// was indexed stays indexed).
using SearchProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

enum class SearchOutcome { Done, Cancelled, Failed };

class MailIndex {
 public:
  MailIndex() = default;
  MailIndex(const MailIndex&) = delete;
  MailIndex& operator=(const MailIndex&) = delete;

  // Opens (creating or rebuilding when needed) the index of the mail
  // database at `settings.mailDbPath`. False when either cannot be opened;
  // error() says why.
  bool open(const AppSettings& settings);
  bool isOpen() const { return index_.isOpen(); }
  const std::string& error() const { return error_; }

  // How many rows of MailTbl are missing from the index or differ from it.
  std::int64_t pendingCount();
  // Brings the index up to date with MailTbl.
  SearchOutcome sync(const SearchProgress& progress = {});
  // Throws the index away and indexes every message again.
  SearchOutcome rebuild(const SearchProgress& progress = {});

  // The messages holding every term of `query`, newest (largest id) first,
  // at most `limit`, in folder `state` only when it is given. Syncs first
  // when the mail database changed. Empty for a query of blanks only.
  std::vector<SearchHit> search(const std::string& query, std::optional<int> state, int limit);

  SearchStats stats();

 private:
  struct Row;
  struct Plan;
  bool createSchema();
  bool mailChanged();
  std::vector<Row> indexedRows();
  std::vector<Row> mailRows();
  Plan makePlan();
  bool indexMessage(const Row& row);
  bool dropMessage(std::int64_t id);

  SqliteConnection index_, mail_;
  std::string indexPath_;
  std::string error_;
  std::int64_t seenVersion_ = -1;
};

}  // namespace zuv
