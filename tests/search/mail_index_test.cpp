// The search index on a real mail database and a real FTS5 index file:
// messages written by Python's email package (tests/data/search) stored as
// a download stores them, then found by substrings of their decoded text.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "core/mail_store.h"
#include "mime/mail_header.h"
#include "mime/text_file.h"
#include "search/mail_index.h"
#include "store/store_fixture.h"

namespace zuv::test {
namespace {

const std::filesystem::path kMessages = std::filesystem::path(ZUV_TEST_DATA_DIR) / "search";

class MailIndexTest : public StoreTest {
 protected:
  // Stores a message file in folder `state` as the download does, its
  // columns from its decoded header; its id.
  std::int64_t store(const std::string& file, int state = kStateInbox) {
    const std::filesystem::path copy = dir / file;
    std::filesystem::copy_file(kMessages / file, copy, std::filesystem::copy_options::overwrite_existing);
    std::vector<std::string> lines;
    EXPECT_TRUE(u_File2CStringArray(copy.string(), lines));
    CMailHeaderInfo header;
    header.ParseHeaderLines(lines, ui);
    doc.SetPending(MailColumn::Subject, header.GetSubject());
    doc.SetPending(MailColumn::AddressFrom, header.GetFrom());
    doc.SetPending(MailColumn::AddressTo, header.GetTo());
    doc.SetPending(MailColumn::Date, header.GetDate());
    doc.SetPending(MailColumn::Size, std::to_string(std::filesystem::file_size(copy)));
    doc.SetPending(MailColumn::Read, "1");
    doc.SetPending(MailColumn::State, std::to_string(state));
    EXPECT_EQ(doc.StoreMessage(copy.string()), 0);
    std::int64_t newest = 0;
    for (int s = kStateInbox; s <= kStateTrash; ++s) {
      for (const MailListRow& row : doc.ListFolder(s)) newest = std::max(newest, row.id);
    }
    return newest;
  }

  // The ids a query finds, in the order found.
  std::vector<std::int64_t> ids(const std::string& query, std::optional<int> state = std::nullopt) {
    std::vector<std::int64_t> found;
    for (const SearchHit& hit : index.search(query, state, 100)) found.push_back(hit.id);
    return found;
  }

  void storeAll() {
    jis = store("jis.eml");
    utf8 = store("utf8_base64.eml");
    html = store("html.eml");
    encrypted = store("encrypted.eml");
  }

