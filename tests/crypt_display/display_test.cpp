// ShowMail, ShowAsEncrypted, SaveAttachment and SaveAttachmentAsIs over
// messages sealed by the real cipher tools and stored in a real mailbox.
#include <gtest/gtest.h>

#include <set>

#include "crypt/encrypted_display.h"
#include "display_fixture.h"
#include "mime/plain_display.h"

namespace zuv::test {
namespace {

constexpr const char* kSaveQuestion = "保存しますか？ \n mdata05.bmp 以外の名前をつけて下さい。";
constexpr const char* kAsIsQuestion = "保存しますか？ \n復号化せずに保存されます。";
constexpr const char* kUnknownSender = "送信者のアドレスに誤りがあります。\n復号化ソフトが利用できません。";

bool isPrivate(const fs::path& file) {
  return (fs::status(file).permissions() & (fs::perms::group_all | fs::perms::others_all)) == fs::perms::none;
}

class Display : public DisplayFixture {
 protected:
  // What a click on the row of message `id` shows.
  std::optional<std::string> show(std::int64_t id, bool asEncrypted = false) {
    EXPECT_EQ(WriteMessageFile(*doc, id), 0);
    DisplayContext context(message, *doc, settings, ui);
    EXPECT_TRUE(SelectStoredMessage(context, id));
    return asEncrypted ? ShowAsEncrypted(context) : ShowMail(context);
  }

  // One of the attachment list's save commands on part `part`, the save
  // dialog answered with `target` (nothing: Cancel).
  SaveOutcome save(std::int64_t id, int part, bool asIs,
                   const std::optional<std::string>& target = std::string("saved.out")) {
    EXPECT_EQ(WriteMessageFile(*doc, id), 0);
    EXPECT_EQ(message.LoadMessage(kMimeDataFile), 1);
    DisplayContext context(message, *doc, settings, ui);
    EXPECT_TRUE(SelectStoredMessage(context, id));
    ui.files.push_back(target);
    return asIs ? SaveAttachmentAsIs(context, part) : SaveAttachment(context, part);
  }

  // Every file under the start directory, the tool log aside.
  std::set<std::string> allFiles() const {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(start.path())) {
      if (!entry.is_directory() && entry.path().filename() != "tool-runs.log") {
        files.insert(fs::relative(entry.path(), start.path()).string());
      }
    }
    return files;
  }

  CMailMessage message{ui};
};

// A received message is decrypted with the sender's row, a sent one with
// the recipient's: the other row does not fit and would fail.
struct FolderCase {
  const char* name;
  int folder;
};

class CorrespondentRow : public Display, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(CorrespondentRow, UndoesTheSendersStagesInReverse) {
  const int folder = GetParam().folder;
  addRow("alice@example.jp", folder == kStateInbox ? openStages() : lostKeyStages());
  addRow("bob@example.jp", folder == kStateSent ? openStages() : lostKeyStages());
  const SealedMessage sealed = seal(kFineMarker);
  const std::int64_t id = store(sealed.raw, folder);

