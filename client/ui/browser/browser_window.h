// BrowserWindow: the browser part of the mailbox window, which carries it
// hidden and passes it the mailbox menu's browser, favourites and web-mail
// commands. Its view is made the first time one of them runs (so a start-up
// that never browses never starts the browser engine) and then becomes the
// mailbox window's message pane.
#pragma once

#include <functional>
#include <memory>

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
  BrowserWindow(const AppSettings& settings, Ui& ui, QSettings& profile, MainWindow& main, QWidget* parent = nullptr);
  ~BrowserWindow() override;

  bool handles(int id) const override;
  void run(int id) override;

  // The view, made now if it is not yet.
  BrowserView& view();
  bool hasView() const { return view_ != nullptr; }

  // Puts the view, when it is made, where it is shown (the mailbox
  // window's message pane).
  std::function<void(BrowserView&)> placeView;

  // The favourites of the run, as the pop-up shows them once filled.
  static Favourites& favourites();

 private:
  void fillFavourites();

  const AppSettings& settings_;
  Ui& ui_;
  QSettings& profile_;
  MainWindow& main_;
  std::unique_ptr<CSQMailBoxDoc> doc_;
  BrowserView* view_ = nullptr;
};

}  // namespace zuv::ui
