// The four cloud dialogs and their commands in the running program: real
// drops (QDropEvent with file URLs), the limits, the address history file,
// and a folder that goes out through "フォルダ暗号化(アップロード)" and comes
// back through "フォルダ復号化(ダウンロード)" with the real Serpent and
// Camellia tools, while the window keeps answering and shows progress.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "app/command_ids.h"
#include "app/main_window.h"
#include "cloud/cloud_dialog.h"
#include "cloud_fixture.h"
#include "compose/path_list_box.h"
#include "core/mail_store.h"
#include "core/start_directory.h"
#include "platform/local_encoding.h"
#include "support/tool_run.h"
#include "text_codec.h"
#include "ui_fixture.h"

namespace zuv::test {
namespace {

namespace fs = std::filesystem;
namespace cmd = ui::cmd;
using ui::CloudDialog;
using ui::CloudDialogKind;

const char* const kPartner = "Partner <partner@example.com>";

class CloudDialogTest : public UiTest {
 protected:
  CloudDialogTest() {
    EXPECT_EQ(MakeStartDirectory(dir_.path()), "");
    // Linked under their bare names so that the address row below can name each tool without a
    // path.
    for (const char* tool : {"serpent-seal", "serpent-open", "camellia-seal", "camellia-open"})
      fs::create_symlink(binPath(tool), dir_ / tool);
    // The address row names the two key files by file name only, so they sit beside the linked
    // tools.
    writeText(dir_ / "serpent.key", "2\n128\n000102030405060708090A0B0C0D0E0F\n0F0E0D0C0B0A09080706050403020100\n");
    writeText(dir_ / "cam.key", "256 0123456789ABCDEFFEDCBA987654321000112233445566778899AABBCCDDEEFF\n");
    startApp();
    // The partner row can only be added after startApp, because the document is built over the
    // running app's settings and ui.
    CSQMailBoxDoc doc(app_->settings(), app_->ui());
    EXPECT_EQ(doc.InsertEmptyAddressRow(), 0);
    AddressRow row;
    row.set(kAddrId, doc.NewRowId());
    row.set(kAddrAddress, "partner@example.com");
    const char* stages[] = {"serpent-seal", "serpent.key", "camellia-seal", "cam.key"};
    const char* opens[] = {"serpent-open", "serpent.key", "camellia-open", "cam.key"};
    // Each array alternates tool and key and fills four consecutive slots from kAddrEcPrg1 and
    // from kAddrDcPrg1: slot +0 gets serpent-seal, +1 serpent.key, +2 camellia-seal and +3
    // cam.key, and the decryption slots get the matching opening tools.
    for (int i = 0; i < 4; ++i) {
      row.set(kAddrEcPrg1 + i, stages[i]);
      row.set(kAddrDcPrg1 + i, opens[i]);
    }
    EXPECT_EQ(doc.UpdateAddressRow(row), 0);
    // Boxes recorded while setting up are dropped, so each test's boxTexts() starts empty.
    boxes_.clear();
  }

  // Builds a dialog of the given kind, parented to the main window; the caller owns it through the
  // returned pointer.
  std::unique_ptr<CloudDialog> dialog(CloudDialogKind kind) {
    return std::make_unique<CloudDialog>(kind, app_->ui(), &window());
  }

  // What a file manager does: drag-enter, then drop, with file URLs.
  static void drop(QWidget* target, const std::vector<fs::path>& items) {
    // The mime data and both events live on the stack, which works because sendEvent delivers them
    // synchronously.
    QMimeData data;
    QList<QUrl> urls;
    for (const fs::path& item : items) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(item.string())));
    data.setUrls(urls);
    // Both events arrive at the centre of the target.
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A target that refused the drag-enter would never get the drop from a real file manager, so
    // the drop is sent only once the enter was accepted.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
  }

  // The texts of the dialog's list rows, top to bottom, as the user sees them.
  static std::vector<QString> listed(const CloudDialog& d) {
    std::vector<QString> items;
    for (int i = 0; i < d.list()->count(); ++i) items.push_back(d.list()->item(i)->text());
    return items;
  }

