// The address book window's model without a window: new-row pending rule,
// registering a new row with its id, next/previous clamping, the delete flow
// with its messages, and the header sort, on a real AddrTbl.
#include <gtest/gtest.h>

#include "core/address_book_model.h"
#include "core/mail_store.h"
#include "platform/local_encoding.h"
#include "store_fixture.h"

namespace zuv::test {
namespace {

class AddressBookModelTest : public StoreTest {
 protected:
  AddressRow formWith(const std::string& name, const std::string& address) {
    AddressRow row = doc.CurrentAddressRow();
    row.set(kAddrName, name);
    row.set(kAddrAddress, address);
    return row;
  }
  void add(const std::string& name, const std::string& address) {
    ASSERT_TRUE(model.newRow());
    model.registerForm(formWith(name, address));
  }

  CSQMailBoxDoc doc{settings, ui};
  AddressBookModel model{doc, ui};
};

TEST_F(AddressBookModelTest, NewRowWaitsForRegistrationAndRegistrationWritesTheId) {
  model.load();
  EXPECT_TRUE(model.newRow());
  EXPECT_FALSE(model.newRow());
  EXPECT_EQ(model.rowCount(), 1);
  EXPECT_EQ(model.text(0, kAddrListIdColumn), "");
  model.registerForm(formWith(localFromUtf8("山田"), "y@x"));
  EXPECT_EQ(model.text(0, kAddrListIdColumn), "1");
  EXPECT_EQ(query(addressDb, "select id,name,address from AddrTbl"),
            (std::vector<std::string>{"1|" + localFromUtf8("山田") + "|y@x"}));
  EXPECT_TRUE(model.newRow());
  EXPECT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.currentIndex(), 1);
}

TEST_F(AddressBookModelTest, LoadSelectAndClampAtTheEnds) {
  add("a", "a@x");
  add("b", "b@x");
  AddressBookModel fresh{doc, ui};
  fresh.load();
  EXPECT_EQ(fresh.rowCount(), 2);
  EXPECT_EQ(fresh.currentIndex(), -1);
  EXPECT_TRUE(fresh.selectNext());
  EXPECT_EQ(doc.CurrentAddressRow().get(kAddrName), "a");
  EXPECT_TRUE(fresh.selectNext());
  EXPECT_FALSE(fresh.selectNext());
  EXPECT_EQ(fresh.currentIndex(), 1);
  EXPECT_TRUE(fresh.selectPrevious());
  EXPECT_FALSE(fresh.selectPrevious());
  EXPECT_FALSE(fresh.select(5));
  EXPECT_EQ(fresh.currentIndex(), 0);
}

TEST_F(AddressBookModelTest, DeleteFlow) {
  add("a", "a@x");
  add("b", "b@x");
  add("c", "c@x");
  EXPECT_FALSE(model.deleteClicked());
  model.click(2, /*leftButton=*/false);
  EXPECT_FALSE(model.deleteClicked());
  model.click(1, true);
  ui.answers = {Answer::Cancel, Answer::Ok};
  EXPECT_FALSE(model.deleteClicked());
  EXPECT_TRUE(model.deleteClicked());
  ASSERT_EQ(ui.messages.size(), 4u);
  EXPECT_EQ(ui.messages[0].text, "Line is not selected.");
  EXPECT_EQ(ui.messages[1].text, "Line is not selected.");
  EXPECT_EQ(ui.messages[2].text, "Line 1 is selected.\n\nSelected row will be deleted.");
  EXPECT_EQ(ui.messages[2].caption, "Warning");
  EXPECT_EQ(ui.messages[2].buttons, Buttons::OkCancel);
  EXPECT_EQ(query(addressDb, "select name from AddrTbl"), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(model.rowCount(), 2);
  EXPECT_FALSE(model.lineSelected());
  EXPECT_FALSE(model.deleteClicked());
}

TEST_F(AddressBookModelTest, SortAlternatesAndIgnoresCaseOfSingleByteLettersOnly) {
  for (const char* name : {"bob", "Alice", "alan", "BOB2"}) add(name, "x");
  model.sortBy(0);
  std::vector<std::string> names;
  for (int i = 0; i < model.rowCount(); ++i) names.push_back(model.text(i, 0));
  EXPECT_EQ(names, (std::vector<std::string>{"alan", "Alice", "bob", "BOB2"}));
  model.sortBy(0);
  names.clear();
  for (int i = 0; i < model.rowCount(); ++i) names.push_back(model.text(i, 0));
  EXPECT_EQ(names, (std::vector<std::string>{"BOB2", "bob", "Alice", "alan"}));
}

TEST(CompareLocalNoCase, DoubleByteAware) {
  struct Case {
    std::string a, b;
    int expected;
  } cases[] = {
      {"abc", "ABC", 0},
      {"abc", "abd", -1},
      {"ab", "abc", -1},
      // 0x82 0x60 (full-width A) and 0x82 0x81 (full-width a) are not folded
      // together, and their trail bytes are not taken for letters.
      {"\x82\x60", "\x82\x81", -1},
      // The trail byte 0x5A ('Z') of a double-byte character is not folded to 'z'.
      {"\x83\x5A", "\x83\x7A", -1},
      {localFromUtf8("山田"), localFromUtf8("山田"), 0},
      {"z", localFromUtf8("あ"), -1},
  };
  for (const auto& c : cases) {
    const int r = compareLocalNoCase(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.expected) << c.a << " / " << c.b;
    const int back = compareLocalNoCase(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.expected);
  }
}

}  // namespace
}  // namespace zuv::test
