// The request filter of the profile that shows received mail: a mail page
// may load files under the start directory's temp folder (its body and the
// images the display wrote beside it) and nothing else, so no tracking
// pixel, style sheet, frame or form ever reaches the network.
#pragma once

#include <QWebEngineUrlRequestInterceptor>
#include <filesystem>

namespace zuv::ui {

class MailRequestFilter : public QWebEngineUrlRequestInterceptor {
  Q_OBJECT
 public:
  MailRequestFilter(std::filesystem::path tempFolder, QObject* parent = nullptr);

  void interceptRequest(QWebEngineUrlRequestInfo& info) override;
  // Whether a mail page may load `url`: a local file inside the temp folder.
  bool allowed(const QUrl& url) const;

 private:
  std::filesystem::path temp_;
};

}  // namespace zuv::ui
