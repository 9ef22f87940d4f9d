// store_bench: the mail store's cost over SQLite itself.
//
// Two jobs, each done by CSQMailBoxDoc and by a peer that is the smallest
// direct SQLite C loop doing the same work in the same run:
//   store  N messages of 20 KB, one StoreMessage per message (the peer: read
//          the file, prepare, bind nine texts and the blob, step, finalize;
//          each insert its own transaction, with the same default journal
//          settings on both sides);
//   list   a folder of M rows (the peer: the same statement, each row's ten
//          columns copied out).
// Rounds alternate which side goes first; the median of the rounds counts.
// Prints both times and ours / peer.
//
// Usage: store_bench DIR [MESSAGES [ROWS [ROUNDS]]]   (DIR: an empty scratch folder)
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/mail_store.h"
#include "core/settings_files.h"

namespace {

namespace fs = std::filesystem;
using zuv::CSQMailBoxDoc;
using zuv::MailColumn;

constexpr std::size_t kMessageBytes = 20 * 1024;
constexpr std::size_t kListedMessageBytes = 1024;
constexpr int kMessageFiles = 16;

const char* const kCreate =
    "create table MailTbl (id INTEGER PRIMARY KEY, attach varchar(80), subject varchar(80),addressfrom "
    "varchar(80),addressto varchar(80),date varchar(60),size integer,priority integer, read integer, state integer, "
    "alldata blob);";
const char* const kInsert =
    "insert into MailTbl (attach,subject,addressfrom,addressto,date,size,priority,read,state,alldata) values "
    "(?,?,?,?,?,?,?,?,?,?);";
const char* const kList =
    "select id,attach,subject,addressfrom,addressto,date,size,priority,read,state from MailTbl where state=?;";

// The pending values of a received message, in column order.
const std::vector<std::string> kPending = {
    "", "Re: meeting notes for the quarterly review", "Sender Name <sender@example.jp>", "receiver@example.jp",
    "Tue, 3 Jan 2023 10:20:30 +0900", "20480", "2", "1", "1"};

void check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what);
}

// A Ui that only passes messages on to standard error: the benchmark has
// nobody to ask.
class StderrUi : public zuv::Ui {
 public:
  zuv::Answer message(const std::string& text, const std::string&, zuv::Buttons) override {
    std::fprintf(stderr, "%s\n", text.c_str());
    return zuv::Answer::Ok;
  }
  void status(const std::string&) override {}
  std::optional<std::string> chooseFile(const zuv::FileChoice&) override { return std::nullopt; }
  std::optional<std::string> chooseFolder(const std::string&) override { return std::nullopt; }
  bool sendDialog(zuv::SendDialogValues&) override { return false; }
};

// Mail-like text: header lines, then a body of CR LF lines.
std::string messageText(std::size_t bytes, unsigned seed) {
  std::string text = "+OK message follows\r\nSubject: test " + std::to_string(seed) + "\r\n\r\n";
  unsigned x = seed * 2654435761u + 7;
  while (text.size() < bytes) {
    for (int i = 0; i < 70; ++i) {
      x = x * 1103515245u + 12345u;
      text += static_cast<char>('a' + (x >> 16) % 26);
    }
    text += "\r\n";
  }
  text.resize(bytes);
  return text;
}

// A start directory with the three database folders, made empty.
fs::path freshStartDir(const fs::path& root, const std::string& name) {
  const fs::path dir = root / name;
  fs::remove_all(dir);
  for (const char* folder : {"mailbox", "address", "messid"}) fs::create_directories(dir / folder);
  return dir;
}

zuv::AppSettings storeSettings() {
  zuv::AppSettings settings;
  zuv::setDefaultDatabasePaths(settings);
  return settings;
}

