// In-page encryption of a web-mail compose area and the encrypted web-mail
// display, over a real address book and a real two-stage cascade.
#include <gtest/gtest.h>

#include "cloud/web_mail.h"
#include "crypt/encrypted_display.h"
#include "platform/local_encoding.h"
#include "support/start_dir.h"
#include "web_fixture.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;
using test::kPartnerAddress;

const std::string kTyped = "こんにちは～ ①番の件です。\nsecond line";
const std::string kInstruction = "(ツール　ヤフーメールの表示　をクリックして)\n\n 添付ファイル(mdata05.bmp)を良く見てね。";
const std::string kNotRegistered = "受信者のアドレス帳への登録が無いので、\n\n暗号化はされません。";

std::string u(const std::string& utf8) { return localFromUtf8(utf8); }

class WebMailTest : public testing::Test {
 protected:
  ComposePage page(const std::string& to = std::string("Partner <") + kPartnerAddress + ">") const {
    return {u(to), u(kTyped)};
  }
  WebEncryptOutcome answer(const ComposePage& p) {
    return AnswerComposeDoubleClick(*doc, cascade, p, [&](const std::string& text) {
      replaced.push_back(text);
      shownBeforeReplace = ui.messages.size();
    }, ui);
  }
  std::vector<std::pair<std::string, std::string>> shown() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& m : ui.messages) out.emplace_back(utf8FromLocal(m.text), utf8FromLocal(m.caption));
    return out;
  }

  test::TempDir dir;
  test::ScopedStartDir start{dir.path()};
  test::WebStartDir web{dir.path()};
  RecordingUi ui;
  std::unique_ptr<CSQMailBoxDoc> doc = web.openDoc(ui);
  CipherCascade cascade{web.settings, ui};
  std::vector<std::string> replaced;
  std::size_t shownBeforeReplace = 0;
};

TEST_F(WebMailTest, YesEncryptsForTheRecipientAndReplacesTheComposeArea) {
  ui.answers = {Answer::Yes};
  ASSERT_EQ(answer(page()), WebEncryptOutcome::Encrypted);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"暗号化しますか？", "暗号化"},
      {kTyped, "compose_editorArea"},
      {"メールの内容を変更しました。", "OK"},
      {"暗号化終了\n\n WebEncryptフォルダー内の\n mdata05.bmp ファイルを添付して、\n送信して下さい。", "暗号化終了"}};
  EXPECT_EQ(shown(), expected);
  EXPECT_EQ(ui.messages[0].buttons, Buttons::YesNo);
  ASSERT_EQ(replaced, std::vector<std::string>{u(kInstruction)});
  EXPECT_EQ(shownBeforeReplace, 2u) << "the page changes before it says so";

  // The recipient's own tools, run by hand, give back what was typed.
  const auto plain = web.openByHand(dir / "WebEncrypt" / "mdata05.bmp");
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, u(kTyped));
  const test::Bytes compose = test::readFile(dir / "temp" / "mdata05.bmp");
  EXPECT_EQ(std::string(compose.begin(), compose.end()), *plain);
  EXPECT_EQ(fs::status(dir / "WebEncrypt" / "mdata05.bmp").permissions() & fs::perms::others_read, fs::perms::none);
  for (int k = 0; k <= kCipherStages; ++k) EXPECT_TRUE(fs::is_empty(dir / ("ecws/ec" + std::to_string(k))));
}

TEST_F(WebMailTest, NoTouchesNothing) {
  ui.answers = {Answer::No};
  EXPECT_EQ(answer(page()), WebEncryptOutcome::Declined);
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_TRUE(replaced.empty());
  EXPECT_FALSE(fs::exists(dir / "temp" / "mdata05.bmp"));
  EXPECT_TRUE(fs::is_empty(dir / "WebEncrypt"));
}

TEST_F(WebMailTest, RefusedRunsLeaveThePageAndSayWhy) {
  struct Case {
    const char* name;
    ComposePage page;
    std::vector<std::string> texts;  // after the question
    bool composeWritten;
  };
  const std::string unknown = "受信者がアドレス帳に設定されていません。\n暗号化ソフトが利用できません。";
  const Case cases[] = {
      {"no row", page("Stranger <stranger@example.com>"), {kTyped, unknown, kNotRegistered}, true},
      {"empty recipient", page(""), {kTyped, unknown, kNotRegistered}, true},
      {"no to element", {std::nullopt, u(kTyped)}, {kNotRegistered}, false},
      {"no compose element", {u(kPartnerAddress), std::nullopt}, {kNotRegistered}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir / "temp" / "mdata05.bmp");
    ui.messages.clear();
    ui.answers = {Answer::Yes};
    EXPECT_EQ(answer(c.page), WebEncryptOutcome::Refused);
    std::vector<std::string> texts;
    for (std::size_t i = 1; i < ui.messages.size(); ++i) texts.push_back(utf8FromLocal(ui.messages[i].text));
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(utf8FromLocal(ui.messages.back().caption), "暗号化失敗");
    EXPECT_TRUE(replaced.empty());
    EXPECT_EQ(fs::exists(dir / "temp" / "mdata05.bmp"), c.composeWritten);
    EXPECT_TRUE(fs::is_empty(dir / "WebEncrypt"));
  }
}

