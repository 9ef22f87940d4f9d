// search_bench: substring search through the index against reading every
// stored message and searching its decoded text.
//
// The start directory gets a mail database of MESSAGES messages of 2 to 20
// KB: Japanese ones in ISO-2022-JP (subject as an encoded word), English
// ones in plain ASCII, and some of each as UTF-8 in base64 or as HTML, their
// words drawn from a fixed vocabulary with a fixed seed. Then:
//   index  the first indexing of the whole mailbox (MailIndex::sync);
//   query  the median over 50 queries of 1 to 10 characters, Japanese and
//          ASCII, from words every message has to words none has, each asking
//          for the first 100 hits newest first;
//   scan   the same queries answered without the index: every message read
//          newest first, its text decoded and folded as the index does, and
//          searched, until 100 hits. A scan costs about the same whatever
//          the query, so every fifth query is scanned (10 of the 50, the
//          same mix) and their median counts.
// Prints "search N messages: index X s, query Y ms, scan Z ms, ratio R,
// index B MB for T MB of text".
//
// Usage: search_bench DIR [MESSAGES]   (DIR: a scratch folder)
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/mail_store.h"
#include "core/settings_files.h"
#include "mime/header_encoding.h"
#include "mime/transfer_encoding.h"
#include "platform/local_encoding.h"
#include "platform/silent_ui.h"
#include "search/html_text.h"
#include "search/mail_index.h"
#include "search/search_fold.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kInsert =
    "insert into MailTbl (attach,subject,addressfrom,addressto,date,size,priority,read,state,alldata) values "
    "('',?,?,'suzuki@example.jp','Tue, 3 Jan 2023 10:20:30 +0900',?,2,1,?,?);";

const std::vector<std::string> kJapanese = {
    "会議", "資料", "見積書", "請求書", "打ち合わせ", "お世話になっております", "よろしくお願いいたします",
    "東京", "大阪", "名古屋", "福岡", "株式会社", "営業部", "開発部", "総務", "来週", "今月末", "ご確認ください",
    "添付ファイル", "納品", "契約", "更新", "予定", "変更", "ご連絡", "問題", "対応", "報告", "進捗", "課題",
    "の", "を", "に", "は", "が", "で", "と", "も", "です", "ます", "。", "、", "新製品", "発表会", "展示会",
    "データベース", "サーバー", "システム", "メンテナンス", "障害", "復旧", "出張", "経費", "精算", "申請",
    "承認", "山田", "佐藤", "鈴木", "高橋", "田中", "渡辺", "伊藤", "中村", "小林", "加藤", "～", "①", "②"};
const std::vector<std::string> kEnglish = {
    "meeting", "schedule", "report",   "invoice", "contract", "project",  "release", "review", "server",
    "database", "update",  "deadline", "budget",  "customer", "proposal", "the",     "and",    "of",
    "to",       "for",     "please",   "attached", "regards", "thanks",   "Tokyo",   "Osaka",  "quarterly",
    "delivery", "shipment", "agenda",  "minutes", "feedback", "approval", "expense", "travel", "support"};

void check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what);
}

zuv::AppSettings benchSettings() {
  zuv::AppSettings s;
  zuv::setDefaultDatabasePaths(s);
  return s;
}

std::string words(std::mt19937& rng, const std::vector<std::string>& vocabulary, std::size_t bytes, bool spaced) {
  std::string text;
  std::size_t sinceBreak = 0;
  while (text.size() < bytes) {
    text += vocabulary[rng() % vocabulary.size()];
    if (spaced) text += ' ';
    if (++sinceBreak == 12) {
      text += "\r\n";
      sinceBreak = 0;
    }
  }
  return text + "\r\n";
}

// One message: its subject (local encoding, for the column) and its bytes.
struct Generated {
  std::string subject, from, bytes;
};

Generated makeMessage(std::mt19937& rng, int i) {
  const bool japanese = rng() % 2 == 0;
  const int form = static_cast<int>(rng() % 10);  // 0-6 plain, 7-8 UTF-8 base64, 9 HTML
  const std::size_t size = 2000 + rng() % 18000;
  const std::string subjectUtf8 = (japanese ? kJapanese[rng() % kJapanese.size()] + kJapanese[rng() % 20]
                                             : kEnglish[rng() % kEnglish.size()] + " " + kEnglish[rng() % 15]) +
                                  " #" + std::to_string(i);
  std::string bodyUtf8 = words(rng, japanese ? kJapanese : kEnglish, size * (japanese ? 2 : 1) / 3, !japanese);
  Generated g;
  g.subject = zuv::localFromUtf8(subjectUtf8);
  g.from = japanese ? "Yamada <yamada@example.jp>" : "John Smith <john@example.com>";
  std::string header = "From: " + g.from + "\r\nTo: suzuki@example.jp\r\nDate: Tue, 3 Jan 2023 10:20:30 +0900\r\n";
  if (form == 9) {
    header += "Subject: =?UTF-8?B?" + zuv::Base64Encode(subjectUtf8) + "?=\r\n";
    header += "Content-Type: text/html; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
    g.bytes = header + "<html><body><p>" + bodyUtf8 + "</p></body></html>\r\n";
  } else if (form >= 7) {
    header += "Subject: =?UTF-8?B?" + zuv::Base64Encode(subjectUtf8) + "?=\r\n";
    header += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    const std::string encoded = zuv::Base64Encode(bodyUtf8);
    for (std::size_t at = 0; at < encoded.size(); at += 76) header += encoded.substr(at, 76) + "\r\n";
    g.bytes = header;
  } else if (japanese) {
    header += "Subject: =?ISO-2022-JP?B?" + zuv::Base64Encode(*zuv::JisText(g.subject)) + "?=\r\n";
    header += "Content-Type: text/plain; charset=ISO-2022-JP\r\nContent-Transfer-Encoding: 7bit\r\n\r\n";
    g.bytes = header + *zuv::JisText(zuv::localFromUtf8(bodyUtf8));
  } else {
    header += "Subject: " + subjectUtf8 + "\r\nContent-Type: text/plain; charset=US-ASCII\r\n\r\n";
    g.bytes = header + bodyUtf8;
  }
  return g;
}