  // Makes dir_/src/name holding x.txt, whose text is the folder's own name, so a round trip can be
  // checked by reading that name back.
  fs::path folder(const std::string& name) {
    fs::create_directories(dir_ / "src" / name);
    writeText(dir_ / "src" / name / "x.txt", name);
    return dir_ / "src" / name;
  }
};

TEST_F(CloudDialogTest, EachDialogHasItsTitleAndOutputFolder) {
  const struct {
    CloudDialogKind kind;
    QString title, output;
    bool folders;
  } cases[] = {{CloudDialogKind::EncryptFiles, "暗号化(アップロード)", "WebEncrypt", false},
               {CloudDialogKind::EncryptFolders, "フォルダごと暗号化アップロード", "WebEncrypt", true},
               {CloudDialogKind::DecryptFiles, "復号化(ダウンロード)", "WebDecrypt", false},
               {CloudDialogKind::DecryptFolders, "フォルダごと復号化ダウンロード", "WebDecrypt", true}};
  // Each chooser that the folder button opens answers with a non-ASCII folder, which must reach
  // the output field unchanged.
  app_->ui().chooserHook = [this](const FileChoice&) -> std::optional<QString> {
    return QString::fromStdString((dir_ / "クラウド").string());
  };
  for (const auto& c : cases) {
    auto d = dialog(c.kind);
    EXPECT_EQ(d->windowTitle(), c.title);
    EXPECT_EQ(d->outputEdit()->text(), c.output);
    // Only the folder dialogs take drops; the file dialogs take their paths through a path box
    // instead.
    EXPECT_EQ(d->acceptDrops(), c.folders);
    EXPECT_EQ(d->pathBox() == nullptr, c.folders);
    QTest::mouseClick(d->folderButton(), Qt::LeftButton);
    EXPECT_EQ(d->outputEdit()->text(), QString::fromStdString((dir_ / "クラウド").string()));
    // The address and the output folder count local bytes: a kanji is two.
    typeText(d->addressEdit(), QString(101, QChar(u'宛')));
    // 100 of the 101 kanji survive, so the address field stops at 200 local bytes.
    EXPECT_EQ(d->addressEdit()->text(), QString(100, QChar(u'宛')));
    // Cleared first, because the folder button has just filled it.
    d->outputEdit()->clear();
    typeText(d->outputEdit(), QString(130, QChar(u'出')));
    // 128 of the 130 kanji survive, so the output folder stops at 256 local bytes.
    EXPECT_EQ(d->outputEdit()->text().size(), 128);
  }
}

TEST_F(CloudDialogTest, FolderDropsArePackedAtOnceAndGivenUpContainersDeleted) {
  const fs::path a = folder("a"), b = folder("b"), c = folder("c");
  auto d = dialog(CloudDialogKind::EncryptFolders);
  // Each folder is packed into <folder>/<name>.zuv during the drop itself, before OK, and the list
  // shows the container paths.
  drop(d.get(), {a, b});
  EXPECT_EQ(listed(*d), (std::vector<QString>{QString::fromStdString((a / "a.zuv").string()),
                                              QString::fromStdString((b / "b.zuv").string())}));
  EXPECT_TRUE(fs::exists(a / "a.zuv"));
  // A file ends the drop: the folder after it is not packed.
  drop(d.get(), {a / "x.txt", c});
  // The drop stops at the first item that is not a folder; the two entries from the first drop
  // stay listed.
  EXPECT_EQ(boxTexts(), std::vector<QString>{"フォルダではありません。"});
  EXPECT_FALSE(fs::exists(c / "c.zuv"));
  EXPECT_EQ(d->list()->count(), 2);
  // "削除" deletes the container; Cancel deletes the rest.
  d->list()->setCurrentRow(0);
  QTest::mouseClick(d->removeButton(), Qt::LeftButton);
  EXPECT_FALSE(fs::exists(a / "a.zuv"));
  EXPECT_TRUE(fs::exists(b / "b.zuv"));
  // Cancel deletes every container still listed, because in this dialog the containers were made
  // by the dialog itself.
  d->reject();
  EXPECT_FALSE(fs::exists(b / "b.zuv"));
}

