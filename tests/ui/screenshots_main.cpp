// zuvmj_screenshots OUT_DIR: starts ZUVMJ in the current folder (a prepared
// start directory) and saves a picture of each of its windows and dialogs
// into OUT_DIR, for the README. Run by scripts/screenshots.sh under Xvfb.
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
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
#include "core/mail_folder_model.h"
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