void fill(int count) {
  zuv::SilentUi ui;
  { zuv::CSQMailBoxDoc create(benchSettings(), ui); }  // the tables
  sqlite3* db = nullptr;
  check(sqlite3_open("mailbox/sqmail.db", &db) == SQLITE_OK, "open");
  sqlite3_exec(db, "begin;", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  check(sqlite3_prepare_v2(db, kInsert, -1, &insert, nullptr) == SQLITE_OK, "prepare insert");
  std::mt19937 rng(20261214);
  for (int i = 0; i < count; ++i) {
    const Generated g = makeMessage(rng, i);
    sqlite3_bind_text(insert, 1, g.subject.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, g.from.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 3, static_cast<sqlite3_int64>(g.bytes.size()));
    sqlite3_bind_int(insert, 4, 1 + i % 4);
    sqlite3_bind_blob(insert, 5, g.bytes.data(), static_cast<int>(g.bytes.size()), SQLITE_TRANSIENT);
    check(sqlite3_step(insert) == SQLITE_DONE, "insert");
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "commit;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// 50 queries: pieces of the vocabulary of 1 to 10 characters (frequent and
// rare, Japanese and ASCII) and words no message holds.
std::vector<std::string> queries() {
  return {"会",         "議",         "株",           "①",          "z",          "q",        "会議",
          "資料",       "東京",       "課題",         "ー",         "ta",         "xq",       "見積書",
          "打ち合",     "営業部",     "データ",       "承認",       "中村",       "pro",      "zzz",
          "サーバー",   "お世話に",   "ご確認く",     "新製品発表", "report",     "invoice",  "Osaka",
          "meeting",    "budget",     "customer",     "見積書請求", "東京大阪",   "存在しない語", "approval",
          "quarterly",  "deliveryx",  "出張経費精算", "データベース", "メンテナンス障害", "よろしくお願いいたします",
          "お世話になっております", "please regard", "the and", "agenda minutes", "travel support",
          "shipment",   "契約更新",   "株式会社営業", "#4242"};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The query answered without the index: newest first, decoded, folded,
// searched, until 100 hits. Milliseconds.
double scan(const std::string& query) {
  const auto start = Clock::now();
  const std::vector<std::string> terms = zuv::SearchTerms(query);
  sqlite3* db = nullptr;
  check(sqlite3_open_v2("mailbox/sqmail.db", &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK, "open");
  sqlite3_stmt* read = nullptr;
  check(sqlite3_prepare_v2(db, "select alldata, subject, addressfrom, addressto from MailTbl order by id desc", -1,
                           &read, nullptr) == SQLITE_OK,
        "prepare scan");
  int hits = 0;
  while (hits < 100 && sqlite3_step(read) == SQLITE_ROW) {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(read, 0));
    const std::string_view stored(data, static_cast<std::size_t>(sqlite3_column_bytes(read, 0)));
    const auto column = [&](int c) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(read, c));
      return zuv::utf8FromLocal(text ? text : "");
    };
    bool encrypted = false;
    const std::string text =
        zuv::foldForSearch(zuv::SearchableText(stored, column(1), column(2), column(3), encrypted));
    if (std::all_of(terms.begin(), terms.end(), [&](const std::string& t) { return text.find(t) != std::string::npos; })) {
      ++hits;
    }
  }
  sqlite3_finalize(read);
  sqlite3_close(db);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: search_bench DIR [MESSAGES]\n");
    return 2;
  }
  const int count = argc > 2 ? std::stoi(argv[2]) : 100000;
  std::filesystem::current_path(argv[1]);
  std::filesystem::create_directories("mailbox");
  std::filesystem::create_directories("address");
  std::filesystem::create_directories("messid");
  fill(count);

  zuv::MailIndex index;
  const auto indexStart = Clock::now();
  check(index.open(benchSettings()), "open the index");
  check(index.sync() == zuv::SearchOutcome::Done, "index");
  const double indexSeconds = std::chrono::duration<double>(Clock::now() - indexStart).count();

  std::vector<double> queryMs, scanMs;
  std::size_t totalHits = 0;
  const std::vector<std::string> all = queries();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const auto start = Clock::now();
    totalHits += index.search(all[i], std::nullopt, 100).size();
    queryMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  for (std::size_t i = 0; i < all.size(); i += 5) scanMs.push_back(scan(all[i]));

  const zuv::SearchStats stats = index.stats();
  const double query = median(queryMs);
  const double scanned = median(scanMs);
  std::printf(
      "search %d messages: index %.1f s, query %.2f ms, scan %.0f ms, ratio %.0f, index %.1f MB for %.1f MB of text "
      "(%.2fx; %zu hits in all)\n",
      count, indexSeconds, query, scanned, scanned / query, stats.indexBytes / 1e6, stats.textBytes / 1e6,
      static_cast<double>(stats.indexBytes) / static_cast<double>(std::max<std::int64_t>(stats.textBytes, 1)),
      totalHits);
  return 0;
}
