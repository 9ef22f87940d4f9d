/*
 * Shows mail bodies and web pages in one WebEngine view by switching between two pages made in the
 * constructor: a locked-down mail page on an unnamed (off-the-record) profile whose requests pass
 * MailRequestFilter, and a web page on a named profile that carries a web channel. showFile turns
 * a body file into UTF-8 HTML in temp/bodyview.htm, tells the filter what may load and loads it on
 * the mail page. showAddress and the commands in run load on the web page. A compose-area
 * double-click on the web page goes from the hook script through ComposeBridge, browserEvent and
 * encryptComposeArea to answerDoubleClick, which writes the result back into the page.
 */
#include "browser/browser_view.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>
#include <QTimer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <fstream>
#include <iterator>
#include <system_error>

#include "app/command_ids.h"
#include "browser/mail_request_filter.h"
#include "browser/web_mail_decrypt_dialog.h"
#include "core/app_settings.h"
#include "core/mail_store.h"
#include "crypt/cipher_cascade.h"
#include "mime/plain_display.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/ui.h"
#include "text_codec.h"

namespace zuv::ui {

namespace fs = std::filesystem;

namespace {

constexpr double kZoomFactors[kTextSizeLevels] = {0.7, 0.85, 1.0, 1.2, 1.45};
// QSettings keys read from the profile on each call, so a changed setting takes effect on the next
// Go command.
constexpr const char* kStartPageKey = "Browser/StartPage";
constexpr const char* kSearchPageKey = "Browser/SearchPage";
constexpr const char* kDefaultStartPage = ".\\start.htm";
constexpr const char* kDefaultSearchPage = "https://duckduckgo.com/html/";
// Pairs of description and patterns separated by '|', ending in "||", as FileChoice takes them.
constexpr const char* kOpenFilter =
    "HTML Files|*.htm;*.html|Text Files|*.txt|GIF Files|*.gif|JPEG Files|*.jpg;*.jpeg|AU Files|*.au|AIFF "
    "Files|*.aif;*.aiff|XBM Files|*.xbm|All Files|*.*||";
// Both files sit in the start directory's temp folder; the destructor removes them.
constexpr const char* kViewFile = "bodyview.htm";
constexpr const char* kTextFile = "bodyview.txt";

// The page written for a start directory that has none: it needs no network.
constexpr const char* kStartPageHtml =
    "<!DOCTYPE html><html lang=\"ja\"><head><meta charset=\"utf-8\"><title>ZUVMJ</title></head>"
    "<body style=\"font-family:sans-serif\"><h1>ZUVMJ</h1>"
    "<p>アドレス欄にWebアドレスを入力してEnterを押すと、このウィンドウで表示します。</p>"
    "<p>お気に入りは「お気に入り」→「リストを追加」で読み込みます。</p></body></html>";

// The hook, run in a world of its own that the page's scripts cannot see.
constexpr const char* kHookScript = R"((function () {
  var area = document.getElementById('compose_editorArea');
  if (!area) return false;
  if (area.zuvHooked) return true;
  area.zuvHooked = true;
  new QWebChannel(qt.webChannelTransport, function (channel) {
    // Only a user's own double-click asks: one the page makes up is not trusted.
    area.addEventListener('dblclick', function (e) { if (e.isTrusted) channel.objects.zuvCompose.doubleClicked(); });
  });
  return true;
})())";

// Returns [to, compose] texts, with null for a missing element, so the caller can tell "no field"
// from "empty field".
constexpr const char* kReadTexts = R"((function () {
  function text(id) {
    var e = document.getElementById(id);
    if (!e) return null;
    return (e.tagName === 'INPUT' || e.tagName === 'TEXTAREA') ? e.value : e.innerText;
  }
  return [text('to'), text('compose_editorArea')];
})())";

// A function expression; answerDoubleClick calls it with a JSON-quoted string, so quotes and line
// breaks in the text cannot end the script literal.
constexpr const char* kWriteCompose = R"((function (t) {
  var e = document.getElementById('compose_editorArea');
  if (!e) return;
  if (e.tagName === 'INPUT' || e.tagName === 'TEXTAREA') e.value = t; else e.innerText = t;
}))";

