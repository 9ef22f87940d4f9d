// A receiving start directory with a real mail store and address book, the
// real cipher tools installed as a user installs them, and messages sealed
// the way the send path seals them (bitmap chain for the body, the
// encryption cascade for each attachment, the X-Mailer marker) in a second,
// sending start directory.
//
// Each tool is reached through a launcher of the tool's own name in the start
// directory, which notes "<tool> <key file>" in tool-runs.log and then hands
// over to the built tool; so a test sees which tools ran, in which order.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/mail_store.h"
#include "core/start_up.h"
#include "crypt/cipher_cascade.h"
#include "mime/message_builder.h"
#include "platform/local_encoding.h"
#include "support/recording_ui.h"
#include "support/start_dir.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace zuv::test {

namespace fs = std::filesystem;

inline std::string sj(const std::string& utf8) { return localFromUtf8(utf8); }
inline std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

inline constexpr const char* kAliceText = "Alice <alice@example.jp>";
inline constexpr const char* kBobText = "Bob <bob@example.jp>";
inline constexpr const char* kAttachmentName = "report.bin";
inline constexpr const char* kFineMarker = "X-Mailer: ZUV-BmpMail-Ver.1\r\n";
inline constexpr const char* kDummy = "This mail is encrypted.\r\n";
inline constexpr const char* kDecryptFailed = "復号化に失敗しました。\n\n アドレス帳の登録内容を確認してください。";

// Three tool families, each with its key file. The sender's encryption
// stages 1, 3 and 5 use the seal tools; the matching decryption stages the
// open tools with the same key files.
struct ToolPair {
  const char* seal;
  const char* open;
  const char* keyFile;
  const char* keyText;
};
inline const ToolPair kTools[] = {
    {"serpent-seal", "serpent-open", "serpent.key",
     "2\n256\n00112233445566778899AABBCCDDEEFF0123456789ABCDEF0F1E2D3C4B5A6978\n"
     "000102030405060708090A0B0C0D0E0F\n"},
    {"camellia-seal", "camellia-open", "camellia.key",
     "192 8899AABBCCDDEEFF0011223344556677F0E1D2C3B4A59687\n"},
    {"mars-seal", "mars-open", "mars.key",
     "1\n128\nFEDCBA98765432100123456789ABCDEF\n00000000000000000000000000000000\n"},
};
inline constexpr int kToolStages[] = {1, 3, 5};

inline StageList sealStages() {
  StageList stages;
  for (std::size_t i = 0; i < std::size(kTools); ++i) {
    stages[static_cast<std::size_t>(kToolStages[i] - 1)] = {kTools[i].seal, kTools[i].keyFile};
  }
  return stages;
}

// The decryption order of the open tools, as tool-runs.log notes it.
inline std::vector<std::string> openRuns() {
  std::vector<std::string> runs;
  for (std::size_t i = std::size(kTools); i-- > 0;) runs.push_back(std::string(kTools[i].open) + " " + kTools[i].keyFile);
  return runs;
}

// The decryption stages that undo sealStages().
inline StageList openStages() {
  StageList stages;
  for (std::size_t i = 0; i < std::size(kTools); ++i) {
    stages[static_cast<std::size_t>(kToolStages[i] - 1)] = {kTools[i].open, kTools[i].keyFile};
  }
  return stages;
}

// A row that does not fit: its last tool (stage 1) finds no key file and
// writes nothing.
inline StageList lostKeyStages() {
  StageList stages = openStages();
  stages[0].keyFile = "lost.key";
  return stages;
}

// Launchers and key files in `dir`.
inline void installTools(const fs::path& dir) {
  for (const ToolPair& tool : kTools) {
    writeText(dir / tool.keyFile, tool.keyText);
    for (const char* name : {tool.seal, tool.open}) {
      writeText(dir / name, std::string("#!/bin/sh\necho \"") + name + " $1\" >> tool-runs.log\nexec '" +
                                binPath(name).string() + "' \"$@\"\n");
      fs::permissions(dir / name, fs::perms::owner_all);
    }
  }
}

// The folders of an installation (what `zuv init` makes).
inline void makeStartFolders(const fs::path& dir) {
  for (const char* folder : {"mailbox", "address", "messid", "temp"}) fs::create_directories(dir / folder);
  for (int i = 0; i <= 5; ++i) {
    fs::create_directories(dir / "ecws" / ("ec" + std::to_string(i)));
    fs::create_directories(dir / "dcws" / ("dc" + std::to_string(i)));
  }
}

// A message sealed by the sender, and what went into it.
struct SealedMessage {
  std::string raw;       // the message as it arrives
  Bytes body;            // contents.txt: what the decrypted display shows
  Bytes attachment;      // the attachment before encryption
  Bytes cipherAttachment;  // the attachment as it travels
  Bytes cipherBody;        // mdata05.bmp as it travels
};

