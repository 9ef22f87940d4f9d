// The mail store on real SQLite files in a temporary start directory:
// opening and creating the databases, StoreMessage with its blob and pending
// texts, the folder statements and the downloaded message ids.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "core/mail_store.h"
#include "platform/local_encoding.h"
#include "store_fixture.h"

namespace zuv::test {
namespace {

namespace fs = std::filesystem;

// Stores a message of `bytes` with the pending values of a received mail.
int storeReceived(CSQMailBoxDoc& doc, const std::string& subject, const Bytes& bytes, int state = kStateInbox) {
  writeFile("test2.bin", bytes);
  doc.SetPending(MailColumn::Attach, "");
  doc.SetPending(MailColumn::Subject, subject);
  doc.SetPending(MailColumn::AddressFrom, "Sender <from@example.jp>");
  doc.SetPending(MailColumn::AddressTo, "to@example.jp");
  doc.SetPending(MailColumn::Date, "Tue, 3 Jan 2023 10:20:30 +0900");
  doc.SetPending(MailColumn::Size, std::to_string(bytes.size()));
  doc.SetPending(MailColumn::Priority, "2");
  doc.SetPending(MailColumn::Read, "1");
  doc.SetPending(MailColumn::State, std::to_string(state));
  return doc.StoreMessage("test2.bin");
}

std::vector<std::string> subjects(const std::vector<MailListRow>& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) out.push_back(row.subject);
  return out;
}

// sqlite_master keeps the create statement as written, less the semicolon
// and with the keywords upper-cased.
std::string storedSchema(const std::string& createStatement) {
  std::string s = createStatement.substr(0, createStatement.size() - 1);
  return "CREATE TABLE" + s.substr(std::string("create table").size());
}

TEST_F(StoreTest, FirstStartCreatesTheTablesAndASecondStartKeepsTheRows) {
  {
    CSQMailBoxDoc doc(settings, ui);
    EXPECT_TRUE(doc.IsMailOpen() && doc.IsAddressBookOpen() && doc.IsMessageIdOpen());
    EXPECT_EQ(storeReceived(doc, "first", patternBytes(10, 1)), SQLITE_OK);
    EXPECT_EQ(doc.AddMessageId("uid-1"), SQLITE_OK);
    EXPECT_EQ(doc.InsertEmptyAddressRow(), SQLITE_OK);
  }
  const struct {
    fs::path db;
    std::string create;
  } schemas[] = {
      {mailDb,
       "create table MailTbl (id INTEGER PRIMARY KEY, attach varchar(80), subject varchar(80),addressfrom "
       "varchar(80),addressto varchar(80),date varchar(60),size integer,priority integer, read integer, state "
       "integer, alldata blob);"},
      {addressDb,
       "create table AddrTbl (id INTEGER PRIMARY KEY, name varchar(20), address varchar(40), org varchar(20), ecprg1 "
       "varchar(20),eckey1 varchar(40), ecprg2 varchar(20),eckey2 varchar(40), ecprg3 varchar(20),eckey3 "
       "varchar(40), ecprg4 varchar(20),eckey4 varchar(40), ecprg5 varchar(20),eckey5 varchar(40), dcprg1 "
       "varchar(20),dckey1 varchar(40), dcprg2 varchar(20),dckey2 varchar(40), dcprg3 varchar(20),dckey3 "
       "varchar(40), dcprg4 varchar(20),dckey4 varchar(40), dcprg5 varchar(20),dckey5 varchar(40), notes "
       "varchar(40));"},
      {messageIdDb, "create table MessIDTbl (id INTEGER PRIMARY KEY, messid varchar(256));"},
  };
  for (const auto& s : schemas) {
    EXPECT_EQ(query(s.db, "select sql from sqlite_master"), std::vector<std::string>{storedSchema(s.create)});
    // Mail and key names: created private, never narrowed afterwards.
    EXPECT_EQ(fs::status(s.db).permissions(), fs::perms::owner_read | fs::perms::owner_write) << s.db;
  }

  // A new mail database has 8 KiB pages (large messages read in fewer
  // pages); the other two keep SQLite's default.
  EXPECT_EQ(query(mailDb, "pragma page_size"), std::vector<std::string>{"8192"});
  EXPECT_EQ(query(addressDb, "pragma page_size"), std::vector<std::string>{"4096"});

  CSQMailBoxDoc again(settings, ui);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(subjects(again.ListFolder(kStateInbox)), std::vector<std::string>{"first"});
  EXPECT_EQ(again.FindMessageId("uid-1"), 1);
  EXPECT_EQ(again.ListAddressRows().size(), 1u);
}

// A mail database made with other pages keeps them and its mail.
TEST_F(StoreTest, AnExistingMailDatabaseKeepsItsPageSize) {
  std::ofstream{mailDb};  // an empty file: a database without tables yet
  query(mailDb, "pragma page_size=4096");
  query(mailDb,
        "create table MailTbl (id INTEGER PRIMARY KEY, attach varchar(80), subject varchar(80),addressfrom "
        "varchar(80),addressto varchar(80),date varchar(60),size integer,priority integer, read integer, state "
        "integer, alldata blob)");
  query(mailDb, "insert into MailTbl (subject, state, alldata) values ('old', 1, x'41')");
  CSQMailBoxDoc doc(settings, ui);
  EXPECT_EQ(subjects(doc.ListFolder(kStateInbox)), std::vector<std::string>{"old"});
  EXPECT_EQ(storeReceived(doc, "new", patternBytes(50000, 2)), SQLITE_OK);
  EXPECT_EQ(query(mailDb, "pragma page_size"), std::vector<std::string>{"4096"});
  EXPECT_EQ(subjects(doc.ListFolder(kStateInbox)), (std::vector<std::string>{"old", "new"}));
}

struct MissingFolderCase {
  std::string name;
  std::string folder;
  std::string message;
  int opened;  // databases opened before the failure
};
void PrintTo(const MissingFolderCase& c, std::ostream* os) { *os << c.name; }

class MissingFolder : public StoreTest, public testing::WithParamInterface<MissingFolderCase> {};

TEST_P(MissingFolder, ReportsItAndLeavesTheLaterDatabasesClosed) {
  const MissingFolderCase& c = GetParam();
  fs::remove_all(dir / c.folder);
  CSQMailBoxDoc doc(settings, ui);

  EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message});
  EXPECT_EQ(ui.messages.at(0).buttons, Buttons::Ok);
  const bool open[] = {doc.IsMailOpen(), doc.IsAddressBookOpen(), doc.IsMessageIdOpen()};
  const fs::path files[] = {mailDb, addressDb, messageIdDb};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(open[i], i < c.opened) << i;
    EXPECT_EQ(fs::exists(files[i]), i < c.opened) << i;
  }
  // The closed databases answer every statement with "nothing", quietly.
  ui.messages.clear();
  if (c.opened == 0) {
    EXPECT_EQ(storeReceived(doc, "lost", patternBytes(5, 5)), SQLITE_CANTOPEN);
    EXPECT_TRUE(doc.ListFolder(kStateInbox).empty());
    EXPECT_EQ(doc.CompactMailBox(), SQLITE_CANTOPEN);
  }
  if (c.opened <= 1) {
    EXPECT_EQ(doc.FindAddressRow("a@b"), 0);
    EXPECT_EQ(doc.InsertEmptyAddressRow(), SQLITE_CANTOPEN);
    EXPECT_FALSE(doc.NewRowPending());
  }
  EXPECT_EQ(doc.FindMessageId("uid"), 0);
  EXPECT_EQ(doc.AddMessageId("uid"), SQLITE_CANTOPEN);
  EXPECT_TRUE(ui.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Store, MissingFolder,
                         testing::Values(MissingFolderCase{"Mailbox", "mailbox", "Can't open database:", 0},
                                         MissingFolderCase{"Address", "address", "Can't open Address Book.", 1},
                                         MissingFolderCase{"Messid", "messid", "Can't open Message ID.", 2}),
                         [](const auto& info) { return info.param.name; });

