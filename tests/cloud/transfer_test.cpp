// The encrypt/decrypt work and the four zuv commands over a real address
// book and a real two-stage cascade (Serpent, then Camellia, with key files).
#include <gtest/gtest.h>

#include <memory>

#include "cloud/cloud_transfer.h"
#include "cloud/container.h"
#include "cloud/selection.h"
#include "cloud_fixture.h"
#include "core/mail_store.h"
#include "crypt/cipher_cascade.h"
#include "platform/local_encoding.h"
#include "platform/paths.h"
#include "support/recording_ui.h"
#include "support/start_dir.h"
#include "support/tool_run.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// The four cipher tools are linked into the start directory so that a stage's program name
// resolves there; only the Serpent and Camellia pairs are used here.
const char* const kTools[] = {"serpent-seal", "serpent-open", "camellia-seal", "camellia-open"};
const std::string kPartner = "Partner <partner@example.com>";

class TransferTest : public testing::Test {
 protected:
  // The loop runs from 0 to kCipherStages inclusive, so each direction gets kCipherStages + 1
  // stage folders, ec0 onward and dc0 onward.
  TransferTest() {
    for (int k = 0; k <= kCipherStages; ++k) {
      fs::create_directories(dir / ("ecws/ec" + std::to_string(k)));
      fs::create_directories(dir / ("dcws/dc" + std::to_string(k)));
    }
    for (const char* folder : {"mailbox", "address", "messid", "temp", "WebEncrypt", "WebDecrypt"})
      fs::create_directory(dir / folder);
    // Each tool is a symlink to the built binary rather than a copy, so the test always runs the
    // current build.
    for (const char* tool : kTools) fs::create_symlink(test::binPath(tool), dir / tool);
    test::writeText(dir / "serpent.key", "2\n128\n000102030405060708090A0B0C0D0E0F\n0F0E0D0C0B0A09080706050403020100\n");
    test::writeText(dir / "cam.key", "256 0123456789ABCDEFFEDCBA987654321000112233445566778899AABBCCDDEEFF\n");
    // The database paths are given in the backslash form relative to the start directory, which
    // the ScopedStartDir member has already entered.
    settings.addressDbPath = ".\\address\\SQaddr.db";
    settings.mailDbPath = ".\\mailbox\\sqmail.db";
    settings.messageIdDbPath = ".\\messid\\sqmessid.db";
    // The document is built only after the three database paths are set, because it takes the
    // settings at construction.
    doc = std::make_unique<CSQMailBoxDoc>(settings, ui);
    // Every row gets the same encryption stages from addRow; only the decryption stages differ
    // between the two correspondents.
    addRow("partner@example.com", {"serpent-open", "serpent.key", "camellia-open", "cam.key"});
    // Someone whose cascade lacks the Serpent stage: what it makes of the
    // partner's files is still Serpent ciphertext.
    addRow("wrong@example.com", {"", "", "camellia-open", "cam.key"});
    makeTree();
  }

  void addRow(const std::string& address, const std::vector<std::string>& decryption) {
    // A new row must be inserted empty first, and the filled row then replaces it through
    // UpdateAddressRow; a non-zero status from either step stops the fixture.
    ASSERT_EQ(doc->InsertEmptyAddressRow(), 0);
    AddressRow row;
    row.set(kAddrId, doc->NewRowId());
    row.set(kAddrAddress, address);
    const char* encryption[] = {"serpent-seal", "serpent.key", "camellia-seal", "cam.key"};
    // Program and key columns alternate from kAddrEcPrg1 and kAddrDcPrg1, so i = 0..3 fills
    // program 1, key 1, program 2 and key 2. Later stages stay unset.
    for (int i = 0; i < 4; ++i) {
      row.set(kAddrEcPrg1 + i, encryption[i]);
      row.set(kAddrDcPrg1 + i, decryption[static_cast<std::size_t>(i)]);
    }
    ASSERT_EQ(doc->UpdateAddressRow(row), 0);
  }

  // A tree with Japanese names, an empty file and folder, and files on both
  // sides of 256 bytes; `expected` is what unpacking must give back.
  void makeTree() {
    // 空 is left empty on purpose, to check that an empty folder survives packing and unpacking.
    fs::create_directories(dir / "tree" / "資料" / "空");
    test::writeFile(dir / "tree" / "表.txt", test::patternBytes(200, 1));
    test::writeFile(dir / "tree" / "資料" / "ソース.bin", test::patternBytes(70000, 2));
    test::writeFile(dir / "tree" / "none.txt", {});
    expected = test::snapshot(dir / "tree");
    // The empty file is removed from the expected snapshot, so unpacking must not give it back.
    // The container count of 2 in the round trip agrees with this.
    expected.erase("none.txt");
  }

  CloudSelection selection(std::vector<std::string> paths, const std::string& address = kPartner) const {
    // An empty output folder string selects the default WebEncrypt or WebDecrypt folder, as the
    // written paths in the tests show.
    return {std::move(paths), "", address};
  }