// Only http and https count: a mailto:, file: or other link gives false and so opens nowhere.
bool isWebAddress(const QUrl& url) {
  return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

// The mail page: only the message's own page, and a click on a link to the
// web goes to the web page instead. A link to a local file (or to anything
// else) opens nowhere: what a message points to on this machine never runs
// script or reads files.
class MailPage : public QWebEnginePage {
 public:
  MailPage(QWebEngineProfile* profile, MailRequestFilter& filter, BrowserView& view)
      : QWebEnginePage(profile, &view), filter_(filter), view_(view) {}

 protected:
  // Form submissions are always refused, even to an allowed document; everything else the filter
  // allows loads here.
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    if (type != NavigationTypeFormSubmitted && filter_.allowedDocument(url)) return true;
    // A refused main-frame click on a web link is not loaded here. showAddress is posted to run
    // after this handler returns, and it switches the view to the web page.
    if (type == NavigationTypeLinkClicked && isMainFrame && isWebAddress(url)) {
      QTimer::singleShot(0, &view_, [view = &view_, url] { view->showAddress(url.toString()); });
    }
    return false;
  }
  // Returning null refuses every new window, whether asked for by script or by a target attribute.
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

 private:
  MailRequestFilter& filter_;
  BrowserView& view_;
};

// The web page opens what would be a new window in itself.
class WebPage : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  // Returning the page itself makes a new-window link load in the same page.
  QWebEnginePage* createWindow(WebWindowType) override { return this; }
};

bool isHtmlFile(const fs::path& file) {
  // Compared in lower case, so "BODY.HTM" counts as HTML; "bodyview.txt" does not and gets wrapped
  // in <pre>.
  const QString ext = QString::fromStdString(file.extension().string()).toLower();
  return ext == QLatin1String(".htm") || ext == QLatin1String(".html");
}

}  // namespace

// What the hook script calls through the web channel.
class ComposeBridge : public QObject {
  Q_OBJECT
 public:
  explicit ComposeBridge(BrowserView& view) : QObject(&view), view_(view) {}
  // Called from the page's script through the channel object "zuvCompose".
  Q_INVOKABLE void doubleClicked() { view_.composeDoubleClicked(); }

 private:
  BrowserView& view_;
};

BrowserView::BrowserView(CSQMailBoxDoc& doc, const AppSettings& settings, Ui& ui, QSettings& profile, QWidget* parent)
    : QWebEngineView(parent),
      doc_(doc),
      settings_(settings),
      ui_(ui),
      profile_(profile),
      startDirectory_(fs::current_path()),
      mailProfile_(new QWebEngineProfile),
      webProfile_(new QWebEngineProfile(QStringLiteral("ZUVMJ"))),
      filter_(new MailRequestFilter(this)) {
  // The filter is a child of the view, so it lives as long as the profile that uses it.
  mailProfile_->setUrlRequestInterceptor(filter_);
  mailProfile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  QWebEngineSettings* mail = mailProfile_->settings();
  mail->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  mail->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  mail->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  mail->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  mail->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
  mail->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
  mail->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  mail->setDefaultTextEncoding(QStringLiteral("UTF-8"));
  mailPage_ = new MailPage(mailProfile_, *filter_, *this);

  // Web storage and cache live in a "web" folder beside the favourites folder, so logins and
  // cookies persist across runs, unlike the mail profile.
  const QString storage = QString::fromStdString((FavouritesFolder().parent_path() / "web").string());
  webProfile_->setPersistentStoragePath(storage);
  webProfile_->setCachePath(storage + QStringLiteral("/cache"));
  // A local page opened here (a saved page, a favourite) reads no other file
  // and reaches nothing on the network.
  webProfile_->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  webProfile_->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  webPage_ = new WebPage(webProfile_, this);
  bridge_ = new ComposeBridge(*this);
  auto* channel = new QWebChannel(webPage_);
  channel->registerObject(QStringLiteral("zuvCompose"), bridge_);
  webPage_->setWebChannel(channel, QWebEngineScript::ApplicationWorld);
  // The channel script is injected into the application world at document creation, main frame
  // only, so kHookScript finds QWebChannel there. If the resource cannot be opened, no script is
  // inserted.
  QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  if (channelScript.open(QIODevice::ReadOnly)) {
    QWebEngineScript script;
    script.setSourceCode(QString::fromUtf8(channelScript.readAll()));
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(false);
    webPage_->scripts().insert(script);
  }
  // Every completed load on the web page tries the compose hook again, since a new document loses
  // it.
  connect(webPage_, &QWebEnginePage::loadFinished, this, &BrowserView::hookComposeArea);
  // A new mail load drops earlier find marks, so the kept highlight text is searched again once
  // loading ends.
  connect(mailPage_, &QWebEnginePage::loadFinished, this, [this] {
    if (!highlight_.isEmpty()) mailPage_->findText(highlight_);
  });
  // Every browser event but the end of a navigation answers a double-click.
  auto other = [this] { browserEvent(BrowserEvent::Other); };
  connect(webPage_, &QWebEnginePage::loadStarted, this, other);
  connect(webPage_, &QWebEnginePage::titleChanged, this, other);
  connect(webPage_, &QWebEnginePage::selectionChanged, this, other);
  // A URL change is what counts as the end of a navigation for the double-click flag.
  connect(webPage_, &QWebEnginePage::urlChanged, this, [this] { browserEvent(BrowserEvent::NavigateComplete); });

  // The mail page is shown first; the web page is only set when an address or web command runs.
  setPage(mailPage_);
}