// Sizes around the read pieces (1024) and the buffer's growth steps (1024,
// then 33792, 99328, ...) when storing, around the pieces (1 MiB) a stored
// message is copied out in, and around those (4 MiB) it is read in for a
// listener, where a lost or repeated piece would show.
class StoredBlob : public StoreTest, public testing::WithParamInterface<std::size_t> {};

TEST_P(StoredBlob, KeepsEveryByteAndTheExactLength) {
  const std::size_t size = GetParam();
  const Bytes message = patternBytes(size, static_cast<std::uint32_t>(size));
  CSQMailBoxDoc doc(settings, ui);
  ASSERT_EQ(storeReceived(doc, "blob", message), SQLITE_OK);

  EXPECT_EQ(query(mailDb, "select typeof(alldata), length(alldata) from MailTbl"),
            std::vector<std::string>{"blob|" + std::to_string(size)});
  const auto rows = doc.ListFolder(kStateInbox);
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(doc.FetchMessage(rows[0].id, ".\\temp\\mimedata.txt"), SQLITE_OK);
  EXPECT_EQ(readFile(dir / "temp/mimedata.txt"), message);
  Bytes read;
  const int rc = doc.ReadMessage(rows[0].id, [&read](std::size_t n) {
    read.resize(n);
    return reinterpret_cast<char*>(read.data());
  });
  ASSERT_EQ(rc, SQLITE_OK);
  EXPECT_EQ(read, message);

  // In pieces: each one heard of in place, in order, all of it once.
  Bytes pieced;
  std::size_t heard = 0;
  bool inPlace = true;
  const int piecedRc = doc.ReadMessage(
      rows[0].id,
      [&pieced](std::size_t n) {
        pieced.resize(n);
        return reinterpret_cast<char*>(pieced.data());
      },
      [&](const char* piece, std::size_t n) {
        inPlace = inPlace && n > 0 && piece == reinterpret_cast<const char*>(pieced.data()) + heard &&
                  std::memcmp(piece, message.data() + heard, n) == 0;
        heard += n;
      });
  ASSERT_EQ(piecedRc, SQLITE_OK);
  EXPECT_TRUE(inPlace);
  EXPECT_EQ(heard, size);
  EXPECT_EQ(pieced, message);
  EXPECT_TRUE(ui.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Store, StoredBlob,
                         testing::Values(0, 1, 1023, 1024, 1025, 33791, 33792, 99328, 250000, 1048575, 1048576,
                                         1048577, 2621441, 4194303, 4194304, 4194305, 8388609));

TEST_F(StoreTest, PendingTextsAreStoredAsTheColumnAffinitiesKeepThem) {
  CSQMailBoxDoc doc(settings, ui);
  ASSERT_EQ(storeReceived(doc, localFromUtf8("件名"), patternBytes(300, 3)), SQLITE_OK);
  // A sent mail: empty size and read stay texts.
  writeText("sending.bin", "Subject: sent\r\n\r\nbody\r\n");
  doc.SetPending(MailColumn::Size, "");
  doc.SetPending(MailColumn::Read, "");
  doc.SetPending(MailColumn::State, "2");
  doc.SetPending(MailColumn::Date, "2023/01/03 10:20:30");
  ASSERT_EQ(doc.StoreMessage("sending.bin"), SQLITE_OK);

  EXPECT_EQ(query(mailDb,
                  "select typeof(attach), attach, typeof(size), size, typeof(priority), typeof(read), read, "
                  "typeof(state), state from MailTbl order by id"),
            (std::vector<std::string>{"text||integer|300|integer|integer|1|integer|1",
                                      "text||text||integer|text||integer|2"}));

  const auto inbox = doc.ListFolder(kStateInbox);
  ASSERT_EQ(inbox.size(), 1u);
  EXPECT_EQ(inbox[0].subject, localFromUtf8("件名"));
  EXPECT_EQ(inbox[0].addressFrom, "Sender <from@example.jp>");
  EXPECT_EQ(inbox[0].addressTo, "to@example.jp");
  EXPECT_EQ(inbox[0].date, "Tue, 3 Jan 2023 10:20:30 +0900");
  EXPECT_EQ(inbox[0].size, 300);
  EXPECT_EQ(inbox[0].priority, 2);
  EXPECT_EQ(inbox[0].read, 1);
  EXPECT_EQ(inbox[0].state, 1);
  const auto sent = doc.ListFolder(kStateSent);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].size, std::nullopt);  // a text, not an integer
  EXPECT_EQ(sent[0].read, std::nullopt);
  EXPECT_EQ(sent[0].date, "2023/01/03 10:20:30");
}

