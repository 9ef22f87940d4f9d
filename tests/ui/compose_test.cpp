// The compose, reply and crypted-message windows in the running program:
// their To fields, the attachment and send dialogs, and sends through the
// real send dialog to aiosmtpd on 127.0.0.1, checked on the server side
// (Python's email package) and, for an encrypted message, by opening its
// parts with the real cipher tools; and a whole session from a download
// from Dovecot through a reply to the sent folder.
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <map>

#include "addressbook/address_book_window.h"
#include "app/command_ids.h"
#include "app/command_table.h"
#include "app/main_window.h"
#include "compose/attach_dialog.h"
#include "compose/compose_window.h"
#include "compose/path_list_box.h"
#include "compose/send_dialog.h"
#include "core/smtp_profile.h"
#include "core/start_directory.h"
#include "mailbox/mailbox_window.h"
#include "net/pop3_download.h"
#include "platform/local_encoding.h"
#include "platform/registry.h"
#include "server_process.h"
#include "support/recording_ui.h"
#include "support/sent_reading.h"
#include "support/tool_run.h"
#include "text_codec.h"
#include "ui_fixture.h"

namespace zuv::test {
namespace {

namespace fs = std::filesystem;
namespace cmd = ui::cmd;

std::string local(const char* utf8) { return localFromUtf8(utf8); }

// One encryption stage with its opening tool; the keys are written by the
// fixture under `key`.
struct Stage {
  const char* seal;
  const char* open;
  const char* key;
};
const Stage kFiveStages[] = {{"serpent-seal", "serpent-open", "s1.key"},
                             {"mars-seal", "mars-open", "m2.key"},
                             {"camellia-seal", "camellia-open", "c3.key"},
                             {"serpent-seal", "serpent-open", "s4.key"},
                             {"mars-seal", "mars-open", "m5.key"}};

// The first `count` stages in the order they seal, or reversed, the order in
// which they open.
std::vector<const Stage*> stages(int count, bool reversed) {
  std::vector<const Stage*> out;
  for (int k = 0; k < count; ++k) out.push_back(&kFiveStages[reversed ? count - 1 - k : k]);
  return out;
}

// What a user gets by running each stage's `tool` (&Stage::seal or
// &Stage::open) by hand over `input`, in order, with its key in `folder`.
Bytes byHand(const fs::path& folder, const std::vector<const Stage*>& chain, const char* Stage::*tool, Bytes input) {
  std::vector<ToolByHand> tools;
  for (const Stage* stage : chain) tools.push_back({stage->*tool, folder / stage->key});
  std::optional<Bytes> out = runToolsByHand(tools, std::move(input));
  if (!out) ADD_FAILURE() << "a tool of the chain wrote nothing";
  return out.value_or(Bytes{});
}

// The parts of a message the SMTP server spooled as Python's email package
// splits them: (file name, bytes), the text part first with an empty name.
// `xMailer` gets the message's X-Mailer.
std::vector<std::pair<std::string, Bytes>> spooledParts(const fs::path& message, const fs::path& scratch,
                                                        std::string& xMailer) {
  const ToolResult split = runTool("/usr/bin/python3", {ZUV_PARTS_SCRIPT, message.string(), scratch.string()});
  EXPECT_EQ(split.status, 0) << split.err;
  std::istringstream lines(split.out);
  std::getline(lines, xMailer);
  std::vector<std::pair<std::string, Bytes>> parts;
  for (std::string line; std::getline(lines, line);) {
    parts.push_back({line.substr(0, line.find('\t')), readFile(line.substr(line.find('\t') + 1))});
  }
  return parts;
}

class ComposeTest : public UiTest {
 protected:
  ComposeTest() {
    EXPECT_EQ(MakeStartDirectory(dir_.path()), "");
    writeText(dir_ / "dummytxt" / "dummy.txt", kDummy);
    for (const Stage& stage : kFiveStages) {
      for (const char* tool : {stage.seal, stage.open}) {
        if (!fs::exists(dir_ / tool)) fs::create_symlink(binPath(tool), dir_ / tool);
      }
    }
    writeText(dir_ / "s1.key", "2\n256\n" + toHex(patternBytes(32, 1)) + "\n" + toHex(patternBytes(16, 2)) + "\n");
    writeText(dir_ / "m2.key", "2\n128\n" + toHex(patternBytes(16, 3)) + "\n" + toHex(patternBytes(16, 4)) + "\n");
    writeText(dir_ / "c3.key", "128 " + toHex(patternBytes(16, 5)) + "\n");
    writeText(dir_ / "s4.key", "3\n128\n" + toHex(patternBytes(16, 6)) + "\n" + toHex(patternBytes(16, 7)) + "\n");
    writeText(dir_ / "m5.key", "1\n192\n" + toHex(patternBytes(24, 8)) + "\n");
    startApp();
    app_->settings().senderName = "Taro ";
    app_->settings().mailAddress = "taro@example.jp";
    app_->composeContext().sendOptions.pause = std::chrono::milliseconds(10);
    connect();
  }

