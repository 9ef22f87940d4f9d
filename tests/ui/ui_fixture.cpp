#include "ui_fixture.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QSettings>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "app/main_window.h"
#include "app/profile.h"

namespace zuv::test {

void ensureQtApp() {
  if (QApplication::instance()) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "ui_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
}

void whenModal(std::function<void(QWidget*)> act) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      timer->stop();
      timer->deleteLater();
      act(modal);
    }
  });
  timer->start();
}

void typeText(QWidget* target, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &release);
  }
}

void commitText(QWidget* target, const QString& text) {
  QInputMethodEvent event;
  event.setCommitString(text);
  QApplication::sendEvent(target, &event);
}

UiTest::UiTest() {
  ensureQtApp();
  std::filesystem::create_directories(dir_.path() / "profile");
}

UiTest::~UiTest() { closeApp(); }

ui::ZuvmjApplication& UiTest::startApp() {
  app_ = std::make_unique<ui::ZuvmjApplication>();
  app_->ui().boxHook = [this](QMessageBox& box) {
    boxes_.push_back({box.windowTitle(), box.text(), box.standardButtons()});
    if (!answers_.empty()) {
      const auto a = answers_.front();
      answers_.pop_front();
      return a;
    }
    for (auto b : {QMessageBox::Ok, QMessageBox::Yes}) {
      if (box.standardButtons() & b) return b;
    }
    return QMessageBox::Cancel;
  };
  app_->start();
  return *app_;
}

void UiTest::closeApp() {
  if (!app_) return;
  app_->mainWindow()->close();
  app_.reset();
}

ui::MainWindow& UiTest::window() { return *app_->mainWindow(); }

std::vector<QString> UiTest::boxTexts() const {
  std::vector<QString> texts;
  for (const auto& b : boxes_) texts.push_back(b.text);
  return texts;
}

QString UiTest::profileValue(const QString& key) const {
  QSettings profile(ui::profilePath(), QSettings::IniFormat);
  const QVariant v = profile.value(key);
  return v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(',')) : v.toString();
}

}  // namespace zuv::test
