#include "editor_settings.h"

#include <cstdlib>

namespace zuv::ui {

namespace {

// Logical-font weights: 400 normal, 700 bold.
constexpr int kWeightNormal = 400;

FontEntry readFont(QSettings& profile, const QString& section) {
  FontEntry f;
  f.height = profile.value(section + QStringLiteral("/Height"), 0).toInt();
  if (!f.isSet()) return f;
  f.weight = profile.value(section + QStringLiteral("/Weight"), 0).toInt();
  f.italic = profile.value(section + QStringLiteral("/Italic"), 0).toInt();
  f.underline = profile.value(section + QStringLiteral("/Underline"), 0).toInt();
  f.pitchAndFamily = profile.value(section + QStringLiteral("/PitchAndFamily"), 0).toInt();
  f.charSet = profile.value(section + QStringLiteral("/CharSet"), 1).toInt();
  f.faceName = profile.value(section + QStringLiteral("/FaceName"), QStringLiteral("System")).toString();
  return f;
}

// Only entries the user changed are written, so the profile keeps what it had.
void putChanged(QSettings& profile, const QString& key, const QVariant& before, const QVariant& after) {
  if (before != after) profile.setValue(key, after);
}

void writeFont(QSettings& profile, const QString& section, const FontEntry& loaded, const FontEntry& now) {
  if (!now.isSet()) return;
  auto put = [&](const char* entry, const QVariant& before, const QVariant& after) {
    putChanged(profile, section + QLatin1Char('/') + QLatin1String(entry), before, after);
  };
  put("Height", loaded.height, now.height);
  put("Weight", loaded.weight, now.weight);
  put("Italic", loaded.italic, now.italic);
  put("Underline", loaded.underline, now.underline);
  put("PitchAndFamily", loaded.pitchAndFamily, now.pitchAndFamily);
  put("CharSet", loaded.charSet, now.charSet);
  put("FaceName", loaded.faceName, now.faceName);
}

}  // namespace

QFont FontEntry::toFont() const {
  QFont font(faceName);
  font.setPixelSize(std::abs(height));
  font.setWeight(weight > kWeightNormal ? QFont::Bold : QFont::Normal);
  font.setItalic(italic != 0);
  font.setUnderline(underline != 0);
  return font;
}

FontEntry FontEntry::fromFont(const QFont& font) {
  FontEntry f;
  const int pixels = font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF() * 96.0 / 72.0);
  f.height = -pixels;
  f.weight = font.bold() ? 700 : kWeightNormal;
  f.italic = font.italic() ? 1 : 0;
  f.underline = font.underline() ? 1 : 0;
  f.charSet = 1;
  f.faceName = font.family();
  return f;
}

EditorSettings loadEditorSettings(QSettings& profile) {
  EditorSettings s;
  s.wordWrap = profile.value(QStringLiteral("Settings/WordWrap"), s.wordWrap).toInt();
  s.tabStops = profile.value(QStringLiteral("Settings/TabStops"), s.tabStops).toInt();
  s.showCmd = profile.value(QStringLiteral("Settings/ShowCmd"), s.showCmd).toInt();
  s.screenFont = readFont(profile, QStringLiteral("Font"));
  s.printFont = readFont(profile, QStringLiteral("PrintFont"));
  s.header = profile.value(QStringLiteral("PageSetup/Header"), s.header).toString();
  s.footer = profile.value(QStringLiteral("PageSetup/Footer"), s.footer).toString();
  s.headerTime = profile.value(QStringLiteral("PageSetup/HeaderTime"), s.headerTime).toInt();
  s.footerTime = profile.value(QStringLiteral("PageSetup/FooterTime"), s.footerTime).toInt();
  return s;
}

void saveChangedEditorSettings(QSettings& profile, const EditorSettings& loaded, const EditorSettings& now) {
  auto put = [&](const char* key, const QVariant& before, const QVariant& after) {
    putChanged(profile, QLatin1String(key), before, after);
  };
  put("PageSetup/Header", loaded.header, now.header);
  put("PageSetup/Footer", loaded.footer, now.footer);
  put("PageSetup/HeaderTime", loaded.headerTime, now.headerTime);
  put("PageSetup/FooterTime", loaded.footerTime, now.footerTime);
  put("Settings/WordWrap", loaded.wordWrap, now.wordWrap);
  put("Settings/TabStops", loaded.tabStops, now.tabStops);
  writeFont(profile, QStringLiteral("Font"), loaded.screenFont, now.screenFont);
  writeFont(profile, QStringLiteral("PrintFont"), loaded.printFont, now.printFont);
  put("Settings/ShowCmd", loaded.showCmd, now.showCmd);
  profile.sync();
}

}  // namespace zuv::ui