  void connect() {
    QObject::connect(window().statusBar(), &QStatusBar::messageChanged,
                     [this](const QString& text) { statuses_.push_back(text); });
  }

  void startSmtp(const std::vector<std::string>& extra = {}, const std::string& tries = "1") {
    std::vector<std::string> argv{"/usr/bin/python3", serverScript("smtp_server.py").string(), "--spool",
                                  spool_.path().string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    smtp_ = std::make_unique<ServerProcess>(argv);
    Registry registry((dir_ / "profile" / "registry.ini").string());
    SmtpProfile profile;
    profile.server = "127.0.0.1:" + std::to_string(smtp_->port());
    profile.sender = "taro@example.jp";
    profile.port = "25";
    profile.tries = tries;
    RecordingUi quiet;
    ASSERT_EQ(writeProfile(registry, profile, quiet, true), RegistryResult::Ok);
  }

  // An address-book row for `address` with the first `stages` of kFiveStages,
  // sealing in its encryption slots and opening in its decryption slots.
  void addCorrespondent(const std::string& address, int stages) {
    CSQMailBoxDoc doc(app_->settings(), app_->ui());
    ASSERT_EQ(doc.InsertEmptyAddressRow(), 0);
    AddressRow row;
    row.set(kAddrId, doc.NewRowId());
    row.set(kAddrAddress, address);
    for (int k = 0; k < stages; ++k) {
      row.set(kAddrEcPrg1 + 2 * k, kFiveStages[k].seal);
      row.set(kAddrEcKey1 + 2 * k, kFiveStages[k].key);
      row.set(kAddrDcPrg1 + 2 * k, kFiveStages[k].open);
      row.set(kAddrDcKey1 + 2 * k, kFiveStages[k].key);
    }
    ASSERT_EQ(doc.UpdateAddressRow(row), 0);
  }

  ui::ComposeWindow* compose() { return qobject_cast<ui::ComposeWindow*>(window().activeChild()); }

  // Opens the attachment dialog of the active window and lets `act` fill it.
  void attach(const std::function<void(ui::AttachDialog*)>& act) {
    whenModal([act](QWidget* modal) { act(qobject_cast<ui::AttachDialog*>(modal)); });
    window().runCommand(cmd::kAttachFile);
  }

  static void typePaths(ui::PathListBox* box, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
      box->pathEdit()->setText(QString::fromStdString(path));
      QTest::mouseClick(box->addButton(), Qt::LeftButton);
    }
  }

  int boxCount(const QString& text) const {
    int n = 0;
    for (const QString& t : boxTexts()) n += t == text;
    return n;
  }

