// The header and footer of a printed page: the first "&p" becomes the page
// number, the first "&f" the document's path (its title when it has none),
// and the result is a time format (strftime codes such as %Y/%m/%d) applied
// to the chosen time.
#pragma once

#include <QString>
#include <ctime>

namespace zuv::ui {

QString expandPageText(const QString& text, int page, const QString& pathName, std::time_t time);

}  // namespace zuv::ui
