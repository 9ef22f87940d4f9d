// Encrypted mail from Alice to Bob through real servers, with nothing but
// the `zuv` command line: Alice's `zuv send` goes to aiosmtpd, the message
// it received is put into Bob's Dovecot maildir, and Bob runs `zuv fetch`,
// `zuv list`, `zuv show` and `zuv save`. Alice then reads her own copy from
// the sent folder.
//
// Both start directories are made with `zuv init` and hold the cipher tools
// as an installation does: each tool is copied into tools/ and reached
// through a launcher of the tool's own name in the start directory, which
// notes "<program> <key file>" in tool-runs.log before it hands over. So the
// address book names programs without a folder, and every case can check
// which tools ran, with which key, in which order.
//
// Both rows of a case hold the same stage list in their encryption and
// decryption columns (decryption stage k undoes encryption stage k with the
// same key file), so that Bob reads what Alice sent and Alice reads her sent
// copy, which is decrypted with her own row for the recipient.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/local_encoding.h"
#include "server_process.h"
#include "support/rsa_keys.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace zuv::test {
namespace {

using zuv::localFromUtf8;
namespace fs = std::filesystem;

const char* const kToolNames[] = {"serpent-seal", "serpent-open", "mars-seal",  "mars-open",
                                  "camellia-seal", "camellia-open", "rsa-seal", "rsa-open"};

constexpr const char* kAlice = "alice@example.jp";
constexpr const char* kBob = "bob@example.jp";
constexpr const char* kPop3Password = "pw";

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The body as Bob must see it. contents.txt is written in text mode (CR LF
// line ends) from the compose field's lines 0 up to and including line
// "line count", which never exists and is written empty. The field holds the
// body file's lines, a final line end leaving an empty last line; so every
// LF of the body becomes CR LF and two more CR LF follow (the end of the
// last line, and the always-empty extra line). Bob's client shows those
// bytes, decrypted, from .\temp\bodydata.txt; zuv prints them as UTF-8.
std::string expectedShownBody(const std::string& body) {
  std::string out;
  for (char c : body) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out + "\r\n\r\n";
}

// One stage of a case: a tool family ("" = empty stage). Stage k of family F
// uses F-seal / F-open with the key file "F<k>.key" (rsa: rsa-seal.key and
// rsa-open.key), so the log tells the stages apart.
using Families = std::array<const char*, 5>;

std::string program(const std::string& family, bool seal) { return family + (seal ? "-seal" : "-open"); }
std::string keyFile(const std::string& family, int stage, bool seal) {
  if (family == "rsa") return seal ? "rsa-seal.key" : "rsa-open.key";
  return family + std::to_string(stage) + ".key";
}

// The key files of every family and stage, written into each start directory.
std::vector<std::pair<std::string, std::string>> keyFileTexts(const RsaKeyFiles& rsa) {
  std::vector<std::pair<std::string, std::string>> files{
      {"rsa-seal.key", rsa.seal},
      {"rsa-open.key", rsa.open},
      {"camellia9.key", "256 00112233445566778899aabbccddeeff0123456789abcdeffedcba9876543210\n"}};
  for (int k = 1; k <= 5; ++k) {
    const std::string d = std::to_string(k);
    // Block tools: mode (CBC), key bits, key, IV.
    files.emplace_back("serpent" + d + ".key",
                       "2\n256\n0f1e2d3c4b5a69788796a5b4c3d2e1f00123456789abcdeffedcba987654321" + d +
                           "\na0b1c2d3e4f5061728394a5b6c7d8e9" + d + "\n");
    files.emplace_back("mars" + d + ".key",
                       "2\n128\n00112233445566778899aabbccddeef" + d + "\n0f0e0d0c0b0a0908070605040302010" + d + "\n");
    files.emplace_back("camellia" + d + ".key", "128 0123456789abcdeffedcba987654321" + d + "\n");
  }
  return files;
}

struct Attachment {
  std::string name;     // as Alice has it (UTF-8)
  std::string arrives;  // the part's name at Bob's
  std::size_t size;
};

struct MailCase {
  const char* name;
  Families stages;       // both rows' stage list
  bool aliceHasRowForBob;
  bool groupMode;        // both sides (whatever the rows hold): camellia with camellia9.key
  bool showDummy;        // Bob's display shows the visible text
  std::string body;      // UTF-8, as Alice typed it
  std::vector<Attachment> attachments;
};

std::ostream& operator<<(std::ostream& os, const MailCase& c) { return os << c.name; }

const std::vector<std::string> kNoRuns;

const Families kAllFive = {"serpent", "camellia", "rsa", "mars", "serpent"};
const Families kStageThree = {"", "", "mars", "", ""};

const MailCase kCases[] = {
    {"FiveStagesOfFourFamilies", kAllFive, true, false, false,
     "Hello Bob,\nthe meeting moves to Friday.\nAlice\n", {{"agenda.bin", "agenda.bin", 3000}}},
    {"OnlyTheMiddleStage", kStageThree, true, false, false, "Only stage three protects this line.",
     {{"notes.bin", "notes.bin", 777}}},
    {"GroupModeWithoutRowForTheRecipient", kAllFive, false, true, false, "Group secret: the door code is 4711.\n",
     {{"plan.bin", "plan.bin", 1500}}},
    {"RecipientWithoutRowGetsPlainText", kAllFive, false, false, false, "Plain words for everybody to read.\n",
     {{"open.bin", "open.bin", 500}}},
    {"ShowDummyShowsTheVisibleText", kStageThree, true, false, true, "Hidden behind the dummy text.\n", {}},
    {"JapaneseBodyAndNames", kAllFive, true, false, false,
     "ボブさんへ\n価格は１００～２００円です。\n①を確認してください。\n",
     {{"data.bin", "data.bin", 2049}, {"会議 資料.dat", "会議資料.dat", 1234}}},
};

// The visible body Alice's client puts into every encrypted message (written
// in the local encoding, as her dummy text file).
const std::string kDummyText = "これはダミーです。\r\nNothing to see.\r\n";

class EncryptedMailTest : public ::testing::TestWithParam<MailCase> {
 protected:
  static void SetUpTestSuite() {
    servers = new Servers;
    keys = new std::vector<std::pair<std::string, std::string>>(keyFileTexts(makeRsaKeyFiles(1024)));
  }
  static void TearDownTestSuite() {
    delete servers;
    delete keys;
    servers = nullptr;
    keys = nullptr;
  }

  struct Servers {
    Servers()
        : smtp({"/usr/bin/python3", serverScript("smtp_server.py").string(), "--spool", spool.path().string()}),
          dovecot({"/usr/bin/python3", serverScript("pop3_server.py").string(), "--root", made(maildirRoot / "d"),
                   "--user", "bob", "--password", kPop3Password}) {}
    static std::string made(const fs::path& folder) {
      fs::create_directories(folder);
      return folder.string();
    }
    TempDir spool, maildirRoot;
    ServerProcess smtp, dovecot;
  };
  static inline Servers* servers = nullptr;
  static inline std::vector<std::pair<std::string, std::string>>* keys = nullptr;

  void SetUp() override {
    ::setenv("ZUV_REGISTRY", (dir / "registry.ini").c_str(), 1);
    for (const char* box : {"new", "cur"}) {
      for (const auto& entry : fs::directory_iterator(servers->maildirRoot.path() / "d/mail" / box)) fs::remove(entry);
    }
    for (const auto& entry : fs::directory_iterator(servers->spool.path())) fs::remove(entry);
  }

  ToolResult zuv(const fs::path& start, const std::vector<std::string>& args) {
    return runTool(binPath("zuv"), args, start);
  }
  void zuvOk(const fs::path& start, const std::vector<std::string>& args) {
    const ToolResult r = zuv(start, args);
    ASSERT_EQ(r.status, 0) << "zuv " << args[0] << ": " << r.err << r.out;
  }

  // A start directory with the tools, their key files, Alice's dummy text
  // and a row for the correspondent.
  void makeStart(const fs::path& start, const std::string& other, bool withRow) {
    fs::create_directories(start);
    zuvOk(start, {"init"});
    fs::create_directories(start / "tools");
    for (const char* tool : kToolNames) {
      fs::copy_file(binPath(tool), start / "tools" / tool);
      const fs::path launcher = start / tool;
      writeText(launcher, "#!/bin/sh\necho \"$(basename \"$0\") $1\" >> '" + (start / "tool-runs.log").string() +
                              "'\nexec '" + (start / "tools" / tool).string() + "' \"$@\"\n");
      fs::permissions(launcher, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    }
    for (const auto& [name, content] : *keys) writeText(start / name, content);
    writeText(start / "dummytxt/dummy.txt", localFromUtf8(kDummyText));

    const MailCase& c = GetParam();
    if (c.groupMode) {
      zuvOk(start, {"settings", "set", "groupMode", "1", "groupEncProgram", "camellia-seal", "groupEncKey",
                    "camellia9.key", "groupDecProgram", "camellia-open", "groupDecKey", "camellia9.key"});
    }
    if (!withRow) return;
    std::vector<std::string> add{"addr", "add", "--name", other.substr(0, other.find('@')), "--address", other};
    for (int k = 1; k <= 5; ++k) {
      const std::string family = c.stages[k - 1];
      if (family.empty()) continue;
      const std::string d = std::to_string(k);
      for (const std::string& item : {"--ecprg" + d, program(family, true), "--eckey" + d, keyFile(family, k, true),
                                      "--dcprg" + d, program(family, false), "--dckey" + d, keyFile(family, k, false)})
        add.push_back(item);
    }
    zuvOk(start, add);
  }

  // After an operation: exactly these tools ran ("<program> <key file>"
  // each, in order) since the last check, and the working folders hold
  // nothing.
  void expectAfterOperation(const fs::path& start, const std::vector<std::string>& expectedRuns) {
    std::vector<std::string> runs;
    std::ifstream log(start / "tool-runs.log");
    for (std::string line; std::getline(log, line);) runs.push_back(line);
    fs::remove(start / "tool-runs.log");
    EXPECT_EQ(runs, expectedRuns) << start.filename();
    std::vector<std::string> left;
    for (const char* folder : {"ecws", "dcws"}) {
      for (const auto& entry : fs::recursive_directory_iterator(start / folder)) {
        if (!entry.is_directory()) left.push_back(fs::relative(entry.path(), start).string());
      }
    }
    EXPECT_EQ(left, std::vector<std::string>{}) << start.filename();
  }

  // What one file's pass through the case's cascade must run: encryption
  // stages 1 to 5, decryption 5 to 1; in group mode the group tool once.
  std::vector<std::string> cascadeRuns(bool seal) {
    const MailCase& c = GetParam();
    if (c.groupMode) return {program("camellia", seal) + " camellia9.key"};
    std::vector<std::string> runs;
    for (int k = 1; k <= 5; ++k) {
      const std::string family = c.stages[k - 1];
      if (!family.empty()) runs.push_back(program(family, seal) + " " + keyFile(family, k, seal));
    }
    if (!seal) std::reverse(runs.begin(), runs.end());
    return runs;
  }
  std::vector<std::string> repeated(const std::vector<std::string>& runs, std::size_t times) {
    std::vector<std::string> all;
    for (std::size_t i = 0; i < times; ++i) all.insert(all.end(), runs.begin(), runs.end());
    return all;
  }

  // The message aiosmtpd received goes into Bob's maildir, and Bob fetches.
  void deliverAndFetch(const fs::path& spooled, const std::string& name, const fs::path& bob) {
    const fs::path delivered = servers->maildirRoot.path() / "d/mail/new" / (name + ".eml");
    fs::rename(spooled, delivered);
    if (const passwd* mailUser = ::getpwnam("zuvmail")) {
      ASSERT_EQ(::chown(delivered.c_str(), mailUser->pw_uid, mailUser->pw_gid), 0);
    }
    ASSERT_NO_FATAL_FAILURE(zuvOk(bob, {"settings", "set", "pop3Server", "127.0.0.1", "pop3Port",
                                        std::to_string(servers->dovecot.port()), "pop3User", "bob", "pop3Password",
                                        kPop3Password, "savePassword", "1", "leaveOnServer", "1"}));
    ASSERT_NO_FATAL_FAILURE(zuvOk(bob, {"fetch"}));
  }

  // The one message of a folder: its id.
  std::string onlyMessageId(const fs::path& start, const std::string& folder) {
    const ToolResult list = zuv(start, {"list", folder});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 1) << folder << ":\n" << list.out;
    return list.out.substr(0, list.out.find('\t'));
  }

  // Part index of a part name in `zuv parts` output.
  std::optional<std::string> partIndex(const fs::path& start, const std::string& id, const std::string& name) {
    std::istringstream parts(zuv(start, {"parts", id}).out);
    for (std::string line; std::getline(parts, line);) {
      const std::size_t tab = line.find('\t');
      if (line.compare(tab + 1, name.size() + 1, name + "\t") == 0) return line.substr(0, tab);
    }
    return std::nullopt;
  }

  TempDir dir;
};

TEST_P(EncryptedMailTest, ArrivesReadableForTheRecipientAndTheSender) {
  const MailCase& c = GetParam();
  const bool encrypted = c.aliceHasRowForBob || c.groupMode;
  const fs::path alice = dir / "alice", bob = dir / "bob";
  ASSERT_NO_FATAL_FAILURE(makeStart(alice, kBob, c.aliceHasRowForBob));
  ASSERT_NO_FATAL_FAILURE(makeStart(bob, kAlice, true));

  // Alice sends.
  ASSERT_NO_FATAL_FAILURE(zuvOk(alice, {"settings", "set", "smtpHost", "127.0.0.1", "smtpPort",
                                        std::to_string(servers->smtp.port()), "mailAddress", kAlice, "senderName",
                                        "Alice", "smtpTries", "1"}));
  ASSERT_NO_FATAL_FAILURE(zuvOk(alice, {"smtp-host", "set"}));
  writeText(alice / "body.txt", c.body);
  std::vector<std::string> send{"send", "--to", kBob, "--subject", c.name, "--body", "body.txt"};
  for (const Attachment& a : c.attachments) {
    writeFile(alice / a.name, patternBytes(a.size, static_cast<std::uint32_t>(a.size)));
    send.insert(send.end(), {"--attach", (alice / a.name).string()});
  }
  const ToolResult sent = zuv(alice, send);
  ASSERT_EQ(sent.status, 0) << sent.err << sent.out;
  EXPECT_NE(sent.out.find("code number 0 "), std::string::npos) << sent.out;
  expectAfterOperation(alice, encrypted ? repeated(cascadeRuns(true), 1 + c.attachments.size()) : kNoRuns);
  for (int k = 1; k <= 5; ++k) EXPECT_FALSE(fs::exists(alice / ("mdata0" + std::to_string(k) + ".bmp"))) << k;

  // What aiosmtpd received: marker and cipher body only when encrypted, and
  // the plain body never when encrypted.
  std::vector<fs::path> spoolFiles;
  for (const auto& entry : fs::directory_iterator(servers->spool.path())) {
    if (entry.path().extension() == ".eml") spoolFiles.push_back(entry.path());
  }
  ASSERT_EQ(spoolFiles.size(), 1u);
  const fs::path spooled = spoolFiles[0];
  const std::string received = text(readFile(spooled));
  EXPECT_EQ(received.find("\r\nX-Mailer: ZUV-BmpMail-Ver.1\r\n") != std::string::npos, encrypted) << received;
  EXPECT_EQ(received.find("filename=\"mdata05.bmp\"") != std::string::npos, encrypted);
  const std::string firstLine = c.body.substr(0, c.body.find('\n'));
  if (encrypted) {
    EXPECT_EQ(received.find(firstLine), std::string::npos);
  }

  ASSERT_NO_FATAL_FAILURE(deliverAndFetch(spooled, c.name, bob));
  const std::string id = onlyMessageId(bob, "inbox");
  ASSERT_FALSE(id.empty());

  // Bob's display: the decrypted body, or with showDummy the visible text.
  // Every message here is multipart (an attachment or mdata05.bmp); the CR
  // LF before each delimiter belongs to the delimiter, so the visible text
  // (decoded part 0) is exactly what was sent. The decrypted body comes from
  // the cipher part and is exactly contents.txt.
  const std::string visible = encrypted ? kDummyText : expectedShownBody(c.body);
  const bool decrypts = encrypted && !c.showDummy;
  std::vector<std::string> show{"show", id};
  if (c.showDummy) show.push_back("--show-dummy");
  const ToolResult shown = zuv(bob, show);
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out, decrypts ? expectedShownBody(c.body) : visible);
  expectAfterOperation(bob, decrypts ? cascadeRuns(false) : kNoRuns);

  // Part 0 is the visible text: Alice's dummy text in an encrypted message;
  // saving it never runs a tool.
  ASSERT_NO_FATAL_FAILURE(zuvOk(bob, {"save", id, "0", (bob / "visible.txt").string(), "--yes"}));
  EXPECT_EQ(text(readFile(bob / "visible.txt")), localFromUtf8(visible));
  expectAfterOperation(bob, kNoRuns);
  EXPECT_EQ(partIndex(bob, id, "mdata05.bmp").has_value(), encrypted);

  // The attachments: decrypted byte for byte, or as they arrived with --as-is.
  for (std::size_t i = 0; i < c.attachments.size(); ++i) {
    const Attachment& a = c.attachments[i];
    SCOPED_TRACE(a.arrives);
    const Bytes original = readFile(alice / a.name);
    const std::optional<std::string> part = partIndex(bob, id, a.arrives);
    ASSERT_TRUE(part.has_value()) << zuv(bob, {"parts", id}).out;
    const fs::path saved = bob / ("saved-" + std::to_string(i));
    ASSERT_NO_FATAL_FAILURE(zuvOk(bob, {"save", id, *part, saved.string(), "--yes"}));
    EXPECT_EQ(readFile(saved), original);
    expectAfterOperation(bob, encrypted ? cascadeRuns(false) : kNoRuns);
    if (!encrypted) continue;
    const fs::path asIs = bob / ("as-is-" + std::to_string(i));
    ASSERT_NO_FATAL_FAILURE(zuvOk(bob, {"save", id, *part, asIs.string(), "--as-is", "--yes"}));
    EXPECT_GT(readFile(asIs).size(), original.size());
    expectAfterOperation(bob, kNoRuns);
  }

  // Alice's sent copy is the message as sent, and she reads it with her row
  // for Bob; no plain copy of the message stays in her start directory.
  EXPECT_FALSE(fs::exists(alice / "sending.bin"));
  EXPECT_FALSE(fs::exists(alice / "contents.txt"));
  const std::string sentId = onlyMessageId(alice, "sent");
  const ToolResult ownCopy = zuv(alice, {"show", sentId});
  ASSERT_EQ(ownCopy.status, 0) << ownCopy.err;
  EXPECT_EQ(ownCopy.out, encrypted ? expectedShownBody(c.body) : visible);
  expectAfterOperation(alice, encrypted ? cascadeRuns(false) : kNoRuns);
}

// One round of use under the common umask 022: fetch, show, save decrypted,
// send encrypted, the cloud commands and KeyLoom. Afterwards nothing under
// the test's folder (both start directories, the registry, every output) is
// readable by group or others. What the test itself put there (the tools,
// their launchers and key files, the files to send) is made private first,
// so whatever is found open was made by zuv, KeyLoom or a program they ran.
class PrivateRoundTest : public EncryptedMailTest {
 protected:
  static constexpr fs::perms kOwnerReadWrite = fs::perms::owner_read | fs::perms::owner_write;