BrowserView::~BrowserView() {
  // Pages go before the profiles they were made with.
  delete mailPage_;
  delete webPage_;
  delete mailProfile_;
  delete webProfile_;
  // Nothing shown stays on disk once the view is gone.
  forgetShown();
  // The view and text files are removed by fixed name whether or not this view wrote them.
  for (const char* name : {kViewFile, kTextFile}) removeLocalFile(localName(startDirectory_ / "temp" / name));
}

bool BrowserView::showingMail() const { return page() == mailPage_; }

void BrowserView::highlight(const QString& text) {
  highlight_ = text;
  mailPage_->findText(text);
}

void BrowserView::forgetShown() {
  // shown_ is set only for files in the temp folder, so a body elsewhere is never deleted here.
  if (!shown_.empty()) removeLocalFile(localName(shown_));
  shown_.clear();
}

void BrowserView::showFile(const fs::path& file, const std::vector<fs::path>& images) {
  highlight_.clear();
  std::ifstream in(file, std::ios::binary);
  // An unreadable file gives an empty byte string and so an empty page.
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // The body shown before (after an encrypted message, its decrypted text)
  // is kept no longer than it is shown. Only the display's files are ours.
  const fs::path body = fs::absolute(file).lexically_normal();
  // Showing the same body again keeps its file; any other body removes the previous one first.
  if (body != shown_) forgetShown();
  std::error_code ec;
  // The error code keeps a missing folder from throwing; equivalent then yields false and shown_
  // stays empty.
  if (fs::equivalent(body.parent_path(), startDirectory_ / "temp", ec)) shown_ = body;
  const QString text = QString::fromStdString(BodyFileUtf8(bytes));
  // Our charset comes first, so a declaration of the message's own (which
  // the display's conversion made untrue) is never taken.
  const QString html = isHtmlFile(file)
                           ? QStringLiteral("<meta charset=\"utf-8\">") + text
                           : QStringLiteral("<!DOCTYPE html><meta charset=\"utf-8\"><pre style=\"white-space:pre-wrap\">") +
                                 text.toHtmlEscaped() + QStringLiteral("</pre>");
  const fs::path view = startDirectory_ / "temp" / kViewFile;
  const QByteArray utf8 = html.toUtf8();
  // If the view file cannot be written, nothing more happens and the page keeps its current
  // document.
  if (!writePrivateFile(localName(view), std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()))))
    return;
  // The filter learns the view file and its images before the load, since it only lets those
  // requests through.
  filter_->show(view, images);
  if (page() != mailPage_) setPage(mailPage_);
  mailPage_->setZoomFactor(kZoomFactors[textSize_]);
  // A new URL each time, so showing the next message never reloads the old.
  QUrl url = QUrl::fromLocalFile(QString::fromStdString(view.string()));
  // The serial is shared by every view in the process; for example, the third body shown loads
  // bodyview.htm?m=3.
  static int serial = 0;
  url.setQuery(QStringLiteral("m=%1").arg(++serial));
  mailPage_->load(url);
}

void BrowserView::showText(const QString& text) {
  const fs::path file = startDirectory_ / "temp" / kTextFile;
  // The text is written in the local encoding, which BodyFileUtf8 in showFile converts back to
  // UTF-8.
  if (!writePrivateFile(localName(file), toLocal(text))) return;
  showFile(file, {});
}

// Shows an empty text body, which also removes the previously shown body file.
void BrowserView::clear() { showText(QString()); }

void BrowserView::useWebPage() {
  if (page() != webPage_) setPage(webPage_);
  // The zoom is applied on every switch, because each page keeps its own zoom factor.
  webPage_->setZoomFactor(kZoomFactors[textSize_]);
}

