#include "core/settings_files.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "platform/file_io.h"
#include "platform/local_encoding.h"

namespace zuv {

namespace {

namespace fs = std::filesystem;
using F = SettingsFile;
using S = AppSettings;

SettingsField textField(const char* name, F file, std::size_t lineBytes, std::size_t longest, const char* fallback,
                        std::string S::*member) {
  return {name, file, lineBytes, longest, false, fallback, member, nullptr};
}

SettingsField choiceField(const char* name, F file, std::size_t lineBytes, std::string S::*member) {
  return {name, file, lineBytes, lineBytes - 1, true, "0", member, nullptr};
}

SettingsField flagField(const char* name, F file, std::size_t lineBytes, int S::*member) {
  return {name, file, lineBytes, lineBytes - 1, true, "0", nullptr, member};
}

// The dialogs take 50 characters for an SMTP or POP3 text, 16 for the POP3
// port, 128 for a file path and 126 for a group text; what survives is the
// smaller of that and the line buffer less one.
const std::vector<SettingsField> kFields = {
    textField("smtpHost", F::SmtpMyAd, 50, 49, "SMTP Host name", &S::smtpHost),
    textField("mailAddress", F::SmtpMyAd, 50, 49, "Your mail addrress", &S::mailAddress),
    textField("smtpTries", F::SmtpMyAd, 50, 49, "1", &S::smtpTries),
    textField("smtpPort", F::SmtpMyAd, 50, 49, "25", &S::smtpPort),
    textField("senderName", F::SmtpMyAd, 50, 49, "Your profile", &S::senderName),
    textField("pop3Server", F::Pop3Name, 50, 49, "POP3 Server Name", &S::pop3Server),
    textField("pop3Port", F::Pop3Name, 16, 15, "Port number", &S::pop3Port),
    textField("pop3User", F::Pop3Name, 50, 49, "Your ID (Name) on POP3 server", &S::pop3User),
    textField("pop3Password", F::Pop3Name, 50, 49, "Your password on pop3 server", &S::pop3Password),
    choiceField("leaveOnServer", F::Pop3Name, 5, &S::leaveOnServer),
    choiceField("savePassword", F::Pop3Name, 5, &S::savePassword),
    textField("addressDbPath", F::FilePath, 127, 126, ".\\address\\SQaddr.db", &S::addressDbPath),
    textField("mailDbPath", F::FilePath, 127, 126, ".\\mailbox\\sqmail.db", &S::mailDbPath),
    textField("messageIdDbPath", F::FilePath, 127, 126, ".\\messid\\sqmessid.db", &S::messageIdDbPath),
    textField("dummyTextPath", F::FilePath, 127, 126, ".\\dummytxt\\dummy.txt", &S::dummyTextPath),
    textField("mailboxFolder", F::FilePath, 127, 126, ".\\mailbox\\", &S::mailboxFolder),
    textField("dummyTextFolder", F::FilePath, 127, 126, ".\\dummytxt\\", &S::dummyTextFolder),
    flagField("groupMode", F::InGroup, 4, &S::groupMode),
    textField("groupEncProgram", F::InGroup, 128, 126, "", &S::groupEncProgram),
    textField("groupDecProgram", F::InGroup, 128, 126, "", &S::groupDecProgram),
    textField("groupEncKey", F::InGroup, 128, 126, "", &S::groupEncKey),
    textField("groupDecKey", F::InGroup, 128, 126, "", &S::groupDecKey),
    flagField("mailFilter", F::MailFilt, 6, &S::mailFilter),
};

struct FileInfo {
  const char* name;
  const char* writeError;      // shown when the file cannot be written
  bool holdsSecret;            // created private (mode 0600)
  int S::*announcedFlag;       // flag whose value 1 is announced at load
  const char* announcement;    // UTF-8; converted when shown
};

// Indexed by SettingsFile.
const FileInfo kFiles[] = {
    {"smtpmyad.dat", "Error:: Unable to open file.", false, nullptr, nullptr},
    {"filepath.dat", "Error:: Unable to open filepath.dat file.", false, nullptr, nullptr},
    {"pop3name.dat", "Error:: Unable to open file.", true, nullptr, nullptr},
    {"ingroup.dat", "Error:: Unable to open ingroup.dat file.", false, &S::groupMode,
     " グループモードが設定されています。\t\t\t\n アドレス帳に登録された \t\t\t\n 暗号化、復号化ソフトは無視されます。\t\t\t\n\n"
     " グループ共通の暗号ソフトが使われます。\t\t\t\n\n 解除は、設定 - グループモードで off を選択。"},
    {"mailfilt.dat", "Error:: Unable to open mailfilt.dat file.", false, &S::mailFilter,
     " メールフィルタが設定されています。\t\t\t\n アドレス帳に登録された人からの \t\t\t\n"
     " メール以外は迷惑メールとして扱われます。"},
};

const FileInfo& info(F file) { return kFiles[static_cast<int>(file)]; }

// Reads the lines of one file the fixed-buffer way (see the header).
class LineReader {
 public:
  explicit LineReader(std::string text) : text_(std::move(text)) {}

