// The dialogs of the "設定" menu, thin over the core's settings commands:
// they show the values, collect what the user entered and hand it to
// applyFileDialog / smtpHostSetup / applyRadioDialog, which hold every rule.
//
// Text dialogs (135, 229, 192, 293) open on the current AppSettings. OK runs
// the data exchange first: an entry longer than its field (counted in
// local-encoding bytes, as the files count) keeps the dialog open with a
// message on that entry; then the core applies the values. Radio dialogs
// (139, 219, 218, 319, 320) open with the core's preselection. Cancel
// applies nothing. Line edits are named after their AppSettings field and
// radio buttons "radio<control id>", so tests and pictures can find them.
#pragma once

#include <QDialog>
#include <vector>

#include "core/settings_commands.h"

class QButtonGroup;
class QLineEdit;

namespace zuv::ui {

struct TextControl {
  int controlId;
  const char* label;
  const char* field;   // AppSettings field (settings_files.h)
  int entryLimit;      // characters the edit takes
  bool password = false;
};

struct OffOnGroup {
  const char* box;
  const char* field;
  int offId, onId;
  const char* offText;
  const char* onText;
};

struct TextDialogForm {
  int resource;
  const char* caption;
  SettingsFile file;
  std::vector<OffOnGroup> groups;      // shown above the texts (293) or below them
  const char* textBox;                 // frame around the texts, or nullptr
  const char* columnCaptions[2];       // over labels and edits, or nullptr
  std::vector<TextControl> texts;
  bool groupsFirst;
};

const TextDialogForm& textDialogForm(int resource);

class TextSettingsDialog : public QDialog {
  Q_OBJECT
 public:
  TextSettingsDialog(const TextDialogForm& form, SettingsContext& context, QWidget* parent = nullptr);
  QLineEdit* edit(const char* field) const;
  // Choice 0 ("No"/"Off") or 1 of the group editing `field`.
  int choice(const char* field) const;
  void setChoice(const char* field, int choice);
  void accept() override;

 private:
  // The label of the text control editing `field`, on one line.
  QString labelOf(const char* field) const;

  const TextDialogForm& form_;
  SettingsContext& context_;
  std::vector<std::pair<const char*, QLineEdit*>> edits_;
  std::vector<std::pair<const char*, QButtonGroup*>> groups_;
};

struct RadioDialogForm {
  RadioDialog dialog;
  const char* caption;
  const char* box;
  std::vector<const char*> choices;  // control ids 161, 162, ...
};

const RadioDialogForm& radioDialogForm(RadioDialog dialog);

class RadioSettingsDialog : public QDialog {
  Q_OBJECT
 public:
  RadioSettingsDialog(const RadioDialogForm& form, SettingsContext& context, QWidget* parent = nullptr);
  int choice() const;
  void setChoice(int choice);
  void accept() override;

 private:
  const RadioDialogForm& form_;
  SettingsContext& context_;
  QButtonGroup* group_;
};

}  // namespace zuv::ui
