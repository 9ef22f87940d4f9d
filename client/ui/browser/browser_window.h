// BrowserWindow: the browser part of the mailbox window, which carries it
// hidden and passes it the mailbox menu's browser, favourites and web-mail
// commands. Its view is made the first time one of them runs or a message
// is shown (so a start-up that neither browses nor opens mail never starts
// the browser engine) and then becomes the mailbox window's message pane.
#pragma once

#include <functional>

#include "app/child_window.h"
#include "cloud/favourites.h"

class QSettings;

namespace zuv {
struct AppSettings;
class CSQMailBoxDoc;
class Ui;
}  // namespace zuv

namespace zuv::ui {

class BrowserView;
class MainWindow;

class BrowserWindow : public ChildWindow {
  Q_OBJECT
 public:
  // `doc` is the mailbox window's, which outlives this part.
  BrowserWindow(CSQMailBoxDoc& doc, const AppSettings& settings, Ui& ui, QSettings& profile, MainWindow& main,
                QWidget* parent = nullptr);
  ~BrowserWindow() override;

  bool handles(int id) const override;
  void run(int id) override;

  // The view, made now if it is not yet.
  BrowserView& view();

  // Puts the view, when it is made, where it is shown (the mailbox
  // window's message pane).
  std::function<void(BrowserView&)> placeView;

  // The favourites of the run, as the pop-up shows them once filled.
  static Favourites& favourites();

 private:
  void fillFavourites();

  CSQMailBoxDoc& doc_;
  const AppSettings& settings_;
  Ui& ui_;
  QSettings& profile_;
  MainWindow& main_;
  BrowserView* view_ = nullptr;
};

}  // namespace zuv::ui
