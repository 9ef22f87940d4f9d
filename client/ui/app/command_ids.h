// Command ids of ZUVMJ's menus, tool bar and accelerators. The numbers are
// the program's own (menus, the profile and users' habits refer to them);
// every place in the windows names them through these constants.
#pragma once

namespace zuv::ui::cmd {

// Application and frame
inline constexpr int kMailBox = 219;
inline constexpr int kAddressBook = 32870;
inline constexpr int kDummyTextEdit = 210;
inline constexpr int kFileNew = 57600;
inline constexpr int kFileOpen = 57601;
inline constexpr int kFileClose = 57602;
inline constexpr int kFileSave = 57603;
inline constexpr int kFileSaveAs = 57604;
inline constexpr int kFilePrintSetup = 57606;
inline constexpr int kFilePrint = 57607;
inline constexpr int kFilePrintPreview = 57609;
inline constexpr int kRecentFiles = 57616;
inline constexpr int kAppExit = 57665;
inline constexpr int kAppAbout = 57664;
inline constexpr int kHelpFinder = 57667;
inline constexpr int kHelpContext = 57669;  // Shift+F1
inline constexpr int kHelp = 57670;         // F1
inline constexpr int kNextPane = 57680;
inline constexpr int kPrevPane = 57681;
inline constexpr int kViewToolBar = 59392;
inline constexpr int kViewStatusBar = 59393;
inline constexpr int kPageSetup = 32853;
inline constexpr int kWindowCascade = 57650;
inline constexpr int kWindowTile = 57651;

// Edit
inline constexpr int kEditClear = 57632;
inline constexpr int kEditCopy = 57634;
inline constexpr int kEditCut = 57635;
inline constexpr int kEditFind = 57636;
inline constexpr int kEditPaste = 57637;
inline constexpr int kEditRepeat = 57640;
inline constexpr int kEditReplace = 57641;
inline constexpr int kEditSelectAll = 57642;
inline constexpr int kEditUndo = 57643;

// Settings menu
inline constexpr int kSmtpHostSetup = 31242;
inline constexpr int kSmtpHostRelease = 32833;
inline constexpr int kSmtpHostShow = 32834;
inline constexpr int kPop3Server = 32851;
inline constexpr int kFilePathSetup = 32826;
inline constexpr int kEnCode = 32837;
inline constexpr int kProgress = 32838;
inline constexpr int kXMailer = 32839;
inline constexpr int kGroupMode = 32862;
inline constexpr int kShowDummy = 32890;
inline constexpr int kMailFilter = 32892;

// Mailbox window (built with the mailbox window; disabled until then)
inline constexpr int kCryptedWebMail = 32900;
inline constexpr int kAddFavourite = 32849;
inline constexpr int kGoBack = 501;
inline constexpr int kGoForward = 502;
inline constexpr int kGoStartPage = 503;
inline constexpr int kGoSearch = 504;
inline constexpr int kFontLargest = 32842;
inline constexpr int kFontLarge = 32843;
inline constexpr int kFontMedium = 32844;
inline constexpr int kFontSmall = 32845;
inline constexpr int kFontSmallest = 32846;
inline constexpr int kStop = 32847;
inline constexpr int kRefresh = 32848;
inline constexpr int kFetchMail = 32866;
inline constexpr int kReply = 32868;
inline constexpr int kNewMail = 215;
inline constexpr int kCompactMailDb = 32895;
inline constexpr int kEncryptUpload = 32863;
inline constexpr int kDecryptDownload = 32860;
inline constexpr int kEncryptFolderUpload = 2006;
inline constexpr int kDecryptFolderDownload = 2007;
inline constexpr int kShowWebMail = 32904;
inline constexpr int kImportMail = 32910;
inline constexpr int kExportMail = 32911;

// Address book window
inline constexpr int kAddrNew = 1020;
inline constexpr int kAddrRegister = 32815;
inline constexpr int kAddrNext = 55001;
inline constexpr int kAddrPrevious = 55002;
inline constexpr int kAddrCompact = 32898;
inline constexpr int kAddrDeleteRow = 32811;
inline constexpr int kAddrCancelMenu = 32813;
inline constexpr int kCryptedMessage = 220;
inline constexpr int kAddrMakeKeys = 32910;
inline constexpr int kAddrExportKeys = 32911;
inline constexpr int kAddrImportKeys = 32912;

// Compose, reply and crypted-message windows
inline constexpr int kSendMail = 31240;
inline constexpr int kAttachFile = 47;
inline constexpr int kComposeAddressBook = 218;  // shown, never enabled

// Dummy-text editor
inline constexpr int kWordWrap = 1205;
inline constexpr int kTabStops = 1305;
inline constexpr int kChooseFont = 1204;

}  // namespace zuv::ui::cmd
