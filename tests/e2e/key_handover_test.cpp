// Setting up encryption with a new correspondent from nothing, with the
// `zuv` command line only: Alice makes keys for Bob and exports the key
// package, Bob imports it with the passphrase, and encrypted mail then goes
// both ways through aiosmtpd and Dovecot and is shown decrypted on each
// side. Before any mail, every stage is checked by hand: what one side's
// tool seals with its key file, the other side's opening tool restores with
// the key file the package gave it. Neither passphrase nor key text may
// appear in anything the commands print.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/local_encoding.h"
#include "server_process.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace zuv::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAlice = "alice@example.jp";
constexpr const char* kBob = "bob@example.jp";
constexpr const char* kPassphrase = "sakura ga saita 2026";
const std::vector<std::string> kFamilies = {"serpent", "mars", "camellia", "serpent", "camellia"};

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

unsigned modeOf(const fs::path& p) {
  struct stat st{};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

class KeyHandoverTest : public ::testing::Test {
 protected:
  KeyHandoverTest()
      : smtp({"/usr/bin/python3", serverScript("smtp_server.py").string(), "--spool", spool.path().string()}),
        pop3({"/usr/bin/python3", serverScript("pop3_server.py").string(), "--root", made(maildir / "d"), "--user",
              "box", "--password", "pw"}) {
    ::setenv("ZUV_REGISTRY", (dir / "registry.ini").c_str(), 1);
  }
  static std::string made(const fs::path& folder) {
    fs::create_directories(folder);
    return folder.string();
  }

  ToolResult zuv(const fs::path& start, const std::vector<std::string>& args,
                 const std::optional<std::string>& input = std::nullopt) {
    ToolResult r = runTool(binPath("zuv"), args, start, input);
    printed += r.out + r.err;
    return r;
  }
  void zuvOk(const fs::path& start, const std::vector<std::string>& args,
             const std::optional<std::string>& input = std::nullopt) {
    const ToolResult r = zuv(start, args, input);
    ASSERT_EQ(r.status, 0) << "zuv " << args[0] << ": " << r.err << r.out;
  }

  // A start directory with the tools and a dummy text, sending as `self`
  // through aiosmtpd and fetching from the one Dovecot box.
  void makeStart(const fs::path& start, const std::string& self, const std::string& name) {
    fs::create_directories(start);
    zuvOk(start, {"init"});
    for (const char* tool : {"serpent-seal", "serpent-open", "mars-seal", "mars-open", "camellia-seal", "camellia-open"}) {
      fs::copy_file(binPath(tool), start / tool);
    }
    writeText(start / "dummytxt/dummy.txt", localFromUtf8("ダミーです。\r\n"));
    zuvOk(start, {"settings", "set", "smtpHost", "127.0.0.1", "smtpPort", std::to_string(smtp.port()), "mailAddress",
                  self, "senderName", name, "smtpTries", "1", "pop3Server", "127.0.0.1", "pop3Port",
                  std::to_string(pop3.port()), "pop3User", "box", "pop3Password", "pw", "savePassword", "1"});
  }

  // `from` sends `body` to `to`; the one message aiosmtpd took goes into
  // the Dovecot box, `to` fetches it and shows it.
  std::string mail(const fs::path& from, const std::string& to, const fs::path& reader, const std::string& body) {
    zuvOk(from, {"smtp-host", "set"});
    writeText(from / "body.txt", body);
    const ToolResult sent = zuv(from, {"send", "--to", to, "--subject", "keys", "--body", "body.txt"});
    EXPECT_EQ(sent.status, 0) << sent.err << sent.out;
    std::vector<fs::path> spooled;
    for (const auto& entry : fs::directory_iterator(spool.path())) {
      if (entry.path().extension() == ".eml") spooled.push_back(entry.path());
    }
    EXPECT_EQ(spooled.size(), 1u);
    if (spooled.size() != 1) return {};
    const std::string wire = text(readFile(spooled[0]));
    EXPECT_NE(wire.find("X-Mailer: ZUV-BmpMail"), std::string::npos);
    EXPECT_EQ(wire.find(body.substr(0, 12)), std::string::npos) << "the body travelled in the clear";
    for (const char* box : {"new", "cur"}) {
      for (const auto& entry : fs::directory_iterator(maildir.path() / "d/mail" / box)) fs::remove(entry);
    }
    const fs::path delivered = maildir.path() / "d/mail/new" / spooled[0].filename();
    fs::rename(spooled[0], delivered);
    for (const auto& entry : fs::directory_iterator(spool.path())) fs::remove(entry);
    if (const passwd* mailUser = ::getpwnam("zuvmail")) {
      EXPECT_EQ(::chown(delivered.c_str(), mailUser->pw_uid, mailUser->pw_gid), 0);
    }
    zuvOk(reader, {"fetch"});
    const ToolResult list = zuv(reader, {"list", "inbox"});
    const std::string id = list.out.substr(0, list.out.find('\t'));
    const ToolResult shown = zuv(reader, {"show", id});
    EXPECT_EQ(shown.status, 0) << shown.err;
    return shown.out;
  }

  // Stage by stage, `sealer`'s tool and key file of stage k, then the
  // opener's tool and key file of stage k on what it sealed.
  void expectStagesOpen(const fs::path& sealerKeys, const fs::path& openerKeys, const std::string& sealDir,
                        const std::string& openDir) {
    Bytes input = patternBytes(5000, 77);
    for (std::size_t k = 0; k < kFamilies.size(); ++k) {
      const std::string stage = std::to_string(k + 1);
      SCOPED_TRACE("stage " + stage + " " + kFamilies[k]);
      const std::optional<Bytes> sealed =
          runToolsByHand({{kFamilies[k] + "-seal", sealerKeys / (sealDir + stage + ".key")}}, input);
      ASSERT_TRUE(sealed);
      EXPECT_NE(*sealed, input);
      const std::optional<Bytes> opened =
          runToolsByHand({{kFamilies[k] + "-open", openerKeys / (openDir + stage + ".key")}}, *sealed);
      ASSERT_TRUE(opened);
      EXPECT_EQ(*opened, input);
      input = *sealed;
    }
  }

  TempDir dir, spool, maildir;
  ServerProcess smtp, pop3;
  std::string printed;  // everything every command printed
};

// The body as a reader's `zuv show` prints it: contents.txt is written with
// CR LF line ends and two more CR LF after the last line.
std::string shownBody(const std::string& body) {
  std::string out;
  for (char c : body) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out + "\r\n\r\n";
}

TEST_F(KeyHandoverTest, KeysMadeExportedAndImportedCarryMailBothWays) {
  const fs::path alice = dir / "alice", bob = dir / "bob";
  ASSERT_NO_FATAL_FAILURE(makeStart(alice, kAlice, "Alice"));
  ASSERT_NO_FATAL_FAILURE(makeStart(bob, kBob, "Bob"));

  // Alice makes the keys and the package.
  std::string stages;
  for (const std::string& f : kFamilies) stages += (stages.empty() ? "" : ",") + f;
  ASSERT_NO_FATAL_FAILURE(zuvOk(alice, {"keys", "new", kBob, "--stages", stages, "--name", "Bob"}));
  const ToolResult shortPass = zuv(alice, {"keys", "export", kBob, "-o", "short.zkp", "--passphrase-stdin"}, "too short\n");
  EXPECT_EQ(shortPass.status, 1);
  EXPECT_NE(shortPass.err.find("fewer than 10 characters"), std::string::npos) << shortPass.err;
  EXPECT_FALSE(fs::exists(alice / "short.zkp"));
  ASSERT_NO_FATAL_FAILURE(
      zuvOk(alice, {"keys", "export", kBob, "-o", "for-bob.zkp", "--passphrase-stdin"}, std::string(kPassphrase) + "\n"));
  fs::copy_file(alice / "for-bob.zkp", bob / "from-alice.zkp");
  const std::string package = text(readFile(bob / "from-alice.zkp"));
  EXPECT_EQ(package.find(kAlice), std::string::npos);

  // Bob: a wrong passphrase writes nothing; the right one takes the keys in.
  const ToolResult wrong = zuv(bob, {"keys", "import", "from-alice.zkp", "--passphrase-stdin"}, "sakura ga saita 2025\n");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.err.find("passphrase is wrong"), std::string::npos) << wrong.err;
  EXPECT_FALSE(fs::exists(bob / "keys"));
  EXPECT_EQ(zuv(bob, {"addr", "list"}).out, "");
  ASSERT_NO_FATAL_FAILURE(
      zuvOk(bob, {"keys", "import", "from-alice.zkp", "--passphrase-stdin"}, std::string(kPassphrase) + "\n"));
  const fs::path aliceKeys = alice / "keys" / kBob, bobKeys = bob / "keys" / kAlice;
  EXPECT_EQ(modeOf(bob / "keys"), 0700u);
  EXPECT_EQ(modeOf(bobKeys), 0700u);
  for (const auto& entry : fs::directory_iterator(bobKeys)) EXPECT_EQ(modeOf(entry.path()), 0600u) << entry.path();
  const ToolResult row = zuv(bob, {"addr", "find", kAlice});
  EXPECT_NE(row.out.find("\tAlice\talice@example.jp\t\tserpent-seal\tkeys/alice@example.jp/ec1.key\tmars-seal"),
            std::string::npos)
      << row.out;

  // A second import is a replacement: refused without --force.
  const ToolResult again = zuv(bob, {"keys", "import", "from-alice.zkp", "--passphrase-stdin"}, std::string(kPassphrase) + "\n");
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("--force"), std::string::npos) << again.err;

  // Every stage, both ways, by hand.
  expectStagesOpen(aliceKeys, bobKeys, "ec", "dc");
  expectStagesOpen(bobKeys, aliceKeys, "ec", "dc");

  // Mail both ways through the servers.
  const std::string toBob = "Bob, the keys work.\n鍵が届きました。\n";
  EXPECT_EQ(mail(alice, kBob, bob, toBob), shownBody(toBob));
  const std::string toAlice = "Alice, they work here too.\n";
  EXPECT_EQ(mail(bob, kAlice, alice, toAlice), shownBody(toAlice));

  // Nothing printed carries the passphrase or a key.
  EXPECT_EQ(printed.find(kPassphrase), std::string::npos);
  for (const fs::path& folder : {aliceKeys, bobKeys}) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      std::istringstream words(text(readFile(entry.path())));
      for (std::string word; words >> word;) {
        if (word.size() < 32) continue;  // mode and size
        EXPECT_EQ(printed.find(word.substr(0, 24)), std::string::npos) << entry.path();
        EXPECT_EQ(package.find(word.substr(0, 24)), std::string::npos) << entry.path();
      }
    }
  }
}

}  // namespace
}  // namespace zuv::test
