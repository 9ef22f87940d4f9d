// Putting a key set in place on a real start directory and address book:
// private from creation (under a umask that would let anybody read), the
// row filled, a replacement only after the question with the old files kept
// under dated names, hostile addresses refused with nothing made, and the
// set read back for a package. No message ever carries key text.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/mail_store.h"
#include "keys/key_folder.h"
#include "keys/key_store.h"
#include "store_fixture.h"

namespace zuv::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBob = "bob@example.jp";
constexpr const char* kDate = "2026-12-14";

unsigned modeOf(const fs::path& p) {
  struct stat st{};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

std::string fileText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class KeyStoreTest : public StoreTest {
 protected:
  // Every key's hexadecimal text appears in no message the Ui was shown.
  void expectNoKeyShown(const CascadeKeys& keys) {
    for (const auto* stages : {&keys.ec, &keys.dc}) {
      for (const auto& key : *stages) {
        if (!key) continue;
        for (const std::string& text : ui.texts()) {
          EXPECT_EQ(text.find(key->keyHex.substr(0, 16)), std::string::npos) << text;
        }
      }
    }
  }

  CSQMailBoxDoc doc{settings, ui};
};

TEST_F(KeyStoreTest, NewKeysArePrivateFromCreationAndFillTheRow) {
  const mode_t old = ::umask(0);
  const CascadeKeys keys = makeCascadeKeys({KeyFamily::Serpent, KeyFamily::Mars, KeyFamily::Camellia});
  const KeyInstallOutcome outcome = installCascadeKeys(doc, ui, kBob, "Bob", keys, kDate);
  ::umask(old);
  ASSERT_EQ(outcome.result, KeyInstall::Done) << outcome.problem;

  EXPECT_EQ(modeOf(dir / "keys"), 0700u);
  EXPECT_EQ(modeOf(dir / "keys" / kBob), 0700u);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir / "keys" / kBob)) {
    names.push_back(entry.path().filename().string());
    EXPECT_EQ(modeOf(entry.path()), 0600u) << entry.path();
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"dc1.key", "dc2.key", "dc3.key", "ec1.key", "ec2.key", "ec3.key"}));

  // The files hold the keys in each tool's form: largest size, CBC where
  // there is a mode, and every key different.
  EXPECT_EQ(fileText(dir / "keys" / kBob / "ec1.key"), "2\n256\n" + keys.ec[0]->keyHex + "\n" + keys.ec[0]->ivHex + "\n");
  EXPECT_EQ(keys.ec[1]->bits, 448);
  EXPECT_EQ(keys.ec[1]->keyHex.size(), 112u);
  EXPECT_EQ(fileText(dir / "keys" / kBob / "dc3.key"), "256 " + keys.dc[2]->keyHex + "\n");
  EXPECT_NE(keys.ec[0]->keyHex, keys.dc[0]->keyHex);
  EXPECT_NE(keys.ec[0]->ivHex, keys.dc[0]->ivHex);

  ASSERT_EQ(doc.FindAddressRow(kBob), 1);
  const AddressRow& row = doc.CurrentAddressRow();
  EXPECT_EQ(row.get(kAddrName), "Bob");
  const char* programs[3][2] = {{"serpent-seal", "serpent-open"}, {"mars-seal", "mars-open"}, {"camellia-seal", "camellia-open"}};
  for (int stage = 1; stage <= 3; ++stage) {
    EXPECT_EQ(row.encProgram(stage), programs[stage - 1][0]);
    EXPECT_EQ(row.decProgram(stage), programs[stage - 1][1]);
    EXPECT_EQ(row.encKey(stage), "keys/bob@example.jp/ec" + std::to_string(stage) + ".key");
    EXPECT_EQ(row.decKey(stage), "keys/bob@example.jp/dc" + std::to_string(stage) + ".key");
  }
  EXPECT_EQ(row.encProgram(4), "");
  EXPECT_TRUE(ui.messages.empty());

  // Read back for a package: the same set.
  const LoadedKeys loaded = loadCascadeKeys(doc, kBob);
  ASSERT_TRUE(loaded.keys) << loaded.problem;
  EXPECT_EQ(*loaded.keys, keys);
}

