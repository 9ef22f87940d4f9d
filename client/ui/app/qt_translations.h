// Qt's own dialogs (file chooser, print and page set-up, colour, font) and
// the standard buttons of the message boxes speak Japanese like the rest of
// ZUVMJ: Qt's translations (qt6-translations-l10n) are loaded for Japanese
// whatever language the system is set to.
#pragma once

class QCoreApplication;

namespace zuv::ui {

// False when the translations are not installed; the dialogs stay English.
bool installQtTranslations(QCoreApplication& app);

}  // namespace zuv::ui