  inline static const std::string kDummy = "This message is encrypted.\r\n";
  TempDir spool_;
  std::unique_ptr<ServerProcess> smtp_;
  std::vector<QString> statuses_;
};

TEST_F(ComposeTest, EachWindowOpensWithItsMenuAndToAndKeepsWhatTheUserTyped) {
  const std::string from = local("山田 太郎 <taro@example.jp>");
  struct Case {
    std::function<void()> open;
    int menu;
    QString to;
    QString subject;
  } cases[] = {
      {[&] { window().runCommand(cmd::kNewMail); }, ui::kMenuNewMessage, "", ""},
      // A reply to a message without a subject: "Re: " and nothing more.
      {[&] { app_->openReply(from); }, ui::kMenuReply, "山田 太郎 <taro@example.jp>", "Re: "},
      {[&] { app_->openCryptedMessage(local("次郎 <jiro@example.jp>")); }, ui::kMenuCryptedMessage,
       "次郎 <jiro@example.jp>", ""},
  };
  for (const Case& c : cases) {
    c.open();
    ui::ComposeWindow* w = compose();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(window().currentMenu(), c.menu);
    EXPECT_EQ(w->toEdit()->text(), c.to);
    EXPECT_EQ(w->subjectEdit()->text(), c.subject);
    EXPECT_EQ(w->bodyEdit()->toPlainText(), "");
    // What the user types survives repaints, a resize and another window
    // coming and going.
    w->toEdit()->setText("typed <t@example.jp>");
    w->subjectEdit()->setText("件名");
    w->repaint();
    window().mdiArea()->tileSubWindows();
    window().mdiArea()->cascadeSubWindows();
    QApplication::processEvents();
    EXPECT_EQ(w->toEdit()->text(), "typed <t@example.jp>");
    EXPECT_EQ(w->subjectEdit()->text(), "件名");
  }
  // Every window opened is tiled with the others.
  EXPECT_EQ(window().mdiArea()->subWindowList().size(), 3 + (app_->openCount("MailBox") ? 1 : 0));
}

TEST_F(ComposeTest, CryptedMessageTakesTheAddressBooksCurrentRow) {
  writeText(dir_ / "dummy3.txt", "");
  window().runCommand(cmd::kAddressBook);
  auto* book = qobject_cast<ui::AddressBookWindow*>(window().activeChild());
  ASSERT_NE(book, nullptr);
  window().runCommand(cmd::kCryptedMessage);
  ASSERT_NE(compose(), nullptr);
  EXPECT_EQ(compose()->toEdit()->text(), " <>");

  for (auto* sub : window().mdiArea()->subWindowList()) {
    if (sub->widget() == book) window().mdiArea()->setActiveSubWindow(sub);
  }
  window().runCommand(cmd::kAddrNew);
  book->formEdit(kAddrName)->setText("次郎");
  book->formEdit(kAddrAddress)->setText("jiro@example.jp");
  window().runCommand(cmd::kAddrRegister);
  window().runCommand(cmd::kCryptedMessage);
  EXPECT_EQ(compose()->toEdit()->text(), "次郎 <jiro@example.jp>");
  EXPECT_EQ(window().currentMenu(), ui::kMenuCryptedMessage);
}

TEST_F(ComposeTest, AttachmentDialogEditsTheListAndKeepsTwenty) {
  window().runCommand(cmd::kNewMail);
  std::vector<std::string> typed;
  for (int i = 1; i <= 21; ++i) typed.push_back("/tmp/file" + std::to_string(i) + ".txt");
  app_->ui().chooserHook = [](const FileChoice& choice) -> std::optional<QString> {
    EXPECT_EQ(choice.filter, "All files (*.*) |*.*||");
    return QString("/tmp/searched.bin");
  };
  attach([&](ui::AttachDialog* dialog) {
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "添付ファイル");
    EXPECT_EQ(dialog->paths()->list()->count(), 0);
    typePaths(dialog->paths(), {"", "/tmp/gone.txt"});  // an empty edit adds nothing
    dialog->paths()->list()->setCurrentRow(0);
    QTest::mouseClick(dialog->paths()->removeButton(), Qt::LeftButton);
    typePaths(dialog->paths(), std::vector<std::string>(typed.begin(), typed.begin() + 20));
    QTest::mouseClick(dialog->paths()->searchButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->paths()->list()->count(), 21);
    EXPECT_EQ(dialog->paths()->pathEdit()->text(), "");
    dialog->accept();
  });
  EXPECT_EQ(boxCount("Too many attached files.\n Maximum number is 20"), 1);
  const std::vector<std::string> kept(typed.begin(), typed.begin() + 20);
  EXPECT_EQ(app_->composeContext().attachments, kept);

