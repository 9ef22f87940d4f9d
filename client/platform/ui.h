// The seam between the core and whoever shows things to the user.
//
// The core never calls a window toolkit. Every message box, question,
// status-bar text and file choice an operation needs goes through Ui, which
// has three implementations: the Qt windows, the command line (CliUi) and a
// recording fake for tests (RecordingUi). Texts crossing the seam are in the
// local encoding (CP932 bytes), exactly as the core holds them.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace zuv {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

// The four texts and the attachment list of the send dialog, which every
// send shows before anything is written.
struct SendDialogValues {
  std::string to;
  std::string subject;
  std::string from;          // sender text, e.g. senderName "<" mailAddress ">"
  std::string organisation;
  std::vector<std::string> attachments;  // local-encoding paths
};

// What a file chooser is asked for.
struct FileChoice {
  bool save = false;          // a save dialog (else an open dialog)
  std::string title;          // caption
  std::string defaultName;    // proposed file name
  std::string filter;         // e.g. "Text (*.txt)|*.txt|All (*.*)|*.*"
  std::string defaultExtension;  // e.g. "txt", added to a name typed without one; empty: none
};

class Ui {
 public:
  virtual ~Ui() = default;
  // A modal message box; returns the button pressed.
  virtual Answer message(const std::string& text, const std::string& caption = {}, Buttons buttons = Buttons::Ok) = 0;
  // The status-bar text.
  virtual void status(const std::string& text) = 0;
  // A file chooser; nothing when the user cancels. The result is a path in
  // the local encoding.
  virtual std::optional<std::string> chooseFile(const FileChoice& choice) = 0;
  // A folder chooser; nothing when the user cancels.
  virtual std::optional<std::string> chooseFolder(const std::string& title) = 0;
  // The send dialog, opened with `values`; on OK it has replaced them with
  // what the user confirmed. False when the user cancelled.
  virtual bool sendDialog(SendDialogValues& values) = 0;
};

// Test fake: records everything and answers from scripted queues (falling
// back to the first button of the box, or to "cancel" for choosers).
class RecordingUi : public Ui {
 public:
  struct Message {
    std::string text;
    std::string caption;
    Buttons buttons;
  };

  Answer message(const std::string& text, const std::string& caption, Buttons buttons) override;
  void status(const std::string& text) override;
  std::optional<std::string> chooseFile(const FileChoice& choice) override;
  std::optional<std::string> chooseFolder(const std::string& title) override;
  bool sendDialog(SendDialogValues& values) override;

  std::vector<Message> messages;
  std::vector<std::string> statuses;
  std::vector<FileChoice> fileChoices;
  std::deque<Answer> answers;                    // consumed by message()
  std::deque<std::optional<std::string>> files;  // consumed by chooseFile() / chooseFolder()
  std::vector<SendDialogValues> sendDialogs;     // what each send dialog was opened with
  // Consumed by sendDialog(): nothing cancels, values replace the dialog's;
  // with the queue empty the dialog is confirmed unchanged.
  std::deque<std::optional<SendDialogValues>> sendAnswers;

  // The texts of all messages shown, in order.
  std::vector<std::string> texts() const;
};

// Command line: messages go to standard error as "[caption] text" in UTF-8;
// a question is answered Yes/Ok only when the command was given --yes
// (assumeYes), else No/Cancel. Choosers return the configured path; the send
// dialog takes the values the command's options gave (sendValues), or is
// confirmed unchanged when there are none.
class CliUi : public Ui {
 public:
  Answer message(const std::string& text, const std::string& caption, Buttons buttons) override;
  void status(const std::string& text) override;
  std::optional<std::string> chooseFile(const FileChoice& choice) override;
  std::optional<std::string> chooseFolder(const std::string& title) override;
  bool sendDialog(SendDialogValues& values) override;

  bool assumeYes = false;
  std::optional<SendDialogValues> sendValues;
  std::optional<std::string> chosenPath;  // answer to any chooser
};

}  // namespace zuv