TEST_F(StoreTest, AFileThatCannotBeOpenedIsReportedAndStoresNothing) {
  CSQMailBoxDoc doc(settings, ui);
  doc.SetPending(MailColumn::State, "1");
  EXPECT_EQ(doc.StoreMessage(".\\temp\\missing.bin"), SQLITE_CANTOPEN);
  EXPECT_EQ(ui.texts(), std::vector<std::string>{"Can't open data: .\\temp\\missing.bin\n"});
  EXPECT_EQ(query(mailDb, "select count(*) from MailTbl"), std::vector<std::string>{"0"});
}

TEST_F(StoreTest, PendingValuesAreCutTo127BytesWithoutSplittingACharacter) {
  CSQMailBoxDoc doc(settings, ui);
  std::string utf8Kana;
  for (int i = 0; i < 70; ++i) utf8Kana += "あ";
  const std::string kana = localFromUtf8(utf8Kana);
  ASSERT_EQ(kana.size(), 140u);
  const struct {
    std::string value;
    std::size_t kept;
  } cases[] = {
      {std::string(127, 'a'), 127},
      {std::string(200, 'a'), 127},
      {kana, 126},               // the 64th character would end at byte 128
      {"a" + kana, 127},         // ... here at byte 127
  };
  for (const auto& c : cases) {
    doc.SetPending(MailColumn::Subject, c.value);
    EXPECT_EQ(doc.Pending(MailColumn::Subject), c.value.substr(0, c.kept));
  }
  writeText("test2.bin", "x");
  ASSERT_EQ(doc.StoreMessage("test2.bin"), SQLITE_OK);
  EXPECT_EQ(query(mailDb, "select length(cast(subject as blob)) from MailTbl"), std::vector<std::string>{"127"});
}