  std::vector<std::string> encryptTree() {
    // Dropping "tree" and accepting the list yields the folder paths that EncryptForUpload packs
    // into one tree.zuv.
    PackedFolderList list(ui);
    list.Drop({"tree"});
    const auto result = EncryptForUpload(*doc, cascade, selection(list.Accept()), CloudKind::Folders, ui);
    EXPECT_EQ(result.outcome, TransferOutcome::Done);
    return result.written;
  }

  test::TempDir dir;
  test::ScopedStartDir enter{dir.path()};
  AppSettings settings;
  RecordingUi ui;
  std::unique_ptr<CSQMailBoxDoc> doc;
  CipherCascade cascade{settings, ui, dir.path()};
  test::Tree expected;
};

TEST_F(TransferTest, FolderRoundTripThroughTheCascade) {
  const auto written = encryptTree();
  // Written paths come back in backslash form, relative to the start directory.
  EXPECT_EQ(written, std::vector<std::string>{"WebEncrypt\\tree.zuv"});
  // Only the encrypted copy remains; the container and stage files are gone.
  EXPECT_FALSE(fs::exists(dir / "tree" / "tree.zuv"));
  // None of the encryption stage folders may keep a tree.zuv once the run is done.
  for (int k = 0; k <= kCipherStages; ++k) EXPECT_FALSE(fs::exists(dir / ("ecws/ec" + std::to_string(k)) / "tree.zuv"));
  const Bytes sealed = test::readFile(dir / "WebEncrypt" / "tree.zuv");
  EXPECT_EQ(std::string(sealed.begin(), sealed.end()).find("PassWord:Marigold"), std::string::npos);

  const auto result = DecryptForDownload(*doc, cascade, selection(written), CloudKind::Folders, ui);
  EXPECT_EQ(result.outcome, TransferOutcome::Done);
  EXPECT_EQ(result.written, std::vector<std::string>{"WebDecrypt\\tree.zuv"});
  EXPECT_EQ(test::snapshot(dir / "WebDecrypt" / "tree"), expected);
  EXPECT_EQ(test::readContainer(dir / "WebDecrypt" / "tree.zuv").files, 2u);
  // The streamed message is evaluated only when the check fails, so indexing messages[0] is
  // reached only when it is non-empty.
  EXPECT_TRUE(ui.messages.empty()) << utf8FromLocal(ui.messages[0].text);
}