void BrowserView::showAddress(const QString& address) {
  const ShowTarget target = ResolveShowTarget(toLocal(address));
  useWebPage();
  // A resolved file loads by its full path; anything else goes through fromUserInput, with the
  // start directory as the base for relative input.
  webPage_->load(target.file ? QUrl::fromLocalFile(QString::fromStdString(target.location))
                             : QUrl::fromUserInput(address, QString::fromStdString(startDirectory_.string())));
}

QString BrowserView::startPage() const {
  return profile_.value(QLatin1String(kStartPageKey), QLatin1String(kDefaultStartPage)).toString();
}

QString BrowserView::searchPage() const {
  return profile_.value(QLatin1String(kSearchPageKey), QLatin1String(kDefaultSearchPage)).toString();
}

// Static, so the window can answer for a command before the view exists. Favourite ids in the
// range count here even when no favourite matches; BrowserWindow::handles checks that.
bool BrowserView::handlesCommand(int id) {
  switch (id) {
    case cmd::kGoBack:
    case cmd::kGoForward:
    case cmd::kGoStartPage:
    case cmd::kGoSearch:
    case cmd::kStop:
    case cmd::kRefresh:
    case cmd::kFontLargest:
    case cmd::kFontLarge:
    case cmd::kFontMedium:
    case cmd::kFontSmall:
    case cmd::kFontSmallest:
    case cmd::kFileOpen:
    case cmd::kCryptedWebMail:
      return true;
    default:
      return id >= kFirstFavouriteCommand && id <= kLastFavouriteCommand;
  }
}

void BrowserView::run(int id) {
  switch (id) {
    // History, stop and reload act on whichever page is shown, mail or web.
    case cmd::kGoBack: page()->triggerAction(QWebEnginePage::Back); return;
    case cmd::kGoForward: page()->triggerAction(QWebEnginePage::Forward); return;
    case cmd::kGoStartPage: {
      const QString start = startPage();
      // The start page that comes with a start directory, made again if gone.
      if (start == QLatin1String(kDefaultStartPage) && !localFileExists(kDefaultStartPage))
        writePrivateFile(kDefaultStartPage, kStartPageHtml);
      showAddress(start);
      return;
    }
    case cmd::kGoSearch: showAddress(searchPage()); return;
    case cmd::kStop: page()->triggerAction(QWebEnginePage::Stop); return;
    case cmd::kRefresh: page()->triggerAction(QWebEnginePage::Reload); return;
    case cmd::kFontLargest: setTextSize(4); return;
    case cmd::kFontLarge: setTextSize(3); return;
    case cmd::kFontMedium: setTextSize(2); return;
    case cmd::kFontSmall: setTextSize(1); return;
    case cmd::kFontSmallest: setTextSize(0); return;
    case cmd::kFileOpen: openLocalFile(); return;
    case cmd::kCryptedWebMail: showEncryptedWebMail(); return;
    // Only favourite ids reach here, by handlesCommand; showFavourite ignores an id with no
    // address.
    default: showFavourite(id); return;
  }
}

void BrowserView::setTextSize(int level) {
  textSize_ = level;
  // The level is stored so the other page gets the same zoom when it is next shown.
  page()->setZoomFactor(kZoomFactors[level]);
}

void BrowserView::openLocalFile() {
  FileChoice choice;
  choice.filter = kOpenFilter;
  // The chosen path is in the local encoding and is converted to QString before resolving. A
  // cancelled choice does nothing.
  if (const std::optional<std::string> chosen = ui_.chooseFile(choice)) showAddress(fromLocal(*chosen));
}

void BrowserView::showFavourite(int id) {
  const std::optional<std::string> address = FavouriteAddress(favourites_, id);
  if (!address) return;
  // Favourite addresses are UTF-8 bytes, unlike the local-encoding paths elsewhere.
  const QString text = QString::fromUtf8(address->data(), static_cast<qsizetype>(address->size()));
  showAddress(text);
  // The address box mirrors the favourite shown when a box is attached.
  if (addressBox_) addressBox_->setEditText(text);
}

void BrowserView::showEncryptedWebMail() {
  const fs::path current = fs::current_path();
  WebMailDecryptDialog dialog(ui_, this);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  std::error_code ec;
  // Whatever folder the dialog leaves current, the earlier one is put back before decrypting. A
  // failure to restore is ignored.
  fs::current_path(current, ec);
  if (!accepted) return;
  CipherCascade cascade(settings_, ui_, startDirectory_);
  // The returned body path is taken relative to the start directory and shown with no images.
  if (const auto body = ShowEncryptedWebMail(doc_, cascade, dialog.paths(), dialog.address(), ui_))
    showFile(startDirectory_ / nativePath(*body), {});
}

