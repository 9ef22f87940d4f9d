// mailbox_bench: opening a large inbox in the real mailbox window against
// the bare SQLite query of the columns the list shows.
//
// The start directory gets a mail database of ROWS inbox messages (each
// with 2 KB of message text, which the list must never read). Ours: the
// mailbox window, shown offscreen, selects the inbox and paints its list.
// The peer: the same select, each row's ten columns copied out. Each side
// runs ROUNDS times, sides alternating; the best round counts. Prints both
// times and ours / peer. With ROUNDS 0 it only opens the window on the
// database made before and prints the memory of that process (resident and
// peak), so that nothing else is counted.
//
// Usage: mailbox_bench DIR [ROWS [ROUNDS]]   (DIR: a scratch folder)
#include <sqlite3.h>

#include <QApplication>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/mail_store.h"
#include "core/settings_files.h"
#include "mailbox/mailbox_window.h"
#include "qt_ui.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* const kInsert =
    "insert into MailTbl (attach,subject,addressfrom,addressto,date,size,priority,read,state,alldata) values "
    "('',?,'Sender Name <sender@example.jp>','receiver@example.jp','Tue, 3 Jan 2023 10:20:30 +0900',2048,2,1,1,?);";
const char* const kList =
    "select id,attach,subject,addressfrom,addressto,date,size,priority,read,state from MailTbl where state=?;";

void check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what);
}

zuv::AppSettings benchSettings() {
  zuv::AppSettings s;
  zuv::setDefaultDatabasePaths(s);
  return s;
}

void fill(int rows, zuv::Ui& ui) {
  { zuv::CSQMailBoxDoc create(benchSettings(), ui); }  // the tables
  sqlite3* db = nullptr;
  check(sqlite3_open("mailbox/sqmail.db", &db) == SQLITE_OK, "open");
  sqlite3_exec(db, "begin;", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  check(sqlite3_prepare_v2(db, kInsert, -1, &insert, nullptr) == SQLITE_OK, "prepare insert");
  const std::string body(2048, 'x');
  for (int i = 0; i < rows; ++i) {
    const std::string subject = "Re: meeting notes " + std::to_string(i);
    sqlite3_bind_text(insert, 1, subject.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_blob(insert, 2, body.data(), static_cast<int>(body.size()), SQLITE_STATIC);
    check(sqlite3_step(insert) == SQLITE_DONE, "insert");
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "commit;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

struct PeerRow {
  long long id;
  std::string text[5];
  long long number[4];
};

double peer(int expected) {
  const auto start = Clock::now();
  sqlite3* db = nullptr;
  check(sqlite3_open("mailbox/sqmail.db", &db) == SQLITE_OK, "open");
  sqlite3_stmt* list = nullptr;
  check(sqlite3_prepare_v2(db, kList, -1, &list, nullptr) == SQLITE_OK, "prepare list");
  sqlite3_bind_int(list, 1, 1);
  std::vector<PeerRow> rows;
  while (sqlite3_step(list) == SQLITE_ROW) {
    PeerRow& row = rows.emplace_back();
    row.id = sqlite3_column_int64(list, 0);
    for (int c = 0; c < 5; ++c) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(list, c + 1));
      row.text[c] = text ? text : "";
    }
    for (int c = 0; c < 4; ++c) row.number[c] = sqlite3_column_int64(list, c + 6);
  }
  sqlite3_finalize(list);
  sqlite3_close(db);
  check(static_cast<int>(rows.size()) == expected, "peer row count");
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Shows the window with its inbox, as far as a painted list.
void showInbox(zuv::ui::MailboxWindow& window) {
  window.resize(900, 700);
  window.show();
  window.selectFolder(zuv::kStateInbox);
  window.list()->viewport()->repaint();
  QApplication::processEvents();
}

double ours(int expected, zuv::ui::QtUi& ui, const zuv::AppSettings& settings) {
  const auto start = Clock::now();
  zuv::ui::MailboxWindow window(settings, ui, nullptr);
  showInbox(window);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  check(window.list()->model()->rowCount() == expected, "window row count");
  return seconds;
}

// kB of a /proc/self/status line (VmRSS, VmHWM).
long statusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::char_traits<char>::length(key) + 1);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: mailbox_bench DIR [ROWS [ROUNDS]]\n");
    return 2;
  }
  const int rows = argc > 2 ? std::atoi(argv[2]) : 100000;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  try {
    fs::current_path(argv[1]);
    for (const char* folder : {"mailbox", "address", "messid", "temp"}) fs::create_directories(folder);
    zuv::ui::QtUi ui;
    const zuv::AppSettings settings = benchSettings();
    if (rounds == 0) {
      zuv::ui::MailboxWindow window(settings, ui, nullptr);
      showInbox(window);
      check(window.list()->model()->rowCount() == rows, "window row count");
      std::printf("mailbox %d rows: window open: resident %.1f MB, peak %.1f MB\n", rows, statusKb("VmRSS:") / 1024.0,
                  statusKb("VmHWM:") / 1024.0);
      return 0;
    }
    fill(rows, ui);
    double bestOurs = 1e9, bestPeer = 1e9;
    for (int r = 0; r < rounds; ++r) {
      if (r % 2 == 0) {
        bestPeer = std::min(bestPeer, peer(rows));
        bestOurs = std::min(bestOurs, ours(rows, ui, settings));
      } else {
        bestOurs = std::min(bestOurs, ours(rows, ui, settings));
        bestPeer = std::min(bestPeer, peer(rows));
      }
    }
    std::printf("mailbox %d rows: ours %.3f s, query %.3f s, ratio %.2f\n", rows, bestOurs, bestPeer,
                bestOurs / bestPeer);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mailbox_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
