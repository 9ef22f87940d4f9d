// The seam between the core and whoever shows things to the user.
//
// The core never calls a window toolkit. Every message box, question,
// status-bar text and file choice an operation needs goes through Ui, which
// has three implementations: the Qt windows (client/ui), the command line
// (client/cli) and a recording fake for tests (tests/support). Texts crossing
// the seam are in the local encoding (CP932 bytes), exactly as the core holds
// them.
#pragma once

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

}  // namespace zuv
