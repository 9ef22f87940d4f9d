/*
 * Keeps a full-text search index of the mail database in a database of its own: a doc table holds
 * one folded text per MailTbl row with its state, size, date, sender and subject, and an FTS5
 * trigram table indexes those texts as external content. sync() compares the id-ordered rows of
 * both databases through makePlan, drops and moves rows in one transaction, then reindexes in
 * batches with progress and cancel. search() syncs first when the mail database has changed, finds
 * candidates by trigrams and confirms each term as a substring. open() must succeed before the
 * other methods act.
 */
#include "search/mail_index.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "crypt/encrypted_display.h"
#include "mime/multipart.h"
#include "mime/plain_display.h"
#include "platform/file_io.h"
#include "platform/local_encoding.h"
#include "platform/paths.h"
#include "platform/silent_ui.h"
#include "search/html_text.h"
#include "search/search_fold.h"

namespace zuv {

// What MailIndex knows of one MailTbl row.
struct MailIndex::Row {
  // size and date are kept to tell whether an id still names the same message.
  std::int64_t id = 0;
  std::int64_t state = 0;
  std::string size, date;
};

namespace {

// The index's own format; with kFoldVersion it names what a stored index
// holds, and an index of any other version is rebuilt.
constexpr int kIndexFormat = 1;

// E.g. format 1 gives "1." followed by kFoldVersion.
std::string indexVersion() { return std::to_string(kIndexFormat) + "." + std::to_string(kFoldVersion); }

// The body text of a huge message is indexed up to here: a search over its
// first megabytes finds what anyone remembers of it, and the index stays
// proportionate.
constexpr std::size_t kMaxBodyText = 4 << 20;

// Messages indexed per transaction: few enough that a cancel or a crash
// loses little, many enough that the commits cost little.
constexpr std::int64_t kBatch = 256;

// Characters of context each side of a match in a snippet.
constexpr std::size_t kSnippetBefore = 20;
constexpr std::size_t kSnippetAfter = 40;

// case_sensitive 1 because texts and terms are already folded by foldForSearch; detail=none keeps
// no positions, so an FTS match shows only that each trigram occurs somewhere. The fts rows must
// hold exactly doc.text, which dropMessage hands back to remove them.
constexpr const char* kSchema =
    "create table if not exists meta(key text primary key, value text);"
    "create table if not exists doc(id integer primary key, state integer, size text, date text,"
    " sender text, subject text, encrypted integer, text text);"
    "create virtual table if not exists fts using fts5(text, content='doc', content_rowid='id',"
    " tokenize='trigram case_sensitive 1', detail=none);";

std::string columnText(const SqliteStatement& statement, int column) {
  return std::string(statement.columnBytes(column));
}

// The trigram query for the terms of three characters or more: each
// distinct trigram as a quoted FTS5 string, all of them required. Empty
// when no term is that long.
std::string trigramQuery(const std::vector<std::string>& terms) {
  // Trigrams are counted in characters: e.g. 'abcd' gives 'abc' and 'bcd', a term of two
  // characters gives none, and after sort and unique the query reads "abc" AND "bcd".
  std::vector<std::string> trigrams;
  for (const std::string& term : terms) {
    const std::size_t length = utf8Length(term);
    if (length < 3) continue;
    std::size_t from = 0;
    for (std::size_t i = 0; i + 3 <= length; ++i) {
      const std::size_t end = utf8Advance(term, from, 3);
      trigrams.push_back(term.substr(from, end - from));
      from = utf8Advance(term, from, 1);
    }
  }
  std::sort(trigrams.begin(), trigrams.end());
  trigrams.erase(std::unique(trigrams.begin(), trigrams.end()), trigrams.end());
  std::string query;
  for (const std::string& trigram : trigrams) {
    if (!query.empty()) query += " AND ";
    query += '"';
    // A '"' inside a trigram is doubled, as an FTS5 string requires.
    for (const char c : trigram) query += c == '"' ? std::string("\"\"") : std::string(1, c);
    query += '"';
  }
  return query;
}

std::string snippetAround(const std::string& text, const std::string& term) {
  const std::size_t at = text.find(term);
  // Empty when the term is absent; the window is counted in characters, 20 before and 40 after the
  // match, and line ends become spaces.
  if (at == std::string::npos) return {};
  const std::size_t from = utf8Retreat(text, at, kSnippetBefore);
  const std::size_t to = utf8Advance(text, at + term.size(), kSnippetAfter);
  std::string snippet = text.substr(from, to - from);
  std::replace(snippet.begin(), snippet.end(), '\n', ' ');
  return snippet;
}

class Transaction {
 public:
  // begin immediate takes the write lock at once; the destructor rolls back unless commit() was
  // called, and commit() clears ok_ first so nothing is rolled back afterwards.
  explicit Transaction(const SqliteConnection& db) : db_(db) { ok_ = db_.exec("begin immediate") == SQLITE_OK; }
  ~Transaction() {
    if (ok_) db_.exec("rollback");
  }
  bool commit() {
    if (!ok_) return false;
    ok_ = false;
    return db_.exec("commit") == SQLITE_OK;
  }
  bool ok() const { return ok_; }