class DisplayFixture : public ::testing::Test {
 protected:
  DisplayFixture() {
    makeStartFolders(start.path());
    installTools(start.path());
    makeStartFolders(sender.path());
    installTools(sender.path());
    loadSettings(settings, ui);
    doc = std::make_unique<CSQMailBoxDoc>(settings, ui);
    EXPECT_TRUE(doc->IsMailOpen() && doc->IsAddressBookOpen());
  }

  // Seals `body` and one attachment in the sender's start directory and
  // builds the message with `marker` (a whole header line, or empty).
  SealedMessage seal(const std::string& marker, const StageList& stages = sealStages()) {
    SealedMessage sealed;
    const std::string body = sj("拝啓 ボブ様\r\n暗号の本文です。\r\n") + std::string("\0binary\xFF tail\r\n", 15);
    sealed.body.assign(body.begin(), body.end());
    sealed.attachment = patternBytes(5000, 7);

    ScopedStartDir enter(sender.path());
    RecordingUi sendUi;
    AppSettings sendSettings;
    CipherCascade cascade(sendSettings, sendUi);
    for (int k = 1; k <= 5; ++k) fs::remove(sender / ("mdata0" + std::to_string(k) + ".bmp"));
    writeFile(sender / "contents.txt", sealed.body);
    writeText(sender / "dummy.txt", kDummy);
    writeFile(sender / kAttachmentName, sealed.attachment);
    EXPECT_GE(cascade.RunBitmapChain(stages).score, 10);
    sealed.cipherBody = readFile(sender / "mdata05.bmp");
    const std::optional<std::string> cipher = cascade.EncryptFile(stages, kAttachmentName, kAttachmentName);
    EXPECT_TRUE(cipher.has_value());
    if (cipher) sealed.cipherAttachment = readFile(sender / "ecws/ec5" / kAttachmentName);

    OutgoingMessage message;
    message.from = kAliceText;
    message.to = kBobText;
    message.subject = "sealed";
    message.bodyFile = "dummy.txt";
    message.attachments = {std::string(".\\ecws\\ec5\\") + kAttachmentName, "mdata05.bmp"};
    message.markerLine = marker;
    sealed.raw = BuildMessage(message, "bob@example.jp", sendUi).text;
    EXPECT_FALSE(sealed.raw.empty());
    EXPECT_EQ(sendUi.texts(), std::vector<std::string>{});
    cascade.EmptyEncryptionFolders();
    return sealed;
  }

  // A new address-book row whose decryption stages are `stages`; its id.
  std::string addRow(const std::string& address, const StageList& stages) {
    EXPECT_EQ(doc->InsertEmptyAddressRow(), 0);
    const std::string id = doc->NewRowId();
    setRow(id, address, stages);
    return id;
  }
  void setRow(const std::string& id, const std::string& address, const StageList& stages) {
    AddressRow row;
    row.set(kAddrId, id);
    row.set(kAddrAddress, address);
    for (int k = 1; k <= kCipherStages; ++k) {
      row.set(kAddrDcPrg1 + 2 * (k - 1), stages[static_cast<std::size_t>(k - 1)].program);
      row.set(kAddrDcKey1 + 2 * (k - 1), stages[static_cast<std::size_t>(k - 1)].keyFile);
    }
    ASSERT_EQ(doc->UpdateAddressRow(row), 0);
  }

  // Stores `raw` in mailbox folder `folder` with the row's From and To, and
  // returns its id.
  std::int64_t store(const std::string& raw, int folder, const std::string& from = kAliceText,
                     const std::string& to = kBobText) {
    writeText(start / "incoming.eml", raw);
    doc->SetPending(MailColumn::AddressFrom, from);
    doc->SetPending(MailColumn::AddressTo, to);
    doc->SetPending(MailColumn::State, std::to_string(folder));
    EXPECT_EQ(doc->StoreMessage("incoming.eml"), 0);
    fs::remove(start / "incoming.eml");
    std::int64_t id = 0;
    for (const MailListRow& row : doc->ListFolder(folder)) id = std::max(id, row.id);
    return id;
  }

  // The tools run since the last call, in order.
  std::vector<std::string> toolRuns() {
    std::vector<std::string> runs;
    std::ifstream in(start / "tool-runs.log");
    for (std::string line; std::getline(in, line);) runs.push_back(line);
    in.close();
    fs::remove(start / "tool-runs.log");
    return runs;
  }

  // Files left in the working folders.
  std::vector<std::string> workingFiles() const {
    std::vector<std::string> files;
    for (const char* folder : {"ecws", "dcws"}) {
      for (const auto& entry : fs::recursive_directory_iterator(start / folder)) {
        if (!entry.is_directory()) files.push_back(fs::relative(entry.path(), start.path()).string());
      }
    }
    return files;
  }

  Bytes bodyFile() const { return readFile(start / "temp/bodydata.txt"); }

  TempDir start;
  TempDir sender;
  ScopedStartDir enter{start.path()};
  AppSettings settings;
  RecordingUi ui;
  std::unique_ptr<CSQMailBoxDoc> doc;
};

}  // namespace zuv::test
