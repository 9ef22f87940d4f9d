// zuvmj_screenshots OUT_DIR: starts ZUVMJ in the current folder (a prepared
// start directory) and saves a picture of each of its windows and dialogs
// into OUT_DIR, for the README. Run by scripts/screenshots.sh under Xvfb.
#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QWebEnginePage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "addressbook/address_book_window.h"
#include "app/about_dialog.h"
#include "app/command_ids.h"
#include "app/main_window.h"
#include "app/zuvmj_application.h"
#include "browser/browser_view.h"
#include "browser/browser_window.h"
#include "browser/web_mail_decrypt_dialog.h"
#include "cloud/cloud_dialog.h"
#include "compose/attach_dialog.h"
#include "compose/compose_window.h"
#include "compose/path_list_box.h"
#include "compose/send_dialog.h"
#include "core/mail_folder_model.h"
#include "engine_input.h"
#include "platform/local_encoding.h"
#include "text_codec.h"
#include "editor/page_setup_dialog.h"
#include "mailbox/mailbox_window.h"
#include "settings/settings_dialogs.h"

namespace {

// Ten passes of the event loop let the layout and paint events posted by show() and by earlier
// steps run before anything is grabbed.
void settle() {
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
}

// The widget is shown first so it is laid out at its real size. The image is saved as
// OUT_DIR/name.png, and a failed save is not reported.
void save(QWidget& widget, const QString& dir, const QString& name) {
  widget.show();
  settle();
  widget.grab().save(dir + "/" + name + ".png");
}

// Runs `act` and waits (at most 20 s) for `page` to finish the load it starts.
void loadAndWait(QWebEnginePage* page, const std::function<void()>& act) {
  // Both quit paths are connected before act() runs, so a load that finishes quickly is not
  // missed. The loop ends on loadFinished or after 20 s, whichever comes first. The run goes on
  // either way.
  QEventLoop loop;
  QObject::connect(page, &QWebEnginePage::loadFinished, &loop, &QEventLoop::quit);
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  act();
  loop.exec();
  QTest::qWait(800);  // the first frame
}

// The text is converted with toLocal and written as bytes. If the file cannot be opened it is
// skipped without a message.
void writeCp932(const char* path, const QString& text) {
  QFile file(QString::fromLatin1(path));
  if (file.open(QIODevice::WriteOnly)) file.write(QByteArray::fromStdString(zuv::ui::toLocal(text)));
}

// The mailbox window's view: a Japanese HTML mail, the favourites, a
// web-mail page before and after its encryption, and dialog 2005.
void browserPictures(zuv::ui::ZuvmjApplication& app, const QString& out) {
  using namespace zuv::ui;
  MainWindow& main = *app.mainWindow();
  main.mdiArea()->closeAllSubWindows();
  // Flushing deferred deletes removes the closed sub-windows for real before the mailbox command
  // runs and activeChild() is read.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  main.runCommand(cmd::kMailBox);
  auto* box = qobject_cast<MailboxWindow*>(main.activeChild());
  BrowserWindow* mailbox = box ? box->browser() : nullptr;
  // Without a mailbox window that has a browser, none of the remaining browser pictures are taken;
  // main still goes on to return 0.
  if (!mailbox) {
    std::fprintf(stderr, "zuvmj_screenshots: the mailbox window did not open\n");
    return;
  }
  main.mdiArea()->activeSubWindow()->showMaximized();
  BrowserView& view = mailbox->view();
  // The path is relative to the current folder, which main expects to be a prepared start
  // directory.
  writeCp932("temp/bodydata.htm",
             QStringLiteral("<html><head><meta charset=\"iso-2022-jp\"></head><body style=\"font-family:sans-serif\">"
                            "<h2>打ち合わせのご案内</h2><p>山田様</p><p>いつもお世話になっております。<br>"
                            "来週の打ち合わせは 12月18日（金）14時～15時、第①会議室で行います。</p>"
                            "<p>資料は当日お配りします。<img src=\"http://127.0.0.1:9/pixel.gif\" alt=\"\"></p>"
                            "<p>鈴木 花子</p></body></html>"));
  loadAndWait(view.mailPage(), [&] { view.showFile(std::filesystem::current_path() / "temp" / "bodydata.htm", {}); });
  save(main, out, "mail-view");

  main.runCommand(cmd::kAddFavourite);
  // Every top-level action titled "お気に入り" that has a menu is popped up at a fixed point, grabbed
  // and hidden again.
  for (QAction* a : main.menuBar()->actions()) {
    if (a->text() != QStringLiteral("お気に入り") || !a->menu()) continue;
    a->menu()->popup(main.mapToGlobal(QPoint(80, 30)));
    settle();
    a->menu()->grab().save(out + "/favourites-menu.png");
    a->menu()->hide();
  }

  writeCp932("compose.htm", QStringLiteral(
      "<!DOCTYPE html><html><head><meta charset=\"shift_jis\"><title>メール作成</title></head>"
      "<body style=\"font-family:sans-serif;margin:16px\"><h3>メールの作成</h3>"
      "<p>宛先 <input id=\"to\" size=\"40\" value=\"山田 太郎 &lt;taro@example.jp&gt;\"></p>"
      "<p>件名 <input size=\"40\" value=\"見積もりの件\"></p>"
      "<div id=\"compose_editorArea\" contenteditable=\"true\" style=\"border:1px solid #888;width:560px;"
      "height:160px;padding:6px\">山田様<br>お見積もりは 120,000円～130,000円 です。<br>①から順にご確認ください。</div>"
      "</body></html>"));
  // This waits for composeHooked rather than loadFinished, since the picture needs the page after
  // the view has hooked its compose form; it also gives up after 20 s.
  QEventLoop hooked;
  QObject::connect(&view, &BrowserView::composeHooked, &hooked, &QEventLoop::quit);
  QTimer::singleShot(20000, &hooked, &QEventLoop::quit);
  view.showAddress(QStringLiteral("compose.htm"));
  hooked.exec();
  QTest::qWait(800);
  // Without a window manager the closed pop-up leaves no child active.
  main.mdiArea()->setActiveSubWindow(main.mdiArea()->subWindowList().front());
  save(main, out, "web-mail-before");
  // From here on, every message box is answered with Yes when it offers Yes, and with Ok
  // otherwise, so boxes raised during encryption cannot block the run.
  app.ui().boxHook = [](QMessageBox& box) {
    return box.standardButtons() & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok;
  };
  QWidget* target = view.focusProxy();
  // Up to five double clicks are sent at view point (200,150), mapped into the focus proxy and 2 s
  // apart. The loop stops once WebEncrypt/mdata05.bmp exists. If the file never appears, the
  // "after" picture is taken anyway.
  for (int attempt = 0; attempt < 5; ++attempt) {
    zuv::test::engineDoubleClick(target, view.focusProxy()->mapFrom(&view, QPoint(200, 150)));
    QTest::qWait(2000);
    if (QFile::exists(QStringLiteral("WebEncrypt/mdata05.bmp"))) break;
  }
  QTest::qWait(800);
  main.mdiArea()->setActiveSubWindow(main.mdiArea()->subWindowList().front());
  save(main, out, "web-mail-after");

  // The dialog is only filled in and grabbed. It is never executed, so nothing is decrypted.
  WebMailDecryptDialog dialog(app.ui(), &main);
  dialog.addressEdit()->setText(QStringLiteral("taro@example.jp"));
  for (const char* file : {"/home/taro/Downloads/mdata05.bmp", "/home/taro/Downloads/2/mdata05.bmp",
                           "/home/taro/Downloads/3/mdata05.bmp"})
    dialog.list()->addItem(QString::fromLatin1(file));
  save(dialog, out, "web-mail-decrypt-2005");
}

}  // namespace

