// Long work on a thread of its own behind a modal progress box: the windows
// keep answering and repainting while it runs, and the call returns when it
// is done. The work reaches the user only through a GuiThreadUi, which
// carries its messages and questions to the windows' thread. The box shows
// at once: shown later, it would cover (and block) a question the work had
// already asked.
#pragma once

#include <QString>
#include <atomic>
#include <cstddef>
#include <functional>

class QWidget;

namespace zuv::ui {

// Reports `done` of `total` steps; safe to call from the worker.
using WorkProgress = std::function<void(std::size_t done, std::size_t total)>;

struct ProgressBox {
  QString title;
  QString label;
  // The number of steps; 0 shows a busy bar without counts.
  std::size_t total = 0;
  // When set, the box has a キャンセル button that calls this on the
  // windows' thread; the work must then end soon, and the box stays until
  // it has.
  std::function<void()> cancel;
};

void runWithProgress(const ProgressBox& box, QWidget* parent, const std::function<void(const WorkProgress&)>& work);

// Reports `done` of `total` steps (0: not known) and what the step under
// way is; safe to call from the worker.
using WorkNote = std::function<void(std::size_t done, std::size_t total, const QString& current)>;

// The same with a Cancel button ("キャンセル"): pressing it sets `cancel`,
// which the work reads between its steps; the box stays until the work has
// stopped.
void runCancellableWithProgress(const ProgressBox& box, QWidget* parent, std::atomic<bool>& cancel,
                                const std::function<void(const WorkNote&)>& work);

}  // namespace zuv::ui