TEST_F(StoreTest, FolderStatementsMarkMoveAndDelete) {
  CSQMailBoxDoc doc(settings, ui);
  for (const char* subject : {"in1", "in2", "in3"}) storeReceived(doc, subject, patternBytes(100, 1));
  storeReceived(doc, "junk", patternBytes(100, 2), kStateJunk);
  storeReceived(doc, "sent", patternBytes(100, 3), kStateSent);
  auto inbox = doc.ListFolder(kStateInbox);
  ASSERT_EQ(subjects(inbox), (std::vector<std::string>{"in1", "in2", "in3"}));

  EXPECT_EQ(doc.MarkRead(inbox[1].id), SQLITE_OK);
  EXPECT_EQ(doc.MoveMessage(inbox[0].id, kStateTrash), SQLITE_OK);
  EXPECT_EQ(doc.MoveMessage(doc.ListFolder(kStateJunk).at(0).id, kStateInbox), SQLITE_OK);
  inbox = doc.ListFolder(kStateInbox);
  EXPECT_EQ(subjects(inbox), (std::vector<std::string>{"in2", "in3", "junk"}));
  EXPECT_EQ(inbox[0].read, 0);
  EXPECT_EQ(inbox[1].read, 1);
  EXPECT_EQ(query(mailDb, "select typeof(state) from MailTbl where subject='in1'"),
            std::vector<std::string>{"integer"});
  EXPECT_EQ(subjects(doc.ListFolder(kStateTrash)), std::vector<std::string>{"in1"});

  EXPECT_EQ(doc.DeleteMessage(inbox[1].id), SQLITE_OK);
  storeReceived(doc, "trash2", patternBytes(100, 4), kStateTrash);
  EXPECT_EQ(doc.DeleteFolderContent(kStateTrash), SQLITE_OK);
  EXPECT_EQ(doc.CompactMailBox(), SQLITE_OK);
  EXPECT_TRUE(doc.ListFolder(kStateTrash).empty());
  EXPECT_EQ(subjects(doc.ListFolder(kStateInbox)), (std::vector<std::string>{"in2", "junk"}));
  EXPECT_EQ(subjects(doc.ListFolder(kStateSent)), std::vector<std::string>{"sent"});
}

TEST_F(StoreTest, FetchingAMissingMessageWritesNoFile) {
  CSQMailBoxDoc doc(settings, ui);
  EXPECT_EQ(doc.FetchMessage(42, ".\\temp\\mimedata.txt"), SQLITE_NOTFOUND);
  EXPECT_FALSE(fs::exists(dir / "temp/mimedata.txt"));
  storeReceived(doc, "m", patternBytes(10, 1));
  EXPECT_EQ(doc.FetchMessage(doc.ListFolder(kStateInbox).at(0).id, ".\\nofolder\\mimedata.txt"), SQLITE_CANTOPEN);
}

// alldata as another program may have left it: NULL, text, or no row at all.
TEST_F(StoreTest, ReadingAMessageThatIsNoBlob) {
  CSQMailBoxDoc doc(settings, ui);
  ASSERT_EQ(storeReceived(doc, "m", patternBytes(10, 1)), SQLITE_OK);
  const std::int64_t id = doc.ListFolder(kStateInbox).at(0).id;
  const struct {
    const char* alldata;
    std::int64_t id;
    int result;
    std::string bytes;
  } cases[] = {
      {"NULL", id, SQLITE_OK, ""},
      {"'text body'", id, SQLITE_OK, "text body"},
      {"12", id, SQLITE_OK, "12"},
      {"NULL", id + 1, SQLITE_NOTFOUND, "untouched"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alldata);
    query(mailDb, std::string("update MailTbl set alldata=") + c.alldata);
    std::string read = "untouched";
    const int rc = doc.ReadMessage(c.id, [&read](std::size_t n) {
      read.assign(n, '?');
      return read.data();
    });
    EXPECT_EQ(rc, c.result);
    EXPECT_EQ(read, c.bytes);
  }
}