  EXPECT_EQ(show(id), std::optional<std::string>(kBodyTextFile));
  EXPECT_TRUE(bodyFile() == sealed.body);
  EXPECT_TRUE(isPrivate(start / "temp/bodydata.txt"));
  EXPECT_EQ(toolRuns(), openRuns());
  EXPECT_EQ(ui.texts(), std::vector<std::string>{});
  EXPECT_EQ(workingFiles(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Folders, CorrespondentRow,
                         ::testing::Values(FolderCase{"Inbox", kStateInbox}, FolderCase{"Sent", kStateSent}),
                         [](const auto& info) { return std::string(info.param.name); });

// Which messages count as encrypted, and what each display then shows.
struct MarkerCase {
  const char* name;
  const char* marker;
  bool asEncrypted;
  int showDummy;
  bool decrypts;
};

const MarkerCase kMarkerCases[] = {
    {"FineMarker", "X-Mailer: ZUV-BmpMail-Ver.1\r\n", false, 0, true},
    {"MiddleMarker", "X-Mailer: ZUV-BmpMail\r\n", false, 0, true},
    {"MarkerCutShort", "X-Mailer: ZUV-BmpMai\r\n", false, 0, false},
    {"MarkerInOtherCase", "X-Mailer: zuv-bmpmail\r\n", false, 0, false},
    {"NoXMailer", "", false, 0, false},
    {"ReplacedXMailerShownAsEncrypted", "X-Mailer: Web Mail 2.0\r\n", true, 0, true},
    {"NoXMailerShownAsEncrypted", "", true, 0, true},
    {"DummyShownInsteadOfDecrypting", "X-Mailer: ZUV-BmpMail-Ver.1\r\n", false, 1, false},
    {"DummyShownEvenAsEncrypted", "X-Mailer: Web Mail 2.0\r\n", true, 1, false},
};

class Marker : public Display, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(Marker, DecidesBetweenDecryptionAndTheVisibleText) {
  const MarkerCase& c = GetParam();
  addRow("alice@example.jp", openStages());
  settings.showDummy = c.showDummy;
  const SealedMessage sealed = seal(c.marker);
  const std::int64_t id = store(sealed.raw, kStateInbox);

  EXPECT_EQ(show(id, c.asEncrypted), std::optional<std::string>(kBodyTextFile));
  if (c.decrypts) {
    EXPECT_TRUE(bodyFile() == sealed.body);
    EXPECT_EQ(toolRuns(), openRuns());
  } else {
    // Shown as sent, without the line break of the delimiter after it.
    EXPECT_EQ(BodyFileUtf8(text(bodyFile())), kDummy);
    EXPECT_EQ(toolRuns(), std::vector<std::string>{});
  }
  EXPECT_EQ(ui.texts(), std::vector<std::string>{});
  EXPECT_EQ(workingFiles(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, Marker, ::testing::ValuesIn(kMarkerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Display, EncryptedMessageWithoutItsCipherPartSaysSo) {
  addRow("alice@example.jp", openStages());
  std::string raw = seal(kFineMarker).raw;
  // Only the exact name counts.
  for (std::size_t at; (at = raw.find("mdata05.bmp")) != std::string::npos;) raw.replace(at, 11, "mdata05.BMP");
  const std::int64_t id = store(raw, kStateInbox);

  EXPECT_EQ(show(id), std::nullopt);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, sj("暗号化されたデータ(mdata05.bmp)が \nありません。"));
  EXPECT_EQ(ui.messages[0].buttons, Buttons::Ok);
  EXPECT_EQ(toolRuns(), std::vector<std::string>{});
}

// A sender without a row has nothing to decrypt with: the cipher text is
// neither shown nor saved as if it were the message. "x <>" names nobody,
// not the row whose address was left empty.
TEST_F(Display, CorrespondentWithoutRowIsToldAndNothingIsShown) {
  addRow("carol@example.jp", openStages());
  addRow("", openStages());
  const SealedMessage sealed = seal(kFineMarker);
  for (const std::string from : {kAliceText, "Alice <>"}) {
    SCOPED_TRACE(from);
    const std::int64_t id = store(sealed.raw, kStateInbox, from);
    writeText(start / "temp/bodydata.txt", "the previous message's body");
    writeText(start / "saved.out", "an earlier save");
    ui.messages.clear();

    EXPECT_EQ(show(id), std::nullopt);
    EXPECT_FALSE(fs::exists(start / "temp/bodydata.txt"));
    EXPECT_EQ(save(id, 1, false), SaveOutcome::Failed);
    EXPECT_EQ(text(readFile(start / "saved.out")), "an earlier save");
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{sj(kUnknownSender), sj(kSaveQuestion), sj(kUnknownSender)}));
    EXPECT_EQ(toolRuns(), std::vector<std::string>{});
    EXPECT_EQ(workingFiles(), std::vector<std::string>{});
  }
}

TEST_F(Display, GroupModeDecryptsWithTheGroupProgramOnly) {
  addRow("alice@example.jp", lostKeyStages());
  settings.groupMode = 1;
  settings.groupDecProgram = kTools[1].open;
  settings.groupDecKey = kTools[1].keyFile;
  StageList group;
  group[0] = {kTools[1].seal, kTools[1].keyFile};
  const SealedMessage sealed = seal(kFineMarker, group);
  const std::int64_t id = store(sealed.raw, kStateInbox);

  EXPECT_EQ(show(id), std::optional<std::string>(kBodyTextFile));
  EXPECT_TRUE(bodyFile() == sealed.body);
  EXPECT_EQ(toolRuns(), std::vector<std::string>{std::string(kTools[1].open) + " " + kTools[1].keyFile});
}

// A decryption without result never leaves the earlier display's body or an
// old save target to pass for its own.
TEST_F(Display, FailedDecryptionLeavesNoStaleFile) {
  const std::string alice = addRow("alice@example.jp", openStages());
  const SealedMessage sealed = seal(kFineMarker);
  const std::int64_t id = store(sealed.raw, kStateInbox);
  ASSERT_EQ(show(id), std::optional<std::string>(kBodyTextFile));
  ASSERT_TRUE(bodyFile() == sealed.body);
  toolRuns();

  setRow(alice, "alice@example.jp", lostKeyStages());
  EXPECT_EQ(show(id), std::nullopt);
  EXPECT_FALSE(fs::exists(start / "temp/bodydata.txt"));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, sj(kDecryptFailed));
  EXPECT_EQ(ui.messages[0].buttons, Buttons::Ok);
  EXPECT_EQ(workingFiles(), std::vector<std::string>{});

  // The user's file keeps what it held: the result would only have replaced
  // it once complete.
  ui.messages.clear();
  writeText(start / "saved.out", "an earlier save");
  EXPECT_EQ(save(id, 1, false), SaveOutcome::Failed);
  EXPECT_EQ(text(readFile(start / "saved.out")), "an earlier save");
  for (const auto& entry : fs::directory_iterator(start.path()))
    EXPECT_EQ(entry.path().filename().string().rfind(".zuv-save", 0), std::string::npos) << entry.path();
  EXPECT_EQ(ui.texts(), (std::vector<std::string>{sj(kSaveQuestion), sj(kDecryptFailed)}));
  EXPECT_EQ(workingFiles(), std::vector<std::string>{});
}

// The two save commands on each part of an encrypted message.
struct SaveCase {
  const char* name;
  int part;  // 0 visible text, 1 the attachment, 2 mdata05.bmp
  bool asIs;
  enum { Dummy, Attachment, CipherAttachment, Body } saved;
};

const SaveCase kSaveCases[] = {
    {"VisibleTextNeverDecrypted", 0, false, SaveCase::Dummy},
    {"AttachmentDecrypted", 1, false, SaveCase::Attachment},
    {"CipherBodyDecrypted", 2, false, SaveCase::Body},
    {"AttachmentAsIs", 1, true, SaveCase::CipherAttachment},
    {"VisibleTextAsIs", 0, true, SaveCase::Dummy},
};

class SaveEncrypted : public Display, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveEncrypted, WritesWhatThePartHolds) {
  const SaveCase& c = GetParam();
  addRow("alice@example.jp", openStages());
  const SealedMessage sealed = seal(kFineMarker);
  const std::int64_t id = store(sealed.raw, kStateInbox);
  writeText(start / "saved.out", "an earlier file, longer than the visible text of the message");

