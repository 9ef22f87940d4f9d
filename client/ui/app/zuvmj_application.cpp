#include "zuvmj_application.h"

#include <QMdiArea>
#include <QPageSetupDialog>
#include <QPrinter>
#include <fstream>

#include "about_dialog.h"
#include "addressbook/address_book_window.h"
#include "browser/browser_window.h"
#include "app/child_window.h"
#include "app/command_ids.h"
#include "app/command_table.h"
#include "app/first_start.h"
#include "app/main_window.h"
#include "app/profile.h"
#include "cloud/cloud_command.h"
#include "core/start_up.h"
#include "editor/editor_window.h"
#include "editor/page_setup_dialog.h"
#include "mailbox/mailbox_window.h"
#include "platform/paths.h"
#include "settings/settings_menu.h"
#include "text_codec.h"

namespace zuv::ui {

namespace {

const char* const kMailBoxString = "MailBox\nMailBox\nMailBox\nMailBox File(*.db)\n.db\n\nMailBox";
const char* const kAddressBookString = "SQAdBook\nSQAdBook\nSQAdBook\nSQAdBook File(*.db)\n.db\n\nSQAdBook";
const char* const kHelloString = "Hello\nHello\nHello\nHello File(*.txt)\n.txt\n\nHello";
const char* const kMailBoxName = "MailBox";
const char* const kAddressBookName = "SQAdBook";
const char* const kHelloName = "Hello";

// Windows that exist at most once.
bool openOnlyOnce(const std::string& name) { return name == kMailBoxName || name == kAddressBookName; }

// The n-th '\n'-separated element of a document string.
std::string documentElement(const char* documentString, int n) {
  std::string s = documentString;
  for (int i = 0; i < n; ++i) {
    const auto nl = s.find('\n');
    if (nl == std::string::npos) return {};
    s.erase(0, nl + 1);
  }
  return s.substr(0, s.find('\n'));
}

std::string extensionOf(const std::string& path) {
  const auto dot = path.find_last_of('.');
  const auto sep = path.find_last_of("/\\");
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return {};
  std::string ext = path.substr(dot);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

std::string replaceFirst(std::string text, const std::string& mark, const std::string& value) {
  const auto at = text.find(mark);
  if (at != std::string::npos) text.replace(at, mark.size(), value);
  return text;
}

}  // namespace

std::string documentName(const char* documentString) { return documentElement(documentString, 1); }

ZuvmjApplication::ZuvmjApplication()
    : context_{settings_, smtpProfile_, pop3Copies_, registry_, ui_},
      profile_(profilePath(), QSettings::IniFormat),
      compose_{settings_,
               ui_,
               attachments_,
               [this] { openMailBox(); },
               {},
               [this] { showSentMessage(); },
               [this](const QString& text) { return ui_.messageText(text, Buttons::OkCancel); }} {}

void ZuvmjApplication::showSentMessage() {
  if (!main_) return;
  for (MailboxWindow* box : main_->findChildren<MailboxWindow*>()) {
    if (box->folderModel().folder() == kStateSent) box->selectFolder(kStateSent);
  }
}

ZuvmjApplication::~ZuvmjApplication() {
  if (main_) shutDown();
}

QPrinter& ZuvmjApplication::printer() {
  if (!printer_) printer_ = std::make_unique<QPrinter>();
  return *printer_;
}

int ZuvmjApplication::openCount(const std::string& name) const {
  auto it = openCounts_.find(name);
  return it == openCounts_.end() ? 0 : it->second;
}

bool ZuvmjApplication::start(unsigned requestedShow) {
  loadSettings(settings_, ui_);
  // A send the program did not live to finish may have left plain files.
  std::error_code ec;
  RemoveSendLeftovers(settings_, ui_, std::filesystem::current_path(ec));
  recentFiles_ = readRecentFiles(profile_);

  kinds_ = {
      {kMenuMailBox, kMailBoxString,
       [](ZuvmjApplication& app, const std::string&) -> ChildWindow* {
         auto* box = new MailboxWindow(app.settings(), app.ui(), app.mainWindow()->statusBar(), &app.profile(),
                                       app.mainWindow());
         box->onReply = [&app](const ReplySource& source) { app.openReply(source); };
         box->printer = [&app]() -> QPrinter& { return app.printer(); };
         return box;
       }},
      {kMenuMailBox, kMailBoxString, nullptr},
      {kMenuReply, "", nullptr},
      {kMenuNewMessage, "", nullptr},
      {kMenuAddressBook, kAddressBookString,
       [](ZuvmjApplication& app, const std::string&) -> ChildWindow* {
         return new AddressBookWindow(app.settings(), app.ui(),
                                      [&app](const std::string& to) { app.openCryptedMessage(to); });
       }},
      {44, "SQAdB", nullptr},
      {kMenuCryptedMessage, "ewrew", nullptr},
      {kMenuEditor, kHelloString,
       [](ZuvmjApplication& app, const std::string& path) -> ChildWindow* {
         return EditorWindow::open(path, app.editorSettings(), app.ui(), app.printer());
       }},
  };

  editor_ = editorLoaded_ = loadEditorSettings(profile_);

  main_ = std::make_unique<MainWindow>();
  ui_.setParent(main_.get());
  ui_.setStatusBar(main_->statusBar());
  main_->setRecentFiles(recentFiles_);
  registerCommands();
  connect(main_.get(), &MainWindow::closing, this, [this] { writePlacement(); });

  showWithPlacement(requestedShow);
  openMailBox();
  return true;
}

bool ZuvmjApplication::startAsProgram() {
  const bool madeStartDirectory = offerStartDirectory(ui_);
  if (!start()) return false;
  if (madeStartDirectory) {
    main_->runCommand(cmd::kSmtpHostSetup);
    main_->runCommand(cmd::kPop3Server);
  }
  return true;
}

void ZuvmjApplication::registerCommands() {
  MainWindow& w = *main_;
  w.setHandler(cmd::kMailBox, [this] { openMailBox(); });
  w.setHandler(cmd::kAddressBook, [this] { openAddressBook(); });
  w.setHandler(cmd::kDummyTextEdit, [this] { openDummyText(); });
  w.setHandler(cmd::kFileNew, [this] { fileNew(); });
  w.setHandler(cmd::kFileOpen, [this] { fileOpen(); });
  w.setHandler(cmd::kAppAbout, [this] { about(); });
  w.setHandler(cmd::kAppExit, [this] { main_->close(); });
  w.setHandler(cmd::kFilePrintSetup, [this] {
    QPageSetupDialog dialog(&printer(), main_.get());
    dialog.exec();
  });
  w.setHandler(cmd::kPageSetup, [this] {
    PageSetupDialog dialog(editor_, main_.get());
    dialog.exec();
  });
  w.setHandler(cmd::kNewMail, [this] { openNewMessage(); });
  for (int id : {cmd::kEncryptUpload, cmd::kEncryptFolderUpload, cmd::kDecryptDownload, cmd::kDecryptFolderDownload})
    w.setHandler(id, [this, id] { runCloud(id); });
  registerSettingsCommands(w, context_);
  connect(&w, &MainWindow::recentFileChosen, this, [this](const QString& path) { openByExtension(toLocal(path)); });
}

bool ZuvmjApplication::openWithKind(const WindowKind& kind, const std::string& path) {
  const std::string name = documentName(kind.documentString);
  const bool once = openOnlyOnce(name);
  if (once && openCount(name) >= 1) return false;
  // The document file is only required to exist; no window reads it.
  if (!kind.open || !localFileExists(path)) {
    ui_.message(replaceFirst("%1\nFailed to open document.", "%1", path));
    return false;
  }
  ChildWindow* child = kind.open(*this, path);
  if (!child) return false;
  if (once) {
    ++openCounts_[name];
    connect(child, &QObject::destroyed, this, [this, name] { --openCounts_[name]; });
  }
  const bool maximized = kind.resource == kMenuEditor && editor_.showCmd == kShowMaximized;
  main_->addChild(child, maximized);
  return true;
}

void ZuvmjApplication::openOnce(const std::string& name, const std::string& path, const char* notFound) {
  if (openCount(name) >= 1) return;
  for (const WindowKind& kind : kinds_) {
    if (documentName(kind.documentString) == name) {
      openWithKind(kind, path);
      return;
    }
  }
  ui_.message(notFound);
}

bool ZuvmjApplication::openDocument(const std::string& name, const std::string& path) {
  for (const WindowKind& kind : kinds_) {
    if (documentName(kind.documentString) == name) return openWithKind(kind, path);
  }
  return false;
}

void ZuvmjApplication::openMailBox() { openOnce(kMailBoxName, "dummy2.txt", "Mail Box template not found"); }

void ZuvmjApplication::openAddressBook() { openOnce(kAddressBookName, "dummy3.txt", "Address Book template not found."); }

void ZuvmjApplication::openDummyText() {
  for (const WindowKind& kind : kinds_) {
    if (documentName(kind.documentString) == kHelloName) {
      openWithKind(kind, settings_.dummyTextPath);
      return;
    }
  }
  ui_.message("Hello template not found.");
}

void ZuvmjApplication::openCompose(ComposeKind kind, const std::string& to) {
  main_->addChild(new ComposeWindow(kind, to, compose_));
  main_->mdiArea()->tileSubWindows();
}

void ZuvmjApplication::openNewMessage() { openCompose(ComposeKind::NewMessage, {}); }

void ZuvmjApplication::openReply(const std::string& selectedFrom) { openReply(ReplySource{selectedFrom, {}, {}, {}, {}}); }

void ZuvmjApplication::openReply(const ReplySource& source) {
  main_->addChild(new ComposeWindow(source, compose_));
  main_->mdiArea()->tileSubWindows();
}

void ZuvmjApplication::openCryptedMessage(const std::string& to) { openCompose(ComposeKind::CryptedMessage, to); }

void ZuvmjApplication::runCloud(int id) { runCloudCommand(cloudCommandOf(id), settings_, ui_, main_.get()); }

void ZuvmjApplication::fileNew() {
  openChosenFile("Address Book File(*.adb)|*.adb|Mail Box File(*.ibx)|*.ibx|Text File(*.txt)|*.txt||");
}

void ZuvmjApplication::fileOpen() { openChosenFile("Text File(*.txt)|*.txt|"); }

void ZuvmjApplication::openChosenFile(const char* filter) {
  FileChoice choice;
  choice.filter = filter;
  const auto chosen = ui_.chooseFile(choice);
  if (!chosen) return;
  const std::string& path = *chosen;
  if (!localFileExists(path)) {
    const std::string question = replaceFirst(toLocal(QStringLiteral("ファイル %1 は存在しません。 \n 新しく作成しますか？")), "%1", path);
    if (ui_.message(question, {}, Buttons::YesNo) != Answer::Yes) return;
    std::ofstream created(nativePath(path), std::ios::binary);
    if (!created) {
      ui_.message(replaceFirst(toLocal(QStringLiteral("ファイル %1 を作成できません。")), "%1", path));
      return;
    }
  }
  recentFiles_ = addRecentFile(recentFiles_, fromLocal(path));
  main_->setRecentFiles(recentFiles_);
  openByExtension(path);
}

void ZuvmjApplication::openByExtension(const std::string& path) {
  // The kind is chosen by the file's extension; a file no kind claims goes
  // to the first kind, as any document the program is handed does.
  const std::string ext = extensionOf(path);
  for (const WindowKind& kind : kinds_) {
    if (kind.open && documentElement(kind.documentString, 4) == ext) {
      openWithKind(kind, path);
      return;
    }
  }
  openWithKind(kinds_.front(), path);
}

void ZuvmjApplication::about() {
  AboutDialog dialog(main_.get());
  dialog.exec();
}

void ZuvmjApplication::showWithPlacement(unsigned requestedShow) {
  QVariant value = profile_.value(QStringLiteral("Settings/WindowPos"));
  // An unquoted entry with commas reads back as a list.
  const QString text = value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(',')) : value.toString();
  unsigned show = requestedShow;
  if (const auto placement = parseWindowPos(text.toStdString())) {
    show = startShowCommand(*placement, requestedShow);
    main_->setGeometry(placement->left, placement->top, placement->right - placement->left,
                       placement->bottom - placement->top);
  }
  if (show == kShowMaximized) {
    main_->showMaximized();
  } else if (show == kShowMinimized) {
    main_->showMinimized();
  } else {
    main_->show();
  }
}

void ZuvmjApplication::writePlacement() {
  WindowPlacement p;
  const bool maximized = main_->isMaximized();
  p.flags = maximized ? kPlacementMaximized : 0;
  p.showCmd = maximized ? kShowMaximized : main_->isMinimized() ? kShowMinimized : kShowNormal;
  const QRect normal = main_->normalGeometry().isValid() ? main_->normalGeometry() : main_->geometry();
  p.left = normal.left();
  p.top = normal.top();
  p.right = normal.left() + normal.width();
  p.bottom = normal.top() + normal.height();
  profile_.setValue(QStringLiteral("Settings/WindowPos"), QString::fromStdString(formatWindowPos(p)));
  profile_.sync();
}

void ZuvmjApplication::shutDown() {
  if (shutDown_) return;
  shutDown_ = true;
  writeRecentFiles(profile_, recentFiles_);
  saveChangedEditorSettings(profile_, editorLoaded_, editor_);
}

}  // namespace zuv::ui