double seconds(const std::function<void()>& job) {
  const auto start = std::chrono::steady_clock::now();
  job();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The times of one job on both sides. Rounds alternate which side goes
// first, so neither always meets a cold (or warm) cache.
struct Match {
  std::vector<double> ours, peer;
  void round(int r, const std::function<void()>& oursJob, const std::function<void()>& peerJob) {
    if (r % 2 == 0) ours.push_back(seconds(oursJob));
    peer.push_back(seconds(peerJob));
    if (r % 2 != 0) ours.push_back(seconds(oursJob));
  }
  double ratio() const { return median(ours) / median(peer); }
  void report(const std::string& job) const {
    std::printf("%-44s ours %8.3f s   peer %8.3f s   ratio %.3f\n", job.c_str(), median(ours), median(peer), ratio());
  }
};

long long countRows(const fs::path& db) {
  sqlite3* handle = nullptr;
  sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(handle, "select count(*) from MailTbl", -1, &st, nullptr);
  const long long n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
  sqlite3_finalize(st);
  sqlite3_close(handle);
  return n;
}

// ---- ours ----

void oursStore(const fs::path& startDir, const std::vector<std::string>& files, int messages) {
  fs::current_path(startDir);
  StderrUi ui;
  CSQMailBoxDoc doc(storeSettings(), ui);
  for (int c = 0; c < zuv::kPendingColumns; ++c) doc.SetPending(static_cast<MailColumn>(c), kPending[c]);
  for (int i = 0; i < messages; ++i) check(doc.StoreMessage(files[i % files.size()]) == SQLITE_OK, "StoreMessage");
}

// ---- peer ----

void peerStore(const fs::path& startDir, const std::vector<std::string>& files, int messages) {
  sqlite3* db = nullptr;
  check(sqlite3_open_v2((startDir / "mailbox/sqmail.db").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) == SQLITE_OK,
        "peer open");
  sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
  for (int i = 0; i < messages; ++i) {
    FILE* f = std::fopen(files[i % files.size()].c_str(), "rb");
    check(f != nullptr, "peer fopen");
    struct stat info {};
    fstat(fileno(f), &info);
    const auto size = static_cast<std::size_t>(info.st_size);
    void* data = std::malloc(size + 1);
    check(std::fread(data, 1, size, f) == size, "peer fread");
    std::fclose(f);

    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, kInsert, -1, &st, nullptr);
    for (int c = 0; c < 9; ++c) {
      sqlite3_bind_text(st, c + 1, kPending[c].data(), static_cast<int>(kPending[c].size()), SQLITE_STATIC);
    }
    sqlite3_bind_blob(st, 10, data, static_cast<int>(size), SQLITE_STATIC);
    check(sqlite3_step(st) == SQLITE_DONE, "peer step");
    sqlite3_finalize(st);
    std::free(data);
  }
  sqlite3_close(db);
}

// A list row with what the list view needs: the texts, and each integer
// column's value together with whether it holds an integer at all.
struct PeerInt {
  long long value;
  bool present;
};
struct PeerRow {
  long long id;
  std::string attach, subject, from, to, date;
  PeerInt size, priority, read, state;
};

void copyInt(sqlite3_stmt* st, int column, PeerInt& out) {
  out.present = sqlite3_column_type(st, column) == SQLITE_INTEGER;
  out.value = out.present ? sqlite3_column_int64(st, column) : 0;
}

void copyText(sqlite3_stmt* st, int column, std::string& out) {
  if (sqlite3_column_type(st, column) != SQLITE_TEXT) return;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
  out.assign(text, static_cast<std::size_t>(sqlite3_column_bytes(st, column)));
}

std::size_t peerList(sqlite3* db) {
  std::vector<PeerRow> rows;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, kList, -1, &st, nullptr);
  sqlite3_bind_int(st, 1, zuv::kStateInbox);
  while (sqlite3_step(st) == SQLITE_ROW) {
    PeerRow& row = rows.emplace_back();
    row.id = sqlite3_column_int64(st, 0);
    copyText(st, 1, row.attach);
    copyText(st, 2, row.subject);
    copyText(st, 3, row.from);
    copyText(st, 4, row.to);
    copyText(st, 5, row.date);
    copyInt(st, 6, row.size);
    copyInt(st, 7, row.priority);
    copyInt(st, 8, row.read);
    copyInt(st, 9, row.state);
  }
  sqlite3_finalize(st);
  return rows.size();
}

