// A POP3 download run driven by the Qt event loop: the run's socket is
// watched by socket notifiers (reading always, writing while commands wait
// or a connect is under way), so the windows keep answering while mail
// arrives. The server's silence is bounded by a timer of the run's wait (of
// what is left of a TLS handshake's time while one runs), and the user may
// cancel the run at any moment.
// Progress (message looked at, messages on the server) is told after each
// step; finished() comes once, after the connection was closed.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <memory>

#include "net/pop3_download.h"

namespace zuv::ui {

class EventLoopDownload : public QObject {
  Q_OBJECT
 public:
  EventLoopDownload(const AppSettings& settings, CSQMailBoxDoc& doc, Ui& ui, net::Pop3Options options,
                    QObject* parent = nullptr);
  ~EventLoopDownload() override;

  // Starts the run; finished() may come before this returns (a server that
  // cannot be resolved, say).
  void start();
  bool running() const { return run_ && !run_->finished(); }
  // Ends the run now; finished() follows with the outcome Cancelled.
  void cancel();
  net::Pop3Outcome outcome() const { return run_->outcome(); }

 signals:
  void progress(long current, long total);
  void finished(int outcome);

 private:
  void step(bool readable, bool writable, bool silent = false);
  void watch();
  void unwatch();

  std::unique_ptr<net::Pop3Run> run_;
  std::unique_ptr<QSocketNotifier> reader_, writer_;
  QTimer silence_;
  int fd_ = -1;
  bool reported_ = false;
  bool busy_ = false;
};

}  // namespace zuv::ui
