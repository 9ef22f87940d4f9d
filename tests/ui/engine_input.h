// Input for the browser engine from tests and the picture taker.
#pragma once

#include <QPointF>

class QWidget;

namespace zuv::test {

// A double-click as the engine counts one: two presses close together in
// time. (It counts presses by their time stamps; QTest's clicks are spaced
// so that they never count as one.) `target` is the view's focus proxy.
void engineDoubleClick(QWidget* target, QPointF at);

}  // namespace zuv::test