  std::string next(std::size_t lineBytes) {
    if (cut_ || pos_ >= text_.size()) return {};
    const std::size_t max = lineBytes - 1;
    std::size_t end = pos_;
    while (end < text_.size() && end - pos_ < max && lineEndLength(end) == 0) ++end;
    if (end < text_.size() && lineEndLength(end) == 0) {
      cut_ = true;
      // With the byte after the buffer in view, a character the buffer
      // would split is dropped whole.
      return cutLocalText(text_.substr(pos_, max + 1), max);
    }
    std::string value = text_.substr(pos_, end - pos_);
    pos_ = end + lineEndLength(end);
    return value;
  }

 private:
  // 2 for CR LF, 1 for LF, 0 elsewhere (a lone CR is text).
  std::size_t lineEndLength(std::size_t at) const {
    if (at >= text_.size()) return 0;
    if (text_[at] == '\n') return 1;
    return text_[at] == '\r' && at + 1 < text_.size() && text_[at + 1] == '\n' ? 2 : 0;
  }

  std::string text_;
  std::size_t pos_ = 0;
  bool cut_ = false;
};

// Nothing when the file does not exist (or is no file that can be read).
std::optional<std::string> readWhole(const char* name) {
  std::error_code ec;
  if (!fs::is_regular_file(name, ec)) return std::nullopt;
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

const std::vector<SettingsField>& settingsFields() { return kFields; }

const SettingsField* findSettingsField(std::string_view name) {
  for (const auto& f : kFields) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

std::vector<const SettingsField*> fieldsOf(SettingsFile file) {
  std::vector<const SettingsField*> out;
  for (const auto& f : kFields) {
    if (f.file == file) out.push_back(&f);
  }
  return out;
}

std::string fieldText(const SettingsField& field, const AppSettings& settings) {
  return field.text ? settings.*field.text : std::to_string(settings.*field.flag);
}

void setDefaultDatabasePaths(AppSettings& settings) {
  for (const char* name : {"mailDbPath", "addressDbPath", "messageIdDbPath"}) {
    const SettingsField& field = *findSettingsField(name);
    setFieldText(field, settings, field.missingDefault);
  }
}

void setFieldText(const SettingsField& field, AppSettings& settings, const std::string& text) {
  if (field.text) {
    settings.*field.text = text;
    return;
  }
  const long value = std::strtol(text.c_str(), nullptr, 10);
  settings.*field.flag = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

const char* settingsFileName(SettingsFile file) { return info(file).name; }

void loadSettingsFile(SettingsFile file, AppSettings& settings, Ui& ui) {
  const FileInfo& fi = info(file);
  const auto text = readWhole(fi.name);
  LineReader lines(text.value_or(""));
  for (const SettingsField* f : fieldsOf(file)) setFieldText(*f, settings, text ? lines.next(f->lineBytes) : f->missingDefault);
  if (fi.announcedFlag && settings.*fi.announcedFlag == 1) ui.message(localFromUtf8(fi.announcement), {}, Buttons::Ok);
}

SaveResult saveSettingsFile(SettingsFile file, const AppSettings& settings, Ui& ui) {
  const FileInfo& fi = info(file);
  std::string text;
  for (const SettingsField* f : fieldsOf(file)) {
    // The password goes to disk only when the user asked for it to be kept.
    const bool withheld = f->text == &S::pop3Password && settings.savePassword != "1";
    text += (withheld ? std::string() : fieldText(*f, settings)) + "\r\n";
  }
  bool ok = false;
  if (fi.holdsSecret) {
    ok = writePrivateFile(fi.name, text);
  } else {
    std::ofstream out(fi.name, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    ok = !out.fail();
  }
  if (ok) return SaveResult::Saved;
  ui.message(fi.writeError, {}, Buttons::Ok);
  return SaveResult::OpenFailed;
}

}  // namespace zuv