// Without dragging: the chooser button, pressed from the keyboard, lists a
// folder (packed at once) or a container as a drop of it would.
TEST_F(CloudDialogTest, FolderDialogsTakeEntriesFromAChooser) {
  const fs::path a = folder("a");
  writeText(dir_ / "x.zuv", "c");
  const struct {
    CloudDialogKind kind;
    fs::path chosen;
    QString button, listed;
  } cases[] = {{CloudDialogKind::EncryptFolders, a, "フォルダを選ぶ...", QString::fromStdString((a / "a.zuv").string())},
               {CloudDialogKind::DecryptFolders, dir_ / "x.zuv", "ファイルを選ぶ...",
                QString::fromStdString((dir_ / "x.zuv").string())}};
  for (const auto& c : cases) {
    auto d = dialog(c.kind);
    // The hook captures the case by reference and is replaced on each pass, so each chooser
    // answers with that case's path.
    app_->ui().chooserHook = [&](const FileChoice&) -> std::optional<QString> {
      return QString::fromStdString(c.chosen.string());
    };
    ASSERT_NE(d->chooseButton(), nullptr);
    EXPECT_EQ(d->chooseButton()->text(), c.button);
    // Space activates the focused button as a click would, so the chooser path works without a
    // mouse.
    QTest::keyClick(d->chooseButton(), Qt::Key_Space);
    EXPECT_EQ(listed(*d), std::vector<QString>{c.listed});
    // Cancelling removes the container a/a.zuv that choosing the folder packed.
    d->reject();
  }
  // Only the folder dialogs have a chooser button.
  EXPECT_EQ(dialog(CloudDialogKind::EncryptFiles)->chooseButton(), nullptr);
}

TEST_F(CloudDialogTest, ContainerDropsTakeOnlyNamesWithZuv) {
  auto d = dialog(CloudDialogKind::DecryptFolders);
  for (const char* name : {"x.zuv", "data.zuv.bak", "plain.txt", "y.zuv"}) writeText(dir_ / name, "c");
  drop(d.get(), {dir_ / "x.zuv", dir_ / "data.zuv.bak", dir_ / "plain.txt", dir_ / "y.zuv"});
  // data.zuv.bak is taken even though .zuv is not at the end of its name; plain.txt is refused
  // with the box below and ends the drop, so y.zuv after it is never listed.
  EXPECT_EQ(d->entries(), (std::vector<std::string>{(dir_ / "x.zuv").string(), (dir_ / "data.zuv.bak").string()}));
  EXPECT_EQ(boxTexts(), std::vector<QString>{"ファイルの種類が異なります。\n\nフォルダごと暗号化された \n\n データを選んでください。"});
  // Removing or cancelling deletes nothing here.
  d->list()->setCurrentRow(0);
  QTest::mouseClick(d->removeButton(), Qt::LeftButton);
  d->reject();
  // Here the entries are the user's own containers, so neither removing nor cancelling may touch
  // them.
  EXPECT_TRUE(fs::exists(dir_ / "x.zuv"));
  EXPECT_TRUE(fs::exists(dir_ / "data.zuv.bak"));
}

