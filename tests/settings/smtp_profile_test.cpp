// The SMTP profile in the registry: write, read with its fallbacks, delete,
// list, and each failure with its code and message.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <map>

#include "core/smtp_profile.h"
#include "settings_fixture.h"
#include "support/recording_ui.h"

namespace zuv::test {
namespace {

const std::string kRoot = kRovuKey;

class SmtpProfileTest : public ::testing::Test {
 protected:
  // Stores a key with the given values (creating it).
  void store(const std::string& key, const std::map<std::string, std::string>& values) {
    ASSERT_TRUE(registry_.createKey(key));
    for (const auto& [name, value] : values) ASSERT_TRUE(registry_.setValue(key, name, value));
  }

  TempDir dir_;
  Registry registry_{dir_ / "registry.ini"};
  RecordingUi ui_;
};

SmtpProfile profileOf(const std::string& server, const std::string& sender, const std::string& port,
                      const std::string& tries, const std::string& name = {}) {
  SmtpProfile p;
  p.server = server;
  p.sender = sender;
  p.port = port;
  p.tries = tries;
  p.profileName = name;
  return p;
}

void expectValues(const SmtpProfile& p, const SmtpProfile& expected) {
  EXPECT_EQ(p.server, expected.server);
  EXPECT_EQ(p.sender, expected.sender);
  EXPECT_EQ(p.port, expected.port);
  EXPECT_EQ(p.tries, expected.tries);
}

TEST_F(SmtpProfileTest, WrittenProfilesReadBackUnchanged) {
  for (const std::string& name : {std::string(), std::string("work"), local("表示ソ")}) {
    const SmtpProfile written = profileOf("smtp.example.jp", local("太郎@example.jp"), "587", "3", name);
    EXPECT_EQ(writeProfile(registry_, written, ui_, false), RegistryResult::Ok);
    SmtpProfile read;
    read.profileName = name;
    EXPECT_EQ(readProfile(registry_, read, ui_, false), RegistryResult::Ok);
    expectValues(read, written);
    EXPECT_EQ(written.keyPath(), name.empty() ? kRoot : kRoot + "\\" + name);
  }
  EXPECT_TRUE(ui_.messages.empty());
}

struct ReadCase {
  const char* name;
  std::map<std::string, std::string> root;  // values of the key itself; no key when empty
  std::map<std::string, std::string> work;  // values of the subkey "work"; no subkey when empty
  const char* profileName;
  RegistryResult result;
  std::vector<std::string> messages;
  SmtpProfile values;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

const std::map<std::string, std::string> kFullRoot{
    {"SMTP server", "smtp.example.jp"}, {"Sender", "taro@example.jp"}, {"SMTP Port", "25"}, {"Try", "2"}};

const ReadCase kReadCases[] = {
    {"NoKey", {}, {}, "", RegistryResult::ReadFailed, {"Failed to open registry key for Rovu\n"}, {}},
    {"KeyItself", kFullRoot, {}, "", RegistryResult::Ok, {}, profileOf("smtp.example.jp", "taro@example.jp", "25", "2")},
    {"NamedProfile",
     kFullRoot,
     {{"SMTP server", "smtp.work.jp"}, {"Sender", "w@work.jp"}, {"SMTP Port", "587"}, {"Try", "5"}},
     "work",
     RegistryResult::Ok,
     {},
     profileOf("smtp.work.jp", "w@work.jp", "587", "5")},
    {"MissingProfileFallsBack",
     kFullRoot,
     {},
     "work",
     RegistryResult::Ok,
     {"Failed to open registry key for Rovu profile work, using default.\n"},
     profileOf("smtp.example.jp", "taro@example.jp", "25", "2")},
    {"MissingProfileAndKey",
     {},
     {},
     "work",
     RegistryResult::ReadFailed,
     {"Failed to open registry key for Rovu profile work, using default.\n", "Failed to open registry key for Rovu\n"},
     {}},
    {"NoServer",
     {{"Sender", "taro@example.jp"}},
     {},
     "",
     RegistryResult::ReadFailed,
     {"Failed to read SMTP server value from the registry\n"},
     {}},
    {"NoSender",
     {{"SMTP server", "smtp.example.jp"}},
     {},
     "",
     RegistryResult::ReadFailed,
     {"Failed to read senders user name from the registry\n"},
     profileOf("smtp.example.jp", "", "", "")},
    {"NoPortNorTries",
     {{"SMTP server", "smtp.example.jp"}, {"Sender", "taro@example.jp"}},
     {},
     "",
     RegistryResult::Ok,
     {},
     profileOf("smtp.example.jp", "taro@example.jp", "", "1")},
    {"LongestValuesFit",
     {{"SMTP server", std::string(255, 's')}, {"Sender", std::string(255, 'a')}, {"SMTP Port", std::string(255, '9')},
      {"Try", std::string(19, '7')}},
     {},
     "",
     RegistryResult::Ok,
     {},
     profileOf(std::string(255, 's'), std::string(255, 'a'), std::string(255, '9'), std::string(19, '7'))},
    {"TriesTooLongForItsBuffer",
     {{"SMTP server", "s"}, {"Sender", "a"}, {"SMTP Port", std::string(256, '9')}, {"Try", std::string(20, '7')}},
     {},
     "",
     RegistryResult::Ok,
     {},
     profileOf("s", "a", "", "1")},
    {"ServerTooLongForItsBuffer",
     {{"SMTP server", std::string(256, 's')}, {"Sender", "a"}},
     {},
     "",
     RegistryResult::ReadFailed,
     {"Failed to read SMTP server value from the registry\n"},
     {}},
};

class ReadProfileTest : public SmtpProfileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadProfileTest, ReadsWhatIsThereAndSaysWhatIsNot) {
  const ReadCase& c = GetParam();
  if (!c.root.empty()) store(kRoot, c.root);
  if (!c.work.empty()) store(kRoot + "\\work", c.work);
  for (const bool quiet : {false, true}) {
    SCOPED_TRACE(quiet ? "quiet" : "showing");
    ui_.messages.clear();
    SmtpProfile p;
    p.profileName = c.profileName;
    EXPECT_EQ(readProfile(registry_, p, ui_, quiet), c.result);
    expectValues(p, c.values);
    EXPECT_EQ(p.profileName, c.profileName);
    EXPECT_EQ(ui_.texts(), quiet ? std::vector<std::string>{} : c.messages);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadProfileTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SmtpProfileTest, AKeyThatCannotBeCreatedIsError10) {
  writeText(dir_ / "blocked", "a file where the registry's folder should be");
  Registry blocked(dir_ / "blocked" / "registry.ini");
  EXPECT_EQ(writeProfile(blocked, profileOf("s", "a", "25", "1"), ui_, false), RegistryResult::KeyFailed);
  EXPECT_EQ(ui_.texts(), std::vector<std::string>{"Error in creating Rovu key in the registry"});
  ui_.messages.clear();
  EXPECT_EQ(writeProfile(blocked, profileOf("s", "a", "25", "1"), ui_, true), RegistryResult::KeyFailed);
  EXPECT_TRUE(ui_.messages.empty());
}

// Files of this process cannot grow past `bytes` while the object lives, as
// on a full disk: a write past the limit fails with EFBIG.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limited{bytes, old_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = SIG_DFL;
};

TEST_F(SmtpProfileTest, AValueThatCannotBeWrittenStopsTheWriteWithError11) {
  const SmtpProfile p = profileOf("smtp.example.jp", "taro@example.jp", "587", "3");
  const std::pair<const char*, const char*> steps[] = {
      {"SMTP server", "Error in setting SMTP server value in the registry"},
      {"Sender", "Error in setting sender address value in the registry\n"},
      {"SMTP Port", "Error in setting port value in the registry\n"},
      {"Try", "Error in setting number of try value in the registry\n"},
  };
  // The file's size after the key and after each value, from a run that can grow.
  std::vector<std::uintmax_t> sizes;
  {
    Registry scratch(dir_ / "scratch.ini");
    ASSERT_TRUE(scratch.createKey(kRoot));
    sizes.push_back(std::filesystem::file_size(scratch.file()));
    const std::string values[] = {p.server, p.sender, p.port, p.tries};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
      ASSERT_TRUE(scratch.setValue(kRoot, steps[i].first, values[i]));
      sizes.push_back(std::filesystem::file_size(scratch.file()));
    }
  }
  for (std::size_t failing = 0; failing < std::size(steps); ++failing) {
    SCOPED_TRACE(steps[failing].first);
    Registry registry(dir_ / ("r" + std::to_string(failing) + ".ini"));
    ASSERT_TRUE(registry.createKey(kRoot));
    ui_.messages.clear();
    RegistryResult result;
    {
      FileSizeLimit diskFull(sizes[failing]);
      result = writeProfile(registry, p, ui_, false);
    }
    EXPECT_EQ(result, RegistryResult::WriteFailed);
    EXPECT_EQ(ui_.texts(), std::vector<std::string>{steps[failing].second});
    for (std::size_t i = 0; i < std::size(steps); ++i) {
      EXPECT_EQ(registry.queryValue(kRoot, steps[i].first).has_value(), i < failing) << steps[i].first;
    }
  }
}

TEST_F(SmtpProfileTest, DeleteRemovesOnlyANamedProfile) {
  SmtpProfile unnamed;
  EXPECT_EQ(deleteProfile(registry_, unnamed, ui_, false), RegistryResult::Ok);
  EXPECT_FALSE(std::filesystem::exists(registry_.file()));

  const SmtpProfile work = profileOf("", "", "", "", "work");
  for (const bool quiet : {false, true}) {
    ui_.messages.clear();
    EXPECT_EQ(deleteProfile(registry_, work, ui_, quiet), RegistryResult::KeyFailed);
    EXPECT_EQ(ui_.texts(), quiet ? std::vector<std::string>{}
                                 : std::vector<std::string>{"Error in finding Rovu profile work in the registry\n"});
  }

  store(kRoot + "\\work\\inner", {});
  ui_.messages.clear();
  EXPECT_EQ(deleteProfile(registry_, work, ui_, false), RegistryResult::WriteFailed);
  EXPECT_EQ(ui_.texts(), std::vector<std::string>{"Error in deleting profile work in the registry\n"});

  ASSERT_TRUE(registry_.deleteKey(kRoot + "\\work\\inner"));
  EXPECT_EQ(deleteProfile(registry_, work, ui_, false), RegistryResult::Ok);
  EXPECT_FALSE(registry_.keyExists(kRoot + "\\work"));
  EXPECT_TRUE(registry_.keyExists(kRoot));
}

class ListProfilesTest : public SmtpProfileTest {
 protected:
  void SetUp() override {
    store(kRoot, kFullRoot);
    store(kRoot + "\\a", {{"SMTP server", "sa"}, {"Sender", "pa"}, {"SMTP Port", "587"}, {"Try", "3"}});
    store(kRoot + "\\" + local("表示"), {{"SMTP server", "sj"}, {"Sender", "pj"}, {"SMTP Port", "465"}, {"Try", "4"}});
    // A name longer than the enumeration buffer ends the list.
    store(kRoot + "\\" + std::string(128, 'n'), {{"SMTP server", "sn"}, {"Sender", "pn"}});
    store(kRoot + "\\z", {{"SMTP server", "sz"}, {"Sender", "pz"}});
  }
};

TEST_F(ListProfilesTest, ListsTheKeyAndItsSubkeysAndTurnsQuietModeOn) {
  const std::string rootLine = "smtp.example.jp taro@example.jp 2 25 \n";
  const std::string aLine = "sa pa 3 587 a\n";
  const std::string jLine = "sj pj 4 465 " + local("表示") + "\n";
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"<all>", {rootLine, aLine, jLine}},
      {"<default>", {rootLine}},
      {"a", {aLine}},
      {"z", {}},
  };
  for (const auto& [selector, lines] : cases) {
    SCOPED_TRACE(selector);
    ui_.messages.clear();
    SmtpProfile p;
    p.profileName = "old";
    int quietMode = 0;
    EXPECT_EQ(listProfiles(registry_, p, ui_, quietMode, selector), RegistryResult::Ok);
    EXPECT_EQ(ui_.texts(), lines);
    EXPECT_EQ(quietMode, 1);
    EXPECT_EQ(p.profileName, local("表示"));
  }
}