  // The dialog opens with the list as it is; Cancel leaves it alone.
  attach([&](ui::AttachDialog* dialog) {
    EXPECT_EQ(dialog->paths()->list()->count(), 20);
    typePaths(dialog->paths(), {"/tmp/more.txt"});
    dialog->reject();
  });
  EXPECT_EQ(app_->composeContext().attachments, kept);
}

// Return in the path field adds the path, as "追加" does, and leaves the
// dialog open; OK takes a path still in the field along.
TEST_F(ComposeTest, AttachmentPathsTypedWithReturnOrLeftInTheFieldAreKept) {
  window().runCommand(cmd::kNewMail);
  bool stillOpen = false;
  attach([&](ui::AttachDialog* dialog) {
    QLineEdit* edit = dialog->paths()->pathEdit();
    typeText(edit, "/tmp/報告書.pdf");
    QTest::keyClick(edit, Qt::Key_Return);
    typeText(edit, "/tmp/a.txt");
    QTest::keyClick(edit, Qt::Key_Enter);
    stillOpen = dialog->isVisible();
    EXPECT_EQ(dialog->paths()->list()->count(), 2);
    EXPECT_EQ(edit->text(), "");
    QTest::keyClick(edit, Qt::Key_Return);  // an empty field adds nothing
    typeText(edit, "/tmp/b.txt");
    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
  });
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(app_->composeContext().attachments,
            (std::vector<std::string>{local("/tmp/報告書.pdf"), "/tmp/a.txt", "/tmp/b.txt"}));
}

TEST_F(ComposeTest, CancellingTheSendDialogKeepsTheAttachments) {
  window().runCommand(cmd::kNewMail);
  attach([](ui::AttachDialog* dialog) {
    typePaths(dialog->paths(), {"/tmp/a.txt", "/tmp/b.txt"});
    dialog->accept();
  });
  ASSERT_EQ(app_->composeContext().attachments.size(), 2u);
  compose()->toEdit()->setText("jiro@example.jp");
  compose()->subjectEdit()->setText("s");
  whenModal([](QWidget* modal) {
    auto* dialog = qobject_cast<ui::SendDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->attachments()->list()->count(), 2);
    dialog->reject();
  });
  window().runCommand(cmd::kSendMail);
  EXPECT_EQ(boxTexts().back(), "code number -1 ");
  EXPECT_EQ(app_->composeContext().attachments.size(), 2u);
  attach([](ui::AttachDialog* dialog) {
    EXPECT_EQ(dialog->paths()->list()->count(), 2);
    dialog->reject();
  });
}

TEST_F(ComposeTest, SendDialogLimitsItsFieldsInLocalBytesAndCutsTwentyOne) {
  SendDialogValues values{"to", "subject", "Taro <taro@example.jp>", "", {}};
  for (int i = 0; i < 21; ++i) values.attachments.push_back("/tmp/f" + std::to_string(i));
  RecordingUi recording;
  ui::SendDialog dialog(values, recording);
  EXPECT_EQ(dialog.windowTitle(), "送信");
  const std::pair<QLineEdit*, int> limits[] = {{dialog.toEdit(), 100},
                                               {dialog.subjectEdit(), 50},
                                               {dialog.fromEdit(), 100},
                                               {dialog.organisationEdit(), 50}};
  for (const auto& [edit, bytes] : limits) {
    edit->clear();
    typeText(edit, QString(bytes, QChar(u'漢')));  // two bytes each: half of them fit
    EXPECT_EQ(edit->text(), QString(bytes / 2, QChar(u'漢')));
  }
  dialog.accept();
  EXPECT_EQ(recording.texts(), std::vector<std::string>{"Too many attached files.\n Maximum number is 20"});
  EXPECT_EQ(dialog.values().attachments.size(), 20u);
  EXPECT_EQ(dialog.values().subject, QString(25, QChar(u'漢')).toStdString());
}