TEST_F(KeyStoreTest, ReplacingAsksFirstAndKeepsTheOldFilesUnderTheirDate) {
  const CascadeKeys first = makeCascadeKeys({KeyFamily::Serpent, KeyFamily::Mars, KeyFamily::Camellia});
  ASSERT_EQ(installCascadeKeys(doc, ui, kBob, "Bob", first, kDate).result, KeyInstall::Done);
  const std::string oldEc1 = fileText(dir / "keys" / kBob / "ec1.key");

  // "No": nothing changes.
  const CascadeKeys second = makeCascadeKeys({KeyFamily::Camellia, KeyFamily::Camellia});
  ui.answers = {Answer::No};
  EXPECT_EQ(installCascadeKeys(doc, ui, kBob, "", second, kDate).result, KeyInstall::Declined);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].buttons, Buttons::YesNo);
  EXPECT_EQ(fileText(dir / "keys" / kBob / "ec1.key"), oldEc1);
  EXPECT_EQ(fs::exists(dir / "keys" / kBob / "ec1.key.new"), false);
  ASSERT_EQ(doc.FindAddressRow(kBob), 1);
  EXPECT_EQ(doc.CurrentAddressRow().encProgram(1), "serpent-seal");

  // "Yes": the new set takes the names, every old file is kept (stage 3 too,
  // which the new set no longer has), and the user hears where.
  ui.messages.clear();
  ui.answers = {Answer::Yes};
  const KeyInstallOutcome replaced = installCascadeKeys(doc, ui, kBob, "", second, kDate);
  ASSERT_EQ(replaced.result, KeyInstall::Done) << replaced.problem;
  EXPECT_EQ(replaced.keptFiles.size(), 6u);
  EXPECT_EQ(fileText(dir / "keys" / kBob / "ec1.2026-12-14.key"), oldEc1);
  EXPECT_EQ(modeOf(dir / "keys" / kBob / "ec1.2026-12-14.key"), 0600u);
  EXPECT_TRUE(fs::exists(dir / "keys" / kBob / "dc3.2026-12-14.key"));
  EXPECT_FALSE(fs::exists(dir / "keys" / kBob / "dc3.key"));
  EXPECT_EQ(fileText(dir / "keys" / kBob / "ec1.key"), "256 " + second.ec[0]->keyHex + "\n");
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_NE(ui.messages[1].text.find("keys/bob@example.jp/ec1.2026-12-14.key"), std::string::npos);
  ASSERT_EQ(doc.FindAddressRow(kBob), 1);
  EXPECT_EQ(doc.CurrentAddressRow().encProgram(1), "camellia-seal");
  EXPECT_EQ(doc.CurrentAddressRow().get(kAddrName), "Bob");
  EXPECT_EQ(doc.CurrentAddressRow().encProgram(3), "");
  EXPECT_EQ(doc.CurrentAddressRow().decKey(3), "");

  // A third set on the same day does not overwrite the second's kept files.
  ui.answers = {Answer::Yes};
  ASSERT_EQ(installCascadeKeys(doc, ui, kBob, "", first, kDate).result, KeyInstall::Done);
  EXPECT_EQ(fileText(dir / "keys" / kBob / "ec1.2026-12-14.key"), oldEc1);
  EXPECT_EQ(fileText(dir / "keys" / kBob / "ec1.2026-12-14-2.key"), "256 " + second.ec[0]->keyHex + "\n");
  expectNoKeyShown(first);
  expectNoKeyShown(second);
}

