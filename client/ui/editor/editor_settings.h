// The dummy-text editor's settings as the profile keeps them: word wrap,
// tab stops (dialog units, four per character), the show state of new
// editor windows, the screen and print fonts (sections "Font" and
// "PrintFont", in the entries of a logical font) and the page setup.
// Read once at start; at exit only the entries whose value changed are
// written back, so a profile edited by hand keeps what the run never touched.
#pragma once

#include <QFont>
#include <QSettings>
#include <QString>

namespace zuv::ui {

struct FontEntry {
  int height = 0;  // 0: no font of its own; else minus the character height in pixels
  int weight = 0;
  int italic = 0;
  int underline = 0;
  int pitchAndFamily = 0;
  int charSet = 0;
  QString faceName;
  bool operator==(const FontEntry&) const = default;

  bool isSet() const { return height != 0; }
  QFont toFont() const;
  static FontEntry fromFont(const QFont& font);
};

// Where a printed header or footer takes its time from.
inline constexpr int kFileTime = 0, kSystemTime = 1;

struct EditorSettings {
  int wordWrap = 0;
  int tabStops = 32;
  int showCmd = 3;  // 1 normal, 3 maximised
  FontEntry screenFont, printFont;
  QString header = QStringLiteral("File: &f");
  QString footer = QStringLiteral("Page: &p");
  int headerTime = kFileTime;
  int footerTime = kFileTime;
  bool operator==(const EditorSettings&) const = default;
};

EditorSettings loadEditorSettings(QSettings& profile);
// Writes the entries of `now` that differ from `loaded`.
void saveChangedEditorSettings(QSettings& profile, const EditorSettings& loaded, const EditorSettings& now);

}  // namespace zuv::ui