// A user's session through the windows with a correspondent whose mail
// goes through five stages both ways: an encrypted message downloaded from
// Dovecot, opened, its attachment saved decrypted and as it arrived; a reply
// with two attachments (one through the attachment dialog, one through the
// send dialog) sent to aiosmtpd, each part opened on the server side with
// the five tools by hand; then the sent folder shows the reply decrypted.
TEST_F(ComposeTest, WholeSessionFromDownloadThroughReplyToTheSentFolder) {
  startSmtp();
  addCorrespondent("jiro@example.jp", 5);
  const auto sealed = [&](const Bytes& plain) { return byHand(dir_.path(), stages(5, false), &Stage::seal, plain); };
  const auto opened = [&](const Bytes& cipher) { return byHand(dir_.path(), stages(5, true), &Stage::open, cipher); };
  const auto bytes = [](const std::string& text) { return Bytes(text.begin(), text.end()); };
  const auto base64 = [](const Bytes& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size())).toBase64().toStdString();
  };
  const auto part = [&](const char* name, const Bytes& b) {
    return std::string("--b1\r\nContent-Type: application/octet-stream; name=\"") + name +
           "\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"" + name +
           "\"\r\n\r\n" + base64(b) + "\r\n";
  };
  const Bytes report = patternBytes(5000, 11);
  const Bytes sealedReport = sealed(report);
  const std::string mail =
      "From: jiro@example.jp\r\nTo: taro@example.jp\r\nSubject: =?UTF-8?B?6LOH5paZ?=\r\n"
      "Date: Sun, 13 Dec 2026 09:00:00 +0900\r\nX-Mailer: ZUV-BmpMail-Ver.1\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
      "--b1\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n" + kDummy +
      part("mdata05.bmp", sealed(bytes(local("来週の資料を送ります。\r\n")))) + part("report.bin", sealedReport) +
      "--b1--\r\n";

  // Download and open.
  auto* box = qobject_cast<ui::MailboxWindow*>(window().activeChild());
  ASSERT_NE(box, nullptr);
  QString pick;
  box->menuHook = [&](QMenu& menu) -> QAction* {
    for (QAction* a : menu.actions()) {
      if (a->text() == pick) return a;
    }
    return nullptr;
  };
  servePop3({{"jiro1", mail}});
  ASSERT_EQ(downloadMail(*box), static_cast<int>(net::Pop3Outcome::Completed));
  const auto clickFirstRow = [box] {
    QTableView* list = box->list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 1)).center());
  };
  ASSERT_EQ(box->list()->model()->index(0, 1).data().toString(), "資料");
  clickFirstRow();
  EXPECT_TRUE(showsText(*box, "来週の資料を送ります。"));

  // Save the attachment decrypted and as is (menu 313), from the folder shown.
  const auto save = [&](const char* name, const char* item, const fs::path& file) {
    QTableWidget* parts = box->attachments();
    for (int row = 0; row < parts->rowCount(); ++row) {
      if (parts->item(row, 1)->text() != name) continue;
      pick = item;
      app_->ui().chooserHook = [file](const FileChoice&) -> std::optional<QString> {
        return QString::fromStdString(file.string());
      };
      emit parts->customContextMenuRequested(parts->visualItemRect(parts->item(row, 1)).center());
      return readFile(file);
    }
    ADD_FAILURE() << name << " is not in the attachment list";
    return Bytes{};
  };
  EXPECT_EQ(save("report.bin", "ファイル保存", dir_ / "report-decrypted.bin"), report);
  EXPECT_EQ(save("report.bin", "暗号のまま保存", dir_ / "report-as-is.bin"), sealedReport);

  // Reply with two attachments.
  fs::create_directories(dir_ / "in");
  writeText(dir_ / "in" / "memo one.txt", "first attachment\r\n");
  writeFile(dir_ / "in" / "data.bin", patternBytes(3000, 9));
  window().runCommand(cmd::kReply);
  ASSERT_NE(compose(), nullptr);
  ASSERT_EQ(compose()->menu(), ui::kMenuReply);
  EXPECT_EQ(compose()->toEdit()->text(), "jiro@example.jp");
  // An encrypted original is never quoted into a reply, which may go out in
  // clear.
  EXPECT_EQ(compose()->subjectEdit()->text(), "Re: 資料");
  EXPECT_EQ(compose()->bodyEdit()->toPlainText(), "");
  compose()->subjectEdit()->setText("Re: report");
  QTest::keyClicks(compose()->bodyEdit(), "Hello Jiro,");
  QTest::keyClick(compose()->bodyEdit(), Qt::Key_Return);
  commitText(compose()->bodyEdit(), "日本語の本文です～①");
  attach([&](ui::AttachDialog* dialog) {
    typePaths(dialog->paths(), {(dir_ / "in" / "memo one.txt").string()});
    dialog->accept();
  });
  whenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<ui::SendDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->toEdit()->text(), "jiro@example.jp");
    EXPECT_EQ(dialog->subjectEdit()->text(), "Re: report");
    EXPECT_EQ(dialog->fromEdit()->text(), "Taro <taro@example.jp>");
    EXPECT_EQ(dialog->organisationEdit()->text(), "");
    typePaths(dialog->attachments(), {(dir_ / "in" / "data.bin").string()});
    dialog->accept();
  });
  window().runCommand(cmd::kSendMail);
  EXPECT_EQ(boxTexts().back(), "code number 0 ");
  EXPECT_TRUE(app_->composeContext().attachments.empty());
  EXPECT_FALSE(fs::exists(dir_ / "contents.txt"));
  ASSERT_GE(statuses_.size(), 2u);
  EXPECT_EQ(statuses_[statuses_.size() - 2], "メール送信中です、しばらくお待ちください。");
  EXPECT_EQ(statuses_.back(), "");

  // On the server: the dummy text, the two attachments and the body, each
  // opened with the five opening tools, stage 5 first.
  std::string xMailer;
  const auto parts = spooledParts(spool_ / "msg-1.eml", spool_.path(), xMailer);
  EXPECT_EQ(xMailer, "ZUV-BmpMail-Ver.1");
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0].first, "");
  // The dummy text, whose line ends the parser gives as LF.
  EXPECT_EQ(std::string(parts[0].second.begin(), parts[0].second.end()), "This message is encrypted.\n");
  EXPECT_EQ(parts[1].first, "memoone.txt");
  EXPECT_EQ(parts[2].first, "data.bin");
  EXPECT_EQ(parts[3].first, "mdata05.bmp");
  EXPECT_EQ(opened(parts[3].second), bytes("Hello Jiro,\r\n" + local("日本語の本文です～①") + "\r\n\r\n"));
  EXPECT_EQ(opened(parts[1].second), readFile(dir_ / "in" / "memo one.txt"));
  EXPECT_EQ(opened(parts[2].second), readFile(dir_ / "in" / "data.bin"));

  // The sent folder shows the reply decrypted, its attachments saved so too.
  for (QMdiSubWindow* sub : window().mdiArea()->subWindowList()) {
    if (sub->widget() == box) window().mdiArea()->setActiveSubWindow(sub);
  }
  ASSERT_EQ(window().activeChild(), box);
  box->selectFolder(kStateSent);
  ASSERT_EQ(box->list()->model()->rowCount(), 1);
  EXPECT_EQ(box->list()->model()->index(0, 3).data().toString(), "jiro@example.jp");
  EXPECT_EQ(box->list()->model()->index(0, 1).data().toString(), "Re: report");
  clickFirstRow();
  EXPECT_TRUE(showsText(*box, "Hello Jiro,\n日本語の本文です～①"));
  EXPECT_EQ(save("data.bin", "ファイル保存", dir_ / "data-decrypted.bin"), readFile(dir_ / "in" / "data.bin"));
}

