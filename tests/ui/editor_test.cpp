// The dummy-text editor: opening the dummy text, word wrap, tab stops, the
// profile written only where something changed, and printing to PDF with
// the header and footer expanded (read back with pdftotext).
#include <QInputDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QSettings>
#include <QTest>
#include <QTextCursor>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>

#include "app/command_ids.h"
#include "app/command_table.h"
#include "app/main_window.h"
#include "app/profile.h"
#include "editor/editor_window.h"
#include "editor/page_text.h"
#include "ui_fixture.h"

namespace zuv::test {
namespace {

namespace cmd = ui::cmd;

class EditorTest : public UiTest {
 protected:
  // Writes the given bytes as dummytxt/dummy.txt under the test directory, then runs the open
  // command; qobject_cast gives null when no child window opened or the active child is not an
  // editor, so callers assert on it.
  ui::EditorWindow* openDummyText(const std::string& text) {
    std::filesystem::create_directories(dir_ / "dummytxt");
    writeText(dir_ / "dummytxt/dummy.txt", text);
    window().runCommand(cmd::kDummyTextEdit);
    return qobject_cast<ui::EditorWindow*>(window().activeChild());
  }
};

TEST_F(EditorTest, OpensTheDummyTextAsLocalEncodingAndAMissingOneNot) {
  startApp();
  // Cleared so that the single expected message is the one raised by opening a file that does not
  // exist yet.
  boxes_.clear();
  window().runCommand(cmd::kDummyTextEdit);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, ".\\dummytxt\\dummy.txt\nFailed to open document.");
  EXPECT_EQ(window().activeChild(), nullptr);