void BrowserView::attachAddressBox(QComboBox* box) {
  addressBox_ = box;
  // NoInsert stops the box from adding entries itself; eventFilter adds them on Enter.
  box->setInsertPolicy(QComboBox::NoInsert);
  // Enter is ours: the box itself would also report it as a choice. A
  // person's keys reach the box, which hands them to its edit field without
  // any filter seeing them there; keys sent to the field itself reach it.
  addressEdit_ = box->lineEdit();
  box->installEventFilter(this);
  box->lineEdit()->installEventFilter(this);
  // Choosing a listed entry shows it directly, without going through the history.
  connect(box, &QComboBox::activated, this, [this](int index) { showAddress(addressBox_->itemText(index)); });
}

bool BrowserView::eventFilter(QObject* watched, QEvent* event) {
  // Only a key press looks at the box: other events may come while it is
  // being destroyed.
  if (event->type() == QEvent::KeyPress && addressBox_ && (watched == addressBox_.data() || watched == addressEdit_.data())) {
    // For example, typing an address and pressing Enter passes it through history_.enter, shows
    // the result, lists the typed text and keeps it in the edit field.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      const QString text = addressBox_->currentText();
      showAddress(QString::fromStdString(history_.enter(text.toStdString())));
      addressBox_->addItem(text);
      addressBox_->setEditText(text);
      // Returning true consumes the key, so the box does not also report it as a choice.
      return true;
    }
  }
  return QWebEngineView::eventFilter(watched, event);
}

void BrowserView::hookComposeArea(bool loaded) {
  // A failed load is not hooked.
  if (!loaded) return;
  webPage_->runJavaScript(QString::fromLatin1(kHookScript), QWebEngineScript::ApplicationWorld,
                          [view = QPointer<BrowserView>(this)](const QVariant& hooked) {
                            // The script returns true when the area is hooked, now or on an
                            // earlier load. The QPointer drops the result if the view went away
                            // before the callback.
                            if (view && hooked.toBool()) emit view->composeHooked();
                          });
}

void BrowserView::composeDoubleClicked() {
  // Posting an event means a double-click is answered even if the page sends no further event.
  doubleClick_.set();
  // The browser's next event answers it.
  QTimer::singleShot(0, this, [this] { browserEvent(BrowserEvent::Other); });
}

void BrowserView::browserEvent(BrowserEvent event) {
  // asking_ blocks a second question while one is open, and only the web page's compose area is
  // answered.
  if (asking_ || !doubleClick_.consume(event) || page() != webPage_) return;
  asking_ = true;
  encryptComposeArea();
}

// The question waits for the engine's callback to return: a dialog up
// inside it would hold the engine until it is answered.
void BrowserView::encryptComposeArea() {
  webPage_->runJavaScript(
      QString::fromLatin1(kReadTexts), QWebEngineScript::ApplicationWorld,
      [view = QPointer<BrowserView>(this)](const QVariant& result) {
        if (!view) return;
        // A missing or short result list gives nullopt for the absent texts.
        const QVariantList texts = result.toList();
        ComposePage composed;
        auto local = [&](int i) -> std::optional<std::string> {
          if (texts.size() <= i || texts[i].isNull()) return std::nullopt;
          return toLocal(texts[i].toString());
        };
        composed.recipient = local(0);
        composed.compose = local(1);
        // composed is copied into the posted call, so it outlives this callback.
        QTimer::singleShot(0, view.data(), [view, composed] { view->answerDoubleClick(composed); });
      });
}

void BrowserView::answerDoubleClick(const ComposePage& composed) {
  CipherCascade cascade(settings_, ui_, startDirectory_);
  QWebEnginePage* page = webPage_;
  AnswerComposeDoubleClick(doc_, cascade, composed, [page](const std::string& text) {
    // The text is wrapped in a one-element JSON array so it becomes a valid script string literal,
    // and "[0]" passes that string to kWriteCompose.
    const QString arg = QString::fromUtf8(QJsonDocument(QJsonArray{fromLocal(text)}).toJson(QJsonDocument::Compact));
    page->runJavaScript(QString::fromLatin1(kWriteCompose) + QStringLiteral("(%1[0])").arg(arg),
                        QWebEngineScript::ApplicationWorld);
  }, ui_);
  // Cleared only after AnswerComposeDoubleClick returns, so double-clicks during its dialogs are
  // not answered.
  asking_ = false;
}

}  // namespace zuv::ui

#include "browser_view.moc"