// Japanese typed key by key, committed by an input method and pasted reaches
// the server exactly: in a plain message as ISO-2022-JP read by a CP932
// reader, in an encrypted one as the CP932 bytes inside mdata05.bmp. Plain
// ISO-2022-JP has no half-width katakana (they go out as full-width), so
// those travel in the encrypted case, which is how this program's mail goes.
TEST_F(ComposeTest, JapaneseTypedCommittedAndPastedReachesTheServerExactly) {
  startSmtp();
  addCorrespondent("jiro@example.jp", 1);
  const struct {
    const char* to;
    QString typed, committed, pasted;
  } cases[] = {
      {"hanako@example.jp", "波ダッシュ～丸数字①全角空白　", "変換確定～①", "貼り付け～②\n二行目Ⅲ㈱"},
      {"jiro@example.jp", "半角ｶﾀｶﾅﾊﾟﾋﾟﾌﾟ～①", "確定ｱｲｳ", "貼り付けｴｵ～②\n二行目ﾜｦﾝ"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    window().runCommand(cmd::kNewMail);
    compose()->toEdit()->setText(c.to);
    commitText(compose()->subjectEdit(), "ご連絡");
    typeText(compose()->bodyEdit(), c.typed);
    commitText(compose()->bodyEdit(), c.committed);
    QTest::keyClick(compose()->bodyEdit(), Qt::Key_Return);
    QApplication::clipboard()->setText(c.pasted);
    QTest::keySequence(compose()->bodyEdit(), QKeySequence::Paste);
    const QString text = c.typed + c.committed + "\n" + c.pasted;
    ASSERT_EQ(compose()->bodyEdit()->toPlainText(), text);
    whenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->accept(); });
    window().runCommand(cmd::kSendMail);
    EXPECT_EQ(boxTexts().back(), "code number 0 ");

    // contents.txt ends every line, and its last (empty) line, with a line end.
    const fs::path message = spool_ / ("msg-" + std::to_string(++n) + ".eml");
    QString got;
    if (n == 1) {
      const fs::path out = spool_ / "body.txt";
      const ToolResult decoded = runTool("/usr/bin/python3", {ZUV_JIS_BODY_SCRIPT, message.string(), out.string()});
      ASSERT_EQ(decoded.status, 0) << decoded.err;
      const Bytes utf8 = readFile(out);
      got = QString::fromUtf8(reinterpret_cast<const char*>(utf8.data()), static_cast<qsizetype>(utf8.size()));
    } else {
      const ToolResult split = runTool("/usr/bin/python3", {ZUV_PARTS_SCRIPT, message.string(), spool_.path().string()});
      ASSERT_EQ(split.status, 0) << split.err;
      const std::string last = split.out.substr(split.out.rfind("mdata05.bmp\t") + 12);
      const Bytes opened = byHand(dir_.path(), stages(1, true), &Stage::open, readFile(last.substr(0, last.find('\n'))));
      got = ui::fromLocal(std::string(opened.begin(), opened.end())).replace("\r\n", "\n");
    }
    EXPECT_EQ(got, text + "\n\n");
  }
}