TEST_F(CloudDialogTest, OkHandsOverTwentyEntries) {
  auto files = dialog(CloudDialogKind::EncryptFiles);
  // Adding does not stop at 20: the list takes all 21, and the limit applies only on OK.
  for (int i = 1; i <= 21; ++i) {
    files->pathBox()->pathEdit()->setText(QString("f%1.txt").arg(i));
    QTest::mouseClick(files->pathBox()->addButton(), Qt::LeftButton);
  }
  // A typed path keeps 99 bytes.
  files->pathBox()->pathEdit()->setText(QString(120, 'p') + "\nsecond line");
  QTest::mouseClick(files->pathBox()->addButton(), Qt::LeftButton);
  EXPECT_EQ(files->entries().back(), std::string(99, 'p'));
  QTest::keyClicks(files->addressEdit(), kPartner);
  // Return in the path field adds; OK takes what is still typed there.
  files->pathBox()->pathEdit()->setText("typed.txt");
  QTest::keyClick(files->pathBox()->pathEdit(), Qt::Key_Return);
  EXPECT_EQ(files->entries().back(), "typed.txt");
  files->pathBox()->pathEdit()->setText("left.txt");
  // Accepting first adds left.txt, which makes 24 entries (21 files, the long path, typed.txt and
  // left.txt), then shows the box and keeps the first 20, so the selection ends at f20.txt.
  files->accept();
  EXPECT_EQ(files->entries().back(), "left.txt");
  EXPECT_EQ(boxTexts(), std::vector<QString>{"ファイルが多すぎます。\n最大で 20 です。"});
  ASSERT_EQ(files->selection().paths.size(), 20u);
  EXPECT_EQ(files->selection().paths.back(), "f20.txt");
  EXPECT_EQ(files->selection().address, kPartner);
  // An output folder the user never changed stays the relative default.
  EXPECT_EQ(files->selection().outputFolder, "WebEncrypt");

  // Of 21 dropped folders the first 20 go on; the 21st container is not
  // left behind in its folder.
  boxes_.clear();
  std::vector<fs::path> folders;
  for (int i = 1; i <= 21; ++i) folders.push_back(folder("d" + std::to_string(i)));
  auto packed = dialog(CloudDialogKind::EncryptFolders);
  drop(packed.get(), folders);
  // All 21 folders are packed on the drop; the limit of 20 is applied only when OK is pressed.
  ASSERT_EQ(packed->list()->count(), 21);
  packed->accept();
  EXPECT_EQ(boxTexts(), std::vector<QString>{"ファイルが多すぎます。\n最大で 20 です。"});
  EXPECT_EQ(packed->selection().paths.size(), 20u);
  EXPECT_TRUE(fs::exists(folders[19] / "d20.zuv"));
  // The container past the limit is deleted on OK, while the 20 that were kept stay on disk.
  EXPECT_FALSE(fs::exists(folders[20] / "d21.zuv"));
  // The kept containers are handed over by OK rather than deleted, so they are removed here.
  DeleteContainers(packed->selection().paths);
}

TEST_F(CloudDialogTest, AddressHistoryIsReadSavedAndChosen) {
  auto first = dialog(CloudDialogKind::DecryptFiles);
  std::vector<QString> entries;
  for (int i = 0; i < first->history()->count(); ++i) entries.push_back(first->history()->itemText(i));
  // A fresh start directory holds these three entries, which are read when the dialog is built.
  EXPECT_EQ(entries, (std::vector<QString>{"文字列1", "文字列2", "文字列3"}));
  first->addressEdit()->setText("相手 <partner@example.com>");
  QTest::mouseClick(first->saveButton(), Qt::LeftButton);
  // Saving puts the new address first, above the older entries, with every line ended by CRLF and
  // written in the local encoding.
  EXPECT_EQ(fileText("addhistory.dat"), localFromUtf8("相手 <partner@example.com>\r\n文字列1\r\n文字列2\r\n文字列3\r\n"));

  // Every dialog reads it; at most ten entries are kept; choosing one fills
  // the address.
  auto second = dialog(CloudDialogKind::EncryptFolders);
  EXPECT_EQ(second->history()->itemText(0), "相手 <partner@example.com>");
  // After the partner's entry, eight saves make 12 entries; the newest ten are kept (a7 down to
  // a0, then the partner, then 文字列1), so 文字列2 and 文字列3 fall off.
  for (int i = 0; i < 8; ++i) {
    second->addressEdit()->setText(QString("a%1@example.com").arg(i));
    QTest::mouseClick(second->saveButton(), Qt::LeftButton);
  }
  auto third = dialog(CloudDialogKind::EncryptFiles);
  EXPECT_EQ(third->history()->count(), 10);
  EXPECT_EQ(third->history()->itemText(0), "a7@example.com");
  EXPECT_EQ(third->history()->itemText(9), "文字列1");
  third->history()->setCurrentIndex(2);
  // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
  // signal is emitted by hand; index 2 holds a5.
  emit third->history()->activated(2);
  EXPECT_EQ(third->addressEdit()->text(), "a5@example.com");
}