  void makeOwnFilesPrivate(const fs::path& start) {
    for (const fs::path& folder : {start, start / "tools"}) fs::permissions(folder, fs::perms::owner_all);
    for (const char* tool : kToolNames) fs::permissions(start / tool, fs::perms::owner_all);
    for (const auto& entry : fs::recursive_directory_iterator(start / "tools"))
      fs::permissions(entry.path(), fs::perms::owner_all);
    for (const auto& [name, content] : *keys) fs::permissions(start / name, kOwnerReadWrite);
    fs::permissions(start / "dummytxt/dummy.txt", kOwnerReadWrite);
  }
  std::vector<std::string> openToOthers() {
    std::vector<std::string> open;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
      const fs::perms perms = entry.symlink_status().permissions();
      if ((perms & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none)
        open.push_back(fs::relative(entry.path(), dir.path()).string());
    }
    return open;
  }
};

TEST_P(PrivateRoundTest, LeavesNothingReadableByOthers) {
  struct LooseMask {
    mode_t old = ::umask(022);
    ~LooseMask() { ::umask(old); }
  } looseMask;
  const fs::path alice = dir / "alice", bob = dir / "bob";
  ASSERT_NO_FATAL_FAILURE(makeStart(alice, kBob, true));
  ASSERT_NO_FATAL_FAILURE(makeStart(bob, kAlice, true));
  makeOwnFilesPrivate(alice);
  makeOwnFilesPrivate(bob);
  for (const char* name : {"body.txt", "report.bin"}) {
    writeText(alice / name, "Only for Bob.\n");
    fs::permissions(alice / name, kOwnerReadWrite);
  }

  ASSERT_NO_FATAL_FAILURE(zuvOk(alice, {"settings", "set", "smtpHost", "127.0.0.1", "smtpPort",
                                        std::to_string(servers->smtp.port()), "mailAddress", kAlice, "smtpTries",
                                        "1"}));
  ASSERT_NO_FATAL_FAILURE(zuvOk(alice, {"smtp-host", "set"}));
  ASSERT_NO_FATAL_FAILURE(zuvOk(alice, {"send", "--to", kBob, "--subject", "round", "--body", "body.txt", "--attach",
                                        (alice / "report.bin").string()}));
  fs::path spooled;
  for (const auto& entry : fs::directory_iterator(servers->spool.path()))
    if (entry.path().extension() == ".eml") spooled = entry.path();
  ASSERT_FALSE(spooled.empty());
  ASSERT_NO_FATAL_FAILURE(deliverAndFetch(spooled, "round", bob));
  const std::string id = onlyMessageId(bob, "inbox");
  ASSERT_NO_FATAL_FAILURE(zuvOk(bob, {"show", id}));
  const std::optional<std::string> part = partIndex(bob, id, "report.bin");
  ASSERT_TRUE(part.has_value());
  ASSERT_NO_FATAL_FAILURE(zuvOk(bob, {"save", id, *part, (bob / "report.bin").string(), "--yes"}));
  EXPECT_EQ(text(readFile(bob / "report.bin")), "Only for Bob.\n");
  ASSERT_NO_FATAL_FAILURE(zuvOk(alice, {"show", onlyMessageId(alice, "sent")}));

  // The cloud commands, out and back, for a file and for a folder.
  fs::create_directories(alice / "shared/inner");
  writeText(alice / "shared/inner/note.txt", "folder secret\n");
  for (const fs::path& made : {alice / "shared", alice / "shared/inner", alice / "shared/inner/note.txt"})
    fs::permissions(made, fs::is_directory(made) ? fs::perms::owner_all : kOwnerReadWrite);
  ASSERT_NO_FATAL_FAILURE(zuvOk(alice, {"encrypt-files", "--to", kBob, "body.txt"}));
  ASSERT_NO_FATAL_FAILURE(zuvOk(alice, {"decrypt-files", "--from", kBob, "WebEncrypt/body.txt"}));
  ASSERT_NO_FATAL_FAILURE(zuvOk(alice, {"encrypt-folder", "--to", kBob, "shared"}));
  ASSERT_NO_FATAL_FAILURE(zuvOk(alice, {"decrypt-folder", "--from", kBob, "WebEncrypt/shared.zuv", "--yes"}));

  // KeyLoom: new keys, a file encrypted and decrypted again.
  for (const char* folder : {"sealed", "opened"}) {
    fs::create_directory(bob / folder);
    fs::permissions(bob / folder, fs::perms::owner_all);
  }
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"make-key"}, {"encrypt", "KeyLoomEC.bin", "report.bin", "--out", "sealed"},
        {"decrypt", "KeyLoomDC.bin", "sealed/report.bin", "--out", "opened"}}) {
    const ToolResult r = runTool(binPath("KeyLoom"), args, bob);
    ASSERT_EQ(r.status, 0) << "KeyLoom " << args[0] << ": " << r.err;
  }
  EXPECT_EQ(text(readFile(bob / "opened/report.bin")), "Only for Bob.\n");

  EXPECT_EQ(openToOthers(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(OneRound, PrivateRoundTest, ::testing::Values(kCases[1]),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Cases, EncryptedMailTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zuv::test