TEST_F(StoreTest, MessageIdsAreCountedByExactText) {
  CSQMailBoxDoc doc(settings, ui);
  EXPECT_EQ(doc.FindMessageId("UIDL-0001"), 0);
  EXPECT_EQ(doc.AddMessageId("UIDL-0001"), SQLITE_OK);
  EXPECT_EQ(doc.FindMessageId("UIDL-0001"), 1);
  EXPECT_EQ(doc.FindMessageId("uidl-0001"), 0);
  EXPECT_EQ(doc.FindMessageId("UIDL-0001 "), 0);
  EXPECT_EQ(doc.FindMessageId("UIDL-000"), 0);
  EXPECT_EQ(doc.AddMessageId("UIDL-0001"), SQLITE_OK);
  EXPECT_EQ(doc.FindMessageId("UIDL-0001"), 2);
}

TEST_F(StoreTest, ARowStoredThroughOneDocumentIsSeenByAnother) {
  CSQMailBoxDoc mailbox(settings, ui);
  CSQMailBoxDoc compose(settings, ui);
  EXPECT_TRUE(mailbox.ListFolder(kStateSent).empty());
  ASSERT_EQ(storeReceived(compose, "sent", patternBytes(64, 9), kStateSent), SQLITE_OK);
  EXPECT_EQ(subjects(mailbox.ListFolder(kStateSent)), std::vector<std::string>{"sent"});
  ASSERT_EQ(compose.AddMessageId("u1"), SQLITE_OK);
  EXPECT_EQ(mailbox.FindMessageId("u1"), 1);
}

// Texts that would break or change a statement built by splicing, and
// CP932 text whose second bytes look like ASCII ('\\' in 表 and ソ, '|' in ポ).
struct TrickyCase {
  std::string name;
  std::string text;  // UTF-8
};
void PrintTo(const TrickyCase& c, std::ostream* os) { *os << c.name; }

class TrickyText : public StoreTest, public testing::WithParamInterface<TrickyCase> {};

TEST_P(TrickyText, RoundTripsUnchangedThroughEveryTable) {
  const std::string value = localFromUtf8(GetParam().text);
  CSQMailBoxDoc doc(settings, ui);

  ASSERT_EQ(storeReceived(doc, value, patternBytes(20, 1)), SQLITE_OK);
  EXPECT_EQ(subjects(doc.ListFolder(kStateInbox)), std::vector<std::string>{value});

  ASSERT_EQ(doc.InsertEmptyAddressRow(), SQLITE_OK);
  AddressRow row;
  row.set(kAddrId, doc.NewRowId());
  row.set(kAddrAddress, value);
  row.set(kAddrNotes, value);
  ASSERT_EQ(doc.UpdateAddressRow(row), SQLITE_OK);
  EXPECT_EQ(doc.FindAddressRow("<" + value + ">"), 1);
  EXPECT_EQ(doc.CurrentAddressRow(), row);

  ASSERT_EQ(doc.AddMessageId(value), SQLITE_OK);
  EXPECT_EQ(doc.FindMessageId(value), 1);

  EXPECT_EQ(query(mailDb, "select count(*) from MailTbl"), std::vector<std::string>{"1"});
  EXPECT_EQ(query(addressDb, "select count(*) from AddrTbl"), std::vector<std::string>{"1"});
}

INSTANTIATE_TEST_SUITE_P(Store, TrickyText,
                         testing::Values(TrickyCase{"Apostrophe", "O'Brien"}, TrickyCase{"Semicolons", "a;b;c"},
                                         TrickyCase{"Injection", "x'; DROP TABLE MailTbl; --"},
                                         TrickyCase{"AlwaysTrue", "' or '1'='1"},
                                         TrickyCase{"FormatSigns", "%s %d %n"}, TrickyCase{"Kanji", "山田 太郎"},
                                         TrickyCase{"AsciiLikeTrailBytes", "表示ポソ"},
                                         TrickyCase{"Mixed", "ｶﾀｶﾅ 'かな'; 漢字"}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zuv::test