 private:
  const SqliteConnection& db_;
  bool ok_ = false;
};

}  // namespace

std::string SearchableText(std::string_view stored, const std::string& subject, const std::string& from,
                           const std::string& to, bool& encrypted) {
  SilentUi silent;
  CMailMessage message(silent);
  encrypted = false;
  // When the stored text cannot be parsed, the UTF-8 columns given by the caller are indexed
  // instead.
  if (!message.LoadMessageText(stored)) return subject + "\n" + from + "\n" + to + "\n";
  const CMailHeaderInfo& header = message.MessageHeader();
  std::string text;
  // These header fields are held in the local encoding.
  for (const std::string* field : {&header.GetSubject(), &header.GetFrom(), &header.GetTo(), &header.GetCc()}) {
    text += utf8FromLocal(*field) + "\n";
  }
  encrypted = IsEncryptedMessage(message);
  // An encrypted message contributes only its header fields.
  if (encrypted) return text;
  const std::optional<BodyChoice> body = ChooseBodyPart(message);
  if (!body) return text;
  // The display's rule: a text part, or one that needs no transfer
  // decoding, is converted into UTF-8; any other keeps its bytes, which the
  // view reads as the local encoding.
  std::string utf8 = DecodePart(message, body->part, silent, PartText::Unicode).ToString();
  const int encoding = message.GetPartEncoding(body->part);
  const bool converted = message.GetPartContentType(body->part).starts_with("text/") ||
                         (encoding != kEncodingBase64 && encoding != kEncodingQuotedPrintable);
  // Kept bytes are local-encoding text, so they are converted here.
  if (!converted) utf8 = utf8FromLocal(utf8);
  // A text view ends at the first zero byte, and so does what it shows.
  utf8.erase(std::min(utf8.find('\0'), utf8.size()));
  // Cut one character back from one byte past the 4 MiB (4,194,304-byte) limit, so no character is
  // split; for HTML the cut is made before the tags are removed.
  if (utf8.size() > kMaxBodyText) utf8.resize(utf8Retreat(utf8, kMaxBodyText + 1, 1));
  return text + (body->html ? htmlToText(utf8) : utf8);
}

std::vector<std::string> SearchTerms(const std::string& query) {
  std::vector<std::string> terms;
  const std::string folded = foldForSearch(query);
  for (std::size_t at = 0; at < folded.size();) {
    // Split on single spaces, skipping the empty pieces that runs of spaces leave; e.g. a folded
    // query '  b a b' gives the terms a and b, in byte order after the sort.
    const std::size_t end = std::min(folded.find(' ', at), folded.size());
    if (end > at) terms.push_back(folded.substr(at, end - at));
    at = end + 1;
  }
  std::sort(terms.begin(), terms.end());
  terms.erase(std::unique(terms.begin(), terms.end()), terms.end());
  return terms;
}

std::string searchIndexPath(const std::string& mailDbPath) {
  // Only a dot after the last separator starts an extension: 'mail\zuv.db' gives
  // 'mail\zuv.index.db', 'box.d/mail' gives 'box.d/mail.index.db'.
  const std::size_t slash = mailDbPath.find_last_of("\\/");
  const std::size_t dot = mailDbPath.rfind('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? mailDbPath.substr(0, dot) : mailDbPath) + ".index.db";
}

bool MailIndex::open(const AppSettings& settings) {
  index_.close();
  mail_.close();
  // -1 never equals a read data_version or mailChanged's -2, so the first search after opening
  // syncs.
  seenVersion_ = -1;
  // The index only ever reads the mail database.
  if (!localFileExists(settings.mailDbPath) || mail_.open(nativePath(settings.mailDbPath)) != SQLITE_OK ||
      mail_.exec("pragma query_only = on") != SQLITE_OK) {
    // Also reached for a missing file, which is checked before opening because SQLite's open would
    // otherwise create an empty database.
    mail_.close();
    error_ = "the mail database cannot be opened";
    return false;
  }
  indexPath_ = searchIndexPath(settings.mailDbPath);
  // Twice at most: an index that cannot be read as one is made anew.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // A failed attempt deletes the index with its WAL and shared-memory files, so the second
    // attempt starts from nothing.
    if (makePrivateFile(indexPath_) && index_.open(nativePath(indexPath_)) == SQLITE_OK && createSchema()) {
      return true;
    }
    index_.close();
    for (const char* suffix : {"", "-wal", "-shm"}) removeLocalFile(indexPath_ + suffix);
  }
  mail_.close();
  error_ = "the search index cannot be created";
  return false;
}

bool MailIndex::createSchema() {
  if (index_.exec("pragma journal_mode=wal; pragma synchronous=normal;") != SQLITE_OK) return false;
  if (index_.exec(kSchema) != SQLITE_OK) return false;
  std::string version;
  {
    SqliteStatement read(index_, "select value from meta where key='version'");
    // A new index has no version row, so version stays empty and the tables are remade and the
    // version written below.
    if (read.step()) version = columnText(read, 0);
    if (read.status() != SQLITE_OK) return false;
  }
  if (version == indexVersion()) return true;
  // Another version's text was folded by other rules: none of it is kept.
  if (index_.exec("drop table if exists fts; drop table if exists doc; drop table if exists meta;") != SQLITE_OK ||
      index_.exec(kSchema) != SQLITE_OK) {
    return false;
  }
  SqliteStatement write(index_, "insert into meta(key, value) values('version', ?)");
  const std::string current = indexVersion();
  write.bindText(1, current);
  return write.run() == SQLITE_OK;
}

bool MailIndex::mailChanged() {
  SqliteStatement pragma(mail_, "pragma data_version");
  // data_version changes when another connection commits to the mail database; a failed read gives
  // -2, which differs from open()'s -1.
  const std::int64_t version = pragma.step() ? pragma.columnInt(0) : -2;
  const bool changed = version != seenVersion_;
  seenVersion_ = version;
  return changed;
}

std::vector<MailIndex::Row> MailIndex::indexedRows() {
  std::vector<Row> rows;
  // Both row lists are ordered by id, which the merge in makePlan depends on.
  SqliteStatement list(index_, "select id, state, size, date from doc order by id");
  while (list.step()) rows.push_back({list.columnInt(0), list.columnInt(1), columnText(list, 2), columnText(list, 3)});
  return rows;
}

std::vector<MailIndex::Row> MailIndex::mailRows() {
  std::vector<Row> rows;
  SqliteStatement list(mail_, "select id, state, size, date from MailTbl order by id");
  while (list.step()) rows.push_back({list.columnInt(0), list.columnInt(1), columnText(list, 2), columnText(list, 3)});
  return rows;
}

// What sync has to do: rows to (re)index, ids to drop, folders to change.
struct MailIndex::Plan {
  std::vector<Row> mail;
  std::vector<std::int64_t> drop;
  std::vector<std::pair<std::int64_t, std::int64_t>> move;  // id, new state
  std::vector<std::size_t> index;                            // into `mail`
  std::int64_t size() const { return static_cast<std::int64_t>(drop.size() + move.size() + index.size()); }
};

MailIndex::Plan MailIndex::makePlan() {
  Plan plan;
  plan.mail = mailRows();
  const std::vector<Row> indexed = indexedRows();
  std::size_t j = 0;
  for (std::size_t i = 0; i < plan.mail.size(); ++i) {
    const Row& row = plan.mail[i];
    // A merge of two id-ordered lists: mail ids 1, 3, 4 against indexed 1, 2, 4, 5 drops 2 and 5,
    // indexes 3, and compares 1 and 4 field by field.
    for (; j < indexed.size() && indexed[j].id < row.id; ++j) plan.drop.push_back(indexed[j].id);
    if (j < indexed.size() && indexed[j].id == row.id) {
      const Row& known = indexed[j++];
      if (known.size != row.size || known.date != row.date) {
        plan.index.push_back(i);  // the id now names another message
      } else if (known.state != row.state) {
        plan.move.emplace_back(row.id, row.state);
      }
    } else {
      plan.index.push_back(i);
    }
  }
  for (; j < indexed.size(); ++j) plan.drop.push_back(indexed[j].id);
  return plan;
}

// Builds the whole plan, so every row of both tables is read.
std::int64_t MailIndex::pendingCount() { return isOpen() ? makePlan().size() : 0; }

SearchOutcome MailIndex::sync(const SearchProgress& progress) {
  if (!isOpen()) return SearchOutcome::Failed;
  // Records the current data_version, so a search right after this sync does not sync again.
  mailChanged();
  const Plan plan = makePlan();

  {
    // Drops and state changes are committed together before any indexing starts.
    Transaction transaction(index_);
    if (!transaction.ok()) return SearchOutcome::Failed;
    for (const std::int64_t id : plan.drop) {
      if (!dropMessage(id)) return SearchOutcome::Failed;
    }
    for (const auto& [id, state] : plan.move) {
      SqliteStatement move(index_, "update doc set state=? where id=?");
      move.bindInt(1, state);
      move.bindInt(2, id);
      if (move.run() != SQLITE_OK) return SearchOutcome::Failed;
    }
    if (!transaction.commit()) return SearchOutcome::Failed;
  }

  const auto total = static_cast<std::int64_t>(plan.index.size());
  for (std::int64_t done = 0; done < total;) {
    // Asked before each batch of 256; a cancel keeps the batches already committed, and a failure
    // rolls back only the open batch through the Transaction destructor.
    if (progress && !progress(done, total)) return SearchOutcome::Cancelled;
    Transaction transaction(index_);
    if (!transaction.ok()) return SearchOutcome::Failed;
    const std::int64_t end = std::min(total, done + kBatch);
    for (; done < end; ++done) {
      if (!indexMessage(plan.mail[plan.index[static_cast<std::size_t>(done)]])) return SearchOutcome::Failed;
    }
    if (!transaction.commit()) return SearchOutcome::Failed;
  }
  // The answer to this last report is ignored.
  if (progress) progress(total, total);
  return SearchOutcome::Done;
}

SearchOutcome MailIndex::rebuild(const SearchProgress& progress) {
  if (!isOpen()) return SearchOutcome::Failed;
  // With doc emptied, the following sync finds every mail row new and reindexes all of them;
  // 'optimize' merges the FTS5 index only after a complete run.
  if (index_.exec("begin immediate; delete from doc; insert into fts(fts) values('delete-all'); commit;") !=
      SQLITE_OK) {
    index_.exec("rollback");
    return SearchOutcome::Failed;
  }
  const SearchOutcome outcome = sync(progress);
  if (outcome == SearchOutcome::Done) index_.exec("insert into fts(fts) values('optimize')");
  return outcome;
}

bool MailIndex::dropMessage(std::int64_t id) {
  // An external-content index forgets a text only when told the text it had.
  SqliteStatement forget(index_, "insert into fts(fts, rowid, text) select 'delete', id, text from doc where id=?");
  forget.bindInt(1, id);
  SqliteStatement remove(index_, "delete from doc where id=?");
  remove.bindInt(1, id);
  return forget.run() == SQLITE_OK && remove.run() == SQLITE_OK;
}

bool MailIndex::indexMessage(const Row& row) {
  // Another process may have indexed it meanwhile: its entry goes first.
  if (!dropMessage(row.id)) return false;
  SqliteStatement read(mail_, "select alldata, subject, addressfrom, addressto from MailTbl where id=?");
  read.bindInt(1, row.id);
  // A failed step returns false; a missing row is not an error.
  if (!read.step()) return read.status() == SQLITE_OK;  // gone meanwhile: the next sync sees it
  const std::string subject = utf8FromLocal(columnText(read, 1));
  const std::string from = utf8FromLocal(columnText(read, 2));
  const std::string to = utf8FromLocal(columnText(read, 3));
  bool encrypted = false;
  // The whole text is folded once here, the same folding SearchTerms applies to a query.
  const std::string text = foldForSearch(SearchableText(read.columnBytes(0), subject, from, to, encrypted));
  read.finalize();

  SqliteStatement store(index_,
                        "insert into doc(id, state, size, date, sender, subject, encrypted, text)"
                        " values(?, ?, ?, ?, ?, ?, ?, ?)");
  store.bindInt(1, row.id);
  store.bindInt(2, row.state);
  store.bindText(3, row.size);
  // The date is stored as UTF-8, the size as read.
  const std::string date = utf8FromLocal(row.date);
  store.bindText(4, date);
  store.bindText(5, from);
  store.bindText(6, subject);
  store.bindInt(7, encrypted ? 1 : 0);
  store.bindText(8, text);
  // The fts row gets the same rowid and text as doc, which dropMessage relies on later.
  SqliteStatement fts(index_, "insert into fts(rowid, text) values(?, ?)");
  fts.bindInt(1, row.id);
  fts.bindText(2, text);
  return store.run() == SQLITE_OK && fts.run() == SQLITE_OK;
}

std::vector<SearchHit> MailIndex::search(const std::string& query, std::optional<int> state, int limit) {
  std::vector<SearchHit> hits;
  if (!isOpen() || limit <= 0) return hits;
  // Syncs without progress or cancel, so a search can wait for a whole indexing run.
  if (mailChanged()) sync();

  const std::vector<std::string> terms = SearchTerms(query);
  if (terms.empty()) return hits;

  // Statement text holds placeholders only; every value is bound.
  const std::string match = trigramQuery(terms);
  std::string sql = "select d.id, d.state, d.date, d.sender, d.subject, d.text from ";
  // When every term is under three characters there is no trigram query, and all of doc is scanned
  // with instr.
  sql += match.empty() ? "doc d where 1" : "fts join doc d on d.id = fts.rowid where fts match ?";
  if (state) sql += " and d.state = ?";
  // instr confirms each whole term, since its trigrams alone may occur apart.
  for (std::size_t i = 0; i < terms.size(); ++i) sql += " and instr(d.text, ?) > 0";
  sql += match.empty() ? " order by d.id desc limit ?" : " order by fts.rowid desc limit ?";

  SqliteStatement find(index_, sql);
  // Values are bound in the order their placeholders appear: match, state, terms, limit. E.g.
  // folded terms 'ab' and 'abcd' give one match string, two instr filters and a snippet around
  // 'ab'.
  int parameter = 1;
  if (!match.empty()) find.bindText(parameter++, match);
  if (state) find.bindInt(parameter++, *state);
  for (const std::string& term : terms) find.bindText(parameter++, term);
  find.bindInt(parameter, limit);
  while (find.step()) {
    SearchHit hit;
    hit.id = find.columnInt(0);
    hit.state = static_cast<int>(find.columnInt(1));
    hit.date = columnText(find, 2);
    hit.sender = columnText(find, 3);
    hit.subject = columnText(find, 4);
    // terms.front() is the first term in byte order, and every hit contains it.
    hit.snippet = snippetAround(columnText(find, 5), terms.front());
    hits.push_back(std::move(hit));
  }
  return hits;
}

SearchStats MailIndex::stats() {
  SearchStats stats;
  if (!isOpen()) return stats;
  // Text size is counted in bytes through the cast to blob; total() gives 0 on an empty table.
  SqliteStatement sums(index_, "select count(*), total(encrypted), total(length(cast(text as blob))) from doc");
  if (sums.step()) {
    stats.messages = sums.columnInt(0);
    stats.encrypted = sums.columnInt(1);
    stats.textBytes = sums.columnInt(2);
  }
  sums.finalize();
  // After a truncating checkpoint the WAL content is in the main file, so its size covers the
  // whole index; sums is finalized first so this connection has no statement open.
  index_.exec("pragma wal_checkpoint(truncate)");
  std::error_code ec;
  const auto size = std::filesystem::file_size(nativePath(indexPath_), ec);
  // 0 when the size cannot be read.
  stats.indexBytes = ec ? 0 : static_cast<std::int64_t>(size);
  return stats;
}

}  // namespace zuv
