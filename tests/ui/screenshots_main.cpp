// zuvmj_screenshots OUT_DIR: starts ZUVMJ in the current folder (a prepared
// start directory) and saves a picture of each of its windows and dialogs
// into OUT_DIR, for the README. Run by scripts/screenshots.sh under Xvfb.
#include <QApplication>
#include <QMdiArea>
#include <QLineEdit>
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
#include "cloud/cloud_dialog.h"
#include "compose/attach_dialog.h"
#include "compose/compose_window.h"
#include "compose/path_list_box.h"
#include "compose/send_dialog.h"
#include "core/mail_folder_model.h"
#include "platform/local_encoding.h"
#include "editor/page_setup_dialog.h"
#include "mailbox/mailbox_window.h"
#include "settings/settings_dialogs.h"

namespace {

void settle() {
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
}

void save(QWidget& widget, const QString& dir, const QString& name) {
  widget.show();
  settle();
  widget.grab().save(dir + "/" + name + ".png");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zuvmj_screenshots OUT_DIR\n");
    return 2;
  }
  QApplication qt(argc, argv);
  const QString out = QString::fromLocal8Bit(argv[1]);
  using namespace zuv::ui;
  ZuvmjApplication app;
  app.start();
  MainWindow& main = *app.mainWindow();
  main.setGeometry(0, 0, 1000, 640);
  save(main, out, "main-window");

  // The mailbox window (opened at start) with its folders; in the inbox the
  // newest message is open.
  if (auto* box = qobject_cast<MailboxWindow*>(main.activeChild())) {
    main.mdiArea()->activeSubWindow()->showMaximized();
    const struct {
      int folder;
      const char* name;
    } folders[] = {{zuv::kStateSent, "mailbox-sent"}, {zuv::kStateJunk, "mailbox-junk"},
                   {zuv::kStateTrash, "mailbox-trash"}, {zuv::kFolderRoot, "mailbox-root"},
                   {zuv::kStateInbox, "mailbox-inbox"}};
    for (const auto& f : folders) {
      box->selectFolder(f.folder);
      if (f.folder == zuv::kStateInbox) {
        QTableView* list = box->list();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 1)).center());
      }
      save(main, out, f.name);
    }
  }

  main.runCommand(cmd::kAddressBook);
  if (auto* book = qobject_cast<AddressBookWindow*>(main.activeChild())) {
    main.mdiArea()->activeSubWindow()->showMaximized();
    book->model().select(0);
    book->run(cmd::kAddrNext);
    book->run(cmd::kAddrPrevious);
  }
  save(main, out, "address-book");
  main.mdiArea()->closeAllSubWindows();

  // The three compose windows, tiled, with a message being written.
  main.runCommand(cmd::kNewMail);
  if (auto* w = qobject_cast<ComposeWindow*>(main.activeChild())) {
    w->toEdit()->setText(QStringLiteral("鈴木 花子 <hanako@example.jp>"));
    w->subjectEdit()->setText(QStringLiteral("打ち合わせの件"));
    w->bodyEdit()->setPlainText(QStringLiteral("鈴木様\n\n来週の打ち合わせは①月曜～②火曜のどちらかでお願いします。\nｶﾀｶﾅも送れます。\n\n山田"));
  }
  app.openReply(zuv::localFromUtf8("山田 太郎 <taro@example.jp>"));
  app.openCryptedMessage(zuv::localFromUtf8("Sato Ichiro <ichiro@example.com>"));
  main.mdiArea()->tileSubWindows();
  save(main, out, "compose-windows");
  main.mdiArea()->closeAllSubWindows();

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
    if (dialog.pathBox()) {
      dialog.pathBox()->pathEdit()->setText(QStringLiteral("/home/taro/資料/見積書.pdf"));
      dialog.pathBox()->addButton()->click();
      dialog.pathBox()->pathEdit()->setText(QStringLiteral("/home/taro/資料/報告書.docx"));
    }
    save(dialog, out, QString::fromLatin1(name));
  }

  main.runCommand(cmd::kDummyTextEdit);
  save(main, out, "dummy-text-editor");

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
  return 0;
}