// A folder of `rows` messages, written in one transaction (set-up only).
void fillFolder(const fs::path& startDir, int rows) {
  sqlite3* db = nullptr;
  sqlite3_open_v2((startDir / "mailbox/sqmail.db").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
  sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, kInsert, -1, &st, nullptr);
  for (int i = 0; i < rows; ++i) {
    const std::string body = messageText(kListedMessageBytes, static_cast<unsigned>(i));
    const std::string subject = "Subject number " + std::to_string(i) + " of the big folder";
    for (int c = 0; c < 9; ++c) sqlite3_bind_text(st, c + 1, kPending[c].data(), -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, subject.data(), -1, SQLITE_STATIC);
    sqlite3_bind_blob(st, 10, body.data(), static_cast<int>(body.size()), SQLITE_STATIC);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DIR [MESSAGES [ROWS [ROUNDS]]]\n", argv[0]);
    return 2;
  }
  const fs::path root = fs::absolute(argv[1]);
  const int messages = argc > 2 ? std::atoi(argv[2]) : 10000;
  const int listRows = argc > 3 ? std::atoi(argv[3]) : 100000;
  const int rounds = argc > 4 ? std::atoi(argv[4]) : 3;
  const fs::path home = fs::current_path();
  try {
    fs::create_directories(root / "messages");
    std::vector<std::string> files;
    for (int i = 0; i < kMessageFiles; ++i) {
      const fs::path file = root / "messages" / ("m" + std::to_string(i) + ".bin");
      std::ofstream(file, std::ios::binary) << messageText(kMessageBytes, static_cast<unsigned>(i));
      files.push_back(file.string());
    }

    Match store;
    for (int r = 0; r < rounds; ++r) {
      const fs::path oursDir = freshStartDir(root, "ours");
      const fs::path peerDir = freshStartDir(root, "peer");
      store.round(r, [&] { oursStore(oursDir, files, messages); }, [&] { peerStore(peerDir, files, messages); });
      fs::current_path(home);
      check(countRows(oursDir / "mailbox/sqmail.db") == messages, "ours stored a wrong number of rows");
      check(countRows(peerDir / "mailbox/sqmail.db") == messages, "peer stored a wrong number of rows");
    }

    // Both sides list through a connection opened beforehand, as a window
    // does: only the listing is timed.
    const fs::path listDir = freshStartDir(root, "list");
    fillFolder(listDir, listRows);
    fs::current_path(listDir);
    StderrUi ui;
    CSQMailBoxDoc doc(storeSettings(), ui);
    sqlite3* peerDb = nullptr;
    check(sqlite3_open_v2("mailbox/sqmail.db", &peerDb, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK, "peer open");
    Match list;
    for (int r = 0; r < rounds + 2; ++r) {
      std::size_t oursRows = 0, peerRows = 0;
      list.round(r, [&] { oursRows = doc.ListFolder(zuv::kStateInbox).size(); }, [&] { peerRows = peerList(peerDb); });
      check(oursRows == static_cast<std::size_t>(listRows) && peerRows == oursRows, "list row counts differ");
    }
    sqlite3_close(peerDb);
    fs::current_path(home);

    std::printf("mail store, median of %d rounds (store) and %d (list), database folder %s\n", rounds, rounds + 2,
                root.c_str());
    store.report("store " + std::to_string(messages) + " messages of 20 KB");
    list.report("list a folder of " + std::to_string(listRows) + " rows");
    const double worst = std::max(store.ratio(), list.ratio());
    std::printf("overhead ratio %.3f (target <= 1.2): %s\n", worst, worst <= 1.2 ? "met" : "NOT met");
  } catch (const std::exception& e) {
    fs::current_path(home);
    std::fprintf(stderr, "store_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