  // Now the file exists, in local encoding with CRLF endings; the editor must show it with plain
  // LF line ends.
  ui::EditorWindow* editor = openDummyText(local("こんにちは～\r\n"));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(window().currentMenu(), ui::kMenuEditor);
  EXPECT_EQ(editor->edit()->toPlainText(), "こんにちは～\n");
  EXPECT_TRUE(window().mdiArea()->activeSubWindow()->isMaximized());  // the default show state
  editor->edit()->setPlainText("さようなら\nまた");
  // Saving turns each LF back into CRLF and adds no newline after the last line "また", which had
  // none.
  window().runCommand(cmd::kFileSave);
  EXPECT_EQ(fileText("dummytxt/dummy.txt"), local("さようなら\r\nまた"));
}

// 置換 is one edit of the text: 元に戻す takes it back, and what was typed
// before it stays in the history.
TEST_F(EditorTest, ReplaceKeepsTheUndoHistory) {
  startApp();
  ui::EditorWindow* editor = openDummyText(local("犬と犬\r\n"));
  ASSERT_NE(editor, nullptr);
  editor->edit()->moveCursor(QTextCursor::End);
  QTest::keyClicks(editor->edit(), "x");
  const QString typed = editor->edit()->toPlainText();
  // Builds a modal handler that types the given text into the input dialog and accepts it.
  const auto answer = [](const QString& text) {
    return [text](QWidget* modal) {
      auto* input = qobject_cast<QInputDialog*>(modal);
      ASSERT_NE(input, nullptr);
      input->setTextValue(text);
      input->accept();
    };
  };
  // The replace command opens two input dialogs in turn, so the first handler answers the search
  // text and only then queues the answer for the replacement text.
  whenModal([&](QWidget* modal) {
    answer("犬")(modal);
    whenModal(answer("猫"));
  });
  window().runCommand(cmd::kEditReplace);
  EXPECT_EQ(editor->edit()->toPlainText(), "猫と猫\nx");
  // The first undo removes only the replacement, back to the text with the typed "x"; the second
  // removes the typing.
  editor->edit()->undo();
  EXPECT_EQ(editor->edit()->toPlainText(), typed);
  editor->edit()->undo();
  EXPECT_EQ(editor->edit()->toPlainText(), "犬と犬\n");
}

// "検索" goes on at the top after the last match and says when the text is
// not there at all, leaving the cursor where it was.
TEST_F(EditorTest, FindWrapsAroundAndSaysWhenNothingIsFound) {
  startApp();
  ui::EditorWindow* editor = openDummyText(local("一行目 探す\r\n二行目\r\n三行目 探す\r\n"));
  ASSERT_NE(editor, nullptr);
  boxes_.clear();
  auto findText = [&](const QString& text) {
    whenModal([text](QWidget* dialog) {
      auto* input = qobject_cast<QInputDialog*>(dialog);
      ASSERT_NE(input, nullptr);
      input->setTextValue(text);
      input->accept();
    });
    window().runCommand(cmd::kEditFind);
  };
  QPlainTextEdit* edit = editor->edit();
  // Starting at the end means the first find has to wrap to the top, landing on block 0.
  edit->moveCursor(QTextCursor::End);
  findText("探す");
  EXPECT_EQ(edit->textCursor().selectedText(), "探す");
  EXPECT_EQ(edit->textCursor().blockNumber(), 0);
  // Repeat moves to the match in block 2, then wraps back to block 0; wrapping raises no message,
  // as the empty boxes_ check below shows.
  window().runCommand(cmd::kEditRepeat);
  EXPECT_EQ(edit->textCursor().blockNumber(), 2);
  window().runCommand(cmd::kEditRepeat);
  EXPECT_EQ(edit->textCursor().blockNumber(), 0);
  EXPECT_TRUE(boxes_.empty());

  // The cursor position is kept so the failed search can be shown to leave it unmoved.
  const int at = edit->textCursor().position();
  findText("四行目");
  EXPECT_EQ(boxTexts(), std::vector<QString>{"「四行目」は見つかりません。"});
  EXPECT_EQ(boxes_[0].caption, "検索");
  EXPECT_EQ(edit->textCursor().position(), at);
}

// A save that cannot be written out (here: the file size limit, as a full
// disk would) says so and leaves the document as it was, with no stray
// temporary file beside it.
TEST_F(EditorTest, AFailedSaveLeavesTheDocumentWhole) {
  startApp();
  const std::string before = local("元の文書です。\r\n");
  ui::EditorWindow* editor = openDummyText(before);
  ASSERT_NE(editor, nullptr);
  boxes_.clear();
  // 4000 characters is far more than the 64-byte limit set below, so the write is bound to fail.
  editor->edit()->setPlainText(QString(4000, QChar(u'長')));
  struct rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // With SIGXFSZ at its default a write past the limit would end the process; ignoring it makes
  // the write fail with an error instead.
  const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  window().runCommand(cmd::kFileSave);
  // The limit and signal handling are restored before any checks, so that later file reads and
  // writes in the test are not cut short.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldSignal);
  EXPECT_EQ(boxTexts(), std::vector<QString>{"ファイル .\\dummytxt\\dummy.txt を保存できません。"});
  EXPECT_EQ(fileText("dummytxt/dummy.txt"), before);
  std::vector<std::string> names;
  // Only dummy.txt may be left; any temporary file written during the save would show up here.
  for (const auto& entry : std::filesystem::directory_iterator(dir_ / "dummytxt")) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"dummy.txt"});
}