// A tool that writes nothing: the earlier run's cipher file is gone rather
// than left to be attached as this one, and the user hears of it.
TEST_F(WebMailTest, AFailedCascadeLeavesNoOlderResult) {
  test::WebStartDir::addRow(*doc, "broken@example.com", true, "missing-tool");
  test::writeText(dir / "WebEncrypt" / "mdata05.bmp", "an earlier message");
  ui.answers = {Answer::Yes};
  EXPECT_EQ(answer(page("broken@example.com")), WebEncryptOutcome::NoResult);
  EXPECT_FALSE(fs::exists(dir / "WebEncrypt" / "mdata05.bmp"));
  EXPECT_TRUE(replaced.empty());
  EXPECT_EQ(utf8FromLocal(ui.messages.back().caption), "暗号化失敗");
  EXPECT_NE(utf8FromLocal(ui.messages.back().text).find("暗号化できませんでした"), std::string::npos);
}

TEST(DoubleClickFlagTest, OneDoubleClickAnswersOneEventOtherThanNavigateComplete) {
  DoubleClickFlag flag;
  EXPECT_FALSE(flag.consume(BrowserEvent::Other)) << "clear at start";
  flag.set();
  flag.set();
  EXPECT_FALSE(flag.consume(BrowserEvent::NavigateComplete));
  EXPECT_TRUE(flag.isSet());
  EXPECT_TRUE(flag.consume(BrowserEvent::Other));
  EXPECT_FALSE(flag.consume(BrowserEvent::Other)) << "asking again needs a new double-click";
}

class WebMailDisplayTest : public WebMailTest {
 protected:
  // Encrypts `text` for the partner as the sender's page would, and keeps
  // the cipher file under `name`.
  fs::path sealed(const std::string& text, const std::string& name) {
    ui.answers = {Answer::Yes};
    ComposePage p = page();
    p.compose = u(text);
    EXPECT_EQ(answer(p), WebEncryptOutcome::Encrypted);
    fs::create_directories(dir / "saved" / name);
    const fs::path kept = dir / "saved" / name / "mdata05.bmp";
    fs::copy_file(dir / "WebEncrypt" / "mdata05.bmp", kept);
    ui.messages.clear();
    return kept;
  }
  std::optional<std::string> show(const std::vector<fs::path>& files, const std::string& address = kPartnerAddress) {
    std::vector<std::string> paths;
    for (const fs::path& f : files) paths.push_back(f.string());
    return ShowEncryptedWebMail(*doc, cascade, paths, address, ui);
  }
};

TEST_F(WebMailDisplayTest, ThreeFilesShowTheThird) {
  const std::vector<fs::path> files = {sealed("一通目", "1"), sealed("二通目", "2"), sealed("三通目～①", "3")};
  const auto body = show(files);
  ASSERT_EQ(body, std::optional<std::string>(".\\temp\\bodydata.txt"));
  EXPECT_TRUE(ui.messages.empty());
  const std::string third = u("三通目～①");
  EXPECT_EQ(test::readFile(dir / "temp" / "bodydata.txt"), test::Bytes(third.begin(), third.end()));
  for (int k = 0; k <= kCipherStages; ++k) EXPECT_TRUE(fs::is_empty(dir / ("dcws/dc" + std::to_string(k))));
}

TEST_F(WebMailDisplayTest, FailuresShowNothingOld) {
  const fs::path good = sealed("本文", "1");
  test::writeText(dir / "short.bmp", "xy");
  struct Case {
    const char* name;
    std::vector<fs::path> files;
    std::string address;
    std::string told;
  };
  const Case cases[] = {
      {"nothing selected", {}, kPartnerAddress, "復号化するファイル(mdata05.bmp)が \n選択されていません。"},
      {"unknown sender", {good}, "nobody@example.com", "送信者のアドレスに誤りがあります。\n復号化ソフトが利用できません。"},
      {"last entry gives nothing", {good, dir / "short.bmp"}, kPartnerAddress, kDecryptFailedText},
      {"missing file", {dir / "gone.bmp"}, kPartnerAddress, kDecryptFailedText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::writeText(dir / "temp" / "bodydata.txt", "an older message");
    ui.messages.clear();
    EXPECT_FALSE(show(c.files, c.address));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(utf8FromLocal(ui.messages[0].text), c.told);
    const bool cascadeRan = c.told == kDecryptFailedText;
    EXPECT_EQ(fs::exists(dir / "temp" / "bodydata.txt"), !cascadeRan);
  }
}

}  // namespace
}  // namespace zuv
