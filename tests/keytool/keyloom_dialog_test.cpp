// The KeyLoom dialog driven through Qt Test on the offscreen platform: real
// widgets, real files in a temporary start folder, Botan's MISTY1 as the
// oracle for every cipher file. Message boxes and file choosers go through
// the dialog's hooks, which record what was shown and answer.
//
// Log expectations are written out in full, with their "\r\n", so a change
// to any text, line end or order fails here.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <botan/block_cipher.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "keytool/keyloom_dialog.h"
#include "platform/local_encoding.h"

using zuv::keytool::KeyLoomDialog;

namespace {

// loadKnownKey writes this key, while oracleCipher and decryptFailures hard-code the same 16
// bytes. A change here must be made in all three places.
const std::string kKey = "00112233445566778899AABBCCDDEEFF";

// The dialog's log is in the local encoding. utf8 converts the log for comparison with the UTF-8
// literals in this file, and cp932 turns UTF-8 text into local bytes for input files.
std::string utf8(const std::string& local) { return zuv::utf8FromLocal(local); }
std::string cp932(const std::string& utf8Text) { return zuv::localFromUtf8(utf8Text); }

// A missing or unreadable file reads as "<missing>". That value never equals a cipher file or a
// key, so such a comparison fails instead of matching an empty result.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The permission bits of a file; -1 when it is missing.
int modeOf(const QString& path) {
  struct stat st {};
  // stat follows links, and only the permission bits are returned.
  return ::stat(path.toLocal8Bit().constData(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

// If QVERIFY fails here, it returns only from this helper, so the calling test goes on and fails
// at its own later checks.
void writeBytes(const QString& path, const std::string& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// The cipher file Botan's MISTY1 makes of `plain` with kKey: length field,
// data, zero padding, ECB.
std::string oracleCipher(const std::string& plain) {
  // The layout is the same as the command-line oracle's: a little-endian length, the data, then
  // zeros. "12345" gives 16 bytes, and "" gives 8.
  std::string file((plain.size() + 4 + 7) / 8 * 8, '\0');
  for (int i = 0; i < 4; ++i) file[i] = static_cast<char>(plain.size() >> (8 * i));
  file.replace(4, plain.size(), plain);
  auto cipher = Botan::BlockCipher::create_or_throw("MISTY1");
  const std::vector<std::uint8_t> key = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                         0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  cipher->set_key(key);
  auto* p = reinterpret_cast<std::uint8_t*>(file.data());
  // Each 8-byte block is encrypted on its own, with no chaining.
  cipher->encrypt_n(p, p, file.size() / 8);
  return file;
}

// The log's hexadecimal form: a line end before every 30th byte.
std::string hexLog(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // A line end goes before bytes 0, 30, 60 and so on, so the hex always starts on a fresh line.
    // A 16-byte cipher gives one line of 32 digits.
    if (i % 30 == 0) out += "\r\n";
    out += digits[static_cast<unsigned char>(bytes[i]) >> 4];
    out += digits[static_cast<unsigned char>(bytes[i]) & 15];
  }
  return out;
}

// Encrypt and decrypt commands start their log with kStart and end it with kEncryptEnd or
// kDecryptEnd. The test button logs neither. The end lines have a bare "\n" before "\r\n", and
// they are compared exactly.
const std::string kStart = "\r\n鍵長     = 128 bit\r\n\r\n";
const std::string kEncryptEnd = "\r\n暗号化終了。\n\r\n";
const std::string kDecryptEnd = "\r\n復号化終了。\n\r\n";

// Each file step logs one of these lines for the input and then one for the output. The path is
// quoted exactly as the dialog used it, backslashes included.
std::string opened(const std::string& path) { return "ファイル " + path + " は開けました。\r\n"; }
std::string notOpened(const std::string& path) { return "ファイル " + path + " は開けませんでした。\r\n"; }

}  // namespace

// Qt Test runs each private slot as a test function, with init before it and cleanup after it.
// Every test therefore gets a fresh start folder and a fresh dialog.
class KeyLoomDialogTest : public QObject {
  Q_OBJECT

 private:
  // Both objects are created in init and deleted in cleanup.
  QTemporaryDir* start_ = nullptr;
  KeyLoomDialog* dialog_ = nullptr;
  // The texts the dialog's message hook received, in order.
  QStringList messages_;
  // A queue of paths the file chooser hook hands out. When the queue is empty, the hook returns an
  // empty QString, as a cancelled chooser would.
  QStringList chooserAnswers_;
  // The filter string passed to each chooser call, in order.
  QStringList chooserFilters_;

  QString at(const QString& relative) const { return start_->filePath(relative); }
  // Controls are found by object names built from numeric ids, and a null pointer means the dialog
  // has no such control.
  QPushButton* button(int id) { return dialog_->findChild<QPushButton*>(QStringLiteral("button%1").arg(id)); }
  QLineEdit* edit(int id) { return dialog_->findChild<QLineEdit*>(QStringLiteral("edit%1").arg(id)); }
  QListWidget* list() { return dialog_->findChild<QListWidget*>(QStringLiteral("list1133")); }
  // If the button is missing, QVERIFY2 records a failure and returns only from click.
  void click(int id) {
    QPushButton* b = button(id);
    QVERIFY2(b, qPrintable(QStringLiteral("no button %1").arg(id)));
    QTest::mouseClick(b, Qt::LeftButton);
  }
  std::string log() const { return utf8(dialog_->logText()); }
  // A key file holding kKey, loaded through "(秘密)鍵読込".
  void loadKnownKey() {
    QDir(start_->path()).mkpath(QStringLiteral("keys"));
    writeBytes(at(QStringLiteral("keys/known.bin")), kKey);
    chooserAnswers_ << at(QStringLiteral("keys/known.bin"));
    click(1028);
  }
  // After button 1135 adds the typed path to the list, the field is cleared (attachmentListButtons
  // checks this).
  void addEntry(const QString& path) {
    edit(1132)->setText(path);
    click(1135);
  }

 private slots:
  void init() {
    start_ = new QTemporaryDir;
    QVERIFY(start_->isValid());
    // The start folder is the temporary folder, so relative paths such as "plane.txt" and
    // ".\\EC\\encrypt.enc" resolve inside it.
    dialog_ = new KeyLoomDialog(start_->path().toStdString());
    messages_.clear();
    chooserAnswers_.clear();
    chooserFilters_.clear();
    // The hooks are installed before show, so no real message box or file dialog can block the
    // offscreen run.
    dialog_->messageHook = [this](const QString& text) { messages_ << text; };
    dialog_->fileChooser = [this](const QString& filter) {
      chooserFilters_ << filter;
      return chooserAnswers_.isEmpty() ? QString() : chooserAnswers_.takeFirst();
    };
    dialog_->show();
  }

  void cleanup() {
    delete dialog_;
    // Deleting QTemporaryDir removes the folder and everything the test wrote into it.
    delete start_;
  }

  void defaultsAndFixedTexts() {
    QCOMPARE(dialog_->windowTitle(), QStringLiteral("KeyLoom"));
    QCOMPARE(edit(1009)->text(), QStringLiteral("plane.txt"));
    QCOMPARE(edit(1010)->text(), QStringLiteral(".\\EC\\encrypt.enc"));
    QCOMPARE(edit(1001)->text(), QStringLiteral(".\\DC\\decrypt.txt"));
    QCOMPARE(edit(1011)->text(), QStringLiteral("KeyLoomEC.bin"));
    QCOMPARE(edit(1012)->text(), QStringLiteral("KeyLoomDC.bin"));
    // The key field accepts at most 128 characters.
    QCOMPARE(edit(1004)->maxLength(), 128);
    const std::pair<int, const char*> buttons[] = {
        {1, "保存終了"},  {2, "ｷｬﾝｾﾙ"},    {1003, "鍵作成"},        {1028, "(秘密)鍵読込"},
        {1008, "Test"},   {1134, "検索"},  {1135, "追加"},          {1136, "削除"},
        {1023, "暗号化"}, {1024, "復号化"}, {1029, "暗号化非表示"}, {1030, "復号化非表示"},
    };
    for (const auto& [id, text] : buttons) QCOMPARE(button(id)->text(), QString::fromUtf8(text));
    QVERIFY(button(1)->isDefault());
    QStringList labels;
    for (QLabel* label : dialog_->findChildren<QLabel*>()) labels << label->text();
    // Labels must match whole, including the full-width spaces in the bit count and the line
    // breaks in the folder notes.
    for (const char* text : {"ビット数　：　128", "暗号化鍵", "復号化鍵", "Common", "平文", "暗文", "復文",
                             "サブフォルダ\n\n\\Encrypted\n\nの中に保存されます。",
                             "サブフォルダ\n\n\\Decrypted\n\nの中に保存されます。"})
      QVERIFY2(labels.contains(QString::fromUtf8(text)), text);
  }

  void aboutBoxFromTheWindowMenu() {
    auto* about = dialog_->findChild<QAction*>(QStringLiteral("actionAbout"));
    QVERIFY(about);
    QCOMPARE(about->text(), QStringLiteral("バージョン情報 KeyLoom(&A)..."));
    about->trigger();
    // The about box is found as a child of the dialog by its object name.
    auto* box = dialog_->findChild<QDialog*>(QStringLiteral("dialog100"));
    QVERIFY(box && box->isVisible());
    QVERIFY(box->findChild<QLabel*>()->text() == QStringLiteral("KeyLoom Version 1.0"));
    QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("button1")), Qt::LeftButton);
    // QTRY_VERIFY keeps the event loop running until the box is gone, not just hidden, which gives
    // a deferred deletion time to happen.
    QTRY_VERIFY(!dialog_->findChild<QDialog*>(QStringLiteral("dialog100")));
  }

  void testWithoutKeyOpensNothing() {
    QDir(start_->path()).mkpath(QStringLiteral("EC"));
    QDir(start_->path()).mkpath(QStringLiteral("DC"));
    writeBytes(at(QStringLiteral("plane.txt")), "abc");
    // Typing a key does not set the key-present flag.
    edit(1004)->setText(QString::fromStdString(kKey));
    // All five buttons give the same message, and none of them logs anything or opens a file.
    for (int id : {1008, 1023, 1024, 1029, 1030}) click(id);
    QCOMPARE(messages_, QStringList(5, QStringLiteral("鍵を作成してください。")));
    QCOMPARE(dialog_->logText(), std::string());
    // Hidden entries are counted too, so even a dot file left behind would fail the check.
    QVERIFY(QDir(at(QStringLiteral("EC"))).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    QVERIFY(QDir(at(QStringLiteral("DC"))).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
  }

  void makeKeyFillsBothFieldsWithRandomHex() {
    click(1003);
    const QString first = edit(1004)->text();
    // The generated key is 32 upper-case hex digits, and the same text is put into both key
    // fields.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(first).hasMatch());
    QCOMPARE(edit(1006)->text(), first);
    click(1003);
    // The key is random, so a second click gives a different key.
    QVERIFY(edit(1004)->text() != first);
    // The flag is set: the test now runs (and stops at the missing plain file).
    click(1008);
    QVERIFY(messages_.isEmpty());
    // The log holds only the one missing-file line. No key or length line is written before the
    // stop.
    QCOMPARE(log(), notOpened("plane.txt"));
  }

  // Only the key file's first line is kept, and its "\r\n" becomes "\n" in the key fields. The
  // file's bare name, without its folder, goes into both name fields.
  void loadKeyKeepsTheLineEndAndTheKey() {
    QDir(start_->path()).mkpath(QStringLiteral("keys"));
    writeBytes(at(QStringLiteral("keys/mine.bin")), kKey + "\r\nsecond line\n");
    chooserAnswers_ << at(QStringLiteral("keys/mine.bin"));
    click(1028);
    // The load button asks the chooser for "*.bin" files only.
    QCOMPARE(chooserFilters_, QStringList{QStringLiteral("*.bin")});
    QCOMPARE(edit(1004)->text(), QString::fromStdString(kKey + "\n"));
    QCOMPARE(edit(1006)->text(), QString::fromStdString(kKey + "\n"));
    QCOMPARE(edit(1011)->text(), QStringLiteral("mine.bin"));
    QCOMPARE(edit(1012)->text(), QStringLiteral("mine.bin"));

    // The same key bytes: the test's cipher file is the oracle's.
    QDir(start_->path()).mkpath(QStringLiteral("EC"));
    QDir(start_->path()).mkpath(QStringLiteral("DC"));
    writeBytes(at(QStringLiteral("plane.txt")), "12345");
    click(1008);
    // The cipher file equals the oracle's, so the key in use is the 32 hex digits; the "\n" left
    // in the field does not take part.
    QCOMPARE(readAll(at(QStringLiteral("EC/encrypt.enc"))).toStdString(), oracleCipher("12345"));

    // A file that cannot be read changes nothing.
    chooserAnswers_ << at(QStringLiteral("keys/none.bin"));
    click(1028);
    // A key file that cannot be read gives one message and leaves the earlier name and key in
    // place.
    QCOMPARE(messages_, QStringList{QStringLiteral("Can not find key file for encryption.")});
    QCOMPARE(edit(1011)->text(), QStringLiteral("mine.bin"));
  }

  void saveWritesBothFilesPrivatelyAndCloses() {
    click(1003);
    const QString key = edit(1004)->text();
    edit(1012)->setText(QStringLiteral("other.bin"));
    // Button 1 writes the key to the two named files in the start folder, shows one message, and
    // then accepts and hides the dialog.
    click(1);
    QCOMPARE(messages_, QStringList{QStringLiteral("Key File を保存しました。")});
    QCOMPARE(dialog_->result(), int(QDialog::Accepted));
    QVERIFY(!dialog_->isVisible());
    for (const char* name : {"KeyLoomEC.bin", "other.bin"}) {
      // Each file holds the key text exactly as Latin-1 bytes, with no line end.
      QCOMPARE(readAll(at(QString::fromUtf8(name))), key.toLatin1());
      QCOMPARE(modeOf(at(QString::fromUtf8(name))), 0600);
    }
    // Reloaded, the key is unchanged.
    chooserAnswers_ << at(QStringLiteral("other.bin"));
    click(1028);
    QCOMPARE(edit(1004)->text(), key);
  }

  void saveFailuresAreReportedAndTheDialogStays() {
    click(1003);
    edit(1011)->setText(QStringLiteral("missing/enc.bin"));
    edit(1012)->setText(QStringLiteral("missing/dec.bin"));
    click(1);
    // Both files are tried and reported separately, so the first failure does not stop the second
    // attempt.
    QCOMPARE(messages_, (QStringList{QStringLiteral("暗号化鍵ファイル は開けませんでした。"),
                                     QStringLiteral("復号化鍵ファイル は開けませんでした。")}));
    QVERIFY(dialog_->isVisible());
    // The save does not create missing folders.
    QVERIFY(!QFile::exists(at(QStringLiteral("missing"))));
  }

  void testLogsEveryStepForAJapaneseFile() {
    QDir(start_->path()).mkpath(QStringLiteral("EC"));
    QDir(start_->path()).mkpath(QStringLiteral("DC"));
    // In the local encoding these five characters take 10 bytes, which is the length the log
    // states below.
    const std::string plain = cp932("鍵のテスト");
    writeBytes(at(QStringLiteral("plane.txt")), plain);
    loadKnownKey();
    // The decrypted test file is plaintext: private under the common umask.
    const mode_t oldMask = ::umask(022);
    click(1008);
    ::umask(oldMask);
    QCOMPARE(modeOf(at(QStringLiteral("DC/decrypt.txt"))), 0600);
    QVERIFY(messages_.isEmpty());
    const std::string cipher = oracleCipher(plain);
    // 10 + 4 = 14 bytes pad to 16, so the hex fits on one line.
    QCOMPARE(cipher.size(), std::size_t{16});
    // The test button logs three opened lines (plain, cipher, decrypted), then the key, the
    // length, the plain text, the cipher hex and the decrypted text, with no start or end line.
    const std::string expected = opened("plane.txt") + opened(".\\EC\\encrypt.enc") +
                                 opened(".\\DC\\decrypt.txt") + "秘密鍵 (TXT)  = " + kKey + "\r\n" +
                                 "平文長   = 10 byte\r\n\r\n平文     = \r\n鍵のテスト\r\n\r\n" +
                                 "暗号文(HEX)= " + hexLog(cipher) + "\r\n\r\n" + "復号文   = \r\n鍵のテスト\r\n\r\n";
    QCOMPARE(log(), expected);
    QCOMPARE(readAll(at(QStringLiteral("EC/encrypt.enc"))).toStdString(), cipher);
    QCOMPARE(readAll(at(QStringLiteral("DC/decrypt.txt"))).toStdString(), plain);
    // The log widget shows the Japanese text, not boxes or U+FFFD.
    auto* shown = dialog_->findChild<QPlainTextEdit*>(QStringLiteral("edit1000"));
    // The widget's text uses "\n" where the log has "\r\n".
    QVERIFY(shown->toPlainText().contains(QStringLiteral("平文     = \n鍵のテスト\n")));
  }

  // Empty and four-byte files make one block, five bytes two; a missing DC
  // folder is logged, the test goes on, and nothing is written there.
  void testBlockCountsAndMissingDecryptedFolder() {
    QDir(start_->path()).mkpath(QStringLiteral("EC"));
    loadKnownKey();
    // Each pass overwrites plane.txt and EC/encrypt.enc. Lengths 0, 4 and 5 give cipher files of
    // 8, 8 and 16 bytes.
    for (const std::string& plain : {std::string(), std::string("1234"), std::string("12345")}) {
      writeBytes(at(QStringLiteral("plane.txt")), plain);
      click(1008);
      QCOMPARE(readAll(at(QStringLiteral("EC/encrypt.enc"))).toStdString(), oracleCipher(plain));
    }
    // After the missing output is logged, the key line follows directly: the test goes on without
    // a decrypted file.
    QVERIFY(log().find(notOpened(".\\DC\\decrypt.txt") + "秘密鍵") != std::string::npos);
    QVERIFY(log().find("復号文   = \r\n12345\r\n\r\n") != std::string::npos);
    QVERIFY(!QFile::exists(at(QStringLiteral("DC"))));
  }

  void attachmentListButtons() {
    addEntry(QStringLiteral("/a/one.txt"));
    QCOMPARE(edit(1132)->text(), QString());
    chooserAnswers_ << QStringLiteral("/b/two.txt");
    // The search button asks for "All files (*.*)" and puts the chosen path straight into the
    // list. The list keeps duplicates, so the count is 3.
    click(1134);
    QCOMPARE(chooserFilters_, QStringList{QStringLiteral("All files (*.*)")});
    addEntry(QStringLiteral("/a/one.txt"));
    QCOMPARE(list()->count(), 3);
    list()->setCurrentRow(1);
    // The selected row 1 (two.txt) is removed, which leaves the two copies of one.txt.
    click(1136);
    QCOMPARE(list()->count(), 2);
    QCOMPARE(list()->item(0)->text(), QStringLiteral("/a/one.txt"));
    QCOMPARE(list()->item(1)->text(), QStringLiteral("/a/one.txt"));
  }

  void encryptAndDecryptWithFullLog() {
    QDir root(start_->path());
    for (const char* folder : {"in", "Encrypted", "Decrypted"}) root.mkpath(QString::fromUtf8(folder));
    const std::string small = cp932("添付");
    std::string withZero = std::string(30, 'x') + '\0' + std::string(29, 'y');  // 60 bytes: hex lines 30/30/4
    writeBytes(at(QStringLiteral("in/small.txt")), small);
    writeBytes(at(QStringLiteral("in/zero.bin")), withZero);
    loadKnownKey();
    const std::string smallPath = at(QStringLiteral("in/small.txt")).toStdString();
    const std::string zeroPath = at(QStringLiteral("in/zero.bin")).toStdString();
    addEntry(QString::fromStdString(smallPath));
    addEntry(QString::fromStdString(zeroPath));

    // Each listed file is written into Encrypted under its own file name. The log shows the output
    // as ".\\Encrypted\\name" even though the inputs are absolute paths.
    click(1023);
    const std::string key = "秘密鍵 (TXT)  = " + kKey + "\r\n";
    const std::string c1 = oracleCipher(small), c2 = oracleCipher(withZero);
    // For zero.bin the plain text line shows only the 30 'x' bytes, because logging stops at the
    // zero byte, while the length and the cipher still cover all 60 bytes.
    QCOMPARE(log(), kStart + opened(smallPath) + opened(".\\Encrypted\\small.txt") + key +
                        "平文長   = 4 byte\r\n\r\n平文     = \r\n添付\r\n\r\n" + "暗号文(HEX)= " + hexLog(c1) +
                        "\r\n\r\n" + opened(zeroPath) + opened(".\\Encrypted\\zero.bin") + key +
                        "平文長   = 60 byte\r\n\r\n平文     = \r\n" + std::string(30, 'x') + "\r\n\r\n" +
                        "暗号文(HEX)= " + hexLog(c2) + "\r\n\r\n" + kEncryptEnd);
    QCOMPARE(readAll(at(QStringLiteral("Encrypted/small.txt"))).toStdString(), c1);
    QCOMPARE(readAll(at(QStringLiteral("Encrypted/zero.bin"))).toStdString(), c2);
    // After the run, the list's current row is the last entry.
    QCOMPARE(list()->currentRow(), 1);

    // Decrypting shows each file's cipher bytes, then its text, before the next file.
    const std::string e1 = at(QStringLiteral("Encrypted/small.txt")).toStdString();
    const std::string e2 = at(QStringLiteral("Encrypted/zero.bin")).toStdString();
    list()->clear();
    addEntry(QString::fromStdString(e1));
    addEntry(QString::fromStdString(e2));
    // Only the log after this size is compared, so the encrypt output is not repeated here.
    const std::size_t before = dialog_->logText().size();
    const mode_t oldMask = ::umask(022);
    click(1024);
    ::umask(oldMask);
    for (const char* name : {"Decrypted/small.txt", "Decrypted/zero.bin"})
      QCOMPARE(modeOf(at(QString::fromUtf8(name))), 0600);
    // Decrypt logs the cipher length (4 plain bytes give 8, 60 give 64) and four line ends where
    // encrypt showed the plain text. Then come the hex and the decrypted text, which again stops
    // at the zero byte.
    QCOMPARE(utf8(dialog_->logText().substr(before)),
             kStart + opened(e1) + opened(".\\Decrypted\\small.txt") + key + "暗文長   = 8 byte\r\n\r\n\r\n\r\n" +
                 "暗号文(HEX)= " + hexLog(c1) + "\r\n\r\n" + "復号文   = \r\n添付\r\n\r\n" + opened(e2) +
                 opened(".\\Decrypted\\zero.bin") + key + "暗文長   = 64 byte\r\n\r\n\r\n\r\n" + "暗号文(HEX)= " +
                 hexLog(c2) + "\r\n\r\n" + "復号文   = \r\n" + std::string(30, 'x') + "\r\n\r\n" + kDecryptEnd);
    QCOMPARE(readAll(at(QStringLiteral("Decrypted/small.txt"))).toStdString(), small);
    QCOMPARE(readAll(at(QStringLiteral("Decrypted/zero.bin"))).toStdString(), withZero);
  }

  void encryptAndDecryptWithShortLog() {
    QDir root(start_->path());
    for (const char* folder : {"Encrypted", "Decrypted"}) root.mkpath(QString::fromUtf8(folder));
    writeBytes(at(QStringLiteral("empty.txt")), "");
    loadKnownKey();
    addEntry(QStringLiteral("empty.txt"));
    // Button 1029 encrypts like 1023, but it logs only the opened lines and the key. It shows no
    // length, text or hex.
    click(1029);
    QCOMPARE(log(), kStart + opened("empty.txt") + opened(".\\Encrypted\\empty.txt") + "秘密鍵 (TXT)  = " + kKey +
                        "\r\n" + kEncryptEnd);
    QCOMPARE(readAll(at(QStringLiteral("Encrypted/empty.txt"))).toStdString(), oracleCipher(""));

    list()->clear();
    // A relative path with backslashes is accepted as input and resolved against the start folder.
    addEntry(QStringLiteral(".\\Encrypted\\empty.txt"));
    const std::size_t before = dialog_->logText().size();
    click(1030);
    // The short decrypt log writes the key line without "(TXT)".
    QCOMPARE(utf8(dialog_->logText().substr(before)), kStart + opened(".\\Encrypted\\empty.txt") +
                                                          opened(".\\Decrypted\\empty.txt") + "秘密鍵  = " + kKey +
                                                          "\r\n" + kDecryptEnd);
    QVERIFY(QFile::exists(at(QStringLiteral("Decrypted/empty.txt"))));
    // An empty plain file still gives an output file, 0 bytes long.
    QCOMPARE(readAll(at(QStringLiteral("Decrypted/empty.txt"))).size(), 0);
  }

  void sameNameInTwoFoldersLaterWins() {
    QDir root(start_->path());
    for (const char* folder : {"a", "b", "Encrypted"}) root.mkpath(QString::fromUtf8(folder));
    writeBytes(at(QStringLiteral("a/same.txt")), "first");
    writeBytes(at(QStringLiteral("b/same.txt")), "second");
    loadKnownKey();
    addEntry(QStringLiteral("a/same.txt"));
    addEntry(QStringLiteral("b/same.txt"));
    click(1029);
    // Outputs are named only by the file name, so the later entry overwrites the earlier one's
    // output.
    QCOMPARE(readAll(at(QStringLiteral("Encrypted/same.txt"))).toStdString(), oracleCipher("second"));
  }

  // A file from Encrypted encrypted again: its output is its own name, and
  // the input must be read whole before that name is replaced.
  void outputOverItsOwnInputKeepsTheData() {
    QDir(start_->path()).mkpath(QStringLiteral("Encrypted"));
    writeBytes(at(QStringLiteral("Encrypted/self.txt")), "keep me");
    loadKnownKey();
    addEntry(QStringLiteral("Encrypted/self.txt"));
    click(1029);
    // The result is the cipher of the original text, not of a partly overwritten file.
    QCOMPARE(readAll(at(QStringLiteral("Encrypted/self.txt"))).toStdString(), oracleCipher("keep me"));
  }

  void emptyListLogsOnlyStartAndEnd() {
    loadKnownKey();
    click(1023);
    click(1030);
    // With an empty list, each command logs only its start and end. The key must still be loaded
    // first.
    QCOMPARE(log(), kStart + kEncryptEnd + kStart + kDecryptEnd);
  }

  void missingEncryptedFolderEndsTheCommand() {
    writeBytes(at(QStringLiteral("one.txt")), "1");
    writeBytes(at(QStringLiteral("two.txt")), "2");
    loadKnownKey();
    addEntry(QStringLiteral("one.txt"));
    addEntry(QStringLiteral("two.txt"));
    click(1023);
    // The first failure ends the whole command with no end line, and two.txt is never opened.
    QCOMPARE(log(), kStart + opened("one.txt") + notOpened(".\\Encrypted\\one.txt"));
    // A missing input ends it likewise.
    QDir(start_->path()).mkpath(QStringLiteral("Encrypted"));
    list()->clear();
    addEntry(QStringLiteral("gone.txt"));
    addEntry(QStringLiteral("two.txt"));
    const std::size_t before = dialog_->logText().size();
    click(1029);
    // A missing input is logged and stops the command before any output is opened.
    QCOMPARE(utf8(dialog_->logText().substr(before)), kStart + notOpened("gone.txt"));
    QVERIFY(!QFile::exists(at(QStringLiteral("Encrypted/two.txt"))));
  }

  // Decrypting into a missing Decrypted folder still shows the text and goes
  // on; a damaged cipher file is refused before anything is written.
  void decryptFailures() {
    writeBytes(at(QStringLiteral("good.enc")), oracleCipher("plain words"));
    std::string tooLong = oracleCipher("abc");
    // Seven bytes is not a multiple of 8.
    writeBytes(at(QStringLiteral("cut.enc")), tooLong.substr(0, 7));
    // A length field claiming 9 bytes in a one-block file.
    std::string claim(8, '\0');
    // The first byte of the length field is its least significant byte, so this block claims 9
    // bytes while one block carries only 4.
    claim[0] = 9;
    std::string lying = oracleCipher("");
    {
      auto cipher = Botan::BlockCipher::create_or_throw("MISTY1");
      const std::vector<std::uint8_t> key = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                             0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
      cipher->set_key(key);
      auto* p = reinterpret_cast<std::uint8_t*>(claim.data());
      cipher->encrypt_n(p, p, 1);
      lying = claim;
    }
    writeBytes(at(QStringLiteral("lying.enc")), lying);
    loadKnownKey();

    addEntry(QStringLiteral("good.enc"));
    click(1024);
    // The missing Decrypted folder is logged, and decryption still goes on to show the text.
    QVERIFY(log().find(notOpened(".\\Decrypted\\good.enc") + "秘密鍵 (TXT)  = ") != std::string::npos);
    QVERIFY(log().find("復号文   = \r\nplain words\r\n\r\n" + kDecryptEnd) != std::string::npos);
    QVERIFY(!QFile::exists(at(QStringLiteral("Decrypted"))));

    QDir(start_->path()).mkpath(QStringLiteral("Decrypted"));
    const struct {
      const char* file;
      const char* line;
    } damaged[] = {
        {"cut.enc", "ファイル cut.enc は暗号ファイルではありません (大きさが 8 バイトの倍数ではありません)。\r\n"},
        {"lying.enc",
         "ファイル lying.enc は復号できません (長さがデータを超えています。鍵が違うか、ファイルが壊れています)。\r\n"},
    };
    // The damaged file is listed before good.enc. The log ends at the damaged file's line, so
    // good.enc is not processed and nothing is written.
    for (const auto& d : damaged) {
      list()->clear();
      addEntry(QString::fromUtf8(d.file));
      addEntry(QStringLiteral("good.enc"));
      const std::size_t before = dialog_->logText().size();
      click(1030);
      QCOMPARE(utf8(dialog_->logText().substr(before)),
               kStart + opened(d.file) + opened(std::string(".\\Decrypted\\") + d.file) + "秘密鍵  = " + kKey + "\r\n" +
                   d.line);
      QVERIFY(QDir(at(QStringLiteral("Decrypted"))).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }
  }
};

int main(int argc, char** argv) {
  // CI has no display: the test picks the offscreen platform itself.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The variable is set before QApplication is built, since the platform is chosen when it is
  // constructed.
  QApplication app(argc, argv);
  // qExec runs every private slot of the test object, in declaration order.
  KeyLoomDialogTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "keyloom_dialog_test.moc"
