// The request filter of the profile that shows received mail: a mail page
// may load the files of the message it shows and nothing else, so no
// tracking pixel, style sheet, frame or form ever reaches the network, and
// no message can show or frame another's files (the previous message's
// decrypted body, the raw message, the last compose text).
//
// A message's files are its page (the one document a mail page may be) and
// the images the display wrote beside it, which load only as parts of that
// page, never as a page or frame of their own.
#pragma once

#include <QWebEngineUrlRequestInterceptor>
#include <filesystem>
#include <optional>
#include <vector>

namespace zuv::ui {

class MailRequestFilter : public QWebEngineUrlRequestInterceptor {
  Q_OBJECT
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

  // The message now shown: its page and the files beside it. A file that
  // cannot be found is left out.
  void show(const std::filesystem::path& page, const std::vector<std::filesystem::path>& beside);

  void interceptRequest(QWebEngineUrlRequestInfo& info) override;
  // Whether a mail page may load `url` as a document (page, frame, object),
  // or as an image of its page.
  bool allowedDocument(const QUrl& url) const;
  bool allowedImage(const QUrl& url) const;

  // The file a local URL names, as the file system resolves it, or nothing
  // when it names none (not local, missing, or a path it cannot resolve).
  static std::optional<std::filesystem::path> resolve(const QUrl& url);

 private:
  std::filesystem::path page_;
  std::vector<std::filesystem::path> beside_;
};

}  // namespace zuv::ui