TEST_F(EditorTest, WordWrapKeepsTextFontAndTabStops) {
  startApp();
  ui::EditorWindow* editor = openDummyText("a\tb");
  ASSERT_NE(editor, nullptr);
  // Tab distance and font are recorded first, so that turning word wrap on and off again can be
  // checked to leave them unchanged.
  const double tabs = editor->edit()->tabStopDistance();
  const QFont font = editor->edit()->font();
  window().runCommand(cmd::kWordWrap);
  EXPECT_EQ(editor->edit()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(editor->checked(cmd::kWordWrap), true);
  window().runCommand(cmd::kWordWrap);
  EXPECT_EQ(editor->edit()->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(editor->edit()->toPlainText(), "a\tb");
  EXPECT_EQ(editor->edit()->font(), font);
  EXPECT_EQ(editor->edit()->tabStopDistance(), tabs);
}

TEST_F(EditorTest, OnlyChangedSettingsAreWrittenAtExit) {
  {
    // The tab stops value is written by hand equal to the default, and a header is set, before the
    // app starts.
    QSettings profile(ui::profilePath(), QSettings::IniFormat);
    profile.setValue("Settings/TabStops", 32);  // the default, written by hand
    profile.setValue("PageSetup/Header", "Kopf &p");
  }
  startApp();
  ui::EditorWindow* editor = openDummyText("x");
  ASSERT_NE(editor, nullptr);
  window().runCommand(cmd::kWordWrap);
  whenModal([](QWidget* dialog) {
    // An entry of "4" in the dialog is expected to be stored in the profile as 16.
    dialog->findChild<QLineEdit*>("tabStops")->setText("4");
    static_cast<QDialog*>(dialog)->accept();
  });
  window().runCommand(cmd::kTabStops);
  closeApp();

  QSettings profile(ui::profilePath(), QSettings::IniFormat);
  // Word wrap and tab stops were changed, so they are written; the header was never touched but
  // the value written by hand stays.
  EXPECT_EQ(profile.value("Settings/WordWrap").toInt(), 1);
  EXPECT_EQ(profile.value("Settings/TabStops").toInt(), 16);
  EXPECT_EQ(profile.value("PageSetup/Header").toString(), "Kopf &p");
  EXPECT_FALSE(profile.contains("PageSetup/Footer"));
  EXPECT_FALSE(profile.contains("Font/Height"));
  EXPECT_FALSE(profile.contains("Settings/ShowCmd"));

  // A second run that changes nothing writes nothing.
  profile.remove("Settings/WordWrap");
  // After removing the word wrap entry, a run that changes nothing must not write it back.
  profile.sync();
  startApp();
  closeApp();
  EXPECT_FALSE(QSettings(ui::profilePath(), QSettings::IniFormat).contains("Settings/WordWrap"));
}

TEST_F(EditorTest, PageTextExpansion) {
  // tm_mon is zero-based, so 11 is December, and tm_year counts from 1900; tm_isdst of -1 leaves
  // daylight saving to mktime.
  std::tm tm{};
  tm.tm_year = 2026 - 1900;
  tm.tm_mon = 11;
  tm.tm_mday = 13;
  tm.tm_hour = 9;
  tm.tm_min = 5;
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  struct Case {
    QString text, expected;
  } cases[] = {
      {"&f-&p", "dummy.txt-3"},
      {"File: &f", "File: dummy.txt"},
      {"&p &p", "3 &p"},  // only the first mark of each kind
      {"%Y/%m/%d %H:%M", "2026/12/13 09:05"},
      {"", ""},
  };
  // Each case expands with page 3 and file name dummy.txt; "&p &p" gives "3 &p" because only the
  // first mark of each kind is replaced.
  for (const auto& c : cases) EXPECT_EQ(ui::expandPageText(c.text, 3, "dummy.txt", t), c.expected) << c.text.toStdString();
}

TEST_F(EditorTest, PrintsHeaderAndFooterToPdf) {
  startApp();
  std::string text;
  // 120 lines are enough to need at least two pages, so the header shows both page 1 and page 2.
  for (int i = 1; i <= 120; ++i) text += "line " + std::to_string(i) + "\n";
  ui::EditorWindow* editor = openDummyText(text);
  ASSERT_NE(editor, nullptr);
  // The header gets the document path as the app shows it, ".\dummytxt\dummy.txt", not the bare
  // file name.
  app_->editorSettings().header = "&f-&p";
  app_->editorSettings().footer = "";

  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  const auto pdf = dir_ / "out.pdf";
  printer.setOutputFileName(QString::fromStdString(pdf.string()));
  editor->print(printer);
  const std::string printed = pdfText(pdf);
  EXPECT_NE(printed.find(".\\dummytxt\\dummy.txt-1"), std::string::npos) << printed.substr(0, 400);
  EXPECT_NE(printed.find(".\\dummytxt\\dummy.txt-2"), std::string::npos);
  EXPECT_NE(printed.find("line 120"), std::string::npos);
  // An empty footer prints nothing, so "Page:" must not appear yet.
  EXPECT_EQ(printed.find("Page:"), std::string::npos);

  app_->editorSettings().footer = "Page: &p";
  // Printing again with the same printer writes over out.pdf, now with the footer expanded to
  // "Page: 1" on the first page.
  editor->print(printer);
  EXPECT_NE(pdfText(pdf).find("Page: 1"), std::string::npos);
}

}  // namespace
}  // namespace zuv::test
