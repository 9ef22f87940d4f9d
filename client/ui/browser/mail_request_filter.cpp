#include "browser/mail_request_filter.h"

#include <system_error>

namespace zuv::ui {

namespace fs = std::filesystem;

MailRequestFilter::MailRequestFilter(fs::path tempFolder, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent) {
  std::error_code ec;
  temp_ = fs::weakly_canonical(tempFolder, ec);
}

bool MailRequestFilter::allowed(const QUrl& url) const {
  if (!url.isLocalFile() || temp_.empty()) return false;
  // Resolved first, so neither ".." nor a link leads out of the folder.
  std::error_code ec;
  const fs::path file = fs::weakly_canonical(fs::path(url.toLocalFile().toStdString()), ec);
  if (ec) return false;
  const auto [end, rest] = std::mismatch(temp_.begin(), temp_.end(), file.begin(), file.end());
  return end == temp_.end() && rest != file.end();
}

void MailRequestFilter::interceptRequest(QWebEngineUrlRequestInfo& info) {
  if (!allowed(info.requestUrl())) info.block(true);
}

}  // namespace zuv::ui