TEST_F(TransferTest, FilesKeepTheirNames) {
  // Paths handed to the transfer functions are in the local encoding. nativePath converts them
  // back for disk access.
  const std::string report = localFromUtf8("tree\\報告.bin");
  test::writeFile(dir / nativePath(report), test::patternBytes(3000, 7));
  const auto sealed = EncryptForUpload(*doc, cascade, selection({localFromUtf8("tree\\表.txt"), report}), CloudKind::Files, ui);
  ASSERT_EQ(sealed.outcome, TransferOutcome::Done) << (sealed.failed.empty() ? "" : utf8FromLocal(sealed.failed[0]));
  // With CloudKind::Files each output keeps only its base name, so tree\表.txt becomes
  // WebEncrypt\表.txt.
  EXPECT_EQ(sealed.written, (std::vector<std::string>{localFromUtf8("WebEncrypt\\表.txt"), localFromUtf8("WebEncrypt\\報告.bin")}));
  // Comparing with the original shows the cascade actually changed the bytes and did not merely
  // copy them.
  EXPECT_NE(test::readFile(dir / "WebEncrypt" / "表.txt"), test::readFile(dir / "tree" / "表.txt"));

  const auto opened = DecryptForDownload(*doc, cascade, selection(sealed.written), CloudKind::Files, ui);
  ASSERT_EQ(opened.outcome, TransferOutcome::Done);
  EXPECT_EQ(test::readFile(dir / "WebDecrypt" / "表.txt"), test::readFile(dir / "tree" / "表.txt"));
  EXPECT_EQ(test::readFile(dir / "WebDecrypt" / "報告.bin"), test::readFile(dir / "tree" / "報告.bin"));
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(TransferTest, WrongCorrespondentShowsTheFormatLineMessage) {
  // The wrong row has no Serpent decryption stage, so the container it produces is still Serpent
  // ciphertext. Unpacking it then fails with the format message and the outcome Incomplete.
  const auto written = encryptTree();
  const auto result =
      DecryptForDownload(*doc, cascade, selection(written, "wrong@example.com"), CloudKind::Folders, ui);
  EXPECT_EQ(result.outcome, TransferOutcome::Incomplete);
  EXPECT_EQ(ui.texts(), std::vector<std::string>{localFromUtf8("データ規格が異なります。\n\nWebDecrypt\\tree.zuv\n\n の処理を中止します。")});
  // The single entry is the undecodable container. No tree folder was unpacked.
  EXPECT_EQ(test::snapshot(dir / "WebDecrypt").size(), 1u);  // the decrypted container only
}

TEST_F(TransferTest, WorkThatCannotStart) {
  const struct {
    const char* name;
    bool encrypt;
    CloudKind kind;
    CloudSelection selection;
    const char* text;
    TransferOutcome outcome;
  } cases[] = {
      {"NoFiles", true, CloudKind::Files, {{}, "", kPartner}, "暗号化するファイルが選択されていません。",
       TransferOutcome::NothingSelected},
      {"NoFolders", true, CloudKind::Folders, {{}, "", kPartner}, "暗号化するフォルダが選択されていません。",
       TransferOutcome::NothingSelected},
      {"NothingToDecrypt", false, CloudKind::Folders, {{}, "", kPartner}, "復号化するファイルが選択されていません。",
       TransferOutcome::NothingSelected},
      {"UnknownRecipient", true, CloudKind::Folders, {{"c.zuv"}, "", "nobody@example.com"},
       "受信者のアドレスに誤りがあります。\n暗号化ソフトが利用できません。", TransferOutcome::UnknownAddress},
      {"UnknownSender", false, CloudKind::Files, {{"c.zuv"}, "", "nobody@example.com"},
       "送信者のアドレスに誤りがあります。\n復号化ソフトが利用できません。", TransferOutcome::UnknownAddress},
      {"MissingOutputFolder", true, CloudKind::Files, {{"c.zuv"}, "missing", kPartner},
       "出力フォルダがありません。\nmissing", TransferOutcome::NoOutputFolder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The container is rewritten on every case because a previous case may have consumed it.
    test::writeText(dir / "c.zuv", "container");
    // A fresh RecordingUi per case means texts() holds only that case's message.
    RecordingUi shown;
    const auto result = c.encrypt ? EncryptForUpload(*doc, cascade, c.selection, c.kind, shown)
                                  : DecryptForDownload(*doc, cascade, c.selection, c.kind, shown);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(shown.texts(), std::vector<std::string>{localFromUtf8(c.text)});
    EXPECT_TRUE(result.written.empty());
    // The folder command gives its containers up even when nothing ran.
    EXPECT_EQ(fs::exists(dir / "c.zuv"), !(c.encrypt && c.kind == CloudKind::Folders && !c.selection.paths.empty()));
  }
  // No case may leave output behind in either transfer folder.
  EXPECT_TRUE(test::snapshot(dir / "WebEncrypt").empty());
  EXPECT_TRUE(test::snapshot(dir / "WebDecrypt").empty());
}

TEST_F(TransferTest, TheFourCommands) {
  // The zuv binary runs with dir as its working folder. Status 0 means success and 1 means a
  // refused or failed command, with the message on stderr.
  const auto zuv = [&](std::vector<std::string> args) { return test::runTool(test::binPath("zuv"), args, dir.path()); };
  fs::create_directory(dir / "sealed");
  fs::create_directory(dir / "opened");

  // A bare address is accepted here, while the files commands below use the display-name form in
  // kPartner.
  auto run = zuv({"encrypt-folder", "--to", "partner@example.com", "tree"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(fs::exists(dir / "tree" / "tree.zuv"));
  run = zuv({"decrypt-folder", "--from", "partner@example.com", "WebEncrypt/tree.zuv"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(test::snapshot(dir / "WebDecrypt" / "tree"), expected);

  // The tree is there now: without --yes the question is answered Cancel.
  run = zuv({"decrypt-folder", "--from", "partner@example.com", "WebEncrypt/tree.zuv"});
  // A second decrypt finds WebDecrypt/tree already present. With no --yes the overwrite question
  // is answered Cancel, so the command fails.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("フォルダはすでに存在します。上書きしますか？"), std::string::npos) << run.err;
  run = zuv({"decrypt-folder", "--from", "partner@example.com", "WebEncrypt/tree.zuv", "--yes"});
  EXPECT_EQ(run.status, 0) << run.err;
  // A plain file that is not a container is rejected with the file-type message.
  run = zuv({"decrypt-folder", "--from", "partner@example.com", "tree/表.txt"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("ファイルの種類が異なります。"), std::string::npos) << run.err;

  // --out names an existing folder. Files from different source folders land side by side under
  // their base names.
  run = zuv({"encrypt-files", "--to", kPartner, "--out", "sealed", "tree/表.txt", "tree/資料/ソース.bin"});
  ASSERT_EQ(run.status, 0) << run.err;
  run = zuv({"decrypt-files", "--from", kPartner, "--out", "opened", "sealed/表.txt", "sealed/ソース.bin"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(test::readFile(dir / "opened" / "表.txt"), test::readFile(dir / "tree" / "表.txt"));
  EXPECT_EQ(test::readFile(dir / "opened" / "ソース.bin"), test::readFile(dir / "tree" / "資料" / "ソース.bin"));

  // A --out folder that does not exist is refused before any decryption runs.
  run = zuv({"decrypt-files", "--from", kPartner, "--out", "nowhere", "sealed/表.txt"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("出力フォルダがありません。"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace zuv
