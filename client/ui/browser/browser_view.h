// BrowserView: the mail view as a web browser (Qt WebEngine). It shows
// received mail and serves as an ordinary browser, with two pages that never
// mix:
//
// - the mail page shows what the display of a received message wrote under
//   the start directory's temp folder. Its profile runs no script, opens no
//   window and lets no request out but for the shown message's own files,
//   so a message cannot phone home, submit a form, run code or show another
//   message's files; a link to the web leaves it only when the user clicks
//   it, and then opens on the web page. The body file it showed goes when
//   another is shown and when the view goes.
// - the web page is what the address box, the favourites, the start and
//   search pages and opened files reach: an ordinary browser, where a local
//   page reads no other file and nothing remote. On it a page with a compose
//   area (id "compose_editorArea") gets a double-click hook for the in-page
//   encryption of web mail, which only the user's own double-click sets off.
//
// Body files are UTF-8 after a mark or else CP932 (BodyFileUtf8); the view
// hands them to the page as UTF-8 (bodyview.htm beside them), so no page's
// own charset declaration can garble them.
#pragma once

#include <QPointer>
#include <QWebEngineView>
#include <filesystem>
#include <memory>

#include "cloud/address_box.h"
#include "cloud/favourites.h"
#include "cloud/web_mail.h"
#include "mailbox/message_view.h"

class QComboBox;
class QSettings;
class QWebEngineProfile;
class QWebEnginePage;

namespace zuv {
struct AppSettings;
class CSQMailBoxDoc;
class Ui;
}  // namespace zuv

namespace zuv::ui {

class MailRequestFilter;
class ComposeBridge;

// The text sizes: level 0 (smallest) to 4 (largest); 2 is the page's own.
inline constexpr int kTextSizeLevels = 5;
inline constexpr int kDefaultTextSize = 2;

class BrowserView : public QWebEngineView, public MessageView {
  Q_OBJECT
 public:
  // `profile` holds the start and search pages ("Browser/StartPage",
  // "Browser/SearchPage"); the start directory is the current folder.
  BrowserView(CSQMailBoxDoc& doc, const AppSettings& settings, Ui& ui, QSettings& profile, QWidget* parent = nullptr);
  ~BrowserView() override;

  QWidget* widget() override { return this; }
  void showFile(const std::filesystem::path& file, const std::vector<std::filesystem::path>& images) override;
  void showText(const QString& text) override;
  void clear() override;
  void highlight(const QString& text) override;

  // Shows an address as the address box and favourites do: a readable
  // file by its full path, anything else as a web address; on the web page.
  void showAddress(const QString& address);

  static bool handlesCommand(int id);
  void run(int id);

  int textSize() const { return textSize_; }
  bool showingMail() const;
  QWebEnginePage* mailPage() const { return mailPage_; }
  QWebEnginePage* webPage() const { return webPage_; }

  void setFavourites(Favourites favourites) { favourites_ = std::move(favourites); }
  const Favourites& favourites() const { return favourites_; }
  // The frame's address box: Enter shows its text and lists it, choosing a
  // listed entry shows that entry.
  void attachAddressBox(QComboBox* box);
  const AddressBoxHistory& addressHistory() const { return history_; }

  QString startPage() const;
  QString searchPage() const;

 signals:
  // A completed page got the compose-area hook.
  void composeHooked();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class ComposeBridge;
  void browserEvent(BrowserEvent event);
  void composeDoubleClicked();
  void encryptComposeArea();
  void answerDoubleClick(const ComposePage& composed);
  void forgetShown();
  void hookComposeArea(bool loaded);
  void setTextSize(int level);
  void openLocalFile();
  void showEncryptedWebMail();
  void showFavourite(int id);
  void useWebPage();

  CSQMailBoxDoc& doc_;
  const AppSettings& settings_;
  Ui& ui_;
  QSettings& profile_;
  std::filesystem::path startDirectory_;
  std::filesystem::path shown_;  // the body file shown, when the display wrote it
  QWebEngineProfile* mailProfile_;
  QWebEngineProfile* webProfile_;
  MailRequestFilter* filter_;
  QWebEnginePage* mailPage_;
  QWebEnginePage* webPage_;
  ComposeBridge* bridge_;
  QPointer<QComboBox> addressBox_;
  QPointer<QObject> addressEdit_;
  DoubleClickFlag doubleClick_;
  bool asking_ = false;
  QString highlight_;  // marked in the mail page once it has loaded
  int textSize_ = kDefaultTextSize;
  Favourites favourites_;
  AddressBoxHistory history_;
};

}  // namespace zuv::ui
