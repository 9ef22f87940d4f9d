// One suite over every implementation of the Ui seam (the Qt windows, the
// command line and the recording fake), so they cannot drift apart: what a
// box shows, how agreeing and declining answer each kind of box, cancelled
// choosers, and the send dialog confirmed unchanged.
#include <QDialog>
#include <QLineEdit>

#include "cli/cli_ui.h"
#include "platform/local_encoding.h"
#include "support/recording_ui.h"
#include "qt_ui.h"
#include "text_codec.h"
#include "ui_fixture.h"

namespace zuv::test {
namespace {

// One implementation with the means to play the user.
class Subject {
 public:
  // Each Subject wraps one Ui implementation and supplies the means to script the user's answer
  // and read back what the user saw.
  virtual ~Subject() = default;
  virtual Ui& ui() = 0;
  // The user will agree (Ok/Yes) or decline (Cancel/No) the next question.
  virtual void willAgree(bool agree) = 0;
  // The user will confirm the next dialog as it opens.
  virtual void confirmNextDialog() {}
  // Caption and text of the last box as the user saw them, in UTF-8.
  virtual std::pair<std::string, std::string> lastShown() = 0;
};

class QtSubject : public Subject {
 public:
  QtSubject() {
    ensureQtApp();
    // Records the box as the user saw it and picks the answer from the box's own buttons: agreeing
    // gives Yes when offered, else Ok; declining gives Cancel when offered, else No, else Ok, so
    // YesNoCancel declined gives Cancel and Ok declined gives Ok.
    ui_.boxHook = [this](QMessageBox& box) {
      shown_ = {box.windowTitle().toStdString(), box.text().toStdString()};
      const auto buttons = box.standardButtons();
      if (agree_) return (buttons & QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
      if (buttons & QMessageBox::Cancel) return QMessageBox::Cancel;
      return (buttons & QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
    };
    // Every chooser is cancelled, giving no path.
    ui_.chooserHook = [](const FileChoice&) -> std::optional<QString> { return std::nullopt; };
  }
  Ui& ui() override { return ui_; }
  void confirmNextDialog() override {
    // The real send dialog, confirmed as it opened.
    whenModal([](QWidget* dialog) { static_cast<QDialog*>(dialog)->accept(); });
  }
  void willAgree(bool agree) override { agree_ = agree; }
  std::pair<std::string, std::string> lastShown() override { return shown_; }

 private:
  ui::QtUi ui_;
  bool agree_ = true;
  std::pair<std::string, std::string> shown_;
};

class CliSubject : public Subject {
 public:
  Ui& ui() override { return ui_; }
  // The command line takes its answer from assumeYes instead of asking.
  void willAgree(bool agree) override { ui_.assumeYes = agree; }
  std::pair<std::string, std::string> lastShown() override { return {caption_, text_}; }
  // The command line shows "[caption] text" on standard error.
  Answer show(const std::string& text, const std::string& caption, Buttons buttons) {
    // Captures standard error around the call so the printed line can be split into caption and
    // text.
    testing::internal::CaptureStderr();
    const Answer a = ui_.message(text, caption, buttons);
    std::string line = testing::internal::GetCapturedStderr();
    const auto close = line.find("] ");
    // For "[Warning] q\n", close is 8: caption is substr(1, 7), "Warning", and text is substr(10,
    // 12-8-3 = 1), "q", which drops the trailing newline.
    caption_ = line.substr(1, close - 1);
    text_ = line.substr(close + 2, line.size() - close - 3);
    return a;
  }

 private:
  CliUi ui_;
  std::string caption_, text_;
};

class RecordingSubject : public Subject {
 public:
  Ui& ui() override { return ui_; }
  void willAgree(bool agree) override { agree_ = agree; }
  std::pair<std::string, std::string> lastShown() override {
    // Recorded captions and texts are in the local encoding, so they are converted to UTF-8 for
    // comparison.
    return {utf8FromLocal(ui_.messages.back().caption), utf8FromLocal(ui_.messages.back().text)};
  }
  Answer show(const std::string& text, const std::string& caption, Buttons buttons) {
    const bool ok = buttons == Buttons::Ok || buttons == Buttons::OkCancel;
    // The answer is queued before message consumes it: agreeing gives Ok for the Ok kinds and Yes
    // for the Yes kinds; declining gives Ok for Ok, No for YesNo and Cancel for OkCancel and
    // YesNoCancel.
    ui_.answers.push_back(agree_ ? (ok ? Answer::Ok : Answer::Yes)
                                 : (buttons == Buttons::Ok ? Answer::Ok
                                    : buttons == Buttons::YesNo ? Answer::No : Answer::Cancel));
    return ui_.message(text, caption, buttons);
  }

 private:
  RecordingUi ui_;
  bool agree_ = true;
};

using Factory = std::unique_ptr<Subject> (*)();
struct Implementation {
  const char* name;
  Factory make;
};

class UiConformance : public testing::TestWithParam<Implementation> {
 protected:
  // Each test gets a fresh subject from the parameter's factory.
  std::unique_ptr<Subject> subject = GetParam().make();
  Answer ask(const std::string& text, const std::string& caption, Buttons buttons) {
    // The command line and recording subjects must capture or queue around the call, so they are
    // asked through their own show; the Qt subject answers through its box hook.
    if (auto* cli = dynamic_cast<CliSubject*>(subject.get())) return cli->show(text, caption, buttons);
    if (auto* rec = dynamic_cast<RecordingSubject*>(subject.get())) return rec->show(text, caption, buttons);
    return subject->ui().message(text, caption, buttons);
  }
};

TEST_P(UiConformance, ABoxShowsItsCaptionAndTextAsTheUserReadsThem) {
  // The text goes in in the local encoding and must come back as the same UTF-8, full-width tilde
  // included.
  EXPECT_EQ(ask(localFromUtf8("ファイル ～ を作成できません。"), "Warning", Buttons::Ok), Answer::Ok);
  EXPECT_EQ(subject->lastShown(), (std::pair<std::string, std::string>{"Warning", "ファイル ～ を作成できません。"}));
}

TEST_P(UiConformance, AgreeingAndDecliningAnswerWithTheBoxesOwnButtons) {
  struct Case {
    Buttons buttons;
    Answer agreed, declined;
  } cases[] = {
      {Buttons::Ok, Answer::Ok, Answer::Ok},
      {Buttons::OkCancel, Answer::Ok, Answer::Cancel},
      {Buttons::YesNo, Answer::Yes, Answer::No},
      {Buttons::YesNoCancel, Answer::Yes, Answer::Cancel},
  };
  // Each kind of box is asked twice, agreeing and then declining, with each willAgree set right
  // before the question it governs.
  for (const auto& c : cases) {
    subject->willAgree(true);
    EXPECT_EQ(ask("q", "c", c.buttons), c.agreed);
    subject->willAgree(false);
    EXPECT_EQ(ask("q", "c", c.buttons), c.declined);
  }
}

TEST_P(UiConformance, CancelledChoosersGiveNothing) {
  // The chooser is given a title, empty fields and a text-file filter; each subject cancels it and
  // gets no value.
  EXPECT_FALSE(subject->ui().chooseFile(FileChoice{false, "t", "", "Text File(*.txt)|*.txt|", ""}).has_value());
  EXPECT_FALSE(subject->ui().chooseFolder("t").has_value());
}

TEST_P(UiConformance, TheSendDialogConfirmedUnchangedKeepsItsValues) {
  // Non-ASCII names, a full-width tilde and a character outside the BMP test whether confirming
  // converts the values without changing them.
  SendDialogValues values{"鷗外 <taro@example.jp>", "件名～🍣", "me <me@x>", "", {"a.txt"}};
  const SendDialogValues before = values;
  subject->confirmNextDialog();
  EXPECT_TRUE(subject->ui().sendDialog(values));
  EXPECT_EQ(values.to, before.to);
  EXPECT_EQ(values.subject, before.subject);
  EXPECT_EQ(values.from, before.from);
  EXPECT_EQ(values.organisation, before.organisation);
  EXPECT_EQ(values.attachments, before.attachments);
}

INSTANTIATE_TEST_SUITE_P(
    Every, UiConformance,
    testing::Values(Implementation{"Qt", [] { return std::unique_ptr<Subject>(new QtSubject); }},
                    Implementation{"CommandLine", [] { return std::unique_ptr<Subject>(new CliSubject); }},
                    Implementation{"Recording", [] { return std::unique_ptr<Subject>(new RecordingSubject); }}),
    [](const testing::TestParamInfo<Implementation>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zuv::test