TEST_F(CloudDialogTest, FolderRoundTripThroughTheMenuCommandsWithProgress) {
  // The round trip has to carry an empty folder, non-ASCII names and a file of 70000 bytes.
  fs::create_directories(dir_ / "tree" / "資料" / "空");
  writeFile(dir_ / "tree" / "表.txt", patternBytes(200, 1));
  writeFile(dir_ / "tree" / "資料" / "ソース.bin", patternBytes(70000, 2));
  const Tree expected = snapshot(dir_ / "tree");

  // A timer on the windows' thread: it fires during the work only when the
  // window keeps answering, and it sees the progress box.
  int progressSeen = 0, ticks = 0;
  QTimer watch;
  // A 1 ms interval lets the timer fire many times even during short work, provided the event loop
  // keeps running.
  watch.setInterval(1);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    ++ticks;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->isVisible()) ++progressSeen;
    }
  });
  watch.start();

  // The callback acts on the dialog that the command opens modally, so it is set before
  // runCommand, and the checks after runCommand see the finished command.
  whenModal([&](QWidget* modal) {
    auto* d = qobject_cast<CloudDialog*>(modal);
    ASSERT_NE(d, nullptr);
    // The folder is packed beside the windows too.
    const int before = ticks;
    drop(d, {dir_ / "tree"});
    // More ticks after the drop than before it show that the event loop kept running while the
    // folder was packed.
    EXPECT_GT(ticks, before);
    d->addressEdit()->setText(kPartner);
    d->accept();
  });
  window().runCommand(cmd::kEncryptFolderUpload);
  EXPECT_TRUE(fs::exists(dir_ / "WebEncrypt" / "tree.zuv"));
  // The packed container does not stay in the source folder once the encrypted copy is written.
  EXPECT_FALSE(fs::exists(dir_ / "tree" / "tree.zuv"));
  EXPECT_GT(progressSeen, 0);

  whenModal([&](QWidget* modal) {
    auto* d = qobject_cast<CloudDialog*>(modal);
    ASSERT_NE(d, nullptr);
    drop(d, {dir_ / "WebEncrypt" / "tree.zuv"});
    d->addressEdit()->setText(kPartner);
    d->accept();
  });
  window().runCommand(cmd::kDecryptFolderDownload);
  // The decrypted folder must match the original tree.
  EXPECT_EQ(snapshot(dir_ / "WebDecrypt" / "tree"), expected);
  // Each command ends saying what it wrote where.
  const fs::path here = fs::current_path();
  EXPECT_EQ(boxTexts(), (std::vector<QString>{
                            "暗号化が終わりました。書き込んだファイル (1 件):\n  " +
                                QString::fromStdString((here / "WebEncrypt" / "tree.zuv").string()) + "\n",
                            "復号化が終わりました。書き込んだファイル (1 件):\n  " +
                                QString::fromStdString((here / "WebDecrypt" / "tree.zuv").string()) + "\n"}));
  EXPECT_EQ(boxes_[0].caption, "フォルダごと暗号化アップロード");
  // The encrypted copy is no plain copy of the container.
  EXPECT_NE(readFile(dir_ / "WebEncrypt" / "tree.zuv"), readFile(dir_ / "WebDecrypt" / "tree.zuv"));
}

