#include "engine_input.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace zuv::test {

void engineDoubleClick(QWidget* target, QPointF at) {
  // Far enough from the last one that two calls never make one gesture.
  static ulong stamp = 1000000;
  stamp += 100000;
  for (int i = 0; i < 4; ++i) {
    const bool press = i % 2 == 0;
    QMouseEvent event(press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, at, target->mapToGlobal(at),
                      Qt::LeftButton, press ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    event.setTimestamp(stamp + static_cast<ulong>(i) * 20);
    QApplication::sendEvent(target, &event);
  }
}

}  // namespace zuv::test
