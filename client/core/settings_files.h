// The five settings files of the start directory and the table of the
// stored AppSettings fields.
//
// Every file is plain text, one value per line in a fixed order, each line
// ending in CR LF (a file with bare LF line ends reads the same). Reading
// follows the fixed-buffer rule the files have always had: each line is read
// into a buffer of the field's line size, so a value keeps at most
// (line size - 1) bytes; a line that does not fit is cut there and every
// later line of that file reads as empty. A missing file gives the defaults
// and is not created; a missing line gives an empty value. Lengths count
// local-encoding bytes (a double-byte character counts two), because that is
// what the buffers hold; a cut never leaves half a double-byte character.
//
// One table (settingsFields) drives the reader, the writer, the command
// line's field names and the dialogs' length checks; nothing here knows a
// file by hand.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_settings.h"
#include "platform/ui.h"

namespace zuv {

// In start-up load order.
enum class SettingsFile { SmtpMyAd, FilePath, Pop3Name, InGroup, MailFilt };

inline constexpr SettingsFile kAllSettingsFiles[] = {SettingsFile::SmtpMyAd, SettingsFile::FilePath,
                                                     SettingsFile::Pop3Name, SettingsFile::InGroup,
                                                     SettingsFile::MailFilt};

// One stored field: its name (the AppSettings member), its file (its line is
// its place among the fields of that file), the fixed line size of the
// reader and what the dialogs accept.
struct SettingsField {
  const char* name;
  SettingsFile file;
  std::size_t lineBytes;          // read buffer, terminator included
  std::size_t longest;            // longest value a dialog accepts and a save and a load keep
  bool onOff;                     // set by an off/on radio group: "0" or "1"
  const char* missingDefault;     // value when the file is missing
  std::string AppSettings::*text; // a text field, or
  int AppSettings::*flag;         // an integer flag kept as decimal text in the file
};

// The 23 stored fields in file and line order.
const std::vector<SettingsField>& settingsFields();
// Nullptr when `name` is not a stored field.
const SettingsField* findSettingsField(std::string_view name);
std::vector<const SettingsField*> fieldsOf(SettingsFile file);

// The field as its file holds it ("1" for groupMode on).
std::string fieldText(const SettingsField& field, const AppSettings& settings);
// Sets the field from file text; flags take the decimal value of the text
// (leading blanks and trailing junk ignored, as a C decimal conversion does).
void setFieldText(const SettingsField& field, AppSettings& settings, const std::string& text);

const char* settingsFileName(SettingsFile file);

// Sets the three database paths to their defaults (the start directory's
// mailbox, address and messid folders), as a start directory without
// settings files has them; every other field stays as it is.
void setDefaultDatabasePaths(AppSettings& settings);

// Fills the file's fields from the file, or from the defaults when it does
// not exist. ingroup.dat and mailfilt.dat with their flag at 1 show their
// start-up message.
void loadSettingsFile(SettingsFile file, AppSettings& settings, Ui& ui);

enum class SaveResult { Saved, OpenFailed };

// Writes the file from AppSettings (created or truncated). pop3name.dat
// holds the password only when savePassword is "1" and is created private
// (mode 0600), never narrowed after it exists. When the file cannot be
// written, shows the file's message; the values stay in memory.
SaveResult saveSettingsFile(SettingsFile file, const AppSettings& settings, Ui& ui);

}  // namespace zuv