// The folder commands as a person runs them: chosen from the menu, a folder
// dragged in from a file manager (focus leaves the program and comes back,
// and the menu bar follows the active window), then OK or Cancel clicked.
TEST_F(CloudDialogTest, FolderCommandsFromTheMenuSurviveADropFromAnotherProgram) {
  const fs::path a = folder("a");
  ASSERT_EQ(window().currentMenu(), ui::kMenuMailBox);
  // Finds the menu-bar action whose commandId property equals the id, so the test triggers exactly
  // what a click on that menu item would.
  auto menuAction = [this](int id) -> QAction* {
    for (QMenu* menu : window().menuBar()->findChildren<QMenu*>()) {
      for (QAction* action : menu->actions()) {
        if (action->property("commandId").toInt() == id) return action;
      }
    }
    return nullptr;
  };
  const struct {
    int command;
    fs::path dropped;
    QDialogButtonBox::StandardButton button;
    fs::path written;  // after the run; empty: nothing is left
  } cases[] = {
      {cmd::kEncryptFolderUpload, a, QDialogButtonBox::Cancel, {}},
      {cmd::kEncryptFolderUpload, a, QDialogButtonBox::Ok, dir_ / "WebEncrypt" / "a.zuv"},
      {cmd::kDecryptFolderDownload, dir_ / "WebEncrypt" / "a.zuv", QDialogButtonBox::Cancel, {}},
      {cmd::kDecryptFolderDownload, dir_ / "WebEncrypt" / "a.zuv", QDialogButtonBox::Ok, dir_ / "WebDecrypt" / "a" / "x.txt"},
  };
  // The cases depend on their order: the decrypt runs drop the container that the second, accepted
  // encrypt run wrote, and the first run's Cancel must leave nothing behind.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    bool answered = false;
    whenModal([&](QWidget* modal) {
      auto* d = qobject_cast<CloudDialog*>(modal);
      ASSERT_NE(d, nullptr);
      d->addressEdit()->setText(kPartner);
      // No window is active while the drop arrives, as when focus is in the file manager; making
      // the dialog active again before the click is the return to the program.
      QApplication::setActiveWindow(nullptr);
      drop(d, {c.dropped});
      QApplication::setActiveWindow(d);
      QTest::mouseClick(d->findChild<QDialogButtonBox*>()->button(c.button), Qt::LeftButton);
      answered = true;
    });
    QAction* action = menuAction(c.command);
    ASSERT_NE(action, nullptr);
    action->trigger();
    // The callback runs inside the command's modal loop; waiting up to 30 seconds gives a slow
    // encryption time to finish before the checks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 30000));
    // After Cancel and after OK alike, no container remains inside the source folder.
    EXPECT_FALSE(fs::exists(a / "a.zuv"));
    if (!c.written.empty()) {
      EXPECT_TRUE(fs::exists(c.written));
    }
    // Whichever button ends the dialog, the menu bar goes back to the mailbox menu.
    EXPECT_EQ(window().currentMenu(), ui::kMenuMailBox);
  }
  // The decrypted copy holds the text that folder() wrote, which is the folder's own name.
  EXPECT_EQ(readText(dir_ / "WebDecrypt" / "a" / "x.txt"), "a");
  // Only the two runs that wrote something said so.
  ASSERT_EQ(boxTexts().size(), 2u);
  EXPECT_TRUE(boxTexts()[0].startsWith("暗号化が終わりました。"));
  EXPECT_TRUE(boxTexts()[1].startsWith("復号化が終わりました。"));
}

TEST_F(CloudDialogTest, FilesCommandReportsAnUnknownAddressAndWritesNothing) {
  writeText(dir_ / "one.txt", "one");
  whenModal([&](QWidget* modal) {
    auto* d = qobject_cast<CloudDialog*>(modal);
    // The typed path joins the list only when the add button is pressed.
    d->pathBox()->pathEdit()->setText(QString::fromStdString((dir_ / "one.txt").string()));
    QTest::mouseClick(d->pathBox()->addButton(), Qt::LeftButton);
    d->addressEdit()->setText("stranger@example.com");
    d->accept();
  });
  window().runCommand(cmd::kEncryptUpload);
  // An address with no row in the book has no tool chain, so the command stops with this box
  // before writing anything.
  EXPECT_EQ(boxTexts(), std::vector<QString>{"受信者のアドレスに誤りがあります。\n暗号化ソフトが利用できません。"});
  // Nothing reaches the output folder for the refused address.
  EXPECT_TRUE(fs::is_empty(dir_ / "WebEncrypt"));

  // The same file for the partner lands under its own name.
  boxes_.clear();
  whenModal([&](QWidget* modal) {
    auto* d = qobject_cast<CloudDialog*>(modal);
    d->pathBox()->pathEdit()->setText(QString::fromStdString((dir_ / "one.txt").string()));
    QTest::mouseClick(d->pathBox()->addButton(), Qt::LeftButton);
    d->addressEdit()->setText(kPartner);
    d->accept();
  });
  window().runCommand(cmd::kEncryptUpload);
  EXPECT_EQ(boxTexts(), std::vector<QString>{"暗号化が終わりました。書き込んだファイル (1 件):\n  " +
                                             QString::fromStdString((fs::current_path() / "WebEncrypt" / "one.txt").string()) +
                                             "\n"});
  // With the partner's chain, the file is written under its own name rather than as a .zuv
  // container.
  EXPECT_TRUE(fs::exists(dir_ / "WebEncrypt" / "one.txt"));
}

}  // namespace
}  // namespace zuv::test
