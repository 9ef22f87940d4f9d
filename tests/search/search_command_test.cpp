// `zuv search` run for real in a start directory made by `zuv init`, on
// messages imported with `zuv import`: the lines it prints, the folder and
// limit options, the index it leaves beside the mail database.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace zuv::test {
namespace {

const std::filesystem::path kMessages = std::filesystem::path(ZUV_TEST_DATA_DIR) / "search";

class SearchCommand : public testing::Test {
 protected:
  SearchCommand() {
    EXPECT_EQ(zuv({"init"}).status, 0);
    for (const char* file : {"jis.eml", "utf8_base64.eml", "html.eml"}) {
      std::filesystem::copy_file(kMessages / file, dir / file);
      EXPECT_EQ(zuv({"import", file}).status, 0);
    }
  }
  ToolResult zuv(const std::vector<std::string>& args) { return runTool(binPath("zuv"), args, dir.path()); }
  TempDir dir;
};

TEST_F(SearchCommand, PrintsOneLinePerHitNewestFirst) {
  const ToolResult found = zuv({"search", "会議資料"});
  ASSERT_EQ(found.status, 0) << found.err;
  // The snippet: 20 characters before the first match, 40 after, folded.
  EXPECT_EQ(found.out,
            "1\tinbox\tMon, 07 Dec 2026 10:00:00 +0900\tTanaka Taro <tanaka@example.jp>\t見積書の送付について\t"
            "ki@example.jp 東京都港区の会議資料をお送りします。来週の打ち合わせ~よろしくお願いいたします。\n");
  const ToolResult all = zuv({"search", "suzuki", "--limit", "2"});
  EXPECT_EQ(all.out.substr(0, 2), "3\t");
  EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'), 2);
  EXPECT_EQ(zuv({"search", "suzuki", "--folder", "sent"}).out, "");
  EXPECT_EQ(zuv({"search", "存在しない"}).out, "");

  struct stat st {};
  ASSERT_EQ(::stat((dir / "mailbox/sqmail.index.db").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u);
  const ToolResult stats = zuv({"search", "--stats"});
  EXPECT_EQ(stats.status, 0);
  EXPECT_NE(stats.out.find("messages 3 (encrypted, headers only: 0)"), std::string::npos) << stats.out;
}

TEST_F(SearchCommand, WrongWordsAreUsageErrors) {
  EXPECT_EQ(zuv({"search"}).status, 2);
  EXPECT_EQ(zuv({"search", "x", "--folder", "outbox"}).status, 2);
  EXPECT_EQ(zuv({"search", "x", "--limit", "-1"}).status, 2);
}

}  // namespace
}  // namespace zuv::test
