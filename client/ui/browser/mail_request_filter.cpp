#include "browser/mail_request_filter.h"

#include <algorithm>
#include <system_error>

namespace zuv::ui {

namespace fs = std::filesystem;

std::optional<fs::path> MailRequestFilter::resolve(const QUrl& url) {
  if (!url.isLocalFile()) return std::nullopt;
  // Repeated separators, "." and ".." go before the file system sees the
  // path: a name padded past the length limit is still the same name.
  const fs::path path = fs::path(url.toLocalFile().toStdString()).lexically_normal();
  if (!path.is_absolute()) return std::nullopt;
  std::error_code ec;
  fs::path file = fs::canonical(path, ec);
  if (ec) return std::nullopt;
  return file;
}

namespace {

std::optional<fs::path> resolveFile(const fs::path& file) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(file, ec);
  if (ec) return std::nullopt;
  return MailRequestFilter::resolve(QUrl::fromLocalFile(QString::fromStdString(absolute.string())));
}

}  // namespace

void MailRequestFilter::show(const fs::path& page, const std::vector<fs::path>& beside) {
  page_ = resolveFile(page).value_or(fs::path());
  beside_.clear();
  for (const fs::path& file : beside) {
    if (std::optional<fs::path> resolved = resolveFile(file)) beside_.push_back(std::move(*resolved));
  }
}

bool MailRequestFilter::allowedDocument(const QUrl& url) const {
  const std::optional<fs::path> file = resolve(url);
  return file && !page_.empty() && *file == page_;
}

bool MailRequestFilter::allowedImage(const QUrl& url) const {
  const std::optional<fs::path> file = resolve(url);
  return file && std::find(beside_.begin(), beside_.end(), *file) != beside_.end();
}

void MailRequestFilter::interceptRequest(QWebEngineUrlRequestInfo& info) {
  // Pages, frames, objects and everything else that is no image: only the
  // message's page.
  const bool image = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeImage;
  if (!(image ? allowedImage(info.requestUrl()) : allowedDocument(info.requestUrl()))) info.block(true);
}

}  // namespace zuv::ui
