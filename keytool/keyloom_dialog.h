// Dialog 102, "KeyLoom": the key fields and key file names, the test on
// sample files with its log, and the attachment list with its four file
// commands. Every button hands its work to KeyLoomSession; the dialog only
// copies its controls into the session's fields and back, and shows the log
// and messages the session sends.
//
// Controls carry their dialog ids in their object names ("edit1004",
// "button1003", "list1133"), so tests and tools find them by id.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <string>

#include "keytool/keyloom_session.h"

class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace zuv::keytool {

class KeyLoomDialog : public QDialog, private KeyLoomView {
  Q_OBJECT

 public:
  // `startFolder`: the folder every test and file command works from.
  explicit KeyLoomDialog(const std::filesystem::path& startFolder, QWidget* parent = nullptr);

  // The log exactly as the commands wrote it (CP932, "\r\n" kept).
  const std::string& logText() const { return logText_; }
  const KeyLoomSession& session() const { return session_; }

  // Replace the message box and the file choosers (tests, tools). A chooser
  // gets the filter and returns the chosen path, or an empty string.
  std::function<void(const QString& text)> messageHook;
  std::function<QString(const QString& filter)> fileChooser;

  // The about box (dialog 100), opened from the window menu.
  void showAbout();

 public slots:
  void accept() override;  // "保存終了": save both key files, close when saved

 private:
  void appendLog(const std::string& text) override;
  void showMessage(const std::string& text) override;
  void selectEntry(std::size_t index) override;

  void pullFields();
  void pushKeyFields();
  QString chooseFile(const QString& filter);
  void run(const std::function<void()>& command);

  void makeKey();
  void loadKey();
  void browseAttachment();
  void addAttachment();
  void removeAttachment();

  KeyLoomSession session_;
  std::string logText_;
  QLineEdit* encryptionKey_;
  QLineEdit* decryptionKey_;
  QLineEdit* encryptionKeyFile_;
  QLineEdit* decryptionKeyFile_;
  QLineEdit* plainTestFile_;
  QLineEdit* cipherTestFile_;
  QLineEdit* decryptedTestFile_;
  QLineEdit* attachmentPath_;
  QListWidget* attachments_;
  QPlainTextEdit* log_;
};

// Dialog 100: "KeyLoom Version 1.0" and OK.
class KeyLoomAboutDialog : public QDialog {
  Q_OBJECT

 public:
  explicit KeyLoomAboutDialog(QWidget* parent = nullptr);
};

}  // namespace zuv::keytool
