// Pictures the KeyLoom dialog after a test run on a Japanese plain file:
// a fresh start folder, a made key, the Test button, one listed attachment.
//   keyloom-screenshot OUT.png
// Run under Xvfb (scripts/keyloom_screenshot.sh) or offscreen; needs a CJK
// font (fonts-noto-cjk), else the kanji show as boxes.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "keytool/keyloom_dialog.h"
#include "platform/local_encoding.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: keyloom-screenshot OUT.png\n");
    return 2;
  }
  QApplication app(argc, argv);
  QTemporaryDir start;
  QDir root(start.path());
  for (const char* folder : {"EC", "DC", "Encrypted", "Decrypted"}) root.mkpath(QString::fromUtf8(folder));
  const std::string plain = zuv::localFromUtf8("こんにちは。KeyLoom の鍵で\r\n暗号化と復号化を試しています。");
  QFile file(root.filePath(QStringLiteral("plane.txt")));
  if (!file.open(QIODevice::WriteOnly)) return 1;
  file.write(plain.data(), static_cast<qint64>(plain.size()));
  file.close();

  zuv::keytool::KeyLoomDialog dialog(start.path().toStdString());
  dialog.messageHook = [](const QString&) {};
  dialog.show();
  QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("button1003")), Qt::LeftButton);
  QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("button1008")), Qt::LeftButton);
  dialog.findChild<QLineEdit*>(QStringLiteral("edit1132"))->setText(QStringLiteral("plane.txt"));
  QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("button1135")), Qt::LeftButton);
  dialog.resize(1100, 640);
  QTest::qWait(200);
  return dialog.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