TEST_F(SmtpProfileTest, ListingWithoutTheKeyReportsOnlyWhenNotQuiet) {
  for (const int quiet : {0, 1}) {
    ui_.messages.clear();
    SmtpProfile p;
    p.profileName = "old";
    int quietMode = quiet;
    EXPECT_EQ(listProfiles(registry_, p, ui_, quietMode, "<all>"), RegistryResult::KeyFailed);
    EXPECT_EQ(quietMode, quiet);
    EXPECT_EQ(ui_.texts(), quiet ? std::vector<std::string>{}
                                 : std::vector<std::string>{
                                       "Failed to open registry key for Rovu profile old, using default.\n"});
  }
}

TEST(ProfileNameTest, AProfileNameIsOneShortKeyName) {
  EXPECT_TRUE(isProfileName("work"));
  EXPECT_TRUE(isProfileName(local("表示ソ")));
  EXPECT_TRUE(isProfileName(std::string(127, 'n')));
  EXPECT_FALSE(isProfileName(std::string(128, 'n')));
  EXPECT_FALSE(isProfileName(""));
  EXPECT_FALSE(isProfileName("a\\b"));
  EXPECT_FALSE(isProfileName("a\nb"));
}

TEST(FillPlaceholdersTest, FillsEachPlaceholderOnceInOrder) {
  EXPECT_EQ(fillPlaceholders("%s-%s %d %s", {"a%s", "b"}), "a%s-b %d %s");
}

}  // namespace
}  // namespace zuv::test