TEST_F(KeyStoreTest, AddressThatCannotNameAFolderMakesNothing) {
  const CascadeKeys keys = makeCascadeKeys({KeyFamily::Camellia});
  const std::vector<std::string> addresses = {"../escape", "a/b", "..", ".hidden", "", "a b", "a\\b", "x<y>", "c:x",
                                             "\xe5\xb1\xb1@example.jp", std::string(kMaxKeyAddress + 1, 'a')};
  for (const std::string& address : addresses) {
    const KeyInstallOutcome outcome = installCascadeKeys(doc, ui, address, "", keys, kDate);
    EXPECT_EQ(outcome.result, KeyInstall::Failed) << address;
    EXPECT_FALSE(outcome.problem.empty());
  }
  EXPECT_FALSE(fs::exists(dir / "keys"));
  EXPECT_TRUE(doc.ListAddressRows().empty());
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(installCascadeKeys(doc, ui, std::string(kMaxKeyAddress, 'a'), "", keys, kDate).result, KeyInstall::Done);
}

struct RowCase {
  const char* name;
  const char* program;
  const char* keyText;  // nullptr: no key file at all
};

// A row a package cannot carry is refused with a reason.
TEST_F(KeyStoreTest, RowsAPackageCannotCarryAreRefused) {
  const RowCase cases[] = {
      {"RsaStage", "rsa-seal", "64 10001 C5\n"},
      {"OpenToolInTheSealColumn", "serpent-open", "2\n256\n" "0000000000000000000000000000000000000000000000000000000000000000\n" "00000000000000000000000000000000\n"},
      {"MissingKeyFile", "serpent-seal", nullptr},
      {"KeyTooShort", "serpent-seal", "2\n256\n00\n00000000000000000000000000000000\n"},
      {"MarsPartWord", "mars-seal", "2\n200\n" "00000000000000000000000000000000000000000000000000\n" "00000000000000000000000000000000\n"},
  };
  for (const RowCase& c : cases) {
    ASSERT_EQ(doc.InsertEmptyAddressRow(), 0);
    const std::string address = std::string(c.name) + "@x";
    if (c.keyText) writeText(dir / "k.key", c.keyText);
    else fs::remove(dir / "k.key");
    ASSERT_EQ(doc.UpdateAddressFields(std::stoll(doc.NewRowId()),
                                      {{kAddrAddress, address}, {kAddrEcPrg1, c.program}, {kAddrEcKey1, "k.key"},
                                       {kAddrDcPrg1, "camellia-open"}, {kAddrDcKey1, "c.key"}}),
              0);
    writeText(dir / "c.key", "128 00112233445566778899AABBCCDDEEFF\n");
    const LoadedKeys loaded = loadCascadeKeys(doc, address);
    EXPECT_FALSE(loaded.keys) << c.name;
    EXPECT_NE(loaded.problem.find("stage 1"), std::string::npos) << c.name << ": " << loaded.problem;
  }
  // The same row with a hand-made key file of a smaller size, CR LF line
  // ends and lower-case digits is carried.
  writeText(dir / "k.key", "1\r\n128\r\n00112233445566778899aabbccddeeff\r\n00000000000000000000000000000000\r\n");
  ASSERT_EQ(doc.InsertEmptyAddressRow(), 0);
  ASSERT_EQ(doc.UpdateAddressFields(std::stoll(doc.NewRowId()), {{kAddrAddress, "hand@x"}, {kAddrEcPrg1, "./serpent-seal"},
                                                                 {kAddrEcKey1, "k.key"}, {kAddrDcPrg1, "camellia-open"},
                                                                 {kAddrDcKey1, "c.key"}}),
            0);
  const LoadedKeys hand = loadCascadeKeys(doc, "hand@x");
  ASSERT_TRUE(hand.keys) << hand.problem;
  EXPECT_EQ(hand.keys->ec[0]->mode, 1);
  EXPECT_EQ(hand.keys->ec[0]->keyHex, "00112233445566778899AABBCCDDEEFF");
}

}  // namespace
}  // namespace zuv::test
