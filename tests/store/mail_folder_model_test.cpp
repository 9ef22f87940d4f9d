// The mailbox window's rules without the window: folders, the inbox's date
// form, sorting, selection with its read flag, the message file for the
// display, moves and deletes, and which context menu opens where; on real
// SQLite files in a temporary start directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/inbox_date.h"
#include "core/mail_folder_model.h"
#include "platform/local_encoding.h"
#include "store_fixture.h"

namespace zuv::test {
namespace {

namespace fs = std::filesystem;

struct Mail {
  Mail(std::string subject, int state = kStateInbox, std::string date = "Tue, 15 Jan 2013 10:00:00 +0900",
       std::string read = "1")
      : subject(std::move(subject)), state(state), date(std::move(date)), read(std::move(read)) {}
  std::string subject;
  int state;
  std::string date;
  std::string read;
};

class MailFolderModelTest : public StoreTest {
 protected:
  MailFolderModelTest() { fs::create_directories(dir / "temp"); }

  // Stores the mails in order (ids 1, 2, ...); each message's text names
  // its subject.
  void store(const std::vector<Mail>& mails) {
    for (const Mail& m : mails) {
      std::ofstream(dir / "in.bin", std::ios::binary) << "Subject: " << m.subject << "\r\n\r\nbody of " << m.subject;
      const std::pair<MailColumn, std::string> values[] = {
          {MailColumn::Attach, ""},        {MailColumn::Subject, m.subject}, {MailColumn::AddressFrom, "from-" + m.subject},
          {MailColumn::AddressTo, "to-" + m.subject}, {MailColumn::Date, m.date}, {MailColumn::Size, "10"},
          {MailColumn::Priority, "2"},     {MailColumn::Read, m.read},       {MailColumn::State, std::to_string(m.state)}};
      for (const auto& [column, value] : values) doc.SetPending(column, value);
      ASSERT_EQ(doc.StoreMessage("in.bin"), 0);
    }
  }
  std::vector<std::string> column(int c) const {
    std::vector<std::string> out;
    for (int r = 0; r < model.rowCount(); ++r) out.push_back(model.text(r, c));
    return out;
  }
  std::string mimeData() const {
    std::ifstream in(dir / "temp/mimedata.txt", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::vector<std::string> db(const std::string& sql) const { return query(mailDb, sql); }

  CSQMailBoxDoc doc{settings, ui};
  MailFolderModel model{doc};
};

TEST(InboxDateTest, RewritesTheKnownLayoutsByLength) {
  const struct {
    const char* stored;
    const char* shown;
  } cases[] = {
      {"Tue, 15 Jan 2013 10:00:00 +0900", "2013/01/15 10:00:00"},        // 31
      {"5 Jan 2013 10:00:00 +0900", "2013/01/05 10:00:00"},              // 25
      {"15 Jan 2013 10:00:00 +0900", "2013/01/15 10:00:00"},             // 26
      {"Tue, 5 Jan 2013 10:00:00 +0900", "2013/01/05 10:00:00"},         // 30
      {"Tue, 15 Dec 2013 10:00:00 +0900 (JST)", "2013/12/15 10:00:00"},  // 37
      {"Tue,  5 Jan 2013 10:00:00 +0900 (JST)", "2013/01/05 10:00:00"},  // 37, blank before a one-digit day
      {"Tue, 15 Foo 2013 10:00:00 +0900", "2013//15 10:00:00"},          // unknown month: empty
      {"2013/01/15 10:00:00", "2013/01/15 10:00:00"},                    // another length: as stored
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NormaliseInboxDate(c.stored), c.shown) << c.stored;
}

TEST_F(MailFolderModelTest, AFolderShowsItsOwnRowsNewestFirstAndOnlyTheInboxRewritesDates) {
  store({{"in1"}, {"sent1", kStateSent}, {"in2"}, {"junk1", kStateJunk}, {"sent2", kStateSent}});
  model.selectFolder(kStateInbox);
  EXPECT_EQ(column(kColSubject), (std::vector<std::string>{"in2", "in1"}));
  EXPECT_EQ(column(kColDate), (std::vector<std::string>(2, "2013/01/15 10:00:00")));
  EXPECT_EQ(column(kColState), (std::vector<std::string>(2, "1")));
  model.selectFolder(kStateSent);
  EXPECT_EQ(column(kColSubject), (std::vector<std::string>{"sent2", "sent1"}));
  EXPECT_EQ(column(kColDate), (std::vector<std::string>(2, "Tue, 15 Jan 2013 10:00:00 +0900")));
  model.selectFolder(kStateTrash);
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_TRUE(model.hasColumns());
  model.selectFolder(kFolderRoot);
  EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(MailFolderModelTest, HeaderSortsNumberNumericallyAndTextWithoutCaseAlternatingDirection) {
  std::vector<Mail> mails;
  for (const char* s : {"banana", "Apple", "cherry", "apple2", "Banana2", "d", "e", "f", "g", "h"}) mails.push_back({s});
  store(mails);
  model.selectFolder(kStateInbox);  // newest first; the next click sorts ascending
  EXPECT_EQ(column(kColId).front(), "10");
  EXPECT_FALSE(model.nextSortDescending());
  model.sortBy(kColId);
  EXPECT_EQ(column(kColId), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
  model.sortBy(kColId);
  EXPECT_EQ(column(kColId).front(), "10");
  model.sortBy(kColSubject);  // ascending again
  EXPECT_EQ(column(kColSubject), (std::vector<std::string>{"Apple", "apple2", "banana", "Banana2", "cherry", "d", "e",
                                                           "f", "g", "h"}));
}

TEST_F(MailFolderModelTest, SortKeepsTheSelectionOnItsMessage) {
  store({{"b"}, {"a"}, {"c"}});
  model.selectFolder(kStateInbox);  // c a b
  bool written = false;
  ASSERT_TRUE(model.click(1, written));  // "a"
  model.sortBy(kColSubject);             // a b c
  EXPECT_EQ(model.currentRow(), 0);
  EXPECT_EQ(model.lastClicked(), 0);
  EXPECT_EQ(model.text(model.moveToTrash(), kColSubject), "b");  // "a" left, "b" moved up
  EXPECT_EQ(db("select subject from MailTbl where state='4';"), (std::vector<std::string>{"a"}));
}

TEST_F(MailFolderModelTest, ClickMarksAnUnreadRowReadOnceAndWritesTheMessage) {
  store({{"old", kStateInbox, "x", "0"}, {"new"}});
  model.selectFolder(kStateInbox);
  bool written = false;
  ASSERT_TRUE(model.click(0, written));
  EXPECT_TRUE(written);
  EXPECT_EQ(model.text(0, kColRead), "0");
  EXPECT_EQ(db("select read from MailTbl where id=2;"), (std::vector<std::string>{"0"}));
  EXPECT_EQ(mimeData(), "Subject: new\r\n\r\nbody of new");
  EXPECT_EQ(model.selectedFrom(), "from-new");
  EXPECT_EQ(model.selectedTo(), "to-new");
  // The list says read now: a second click issues no update.
  db("update MailTbl set read='1' where id=2;");
  model.click(0, written);
  EXPECT_EQ(db("select read from MailTbl where id=2;"), (std::vector<std::string>{"1"}));
  model.click(1, written);
  EXPECT_EQ(mimeData(), "Subject: old\r\n\r\nbody of old");
}

TEST_F(MailFolderModelTest, ClickWithoutATempFolderStillMarksReadButWritesNothing) {
  store({{"m"}});
  fs::remove_all(dir / "temp");
  model.selectFolder(kStateInbox);
  bool written = true;
  EXPECT_TRUE(model.click(0, written));
  EXPECT_FALSE(written);
  EXPECT_EQ(db("select read from MailTbl;"), (std::vector<std::string>{"0"}));
}

TEST_F(MailFolderModelTest, RootAndOutsideTheRowsIgnoreClicks) {
  store({{"m"}});
  model.selectFolder(kFolderRoot);
  bool written = false;
  EXPECT_FALSE(model.click(0, written));
  EXPECT_EQ(model.rightClick(0), 0);
  model.selectFolder(kStateInbox);
  EXPECT_FALSE(model.click(1, written));
  EXPECT_FALSE(model.click(-1, written));
  EXPECT_EQ(db("select read from MailTbl;"), (std::vector<std::string>{"1"}));
}

TEST_F(MailFolderModelTest, KeysMoveTheSelectionAndShowWithoutMarkingRead) {
  store({{"a"}, {"b"}, {"c"}});
  model.selectFolder(kStateInbox);  // c b a
  const struct {
    ListKey key;
    int row;
    const char* shown;
  } steps[] = {{ListKey::Down, 0, "c"}, {ListKey::Down, 1, "b"}, {ListKey::End, 2, "a"}, {ListKey::Down, 2, "a"},
               {ListKey::Up, 1, "b"},   {ListKey::Home, 0, "c"}, {ListKey::Up, 0, "c"}};
  for (const auto& step : steps) {
    EXPECT_TRUE(model.key(step.key));
    EXPECT_EQ(model.currentRow(), step.row);
    EXPECT_EQ(mimeData(), std::string("Subject: ") + step.shown + "\r\n\r\nbody of " + step.shown);
    EXPECT_EQ(model.selectedFrom(), std::string("from-") + step.shown);
  }
  fs::remove(dir / "temp/mimedata.txt");
  EXPECT_FALSE(model.key(ListKey::PageDown));
  EXPECT_FALSE(model.key(ListKey::PageUp));
  EXPECT_FALSE(fs::exists(dir / "temp/mimedata.txt"));
  EXPECT_EQ(db("select count(*) from MailTbl where read='1';"), (std::vector<std::string>{"3"}));
}

TEST_F(MailFolderModelTest, TrashThenBackToTheInboxReturnsWithStateOne) {
  store({{"m"}, {"keep"}});
  model.selectFolder(kStateInbox);  // keep m
  model.rightClick(1);
  EXPECT_EQ(model.moveToTrash(), 1);
  EXPECT_EQ(column(kColSubject), (std::vector<std::string>{"keep"}));
  model.selectFolder(kStateTrash);
  model.rightClick(0);
  EXPECT_EQ(model.backToInbox(), 0);
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(db("select state from MailTbl where subject='m';"), (std::vector<std::string>{"1"}));
  // From the inbox "back to the inbox" does nothing.
  model.selectFolder(kStateInbox);
  model.rightClick(0);
  EXPECT_EQ(model.backToInbox(), -1);
  EXPECT_EQ(model.rowCount(), 2);
}

TEST_F(MailFolderModelTest, DeleteOneAndWholeFolders) {
  store({{"j1", kStateJunk}, {"j2", kStateJunk}, {"t1", kStateTrash}, {"in"}});
  model.selectFolder(kStateInbox);
  model.rightClick(0);
  EXPECT_EQ(model.deleteOne(), 0);
  EXPECT_EQ(db("select count(*) from MailTbl where subject='in';"), (std::vector<std::string>{"0"}));
  EXPECT_EQ(model.deleteOne(), -1);  // nothing remembered any more

  model.selectFolder(kStateJunk);
  EXPECT_TRUE(model.deleteFolder(kStateJunk));
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_FALSE(model.hasColumns());
  EXPECT_EQ(db("select subject from MailTbl;"), (std::vector<std::string>{"t1"}));
  // The trash emptied while the junk folder is shown leaves the list alone.
  model.selectFolder(kStateJunk);
  EXPECT_TRUE(model.deleteFolder(kStateTrash));
  EXPECT_TRUE(model.hasColumns());
  EXPECT_EQ(db("select count(*) from MailTbl;"), (std::vector<std::string>{"0"}));
  EXPECT_FALSE(model.deleteFolder(kStateInbox));
}

TEST(MailFolderMenusTest, EachFolderHasItsMenus) {
  const struct {
    int folder, list, tree;
  } cases[] = {{kFolderRoot, 0, 0},
               {kStateInbox, kMenuListMail, 0},
               {kStateSent, kMenuListMail, 0},
               {kStateJunk, kMenuListJunk, kMenuTreeJunk},
               {kStateTrash, kMenuListTrash, kMenuTreeTrash}};
  for (const auto& c : cases) {
    EXPECT_EQ(listMenuFor(c.folder), c.list) << c.folder;
    EXPECT_EQ(treeMenuFor(c.folder), c.tree) << c.folder;
  }
  const auto ids = [](int menu) {
    std::vector<int> out;
    for (const MenuItem& item : contextMenuItems(menu)) out.push_back(item.id);
    return out;
  };
  EXPECT_EQ(ids(kMenuListMail), (std::vector<int>{kCmdMoveToTrash, kCmdDeleteRow, 0}));
  EXPECT_EQ(ids(kMenuListJunk), (std::vector<int>{kCmdBackToInbox, kCmdDeleteRow, 0}));
  EXPECT_EQ(ids(kMenuListTrash), ids(kMenuListJunk));
  EXPECT_EQ(ids(kMenuTreeJunk), (std::vector<int>{kCmdDeleteJunk, 0}));
  EXPECT_EQ(ids(kMenuTreeTrash), (std::vector<int>{kCmdDeleteTrash, 0}));
  EXPECT_EQ(ids(kMenuAttachments), (std::vector<int>{kCmdSaveAttachment, kCmdSaveAttachmentAsIs, 0}));
}

// The hits of a search: rows from several folders in the list at once,
// each naming its folder, shown and clicked like any folder's rows.
TEST_F(MailFolderModelTest, SearchRowsFromSeveralFoldersAreListedAndShown) {
  store({Mail("in", kStateInbox), Mail("out", kStateSent, "2013/01/16 09:00:00", "1"), Mail("junk", kStateJunk)});
  std::vector<MailListRow> rows;
  for (const std::int64_t id : {2, 1}) rows.push_back(*doc.ListRow(id));
  EXPECT_FALSE(doc.ListRow(99));
  model.showRows(rows);
  EXPECT_EQ(model.folder(), kFolderSearch);
  EXPECT_EQ(column(kColSubject), (std::vector<std::string>{"out", "in"}));
  EXPECT_EQ(column(kColState), (std::vector<std::string>{localFromUtf8("送信済みトレイ"), localFromUtf8("受信トレイ")}));
  // Each row's date in its own folder's form.
  EXPECT_EQ(column(kColDate), (std::vector<std::string>{"2013/01/16 09:00:00", "2013/01/15 10:00:00"}));
  EXPECT_EQ(listMenuFor(model.folder()), 0);

  bool written = false;
  ASSERT_TRUE(model.click(0, written));
  EXPECT_TRUE(written);
  EXPECT_EQ(mimeData(), "Subject: out\r\n\r\nbody of out");
  EXPECT_EQ(model.selectedState(), kStateSent);
  EXPECT_EQ(model.selectedFrom(), "from-out");
  // The click marked it read (the column holds 0 for read).
  EXPECT_EQ(db("select read from MailTbl where id=2"), (std::vector<std::string>{"0"}));
}

}  // namespace
}  // namespace zuv::test