int main(int argc, char** argv) {
  // A wrong argument count exits with 2. Every other path returns 0, even when pictures were
  // skipped.
  if (argc != 2) {
    std::fprintf(stderr, "usage: zuvmj_screenshots OUT_DIR\n");
    return 2;
  }
  // Qt WebEngine needs this attribute set before the QApplication object is created.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication qt(argc, argv);
  const QString out = QString::fromLocal8Bit(argv[1]);
  using namespace zuv::ui;
  ZuvmjApplication app;
  app.start();
  MainWindow& main = *app.mainWindow();
  // A fixed frame geometry gives the main-window pictures the same size from run to run.
  main.setGeometry(0, 0, 1000, 640);
  save(main, out, "main-window");

  // The mailbox window (opened at start) with its folders; in the inbox the
  // newest message is open.
  if (auto* box = qobject_cast<MailboxWindow*>(main.activeChild())) {
    main.mdiArea()->activeSubWindow()->showMaximized();
    // The inbox comes last and alone gets a click on row 0, column 1 of the list. The picture is
    // taken only after the mail page has loaded what that click opened.
    const struct {
      int folder;
      const char* name;
    } folders[] = {{zuv::kStateSent, "mailbox-sent"}, {zuv::kStateJunk, "mailbox-junk"},
                   {zuv::kStateTrash, "mailbox-trash"}, {zuv::kFolderRoot, "mailbox-root"},
                   {zuv::kStateInbox, "mailbox-inbox"}};
    for (const auto& f : folders) {
      box->selectFolder(f.folder);
      if (f.folder == zuv::kStateInbox && box->browser()) {
        // The message opens in the browser's mail page, which loads it.
        QTableView* list = box->list();
        loadAndWait(box->browser()->view().mailPage(), [&] {
          QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 1)).center());
        });
      }
      save(main, out, f.name);
    }
  }

  main.runCommand(cmd::kAddressBook);
  if (auto* book = qobject_cast<AddressBookWindow*>(main.activeChild())) {
    main.mdiArea()->activeSubWindow()->showMaximized();
    // After select(0), the record is moved forward and back through the window's own navigation
    // commands before the picture is taken.
    book->model().select(0);
    book->run(cmd::kAddrNext);
    book->run(cmd::kAddrPrevious);
  }
  save(main, out, "address-book");
  // The children are closed so that the tiled picture holds only the three compose windows.
  main.mdiArea()->closeAllSubWindows();

  // The three compose windows, tiled, with a message being written.
  main.runCommand(cmd::kNewMail);
  if (auto* w = qobject_cast<ComposeWindow*>(main.activeChild())) {
    w->toEdit()->setText(QStringLiteral("鈴木 花子 <hanako@example.jp>"));
    w->subjectEdit()->setText(QStringLiteral("打ち合わせの件"));
    w->bodyEdit()->setPlainText(QStringLiteral("鈴木様\n\n来週の打ち合わせは①月曜～②火曜のどちらかでお願いします。\nｶﾀｶﾅも入力できます。\n\n山田"));
  }
  // openReply and openCryptedMessage take strings in the local encoding, which is why they are
  // converted with localFromUtf8.
  app.openReply(zuv::localFromUtf8("山田 太郎 <taro@example.jp>"));
  app.openCryptedMessage(zuv::localFromUtf8("Sato Ichiro <ichiro@example.com>"));
  main.mdiArea()->tileSubWindows();
  save(main, out, "compose-windows");
  main.mdiArea()->closeAllSubWindows();

  // The same two attachment paths fill both the attach dialog and the send dialog.
  const std::vector<std::string> attached = {zuv::localFromUtf8("/home/taro/資料/見積書.pdf"),
                                             zuv::localFromUtf8("/home/taro/写真/現場.jpg")};
  AttachDialog attach(attached, app.ui(), &main);
  save(attach, out, "attach-dialog");
  zuv::SendDialogValues values{zuv::localFromUtf8("鈴木 花子 <hanako@example.jp>"), zuv::localFromUtf8("打ち合わせの件"),
                               zuv::localFromUtf8("山田 太郎<taro@example.jp>"), "", attached};
  SendDialog send(values, app.ui(), &main);
  save(send, out, "send-dialog");

  const std::pair<CloudDialogKind, const char*> clouds[] = {{CloudDialogKind::EncryptFiles, "cloud-295"},
                                                            {CloudDialogKind::EncryptFolders, "cloud-2006"},
                                                            {CloudDialogKind::DecryptFiles, "cloud-292"},
                                                            {CloudDialogKind::DecryptFolders, "cloud-2007"}};
  for (const auto& [kind, name] : clouds) {
    CloudDialog dialog(kind, app.ui(), &main);
    dialog.addressEdit()->setText(QStringLiteral("山田 太郎 <taro@example.jp>"));
    // pathBox() can be null for some kinds. When a box exists, one path is added with its button
    // and a second is left in the edit, so both states show in the picture.
    if (dialog.pathBox()) {
      dialog.pathBox()->pathEdit()->setText(QStringLiteral("/home/taro/資料/見積書.pdf"));
      dialog.pathBox()->addButton()->click();
      dialog.pathBox()->pathEdit()->setText(QStringLiteral("/home/taro/資料/報告書.docx"));
    }
    save(dialog, out, QString::fromLatin1(name));
  }

  main.runCommand(cmd::kDummyTextEdit);
  save(main, out, "dummy-text-editor");

  // The numbers are the forms that textDialogForm accepts, and they become part of the file names.
  // The radio pictures are named by each enum's integer value.
  for (int resource : {135, 229, 192, 293}) {
    TextSettingsDialog dialog(textDialogForm(resource), app.settingsContext(), &main);
    save(dialog, out, QStringLiteral("settings-%1").arg(resource));
  }
  for (auto which : {zuv::RadioDialog::EnCode, zuv::RadioDialog::Progress, zuv::RadioDialog::XMailer,
                     zuv::RadioDialog::ShowDummy, zuv::RadioDialog::MailFilter}) {
    RadioSettingsDialog dialog(radioDialogForm(which), app.settingsContext(), &main);
    save(dialog, out, QStringLiteral("settings-%1").arg(static_cast<int>(which)));
  }
  PageSetupDialog pageSetup(app.editorSettings(), &main);
  save(pageSetup, out, "page-setup");
  AboutDialog about(&main);
  save(about, out, "about");
  // The browser pictures come last because browserPictures closes every sub-window before it
  // starts.
  browserPictures(app, out);
  return 0;
}
