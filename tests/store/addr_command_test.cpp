// `zuv addr` run as a program in a temporary start directory: what it
// prints, what it changes in AddrTbl and what it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "store_fixture.h"
#include "support/tool_run.h"

namespace zuv::test {
namespace {

namespace fs = std::filesystem;

// A row as `list` prints it: the id, then the 24 columns.
std::string line(const std::string& id, const std::vector<std::pair<int, std::string>>& fields) {
  std::vector<std::string> columns(24);
  for (const auto& [column, value] : fields) columns.at(column - 1) = value;
  std::string out = id;
  for (const auto& c : columns) out += "\t" + c;
  return out + "\n";
}

class AddrCommand : public StoreTest {
 protected:
  ToolResult zuv(const std::vector<std::string>& args) {
    std::vector<std::string> all{"addr"};
    all.insert(all.end(), args.begin(), args.end());
    return runTool(binPath("zuv"), all, dir.path());
  }
};

TEST_F(AddrCommand, AddListUpdateFindAndDelete) {
  ToolResult r = zuv({"add", "--name", "山田 太郎", "--address", "taro@example.jp", "--ecprg1", "serpent-seal",
                      "--eckey1", ".\\keys\\taro.key", "--dckey5", "x'; DROP TABLE AddrTbl; --", "--notes",
                      "一行目\r\n二行目\tタブ"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1\n");
  ASSERT_EQ(zuv({"add", "--address", "hanako@example.jp"}).out, "2\n");

  const std::string taro = line("1", {{1, "山田 太郎"},
                                      {2, "taro@example.jp"},
                                      {4, "serpent-seal"},
                                      {5, ".\\keys\\taro.key"},
                                      {23, "x'; DROP TABLE AddrTbl; --"},
                                      {24, "一行目\\r\\n二行目\\tタブ"}});
  EXPECT_EQ(zuv({"list"}).out, taro + line("2", {{2, "hanako@example.jp"}}));
  // CP932 bytes in the table, not UTF-8.
  EXPECT_EQ(query(addressDb, "select hex(name) from AddrTbl where id=1"), std::vector<std::string>{"8E5293632091BE9859"});

  // update changes only the fields it is given.
  r = zuv({"update", "2", "--name", "花子", "--org", "O'Reilly"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string hanako = line("2", {{1, "花子"}, {2, "hanako@example.jp"}, {3, "O'Reilly"}});
  EXPECT_EQ(zuv({"list"}).out, taro + hanako);

  r = zuv({"find", "Hanako <hanako@example.jp>"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, hanako);

  ASSERT_EQ(zuv({"delete", "1"}).status, 0);
  ASSERT_EQ(zuv({"compact"}).status, 0);
  EXPECT_EQ(zuv({"list"}).out, hanako);
}

// A key path longer than the form's fields, written by other means, is kept
// whole by an update of another field.
TEST_F(AddrCommand, UpdateKeepsColumnsItIsNotGiven) {
  ASSERT_EQ(zuv({"add", "--address", "taro@example.jp"}).status, 0);
  const std::string longKey = ".\\keys\\" + std::string(90, 'k') + ".key";
  query(addressDb, "update AddrTbl set eckey1 = '" + longKey + "', name = '" + std::string(30, 'n') + "'");
  const ToolResult r = zuv({"update", "1", "--org", "Zuvenna"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(query(addressDb, "select name, org, eckey1 from AddrTbl"),
            std::vector<std::string>{std::string(30, 'n') + "|Zuvenna|" + longKey});
}

TEST_F(AddrCommand, FindReportsSeveralMatchesAndNone) {
  zuv({"add", "--name", "one", "--address", "same@example.jp"});
  zuv({"add", "--name", "two", "--address", "same@example.jp"});
  ToolResult r = zuv({"find", "same@example.jp"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, line("2", {{1, "two"}, {2, "same@example.jp"}}));
  EXPECT_EQ(r.err, "zuv addr: 2 rows match; the last one is used\n");

  r = zuv({"find", "Nobody <nobody@example.jp>"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "zuv addr: no row with address nobody@example.jp\n");
}

struct RefusalCase {
  std::string name;
  std::vector<std::string> args;
  int status;
  std::string err;  // the first line of standard error
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class AddrRefusal : public AddrCommand, public testing::WithParamInterface<RefusalCase> {};

TEST_P(AddrRefusal, ChangesNothing) {
  ASSERT_EQ(zuv({"add", "--name", "keep"}).status, 0);
  const std::string before = zuv({"list"}).out;
  const RefusalCase& c = GetParam();
  const ToolResult r = zuv(c.args);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.err + "\n");
  EXPECT_EQ(zuv({"list"}).out, before);
}

INSTANTIATE_TEST_SUITE_P(
    Addr, AddrRefusal,
    testing::Values(
        RefusalCase{"NameOf21Bytes", {"add", "--name", std::string(21, 'n')}, 1,
                    "zuv addr: --name is longer than 20 bytes in CP932 (a Japanese character takes 2)"},
        RefusalCase{"KeyOf41Bytes", {"update", "1", "--eckey3", std::string(41, 'k')}, 1,
                    "zuv addr: --eckey3 is longer than 40 bytes in CP932 (a Japanese character takes 2)"},
        RefusalCase{"ElevenKanji", {"add", "--org", "一二三四五六七八九十百"}, 1,
                    "zuv addr: --org is longer than 20 bytes in CP932 (a Japanese character takes 2)"},
        RefusalCase{"NoCp932Form", {"add", "--name", "😀"}, 1, "zuv addr: --name: a character has no CP932 form"},
        RefusalCase{"UnknownField", {"add", "--id", "5"}, 2, "zuv addr: unknown field --id"},
        RefusalCase{"MissingRow", {"update", "99", "--name", "x"}, 1, "zuv addr: no row with id 99"},
        RefusalCase{"DeleteMissingRow", {"delete", "99"}, 1, "zuv addr: no row with id 99"},
        RefusalCase{"IdNotANumber", {"delete", "1;"}, 2, "zuv addr: ID must be a row number, not '1;'"},
        RefusalCase{"UpdateWithoutId", {"update", "--name", "x"}, 2, "zuv addr: wrong number of arguments"},
        RefusalCase{"OptionOnList", {"list", "--name", "x"}, 2, "zuv addr: no options here"},
        RefusalCase{"UnknownSubcommand", {"remove", "1"}, 2, "zuv addr: unknown subcommand 'remove'"}),
    [](const auto& info) { return info.param.name; });

TEST_F(AddrCommand, LimitsCountCp932Bytes) {
  // Ten kanji are 20 bytes: the most a name may hold.
  const ToolResult r = zuv({"add", "--name", "一二三四五六七八九十"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(zuv({"list"}).out, line("1", {{1, "一二三四五六七八九十"}}));
}

TEST_F(AddrCommand, AMissingAddressFolderIsReported) {
  fs::remove_all(dir / "address");
  const ToolResult r = zuv({"list"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "[] Can't open Address Book.\n");
  EXPECT_FALSE(fs::exists(dir / "address"));
}

}  // namespace
}  // namespace zuv::test
