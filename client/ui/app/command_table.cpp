#include "command_table.h"

#include "command_ids.h"

namespace zuv::ui {

namespace {

using namespace cmd;

// The settings pop-up is the same in every menu that has one.
MenuEntry settingsPopup() {
  return {0, "設定",
          {{kSmtpHostSetup, "SMTPHost設定"},
           {kSmtpHostRelease, "SMTPHost解除"},
           {kSmtpHostShow, "SMTPHost表示"},
           {kPop3Server, "POP3 Server"},
           {kFilePathSetup, "ファイルパス設定"},
           {kEnCode, "EnCode方式"},
           {kProgress, "途中経過報告"},
           {kXMailer, "X-Mailer項目"},
           {kGroupMode, "グループモード"},
           {kShowDummy, "ダミー表示"},
           {kMailFilter, "メールフィルタ"}}};
}

MenuEntry helpPopup() {
  return {0, "ﾍﾙﾌﾟ(&H)", {{kHelpFinder, "ﾄﾋﾟｯｸの検索(&H)"}, {kAppAbout, "ﾊﾞｰｼﾞｮﾝ情報(&A)..."}}};
}

std::vector<MenuEntry> mainMenu() {
  return {{0, "ファイル",
           {{kAddressBook, "アドレス帳"},
            {kMailBox, "メールボックス"},
            {kDummyTextEdit, "ダミーテキスト編集\tCtrl+E"},
            {},
            {kFilePrintSetup, "P&rint Setup..."},
            {},
            {kRecentFiles, "最近のファイル"},
            {},
            {kAppExit, "終了"}}},
          {0, "表示(&V)", {{kViewToolBar, "ﾂｰﾙ ﾊﾞｰ(&T)"}, {kViewStatusBar, "ｽﾃｰﾀｽ ﾊﾞｰ(&S)"}}},
          settingsPopup(),
          helpPopup()};
}

std::vector<MenuEntry> mailBoxMenu() {
  return {{0, "ファイル",
           {{kAddressBook, "アドレス帳"},
            {kCryptedWebMail, "暗号Webﾒｰﾙ表示"},
            {kImportMail, "メールのインポート..."},
            {kExportMail, "メールのエクスポート..."},
            {kFileClose, "閉じる"},
            {},
            {kFilePrint, "&Print...\tCtrl+P"},
            {kFilePrintSetup, "P&rint Setup..."},
            {},
            {kAppExit, "終了"}}},
          {0, "お気に入り", {{kAddFavourite, "リストを追加"}}},
          {0, "&Go",
           {{kGoBack, "&Back\tAlt+Left Arrow"},
            {kGoForward, "Forward\tAlt+Right Arrow"},
            {kGoStartPage, "&Start Page（スタートページ）"},
            {kGoSearch, "Search the &Web"}}},
          {0, "表示",
           {{kViewToolBar, "&Toolbar"},
            {kViewStatusBar, "&Status Bar"},
            {0, "Fo&nts",
             {{kFontLargest, "LARGE"},
              {kFontLarge, "Large"},
              {kFontMedium, "Medium"},
              {kFontSmall, "Small"},
              {kFontSmallest, "Smallest"}}},
            {kStop, "Sto&p\tEsc "},
            {kRefresh, "&Refresh\tF5"}}},
          {0, "メール",
           {{kFetchMail, "取り込み"}, {kReply, "返信"}, {kNewMail, "新規メール"}, {kCompactMailDb, "Mail-DB圧縮"}}},
          {0, "暗号(クラウド)ツール",
           {{kEncryptUpload, "暗号化(アップロード)"},
            {kDecryptDownload, "復号化(ダウンロード)"},
            {kEncryptFolderUpload, "フォルダ暗号化(アップロード)"},
            {kDecryptFolderDownload, "フォルダ復号化(ダウンロード)"},
            {kShowWebMail, "ヤフーメールの表示"}}},
          {0, "ウィンドウ", {{kWindowCascade, "&Cascade"}, {kWindowTile, "&Tile"}}},
          helpPopup(),
          settingsPopup()};
}

std::vector<MenuEntry> addressBookMenu() {
  return {{0, "ファイル", {{kFileClose, "閉じる"}, {}, {kAppExit, "終了"}}},
          {0, "編集",
           {{kAddrNew, "新規作成"},
            {kAddrRegister, "編集結果登録"},
            {},
            {kAddrNext, "次の項目"},
            {kAddrPrevious, "前の項目"},
            {},
            {kAddrDeleteRow, "&Delete Row(1件削除)"},
            {kAddrCompact, "アドレス帳の圧縮"},
            {},
            {kAddrMakeKeys, "暗号鍵を作成..."},
            {kAddrExportKeys, "鍵パッケージを書き出す..."},
            {kAddrImportKeys, "鍵パッケージを読み込む..."}}},
          {0, "メール", {{kCryptedMessage, "新規"}}},
          settingsPopup(),
          {0, "ウィンドウ", {{kWindowCascade, "&Cascade"}, {kWindowTile, "&Tile"}}},
          helpPopup()};
}

std::vector<MenuEntry> editorMenu() {
  return {{0, "ファイル",
           {{kFileOpen, "開く...\tCtrl+O(&O)"},
            {kFileSave, "&保存\tCtrl+S"},
            {kFileSaveAs, "名前を付けて保存(&A)..."},
            {},
            {kFilePrint, "&印刷...\tCtrl+P"},
            {kFilePrintPreview, "印刷プレビュー"},
            {kPageSetup, "書式設定..."},
            {kFilePrintSetup, "プリンタの設定..."},
            {},
            {kFileClose, "閉じる"},
            {kAppExit, "終了"}}},
          {0, "編集",
           {{kEditUndo, "元に戻す\tCtr+Z"},
            {},
            {kEditCut, "切り取り\tCtrl+X"},
            {kEditCopy, "コピー\tCtrl+C"},
            {kEditPaste, "貼り付け\tCtrl+V"},
            {kEditClear, "削除\tDel"},
            {},
            {kEditFind, "検索..."},
            {kEditRepeat, "次を検索\tF3"},
            {kEditReplace, "置換"},
            {},
            {kEditSelectAll, "すべて選択"},
            {kWordWrap, "折り返し"}}},
          {0, "表示(&V)",
           {{kViewToolBar, "ツールバー"}, {kViewStatusBar, "ステータスバー"}, {}, {kTabStops, "タブ設定"}, {kChooseFont, "フォント設定"}}},
          {0, "ウィンドウ", {{kWindowCascade, "重ねて表示"}, {kWindowTile, "並べて表示"}}},
          helpPopup()};
}

// Menus 310 and 311, and 46 with "メールボックス" where they have
// "アドレス帳".
std::vector<MenuEntry> composeWindowMenu(MenuEntry book) {
  return {{0, "ファイル", {std::move(book), {kFileClose, "閉じる"}, {kAppExit, "終了"}}},
          {0, "表示", {{kViewToolBar, "ﾂｰﾙ ﾊﾞｰ(&T)"}, {kViewStatusBar, "ｽﾃｰﾀｽ ﾊﾞｰ(&S)"}}},
          {0, "メール", {{kSendMail, "送信"}}},
          {0, "添付", {{kAttachFile, "ファイルを添付する"}}},
          {0, "ウィンドウ", {{kWindowCascade, "&Cascade"}, {kWindowTile, "&Tile"}}},
          helpPopup()};
}

}  // namespace

const std::vector<MenuEntry>& menuTable(int menu) {
  static const std::vector<MenuEntry> main = mainMenu(), mailBox = mailBoxMenu(), addressBook = addressBookMenu(),
                                      editor = editorMenu(), compose = composeWindowMenu({kComposeAddressBook, "アドレス帳"}),
                                      crypted = composeWindowMenu({kMailBox, "メールボックス\tCtrl+M"}), none;
  switch (menu) {
    case kMenuMain: return main;
    case kMenuMailBox: return mailBox;
    case kMenuAddressBook: return addressBook;
    case kMenuEditor: return editor;
    case kMenuReply:
    case kMenuNewMessage: return compose;
    case kMenuCryptedMessage: return crypted;
    default: return none;
  }
}

const std::vector<Accelerator>& frameAccelerators() {
  static const std::vector<Accelerator> table = {
      {"Ctrl+N", kFileNew},       {"Ctrl+O", kFileOpen},       {"Ctrl+S", kFileSave},
      {"Ctrl+P", kFilePrint},     {"Ctrl+Z", kEditUndo},       {"Ctrl+X", kEditCut},
      {"Ctrl+C", kEditCopy},      {"Ctrl+V", kEditPaste},      {"Alt+Backspace", kEditUndo},
      {"Shift+Del", kEditCut},    {"Ctrl+Ins", kEditCopy},     {"Shift+Ins", kEditPaste},
      {"F6", kNextPane},          {"Shift+F6", kPrevPane},     {"Shift+F1", kHelpContext},
      {"F1", kHelp},              {"Ctrl+E", kDummyTextEdit},
  };
  return table;
}

}  // namespace zuv::ui
