// The menus as the real main window shows them: every item's text, id and
// enabled state, and the frame's accelerators.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include "app/command_ids.h"
#include "app/command_table.h"
#include "app/main_window.h"
#include "ui_fixture.h"

namespace zuv::test {
namespace {

// One menu leaf as the menu tests compare it: the chain of popup titles above it, its text
// including any tab and shortcut suffix, its "commandId" property and its enabled state. The
// defaulted equality compares all four fields, so a difference in any one of them fails the
// expectation.
struct Item {
  QString popup;
  QString text;
  int id;
  bool enabled;
  bool operator==(const Item&) const = default;
};

// gtest finds this overload through argument-dependent lookup, so a failing vector comparison
// prints each element as "popup / text id on" or "off" instead of raw bytes.
void PrintTo(const Item& i, std::ostream* os) {
  *os << i.popup.toStdString() << " / " << i.text.toStdString() << " " << i.id << (i.enabled ? " on" : " off");
}

std::vector<Item> shownItems(ui::MainWindow& w) {
  // Enabled states are refreshed first, so the result shows what the user would see right now, not
  // stale flags.
  w.updateCommandStates();
  std::vector<Item> items;
  // std::function lets the lambda call itself for submenus. A nested popup extends the path with
  // "/", so "LARGE" under "Fo&nts" in "表示" is recorded with the popup "表示/Fo&nts".
  std::function<void(const QString&, QMenu*)> walk = [&](const QString& popup, QMenu* menu) {
    for (QAction* a : menu->actions()) {
      // Separators and the submenu entries themselves are never recorded; only leaves are. The
      // walk keeps on-screen order, so order is part of every comparison.
      if (a->isSeparator()) continue;
      if (a->menu()) {
        walk(popup + "/" + a->text(), a->menu());
      } else {
        // An action without a "commandId" property converts to 0.
        items.push_back({popup, a->text(), a->property("commandId").toInt(), a->isEnabled()});
      }
    }
  };
  for (QAction* top : w.menuBar()->actions()) walk(top->text(), top->menu());
  return items;
}

// These are the eleven settings-popup items that both main-menu expectations share. Every one of
// them is expected to be enabled.
std::vector<Item> settingsItems(const QString& popup) {
  return {{popup, "SMTPHost設定", 31242, true},   {popup, "SMTPHost解除", 32833, true}, {popup, "SMTPHost表示", 32834, true},
          {popup, "POP3 Server", 32851, true},    {popup, "ファイルパス設定", 32826, true}, {popup, "EnCode方式", 32837, true},
          {popup, "途中経過報告", 32838, true},   {popup, "X-Mailer項目", 32839, true}, {popup, "グループモード", 32862, true},
          {popup, "ダミー表示", 32890, true},     {popup, "メールフィルタ", 32892, true}};
}

// Parts are joined in argument order, so an expectation can be written as blocks in the order the
// menu bar shows its popups.
std::vector<Item> concat(std::vector<std::vector<Item>> parts) {
  std::vector<Item> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class MenuTest : public UiTest {};

TEST_F(MenuTest, MainMenuWhileNoChildWindowIsActive) {
  // No dummy2.txt: the program starts with the main window alone.
  startApp();
  // This assertion stops the run before a long item-by-item diff when the wrong menu is showing at
  // all.
  ASSERT_EQ(window().currentMenu(), ui::kMenuMain);
  const std::vector<Item> expected = concat({
      {{"ファイル", "アドレス帳", 32870, true},
       {"ファイル", "メールボックス", 219, true},
       {"ファイル", "ダミーテキスト編集\tCtrl+E", 210, true},
       {"ファイル", "P&rint Setup...", 57606, true},
       {"ファイル", "最近のファイル", 57616, false},
       {"ファイル", "終了", 57665, true},
       {"表示(&V)", "ﾂｰﾙ ﾊﾞｰ(&T)", 59392, true},
       {"表示(&V)", "ｽﾃｰﾀｽ ﾊﾞｰ(&S)", 59393, true}},
      settingsItems("設定"),
      {{"ﾍﾙﾌﾟ(&H)", "ﾄﾋﾟｯｸの検索(&H)", 57667, false}, {"ﾍﾙﾌﾟ(&H)", "ﾊﾞｰｼﾞｮﾝ情報(&A)...", 57664, true}},
  });
  EXPECT_EQ(shownItems(window()), expected);
}

TEST_F(MenuTest, MailBoxMenuWhileTheMailBoxWindowIsActiveWithLaterCommandsDisabled) {
  // An empty dummy2.txt in the start directory is enough to make start-up open the mailbox window,
  // which switches the frame to the mailbox menu.
  writeText(dir_ / "dummy2.txt", "");
  startApp();
  ASSERT_EQ(window().currentMenu(), ui::kMenuMailBox);
  // Here the settings block comes after the help items, so in this menu bar the settings popup is
  // the last one.
  const std::vector<Item> expected = concat({
      {{"ファイル", "アドレス帳", 32870, true},
       {"ファイル", "暗号Webﾒｰﾙ表示", 32900, true},
       {"ファイル", "メールのインポート...", 32910, true},
       {"ファイル", "メールのエクスポート...", 32911, true},
       {"ファイル", "閉じる", 57602, true},
       {"ファイル", "&Print...\tCtrl+P", 57607, false},
       {"ファイル", "P&rint Setup...", 57606, true},
       {"ファイル", "終了", 57665, true},
       {"お気に入り", "リストを追加", 32849, true},
       {"&Go", "&Back\tAlt+Left Arrow", 501, true},
       {"&Go", "Forward\tAlt+Right Arrow", 502, true},
       {"&Go", "&Start Page（スタートページ）", 503, true},
       {"&Go", "Search the &Web", 504, true},
       {"表示", "&Toolbar", 59392, true},
       {"表示", "&Status Bar", 59393, true},
       {"表示/Fo&nts", "LARGE", 32842, true},
       {"表示/Fo&nts", "Large", 32843, true},
       {"表示/Fo&nts", "Medium", 32844, true},
       {"表示/Fo&nts", "Small", 32845, true},
       {"表示/Fo&nts", "Smallest", 32846, true},
       {"表示", "Sto&p\tEsc ", 32847, true},
       {"表示", "&Refresh\tF5", 32848, true},
       {"メール", "取り込み", 32866, true},
       {"メール", "返信", 32868, true},
       {"メール", "新規メール", 215, true},
       {"メール", "Mail-DB圧縮", 32895, true},
       {"暗号(クラウド)ツール", "暗号化(アップロード)", 32863, true},
       {"暗号(クラウド)ツール", "復号化(ダウンロード)", 32860, true},
       {"暗号(クラウド)ツール", "フォルダ暗号化(アップロード)", 2006, true},
       {"暗号(クラウド)ツール", "フォルダ復号化(ダウンロード)", 2007, true},
       {"暗号(クラウド)ツール", "ヤフーメールの表示", 32904, true},
       {"ウィンドウ", "&Cascade", 57650, true},
       {"ウィンドウ", "&Tile", 57651, true},
       {"ﾍﾙﾌﾟ(&H)", "ﾄﾋﾟｯｸの検索(&H)", 57667, false},
       {"ﾍﾙﾌﾟ(&H)", "ﾊﾞｰｼﾞｮﾝ情報(&A)...", 57664, true}},
      settingsItems("設定"),
  });
  EXPECT_EQ(shownItems(window()), expected);
}

TEST_F(MenuTest, ComposeMenusOfTheNewReplyAndCryptedMessageWindows) {
  startApp();
  // Builds the item list that the three compose menus share. Only the first file item differs
  // between them, in its text, id and enabled state.
  auto expected = [](const QString& book, int bookId, bool bookEnabled) {
    return std::vector<Item>{{"ファイル", book, bookId, bookEnabled},
                             {"ファイル", "閉じる", 57602, true},
                             {"ファイル", "終了", 57665, true},
                             {"表示", "ﾂｰﾙ ﾊﾞｰ(&T)", 59392, true},
                             {"表示", "ｽﾃｰﾀｽ ﾊﾞｰ(&S)", 59393, true},
                             {"メール", "送信", 31240, true},
                             {"添付", "ファイルを添付する", 47, true},
                             {"ウィンドウ", "&Cascade", 57650, true},
                             {"ウィンドウ", "&Tile", 57651, true},
                             {"ﾍﾙﾌﾟ(&H)", "ﾄﾋﾟｯｸの検索(&H)", 57667, false},
                             {"ﾍﾙﾌﾟ(&H)", "ﾊﾞｰｼﾞｮﾝ情報(&A)...", 57664, true}};
  };
  app_->openNewMessage();
  EXPECT_EQ(window().currentMenu(), ui::kMenuNewMessage);
  // "アドレス帳" of these menus has no command behind it.
  EXPECT_EQ(shownItems(window()), expected("アドレス帳", 218, false));
  app_->openReply("a@example.jp");
  EXPECT_EQ(window().currentMenu(), ui::kMenuReply);
  EXPECT_EQ(shownItems(window()), expected("アドレス帳", 218, false));
  // In the crypted-message menu the first item is the mailbox command, and it is enabled, unlike
  // the disabled 218 item of the other two menus.
  app_->openCryptedMessage(" <>");
  EXPECT_EQ(window().currentMenu(), ui::kMenuCryptedMessage);
  EXPECT_EQ(shownItems(window()), expected("メールボックス\tCtrl+M", 219, true));
}

TEST_F(MenuTest, FrameAcceleratorsAndToolBar) {
  startApp();
  std::map<QString, int> accelerators;
  // Only actions named "accelerator" are counted, keyed by the shortcut's text. Two actions with
  // the same shortcut would collapse into one key. One id may sit under several keys; 57643 is
  // reached by both Ctrl+Z and Alt+Backspace.
  for (QAction* a : window().actions()) {
    if (a->objectName() == "accelerator") accelerators[a->shortcut().toString()] = a->property("commandId").toInt();
  }
  const std::map<QString, int> expected = {
      {"Ctrl+N", 57600}, {"Ctrl+O", 57601},        {"Ctrl+S", 57603},   {"Ctrl+P", 57607},   {"Ctrl+Z", 57643},
      {"Ctrl+X", 57635}, {"Ctrl+C", 57634},        {"Ctrl+V", 57637},   {"Alt+Backspace", 57643},
      {"Shift+Del", 57635}, {"Ctrl+Ins", 57634},   {"Shift+Ins", 57637}, {"F6", 57680},     {"Shift+F6", 57681},
      {"Shift+F1", 57669}, {"F1", 57670},          {"Ctrl+E", 210},
  };
  EXPECT_EQ(accelerators, expected);

  std::vector<int> buttons;
  // A separator is recorded as 0, so the positions of the separators are checked along with the
  // buttons.
  for (QAction* a : window().toolBar()->actions()) buttons.push_back(a->isSeparator() ? 0 : a->property("commandId").toInt());
  EXPECT_EQ(buttons, (std::vector<int>{57600, 57601, 57603, 0, 57635, 57634, 57637, 0, 57607, 57664}));

  // Without an editor, its buttons are disabled; new, open and about are not.
  window().updateCommandStates();
  for (QAction* a : window().toolBar()->actions()) {
    const int id = a->property("commandId").toInt();
    // Separators read 0 here and have no enabled state worth checking.
    if (id == 0) continue;
    const bool app = id == 57600 || id == 57601 || id == 57664;
    EXPECT_EQ(a->isEnabled(), app) << id;
  }
}

// Each view command toggles its bar. Running each one twice must bring both bars back, which
// proves a real toggle and not a one-way hide.
TEST_F(MenuTest, ViewTogglesHideAndShowTheBars) {
  startApp();
  window().runCommand(ui::cmd::kViewToolBar);
  EXPECT_TRUE(window().toolBar()->isHidden());
  window().runCommand(ui::cmd::kViewStatusBar);
  EXPECT_TRUE(window().statusBar()->isHidden());
  window().runCommand(ui::cmd::kViewToolBar);
  window().runCommand(ui::cmd::kViewStatusBar);
  EXPECT_FALSE(window().toolBar()->isHidden());
  EXPECT_FALSE(window().statusBar()->isHidden());
}

}  // namespace
}  // namespace zuv::test