// Characters CP932 lacks, typed into the window, reach the receiver as
// typed (Python's email package reads them); the message has its own
// Message-ID; the sent folder, open in the mailbox, shows it at once.
TEST_F(ComposeTest, EveryCharacterTypedReachesTheServerAndTheSentFolderShowsIt) {
  startSmtp();
  auto* box = qobject_cast<ui::MailboxWindow*>(window().activeChild());
  ASSERT_NE(box, nullptr);
  box->selectFolder(kStateSent);
  ASSERT_EQ(box->list()->model()->rowCount(), 0);

  const QString typed = QStringLiteral("森鷗外と𠮷野家の髙橋① 🍣 café");
  // One encoded word: Python's address parser keeps the blank between two.
  const QString name = QStringLiteral("鷗外 𠮷 🍣 é");
  window().runCommand(cmd::kNewMail);
  commitText(compose()->toEdit(), name + " <hanako@example.jp>");
  commitText(compose()->subjectEdit(), typed);
  commitText(compose()->bodyEdit(), typed);
  whenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->accept(); });
  window().runCommand(cmd::kSendMail);
  ASSERT_EQ(boxTexts().back(), "code number 0 ");

  std::map<std::string, std::string> read = readSent(spool_ / "msg-1.eml");
  EXPECT_EQ(read["defects"], "");
  EXPECT_EQ(read["Subject"], typed.toStdString());
  EXPECT_EQ(read["To.name"], name.toStdString());
  EXPECT_EQ(read["body"], typed.toStdString() + "\n\n");
  EXPECT_TRUE(read["Message-ID"].ends_with("@example.jp>")) << read["Message-ID"];
  EXPECT_EQ(box->list()->model()->rowCount(), 1);

  // To a correspondent the body goes encrypted, in CP932: the box names the
  // characters that cannot go, and キャンセル goes back to the window.
  addCorrespondent("jiro@example.jp", 1);
  compose()->toEdit()->setText("jiro@example.jp");
  boxes_.clear();
  answers_.push_back(QMessageBox::Cancel);
  whenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->accept(); });
  window().runCommand(cmd::kSendMail);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_TRUE(boxes_[0].text.contains("鷗 𠮷 🍣 é")) << boxes_[0].text.toStdString();
  EXPECT_EQ(boxes_[1].text, "code number -1 ");
  EXPECT_FALSE(fs::exists(spool_ / "msg-2.eml"));
  EXPECT_EQ(compose()->bodyEdit()->toPlainText(), typed);
}

