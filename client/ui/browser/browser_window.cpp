/*
 * Makes the mailbox window's browser part: it answers the browser, favourites and add-favourite
 * commands and builds its BrowserView on the first call to view(). Favourites are one static set
 * for the run, filled by the add-favourite command, which scans the favourites folder, updates any
 * existing view and rebuilds the main window's pop-up from the scan.
 */
#include "browser/browser_window.h"


#include "app/command_ids.h"
#include "app/main_window.h"
#include "browser/browser_view.h"
#include "core/mail_store.h"
#include "platform/local_encoding.h"

namespace zuv::ui {

namespace {

// Sub-popups come before items at each level, recursively. Titles are stored in the deque because
// its elements stay put as it grows, which keeps each c_str pointer valid; the deque travels with
// the entries.
std::vector<MenuEntry> popupEntries(const FavouritePopup& popup, std::deque<std::string>& texts) {
  std::vector<MenuEntry> entries;
  for (const FavouritePopup::SubPopup& sub : popup.subPopups)
    entries.emplace_back(0, texts.emplace_back(utf8FromLocal(sub.title)).c_str(), popupEntries(sub.popup, texts));
  for (const FavouritePopup::Item& item : popup.items)
    entries.emplace_back(kFirstFavouriteCommand + item.entry, texts.emplace_back(utf8FromLocal(item.title)).c_str());
  return entries;
}

}  // namespace

BrowserWindow::BrowserWindow(CSQMailBoxDoc& doc, const AppSettings& settings, Ui& ui, QSettings& profile,
                             MainWindow& main, QWidget* parent)
    : ChildWindow(kMenuMailBox, parent), doc_(doc), settings_(settings), ui_(ui), profile_(profile), main_(main) {
  setWindowTitle(QStringLiteral("MailBox"));
}

BrowserWindow::~BrowserWindow() {
  // The view (and its pages) before the document it works on, which the
  // mailbox window closes after this part.
  delete view_;
}

Favourites& BrowserWindow::favourites() {
  // One set shared by every browser window for the whole run; it stays empty until the
  // add-favourite command fills it.
  static Favourites run;
  return run;
}

BrowserView& BrowserWindow::view() {
  if (!view_) {
    view_ = new BrowserView(doc_, settings_, ui_, profile_);
    view_->setFavourites(favourites());
    view_->attachAddressBox(main_.addressCombo());
    // placeView is optional; without it, the view is made but left unplaced.
    if (placeView) placeView(*view_);
  }
  return *view_;
}

bool BrowserWindow::handles(int id) const {
  if (id == cmd::kAddFavourite) return true;
  if (id >= kFirstFavouriteCommand && id <= kLastFavouriteCommand)
    return FavouriteAddress(favourites(), id).has_value();
  return BrowserView::handlesCommand(id);
}

void BrowserWindow::run(int id) {
  if (id == cmd::kAddFavourite) {
    fillFavourites();
    return;
  }
  view().run(id);
}

void BrowserWindow::fillFavourites() {
  // A rescan replaces the whole set, so favourites removed from the folder disappear from the
  // menu.
  favourites() = ScanFavourites(FavouritesFolder());
  if (view_) view_->setFavourites(favourites());
  std::deque<std::string> texts;
  std::vector<MenuEntry> entries = popupEntries(favourites().popup, texts);
  main_.replacePopup(cmd::kAddFavourite, std::move(entries), std::move(texts));
}

}  // namespace zuv::ui