  EXPECT_EQ(save(id, c.part, c.asIs), SaveOutcome::Saved);
  const Bytes saved = readFile(start / "saved.out");
  const bool decrypts = c.saved == SaveCase::Attachment || c.saved == SaveCase::Body;
  switch (c.saved) {
    case SaveCase::Dummy:
      EXPECT_EQ(text(saved), kDummy);
      break;
    case SaveCase::Attachment:
      EXPECT_TRUE(saved == sealed.attachment);
      EXPECT_TRUE(isPrivate(start / "saved.out"));
      break;
    case SaveCase::CipherAttachment:
      EXPECT_TRUE(saved == sealed.cipherAttachment);
      break;
    case SaveCase::Body:
      EXPECT_TRUE(saved == sealed.body);
      break;
  }
  EXPECT_EQ(toolRuns(), decrypts ? openRuns() : std::vector<std::string>{});
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, sj(c.asIs ? kAsIsQuestion : kSaveQuestion));
  EXPECT_EQ(ui.messages[0].buttons, Buttons::YesNo);
  ASSERT_EQ(ui.fileChoices.size(), 1u);
  EXPECT_TRUE(ui.fileChoices[0].save);
  EXPECT_EQ(ui.fileChoices[0].defaultName, message.GetPartFileName(c.part));
  EXPECT_EQ(ui.fileChoices[0].defaultExtension, "");
  EXPECT_EQ(workingFiles(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Parts, SaveEncrypted, ::testing::ValuesIn(kSaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Display, DeclinedOrCancelledSaveWritesNothing) {
  addRow("alice@example.jp", openStages());
  const std::int64_t id = store(seal(kFineMarker).raw, kStateInbox);
  for (const bool asIs : {false, true}) {
    SCOPED_TRACE(asIs ? "as is" : "decrypted");
    ui.fileChoices.clear();
    ui.answers = {Answer::No};
    EXPECT_EQ(save(id, 1, asIs), SaveOutcome::Declined);
    EXPECT_TRUE(ui.fileChoices.empty());
    ui.files.clear();
    ui.answers = {Answer::Yes};
    EXPECT_EQ(save(id, 1, asIs, std::nullopt), SaveOutcome::Cancelled);
    EXPECT_EQ(ui.fileChoices.size(), 1u);
    EXPECT_FALSE(fs::exists(start / "saved.out"));
    EXPECT_EQ(toolRuns(), std::vector<std::string>{});
    EXPECT_EQ(workingFiles(), std::vector<std::string>{});
  }
}

// A part name from the mail is a work name and a proposed file name, never
// a path: whatever it says, only the chosen file appears.
TEST_F(Display, HostilePartNameStaysInsideTheWorkingFolders) {
  addRow("alice@example.jp", openStages());
  const SealedMessage sealed = seal(kFineMarker);
  // A name longer than the file system takes is cut, not a reason to fail.
  const std::vector<std::string> names{"../x", "..", "../../escape.bin", "/tmp/zuv-absolute.bin",
                                       std::string(300, 'n') + ".pdf"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::string raw = sealed.raw;
    for (std::size_t at; (at = raw.find(kAttachmentName)) != std::string::npos;) {
      raw.replace(at, std::string(kAttachmentName).size(), name);
    }
    const std::int64_t id = store(raw, kStateInbox);
    fs::remove(start / "saved.out");
    std::set<std::string> expected = allFiles();
    expected.insert({"saved.out", "temp/mimedata.txt"});

    EXPECT_EQ(save(id, 1, false), SaveOutcome::Saved);
    EXPECT_EQ(message.GetPartFileName(1), name);
    EXPECT_TRUE(readFile(start / "saved.out") == sealed.attachment);
    EXPECT_EQ(toolRuns(), openRuns());
    EXPECT_EQ(allFiles(), expected);
    EXPECT_FALSE(fs::exists(start.path().parent_path() / "x"));
    EXPECT_FALSE(fs::exists(start.path().parent_path() / "escape.bin"));
    EXPECT_FALSE(fs::exists("/tmp/zuv-absolute.bin"));
  }
}

// Saving a part of a message that is not encrypted: no question, the part
// decoded, text saved as it arrived but for ISO-2022-JP text (saved in the
// local encoding), the dialog's default extension following the whole
// message's media type and its default name a plain file name.
struct PlainSaveCase {
  const char* name;
  const char* raw;
  int part;
  std::string saved;
  bool localText;  // `saved` is UTF-8 text, saved in the local encoding
  const char* extension;
  const char* defaultName;
};

const PlainSaveCase kPlainSaveCases[] = {
    {"JisTextSavedInTheLocalEncoding",
     "Subject: j\r\nContent-Type: text/plain; charset=iso-2022-jp\r\n\r\n\x1B$B$3$s$K$A$O\x1B(B\r\n", 0,
     "こんにちは\r\n", true, "txt", ""},
    {"OtherTextSavedAsItArrived",
     "Subject: u\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\nform\xC3\xA1t\r\n",
     0, "form\xC3\xA1t\r\n", false, "txt", ""},
    {"HtmlMessage", "Subject: h\r\nContent-Type: text/html; charset=iso-2022-jp\r\n\r\n<p>\x1B$B$\"\x1B(B</p>\r\n", 0,
     "<p>あ</p>\r\n", true, "htm", ""},
    {"Base64AttachmentOfMixedMessage",
     "Subject: m\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\n"
     "hi\r\n--b\r\nContent-Type: application/octet-stream; name=\"a.bin\"\r\n"
     "Content-Transfer-Encoding: base64\r\n\r\nAAEC\r\n/w==\r\n--b--\r\n",
     1, std::string("\x00\x01\x02\xFF", 4), false, "", "a.bin"},
    {"QuotedPrintableKeepsItsBytes",
     "Subject: q\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
     "=E3=81=82=\r\n",
     0, "\xE3\x81\x82", false, "txt", ""},
    // A name from the message, however encoded, is offered only as a plain
    // file name.
    {"HostileNameOfferedAsAPlainName",
     "Subject: n\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\nhi\r\n--b\r\n"
     "Content-Type: application/octet-stream\r\nContent-Disposition: attachment;\r\n"
     " filename*=UTF-8''..%2F..%2F.bashrc\r\n\r\nx\r\n--b--\r\n",
     1, "x", false, "", "_.._.bashrc"},
};

class SavePlain : public Display, public ::testing::WithParamInterface<PlainSaveCase> {};

TEST_P(SavePlain, DecodesThePartWithoutAsking) {
  const PlainSaveCase& c = GetParam();
  addRow("alice@example.jp", openStages());
  const std::int64_t id = store(c.raw, kStateInbox);
  for (const bool asIs : {false, true}) {
    ui.fileChoices.clear();
    EXPECT_EQ(save(id, c.part, asIs), SaveOutcome::Saved);
    EXPECT_EQ(text(readFile(start / "saved.out")), c.localText ? sj(c.saved) : c.saved);
    ASSERT_EQ(ui.fileChoices.size(), 1u);
    EXPECT_EQ(ui.fileChoices[0].defaultName, c.defaultName);
    EXPECT_EQ(ui.fileChoices[0].defaultExtension, c.extension);
  }
  EXPECT_EQ(ui.texts(), std::vector<std::string>{});
  EXPECT_EQ(toolRuns(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, SavePlain, ::testing::ValuesIn(kPlainSaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Display, UnreadableMessageShowsNothing) {
  writeText(start / "temp/mimedata.txt", "\r\nno header\r\n");
  DisplayContext context(message, *doc, settings, ui);
  EXPECT_EQ(ShowMail(context), std::nullopt);
  EXPECT_EQ(ShowAsEncrypted(context), std::nullopt);
  EXPECT_FALSE(fs::exists(start / "temp/bodydata.txt"));
  EXPECT_EQ(toolRuns(), std::vector<std::string>{});
}

}  // namespace
}  // namespace zuv::test