// Once the send dialog is answered the send runs beside the windows: a
// timer keeps firing while a server that never answers holds the
// connection, the progress box says what is going on, and its キャンセル
// ends the connection at once. Nothing is sent, the attachments stay, and
// no plain file of the message is left in the start directory.
TEST_F(ComposeTest, SendRunsBesideTheWindowsAndCancelEndsIt) {
  startSmtp({"--silent"}, "thrice");
  addCorrespondent("jiro@example.jp", 1);
  writeText(dir_ / "note.txt", "attached\r\n");
  app_->composeContext().attachments = {(dir_ / "note.txt").string()};

  window().runCommand(cmd::kNewMail);
  compose()->toEdit()->setText("jiro@example.jp");
  compose()->subjectEdit()->setText("s");
  commitText(compose()->bodyEdit(), "秘密の本文");

  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
  ticker.start(20);
  QString label;
  int ticksAtCancel = -1;
  whenModal([&](QWidget* modal) {
    qobject_cast<QDialog*>(modal)->accept();
    whenModal([&](QWidget* progress) {
      auto* box = qobject_cast<QProgressDialog*>(progress);
      ASSERT_NE(box, nullptr);
      label = box->labelText();
      QTimer::singleShot(600, box, [&ticksAtCancel, &ticks, box] {
        ticksAtCancel = ticks;
        for (QPushButton* button : box->findChildren<QPushButton*>()) {
          if (button->text() == "キャンセル") QTest::mouseClick(button, Qt::LeftButton);
        }
      });
    });
  });
  const auto started = std::chrono::steady_clock::now();
  window().runCommand(cmd::kSendMail);
  const auto took = std::chrono::steady_clock::now() - started;

  EXPECT_EQ(label, "メール送信中です、しばらくお待ちください。");
  EXPECT_GE(ticksAtCancel, 10);  // the windows' event loop ran all along
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_EQ(boxTexts().back(), "code number -1 ");
  EXPECT_EQ(app_->composeContext().attachments, std::vector<std::string>{(dir_ / "note.txt").string()});
  EXPECT_FALSE(fs::exists(spool_ / "msg-1.eml"));
  for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_FALSE(name == "contents.txt" || name == "sending.bin" || name.starts_with("mdata")) << entry.path();
    if (entry.path().parent_path().parent_path().filename() == "ecws") ADD_FAILURE() << entry.path();
  }
}

// 返信 on a plain message: "Re: " once, the original quoted with "> ", the
// cursor in the body; the reply names the message it answers.
TEST_F(ComposeTest, ReplyQuotesAPlainOriginalAndNamesIt) {
  startSmtp();
  auto* box = qobject_cast<ui::MailboxWindow*>(window().activeChild());
  ASSERT_NE(box, nullptr);
  const std::string mail =
      "From: Jiro <jiro@example.jp>\r\nTo: taro@example.jp\r\nSubject: Re: =?ISO-2022-JP?B?GyRCMnE1RBsoQg==?=\r\n"
      "Date: Sun, 13 Dec 2026 09:00:00 +0900\r\nMessage-ID: <m2@example.jp>\r\nReferences: <m1@example.jp>\r\n"
      "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n"
      "明日の会議は10時です。\r\nよろしく\r\n";
  servePop3({{"jiro2", mail}});
  ASSERT_EQ(downloadMail(*box), static_cast<int>(net::Pop3Outcome::Completed));
  QTableView* list = box->list();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 1)).center());
  ASSERT_TRUE(showsText(*box, "明日の会議は10時です。\nよろしく"));

  window().runCommand(cmd::kReply);
  ASSERT_NE(compose(), nullptr);
  EXPECT_EQ(compose()->subjectEdit()->text(), "Re: 会議");
  EXPECT_EQ(compose()->bodyEdit()->toPlainText(), "\n\n> 明日の会議は10時です。\n> よろしく\n");
  EXPECT_EQ(compose()->focusWidget(), compose()->bodyEdit());
  EXPECT_EQ(compose()->bodyEdit()->textCursor().position(), 0);
  QTest::keyClicks(compose()->bodyEdit(), "OK");
  whenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->accept(); });
  window().runCommand(cmd::kSendMail);
  ASSERT_EQ(boxTexts().back(), "code number 0 ");
  std::map<std::string, std::string> read = readSent(spool_ / "msg-1.eml");
  EXPECT_EQ(read["Subject"], "Re: 会議");
  EXPECT_EQ(read["In-Reply-To"], "<m2@example.jp>");
  EXPECT_EQ(read["References"], "<m1@example.jp> <m2@example.jp>");
  EXPECT_TRUE(read["body"].starts_with("OK\n\n> 明日の会議は10時です。\n")) << read["body"];
}

}  // namespace
}  // namespace zuv::test