  CSQMailBoxDoc doc{settings, ui};
  MailIndex index;
  std::int64_t jis = 0, utf8 = 0, html = 0, encrypted = 0;
  const std::filesystem::path indexFile = dir / "mailbox/sqmail.index.db";
};

using Ids = std::vector<std::int64_t>;

TEST_F(MailIndexTest, FindsSubstringsOfDecodedTextInAnySpelling) {
  storeAll();
  ASSERT_TRUE(index.open(settings)) << index.error();
  ASSERT_EQ(index.sync(), SearchOutcome::Done);
  const struct {
    const char* query;
    Ids expected;
  } cases[] = {
      {"港", {jis}},                           // one character
      {"会議", {jis}},                         // two
      {"会議資料", {jis}},                     // more, across a trigram
      {"見積書の送付", {jis}},                 // an ISO-2022-JP subject
      {"tanaka taro", {jis}},                  // the sender
      {"打ち合わせ～よろしく", {jis}},         // JIS 0x2141 arrives as CP932's ～
      {"打ち合わせ〜よろしく", {jis}},         // and the JIS twin finds it too
      {"ＩＮＶＯＩＣＥ　ｆｏｒ", {utf8}},       // a UTF-8 subject, full-width query
      {"zuvenna licence", {utf8}},             // full-width body, ASCII query, two words
      {"データベース", {utf8}},                // half-width kana in a base64 UTF-8 body
      {"kind regards", {utf8}},                // case
      {"東京タワー", {html}},                  // tags inside a word
      {"タワー&スカイツリー", {html}},         // a character reference
      {"富士山", {html}},                      // a numeric reference
      {"hiddenscriptword", {}},                // script is not text
      {"example.jp", {encrypted, html, utf8, jis}},  // newest first
      {"plainbodysecret", {}},                 // an encrypted body is not indexed
      {"秘密", {}},
      {"\"quoted", {}},                        // query syntax is never interpreted
      {"   ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ids(c.query), c.expected) << c.query;
}

TEST_F(MailIndexTest, HitsCarryFolderListTextsAndSnippet) {
  storeAll();
  ASSERT_TRUE(index.open(settings));
  const std::vector<SearchHit> hits = index.search("会議資料", std::nullopt, 10);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].state, kStateInbox);
  EXPECT_EQ(hits[0].subject, "見積書の送付について");
  EXPECT_EQ(hits[0].sender, "Tanaka Taro <tanaka@example.jp>");
  EXPECT_EQ(hits[0].date, "Mon, 07 Dec 2026 10:00:00 +0900");
  EXPECT_NE(hits[0].snippet.find("東京都港区の会議資料をお送りします"), std::string::npos) << hits[0].snippet;
  EXPECT_EQ(index.search("example", std::nullopt, 2).size(), 2u);  // the limit
}

TEST_F(MailIndexTest, FollowsStoreMoveDeleteAndCompaction) {
  ASSERT_TRUE(index.open(settings));
  jis = store("jis.eml");
  EXPECT_EQ(ids("会議資料"), Ids{jis});  // stored after the index was opened
  ASSERT_EQ(doc.MoveMessage(jis, kStateTrash), 0);
  EXPECT_EQ(ids("会議資料", kStateInbox), Ids{});
  EXPECT_EQ(ids("会議資料", kStateTrash), Ids{jis});
  html = store("html.eml", kStateSent);
  EXPECT_EQ(ids("東京", kStateSent), Ids{html});
  ASSERT_EQ(doc.DeleteMessage(jis), 0);
  ASSERT_EQ(doc.CompactMailBox(), 0);
  EXPECT_EQ(ids("会議資料"), Ids{});
  // SQLite gives a new row the freed largest id: the index must not keep
  // the old message's text under it.
  ASSERT_EQ(doc.DeleteMessage(html), 0);
  const std::int64_t reused = store("utf8_base64.eml");
  EXPECT_EQ(ids("東京"), Ids{});
  EXPECT_EQ(ids("データベース"), Ids{reused});
  EXPECT_EQ(index.pendingCount(), 0);
}

TEST_F(MailIndexTest, IndexFileIsPrivateAndHoldsNoEncryptedBody) {
  storeAll();
  ASSERT_TRUE(index.open(settings));
  ASSERT_EQ(index.rebuild(), SearchOutcome::Done);
  const SearchStats stats = index.stats();
  EXPECT_EQ(stats.messages, 4);
  EXPECT_EQ(stats.encrypted, 1);
  EXPECT_GT(stats.textBytes, 0);
  struct stat st {};
  ASSERT_EQ(::stat(indexFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  for (const char* suffix : {"", "-wal"}) {
    std::ifstream in(indexFile.string() + suffix, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find("plainbodysecret"), std::string::npos) << suffix;
    EXPECT_EQ(bytes.find("秘密"), std::string::npos) << suffix;
  }
  // The encrypted message is still found by its header fields.
  EXPECT_EQ(ids("暗号メール"), Ids{encrypted});
}

TEST_F(MailIndexTest, DamagedOrOlderIndexIsBuiltAnew) {
  storeAll();
  writeText(indexFile, std::string(8192, 'x'));
  ASSERT_TRUE(index.open(settings)) << index.error();
  EXPECT_EQ(ids("会議資料"), Ids{jis});

  MailIndex again;
  ASSERT_TRUE(again.open(settings));
  EXPECT_EQ(again.pendingCount(), 0);  // the file kept what it had
  EXPECT_EQ(query(indexFile, "update meta set value='0.0' where key='version'").size(), 0u);
  MailIndex older;
  ASSERT_TRUE(older.open(settings));
  EXPECT_EQ(older.pendingCount(), 4);
  EXPECT_EQ(older.sync(), SearchOutcome::Done);
  EXPECT_EQ(older.search("会議資料", std::nullopt, 10).size(), 1u);
}

TEST_F(MailIndexTest, CancelKeepsWhatWasIndexed) {
  storeAll();
  ASSERT_TRUE(index.open(settings));
  EXPECT_EQ(index.sync([](std::int64_t, std::int64_t) { return false; }), SearchOutcome::Cancelled);
  EXPECT_EQ(index.pendingCount(), 4);
  int calls = 0;
  EXPECT_EQ(index.sync([&](std::int64_t done, std::int64_t total) {
    ++calls;
    EXPECT_LE(done, total);
    return true;
  }),
            SearchOutcome::Done);
  EXPECT_GE(calls, 2);
  EXPECT_EQ(index.pendingCount(), 0);
}

}  // namespace
}  // namespace zuv::test
