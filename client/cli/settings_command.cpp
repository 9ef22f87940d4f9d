// zuv settings [show]: every AppSettings field as this process starts with it.
// zuv settings set FIELD VALUE [FIELD VALUE ...]: the fields go through the
// settings dialogs' own apply logic; the fields of one settings file given
// together are one confirmed dialog (so group mode checks its four texts as
// entered together). Values are UTF-8 on the command line and stored in the
// local encoding; a value the local encoding cannot hold is refused.
#include <cstdio>
#include <map>
#include <string>

#include "cli/command.h"
#include "core/settings_commands.h"
#include "core/start_up.h"
#include "platform/local_encoding.h"
#include "platform/secret_input.h"

namespace zuv::cli {
namespace {

const char* encodeName(EncodeMethod m) {
  switch (m) {
    case EncodeMethod::Mime:
      return "Mime";
    case EncodeMethod::Base64:
      return "Base64";
    case EncodeMethod::Uuencode:
      return "Uuencode";
    case EncodeMethod::Auto:
      break;
  }
  return "Auto";
}

void showSettings(const AppSettings& s) {
  for (const auto& field : settingsFields()) {
    std::string value = fieldText(field, s);
    // A secret is never shown in the clear.
    if (field.text == &AppSettings::pop3Password && !value.empty()) value = "********";
    printLocal(std::string(field.name) + ": " + value + "\n");
  }
  std::printf("encodeMethod: %s\nquietMode: %d\nxMailerStyle: %s\nshowDummy: %d\n", encodeName(s.encodeMethod),
              s.quietMode, s.xMailerStyle == XMailerStyle::Fine ? "Fine" : "Middle", s.showDummy);
}

// The value of an off/on radio group as its file holds it.
std::string onOffValue(const std::string& name, const std::string& word) {
  for (const char* on : {"1", "on", "yes", "On", "Yes", "ON", "YES"}) {
    if (word == on) return "1";
  }
  for (const char* off : {"0", "off", "no", "Off", "No", "OFF", "NO"}) {
    if (word == off) return "0";
  }
  throw UsageError{name + " is 0 or 1 (off/on, no/yes), not '" + word + "'"};
}

std::string localValue(const std::string& name, const std::string& utf8) {
  bool lossless = true;
  std::string local = localFromUtf8(utf8, &lossless);
  if (!lossless) throw UsageError{"the value of " + name + " has characters the local encoding (CP932) lacks"};
  return local;
}

int setSettings(Context& context, AppSettings& settings) {
  const std::vector<std::string> words(context.words.begin() + 1, context.words.end());
  if (words.empty() || words.size() % 2 != 0) throw UsageError{"set takes FIELD VALUE pairs"};
  // Each file's dialog opens on the current values; the given fields edit it.
  std::map<SettingsFile, AppSettings> dialogs;
  bool passwordGiven = false;
  for (std::size_t i = 0; i < words.size(); i += 2) {
    const std::string& name = words[i];
    const SettingsField* field = findSettingsField(name);
    if (!field) {
      for (const char* memoryOnly : {"encodeMethod", "quietMode", "xMailerStyle", "showDummy"}) {
        if (name == memoryOnly) {
          throw UsageError{name + " lives in memory only; use the options of the commands that use it "
                                  "(--encode, --verbose, --xmailer, --show-dummy)"};
        }
      }
      throw UsageError{"unknown field '" + name + "'"};
    }
    const bool password = field->text == &AppSettings::pop3Password;
    passwordGiven = passwordGiven || password;
    std::string text = words[i + 1];
    if (password && text == "-") {
      // "-": read from standard input, never echoed, never on a command line.
      auto typed = readSecretLine("pop3Password: ");
      if (!typed) throw UsageError{"no password on standard input"};
      text = *typed;
    }
    const std::string value = field->onOff ? onOffValue(name, text) : localValue(name, text);
    setFieldText(*field, dialogs.try_emplace(field->file, settings).first->second, value);
  }
  for (const auto& [file, entered] : dialogs) {
    if (auto problem = checkEntries(file, entered)) {
      throw UsageError{std::string(problem->field->name) +
                       (problem->kind == FieldProblem::TooLong
                            ? " is longer than " + std::to_string(problem->field->longest) + " bytes (CP932)"
                            : " must be one line")};
    }
  }
  SmtpProfile profile;
  Pop3WorkingCopies pop3Copies;
  Registry registry;
  SettingsContext settingsContext{settings, profile, pop3Copies, registry, context.ui};
  int status = 0;
  for (SettingsFile file : kAllSettingsFiles) {
    auto it = dialogs.find(file);
    if (it != dialogs.end() && applyFileDialog(settingsContext, file, it->second) != SaveResult::Saved) status = 1;
  }
  // As in the dialog, a password not to be saved lives only as long as this
  // process; say so, since a command ends at once.
  if (passwordGiven && settings.savePassword != "1") {
    std::fputs("zuv settings: savePassword is 0, so pop3name.dat holds no password\n", stderr);
  }
  return status;
}

int runSettings(Context& context) {
  AppSettings settings;
  loadSettings(settings, context.ui);
  const std::string verb = context.words.empty() ? "show" : context.words[0];
  if (verb == "show" && context.words.size() <= 1) {
    showSettings(settings);
    return 0;
  }
  if (verb == "set") return setSettings(context, settings);
  throw UsageError{"expected 'show' or 'set FIELD VALUE ...'"};
}

const Registration registration{{"settings", "settings [show] | settings set FIELD VALUE [FIELD VALUE ...]", runSettings}};

}  // namespace
}  // namespace zuv::cli
