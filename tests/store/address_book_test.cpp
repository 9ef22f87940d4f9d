// The address book: the address taken out of a From/To text, the lookup
// that fills the current row, the held field sizes, and the insert / update /
// delete / compact statements on a real AddrTbl.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/mail_store.h"
#include "platform/local_encoding.h"
#include "store_fixture.h"

namespace zuv::test {
namespace {

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct TextCase {
  std::string input;  // UTF-8
  std::string expected;
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << '"' << c.input << "\" -> \"" << c.expected << '"'; }

class AddressExtraction : public testing::TestWithParam<TextCase> {};

TEST_P(AddressExtraction, TakesTheAddressOutOfTheText) {
  EXPECT_EQ(ExtractAddress(localFromUtf8(GetParam().input)), localFromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Address, AddressExtraction,
    testing::Values(TextCase{"Taro Yamada <taro@example.jp>", "taro@example.jp"},
                    TextCase{"\"山田 太郎\" <taro@example.jp>", "taro@example.jp"},
                    TextCase{"taro@example.jp (Taro Yamada)", "Taro Yamada"},
                    TextCase{"(taro@example.jp)", "taro@example.jp"},
                    TextCase{"Name <a@b.jp> (comment)", "a@b.jp"},      // "<" wins over "("
                    TextCase{" \t taro@example.jp ", "taro@example.jp "},  // only leading blanks go
                    TextCase{"<taro@example.jp", "taro@example.jp"},    // no ">": the rest
                    TextCase{"a>b <c@d.jp>", ""},                       // first ">" before "<"
                    TextCase{"<a@b.jp> <c@d.jp>", "a@b.jp"},
                    TextCase{"", ""},
                    TextCase{"<" + repeat("a", 300) + ">", repeat("a", 255)},
                    TextCase{"<b" + repeat("あ", 200) + ">", "b" + repeat("あ", 127)}));

struct FitCase {
  std::string input;  // UTF-8
  std::size_t maxBytes;
  std::string expected;
};
void PrintTo(const FitCase& c, std::ostream* os) { *os << '"' << c.input << "\" in " << c.maxBytes; }

class FieldFit : public testing::TestWithParam<FitCase> {};

TEST_P(FieldFit, CutsAtACharacterBoundary) {
  EXPECT_EQ(fitLocalField(localFromUtf8(GetParam().input), GetParam().maxBytes), localFromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Address, FieldFit,
                         testing::Values(FitCase{"abcdef", 4, "abcd"}, FitCase{"abc", 4, "abc"},
                                         FitCase{"あいう", 5, "あい"}, FitCase{"aあい", 4, "aあ"},
                                         FitCase{"aあい", 2, "a"}, FitCase{"ｱｲｳｴｵ", 3, "ｱｲｳ"},  // half-width: 1 byte
                                         FitCase{"表ソ", 3, "表"}, FitCase{"x", 0, ""}));

TEST(AddressRowFields, KeepTheHeldSizesAndNameTheStages) {
  AddressRow row;
  for (int c = 0; c < kAddrColumns; ++c) row.set(c, repeat("z", 60));
  for (int c = 0; c < kAddrColumns; ++c) {
    const std::size_t expected = (c == kAddrAddress || c == kAddrNotes || (c >= kAddrEcKey1 && c % 2 == 1)) ? 41 : 21;
    EXPECT_EQ(row.get(c).size(), expected) << addrColumnInfo(c).name;
    EXPECT_EQ(addrColumnInfo(c).entry, c == kAddrId ? 0 : expected - 1) << addrColumnInfo(c).name;
  }
  for (int stage = 1; stage <= kCipherStages; ++stage) {
    const std::string n = std::to_string(stage);
    row.set(kAddrEcPrg1 + 2 * (stage - 1), "ep" + n);
    row.set(kAddrEcKey1 + 2 * (stage - 1), "ek" + n);
    row.set(kAddrDcPrg1 + 2 * (stage - 1), "dp" + n);
    row.set(kAddrDcKey1 + 2 * (stage - 1), "dk" + n);
    EXPECT_EQ(std::string(addrColumnInfo(kAddrEcPrg1 + 2 * (stage - 1)).name), "ecprg" + n);
    EXPECT_EQ(std::string(addrColumnInfo(kAddrDcKey1 + 2 * (stage - 1)).name), "dckey" + n);
  }
  for (int stage = 1; stage <= kCipherStages; ++stage) {
    const std::string n = std::to_string(stage);
    EXPECT_EQ(row.encProgram(stage) + row.encKey(stage) + row.decProgram(stage) + row.decKey(stage),
              "ep" + n + "ek" + n + "dp" + n + "dk" + n);
  }
  row.clear();
  EXPECT_EQ(row, AddressRow());
}

class AddressBookTest : public StoreTest {
 protected:
  // Adds a row the way the address book window does: an empty row, then
  // the values registered into it.
  std::string addRow(const std::string& name, const std::string& address, const std::string& ecprg1 = "") {
    EXPECT_EQ(doc.InsertEmptyAddressRow(), SQLITE_OK);
    AddressRow row;
    row.set(kAddrId, doc.NewRowId());
    row.set(kAddrName, name);
    row.set(kAddrAddress, address);
    row.set(kAddrEcPrg1, ecprg1);
    EXPECT_EQ(doc.UpdateAddressRow(row), SQLITE_OK);
    return doc.NewRowId();
  }

  CSQMailBoxDoc doc{settings, ui};
};

struct LookupCase {
  std::string text;
  int found;
};
void PrintTo(const LookupCase& c, std::ostream* os) { *os << '"' << c.text << "\" finds " << c.found; }

class AddressLookup : public AddressBookTest, public testing::WithParamInterface<LookupCase> {};

TEST_P(AddressLookup, FindsTheRowByTheExtractedAddress) {
  const std::string id = addRow("Taro", "taro@example.jp", "serpent-seal");
  addRow("Other", "other@example.jp");
  EXPECT_EQ(doc.FindAddressRow(localFromUtf8(GetParam().text)), GetParam().found);
  const AddressRow& row = doc.CurrentAddressRow();
  if (GetParam().found) {
    EXPECT_EQ(row.id(), id);
    EXPECT_EQ(row.get(kAddrName), "Taro");
    EXPECT_EQ(row.encProgram(1), "serpent-seal");
  } else {
    EXPECT_EQ(row, AddressRow());
  }
}

INSTANTIATE_TEST_SUITE_P(Address, AddressLookup,
                         testing::Values(LookupCase{"山田 <taro@example.jp>", 1}, LookupCase{"(taro@example.jp)", 1},
                                         LookupCase{"   taro@example.jp", 1}, LookupCase{"taro@example.jp", 1},
                                         LookupCase{"taro@example.jp ", 0}, LookupCase{"TARO@example.jp", 0},
                                         LookupCase{"Taro", 0}));

TEST_F(AddressBookTest, TwoRowsWithOneAddressFillTheRowFromTheLastAndCountBoth) {
  addRow("first", "same@example.jp", "prg-a");
  const std::string second = addRow("second", "same@example.jp");
  EXPECT_EQ(doc.FindAddressRow("same@example.jp"), 2);
  EXPECT_EQ(doc.CurrentAddressRow().id(), second);
  EXPECT_EQ(doc.CurrentAddressRow().get(kAddrName), "second");
  EXPECT_EQ(doc.CurrentAddressRow().encProgram(1), "");  // the last row's empty text, not the first's
}

TEST_F(AddressBookTest, ALookupThatFindsNothingClearsTheRow) {
  addRow("Taro", "taro@example.jp", "serpent-seal");
  ASSERT_EQ(doc.FindAddressRow("taro@example.jp"), 1);
  EXPECT_EQ(doc.FindAddressRow("nobody@example.jp"), 0);
  EXPECT_EQ(doc.CurrentAddressRow(), AddressRow());
}

TEST_F(AddressBookTest, RowsWrittenByOtherMeansAreCutOrSkippedOnRead) {
  const std::string longName = localFromUtf8(repeat("名", 15));          // 30 bytes
  const std::string longKey = localFromUtf8("k" + repeat("鍵", 30));     // 61 bytes
  query(addressDb, "insert into AddrTbl (id, name, address, eckey1, notes) values (7, x'" +
                       toHex(Bytes(longName.begin(), longName.end())) + "', 'long@example.jp', x'" +
                       toHex(Bytes(longKey.begin(), longKey.end())) + "', NULL)");
  // A blob in a text column is no text either.
  query(addressDb, "update AddrTbl set dcprg1 = cast('blob' as blob)");
  query(addressDb, "update AddrTbl set name = cast(name as text), eckey1 = cast(eckey1 as text)");

  ASSERT_EQ(doc.FindAddressRow("long@example.jp"), 1);
  for (const AddressRow& row : {doc.CurrentAddressRow(), doc.ListAddressRows().at(0)}) {
    EXPECT_EQ(row.id(), "7");
    EXPECT_EQ(row.get(kAddrName), localFromUtf8(repeat("名", 10)));  // 20 of the 21 bytes: no half character
    EXPECT_EQ(row.encKey(1), localFromUtf8("k" + repeat("鍵", 20)));  // 41 bytes
    EXPECT_EQ(row.get(kAddrNotes), "");    // NULL
    EXPECT_EQ(row.decProgram(1), "");      // a blob
  }
}

// Blanks before a stored address (written by other means) neither hide the
// row nor keep its stages from serving the address.
TEST_F(AddressBookTest, AnAddressStoredWithLeadingBlanksIsFound) {
  const std::string id = addRow("Taro", "taro@example.jp", "serpent-seal");
  query(addressDb, "update AddrTbl set address = ' \t taro@example.jp' where id = " + id);
  EXPECT_EQ(doc.FindAddressRow("Taro <taro@example.jp>"), 1);
  EXPECT_EQ(doc.CurrentAddressRow().encProgram(1), "serpent-seal");
  EXPECT_TRUE(AddressOccursIn(doc.CurrentAddressRow(), "Taro <taro@example.jp>"));
}

// Only the given columns change, and they are written whole; the others
// keep what they hold, however long.
TEST_F(AddressBookTest, UpdatingFieldsLeavesTheOtherColumnsAlone) {
  const std::string id = addRow("Taro", "taro@example.jp", "serpent-seal");
  const std::string longKey = ".\\keys\\" + repeat("k", 80) + ".key";
  query(addressDb, "update AddrTbl set eckey1 = '" + longKey + "' where id = " + id);
  ASSERT_EQ(doc.UpdateAddressFields(std::stoll(id), {{kAddrName, "Jiro"}, {kAddrOrg, "O'Reilly"}}), SQLITE_OK);
  EXPECT_EQ(query(addressDb, "select name, address, org, ecprg1, eckey1 from AddrTbl where id = " + id),
            std::vector<std::string>{"Jiro|taro@example.jp|O'Reilly|serpent-seal|" + longKey});
  EXPECT_THROW(doc.UpdateAddressFields(1, {{kAddrId, "5"}}), std::out_of_range);
}

// Another connection (a window, another zuv) holding the write lock makes a
// statement wait for it rather than fail.
TEST_F(AddressBookTest, AStatementWaitsForAnotherConnectionsLock) {
  const std::string id = addRow("Taro", "taro@example.jp");
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(addressDb.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "begin immediate; update AddrTbl set notes = 'other';", nullptr, nullptr, nullptr),
            SQLITE_OK);
  std::thread release([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sqlite3_exec(other, "commit;", nullptr, nullptr, nullptr);
  });
  const int rc = doc.UpdateAddressFields(std::stoll(id), {{kAddrName, "Jiro"}});
  release.join();
  sqlite3_close(other);
  EXPECT_EQ(rc, SQLITE_OK);
  EXPECT_EQ(query(addressDb, "select name, notes from AddrTbl where id = " + id), std::vector<std::string>{"Jiro|other"});
}

TEST_F(AddressBookTest, InsertUpdateDeleteAndCompact) {
  EXPECT_FALSE(doc.NewRowPending());
  ASSERT_EQ(doc.InsertEmptyAddressRow(), SQLITE_OK);
  EXPECT_TRUE(doc.NewRowPending());
  EXPECT_EQ(doc.NewRowId(), "1");
  EXPECT_EQ(query(addressDb, "select * from AddrTbl"), std::vector<std::string>{"1" + repeat("|", 24)});

  AddressRow row;
  for (int c = kAddrName; c < kAddrColumns; ++c) row.set(c, std::string(addrColumnInfo(c).name) + "-v");
  row.set(kAddrId, doc.NewRowId());
  ASSERT_EQ(doc.UpdateAddressRow(row), SQLITE_OK);
  EXPECT_FALSE(doc.NewRowPending());

  ASSERT_EQ(doc.InsertEmptyAddressRow(), SQLITE_OK);
  EXPECT_EQ(doc.NewRowId(), "2");
  EXPECT_EQ(doc.ListAddressRows(), (std::vector<AddressRow>{row, [] {
                                      AddressRow empty;
                                      empty.set(kAddrId, "2");
                                      return empty;
                                    }()}));

  // An update of a row that is not there changes nothing, quietly.
  AddressRow ghost = row;
  ghost.set(kAddrId, "99");
  ghost.set(kAddrName, "ghost");
  EXPECT_EQ(doc.UpdateAddressRow(ghost), SQLITE_OK);

  EXPECT_EQ(doc.DeleteAddressRow(2), SQLITE_OK);
  EXPECT_EQ(doc.CompactAddressBook(), SQLITE_OK);
  EXPECT_EQ(doc.ListAddressRows(), std::vector<AddressRow>{row});
  EXPECT_EQ(doc.FindAddressRow("address-v"), 1);
  EXPECT_EQ(doc.CurrentAddressRow(), row);
}

}  // namespace
}  // namespace zuv::test
