// The compose window's send, end to end: the real cipher tools in the start
// directory, aiosmtpd on 127.0.0.1, the sent-mail folder in SQLite, and the
// received message split by Python's email package. Every encrypted part is
// checked against the same tools run by hand.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "core/mail_store.h"
#include "core/smtp_profile.h"
#include "core/start_up.h"
#include "crypt/encrypted_send.h"
#include "platform/local_encoding.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "server_process.h"
#include "support/recording_ui.h"
#include "support/sent_reading.h"
#include "support/start_dir.h"
#include "support/rsa_keys.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace zuv::test {
namespace {

namespace fs = std::filesystem;

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
Bytes bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A stage as the address book holds it: a tool linked into the start
// directory and a key file there. An empty program is an empty slot.
struct Tool {
  std::string program, key;
};
const Tool kNone{};
const Tool kSerpentA{"serpent-seal", "serpent-a.key"};
const Tool kMarsB{"mars-seal", "mars-b.key"};
const Tool kCamelliaC{"camellia-seal", "camellia-c.key"};
const Tool kRsaD{"rsa-seal", "rsa-d.key"};
const Tool kSerpentE{"serpent-seal", "serpent-e.key"};

void writeKeys(const fs::path& folder) {
  writeText(folder / kSerpentA.key, "2\n256\n" + toHex(patternBytes(32, 1)) + "\n" + toHex(patternBytes(16, 2)) + "\n");
  writeText(folder / kMarsB.key, "2\n128\n" + toHex(patternBytes(16, 3)) + "\n" + toHex(patternBytes(16, 4)) + "\n");
  writeText(folder / kCamelliaC.key, "128 " + toHex(patternBytes(16, 5)) + "\n");
  writeText(folder / kRsaD.key, makeRsaKeyFiles(512).seal);
  writeText(folder / kSerpentE.key, "3\n128\n" + toHex(patternBytes(16, 6)) + "\n" + toHex(patternBytes(16, 7)) + "\n");
}

// `input` through the tools in order, run by hand as a user would.
Bytes runByHand(const fs::path& keyFolder, const std::vector<Tool>& tools, const Bytes& input) {
  std::vector<ToolByHand> chain;
  for (const Tool& tool : tools) chain.push_back({tool.program, keyFolder / tool.key});
  std::optional<Bytes> out = runToolsByHand(chain, input);
  if (!out) throw std::runtime_error("a tool of the chain wrote no output");
  return std::move(*out);
}

struct ReceivedPart {
  std::string name;  // empty for the body
  Bytes payload;
};
struct Received {
  std::string xMailer;  // "-" when there is none
  std::vector<ReceivedPart> parts;
};

Received splitMessage(const fs::path& message) {
  TempDir out;
  const ToolResult split = runTool("/usr/bin/python3", {ZUV_PARTS_SCRIPT, message.string(), out.path().string()});
  if (split.status != 0) throw std::runtime_error("parts.py: " + split.err);
  std::istringstream lines(split.out);
  Received received;
  std::getline(lines, received.xMailer);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t tab = line.find('\t');
    received.parts.push_back({line.substr(0, tab), readFile(line.substr(tab + 1))});
  }
  return received;
}

// "%Y/%m/%d %H:%M:%S"
bool isSendTime(const std::string& date) {
  const std::string shape = "dddd/dd/dd dd:dd:dd";
  if (date.size() != shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(date[i])) : date[i] != shape[i]) return false;
  }
  return true;
}

const std::string kDummy = "This message is encrypted.\r\n";
const std::string kComposeTo = "Jiro <jiro@example.jp>";

// A start directory as `zuv init` leaves it, the cipher tools and their keys,
// a registry SMTP profile for a running aiosmtpd, and the document over the
// databases. The members are public so that table cases can arrange them.
class SendFixture : public ::testing::Test {
 public:
  SendFixture() {
    for (const char* folder : {"mailbox", "address", "messid", "temp", "dummytxt"}) fs::create_directories(start / folder);
    for (int i = 0; i <= 5; ++i) {
      fs::create_directories(start / "ecws" / ("ec" + std::to_string(i)));
      fs::create_directories(start / "dcws" / ("dc" + std::to_string(i)));
    }
    writeText(start / "dummytxt" / "dummy.txt", kDummy);
    for (const char* tool : {"serpent-seal", "mars-seal", "camellia-seal", "rsa-seal"})
      fs::create_symlink(binPath(tool), start / tool);
    writeKeys(start);
    ::setenv("ZUV_REGISTRY", registryFile.c_str(), 1);
    startDir.emplace(start);

    loadSettings(settings, ui);
    settings.senderName = "Taro ";
    settings.mailAddress = "taro@example.jp";
    doc = std::make_unique<CSQMailBoxDoc>(settings, ui);
    startServer({});

    fs::create_directories(dir / "in");
    writeText(dir / "in" / "a b.txt", "first attachment\r\n");
    writeFile(dir / "in" / "data.bin", patternBytes(3000, 9));
    compose = {kComposeTo, "Report", {"Hello Jiro,", "日本語の本文です。", "", "end"}, {}, {}};
    chosen = {localName(dir / "in" / "a b.txt"), localName(dir / "in" / "data.bin")};
  }

  void startServer(const std::vector<std::string>& extra, const std::string& tries = "1") {
    smtp.reset();
    std::vector<std::string> argv{"/usr/bin/python3", serverScript("smtp_server.py").string(), "--spool",
                                  spool.path().string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    smtp = std::make_unique<ServerProcess>(argv);
    Registry registry(registryFile);
    SmtpProfile profile;
    profile.server = "127.0.0.1:" + std::to_string(smtp->port());
    profile.sender = settings.mailAddress;
    profile.port = "25";
    profile.tries = tries;
    ASSERT_EQ(writeProfile(registry, profile, ui, true), RegistryResult::Ok);
  }

  void addRow(const std::string& address, const std::array<Tool, 5>& stages) {
    ASSERT_EQ(doc->InsertEmptyAddressRow(), 0);
    AddressRow row;
    row.set(kAddrId, doc->NewRowId());
    row.set(kAddrAddress, address);
    for (int k = 0; k < 5; ++k) {
      row.set(kAddrEcPrg1 + 2 * k, stages[static_cast<std::size_t>(k)].program);
      row.set(kAddrEcKey1 + 2 * k, stages[static_cast<std::size_t>(k)].key);
    }
    ASSERT_EQ(doc->UpdateAddressRow(row), 0);
  }

  void setGroup(const Tool& tool) {
    settings.groupMode = 1;
    settings.groupEncProgram = tool.program;
    settings.groupEncKey = tool.key;
  }

  int send(SendOptions options = {}) {
    attachments = chosen;
    filesBefore = filesNow();
    options.pause = std::chrono::milliseconds(10);
    return SendComposedMessage(compose, attachments, settings, *doc, ui, options);
  }

  // The body as the chain reads it: CP932 lines with CR LF.
  std::string contentsExpected() const {
    std::string text;
    for (const std::string& line : compose.bodyLines) text += localFromUtf8(line) + "\r\n";
    return text + "\r\n";
  }

  // Every file under the start directory.
  std::set<fs::path> filesNow() const {
    std::set<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(start)) {
      if (entry.is_regular_file() || entry.is_symlink()) files.insert(fs::relative(entry.path(), start));
    }
    return files;
  }

  // What every send leaves behind, whatever its outcome: no file it wrote
  // (a plain body, a stage input, the message text) is left, walked on the
  // file system.
  void expectCleanedUp() {
    std::vector<fs::path> left;
    for (const fs::path& file : filesNow()) {
      if (!filesBefore.contains(file)) left.push_back(file);
    }
    EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
  }

  void expectNothingSent() {
    EXPECT_FALSE(fs::exists(spool / "msg-1.eml"));
    EXPECT_FALSE(fs::exists(start / "sending.bin"));
    EXPECT_TRUE(doc->ListFolder(kStateSent).empty());
  }

  bool shown(const std::string& utf8) const {
    const std::string local = localFromUtf8(utf8);
    for (const std::string& t : ui.texts()) {
      if (t.find(local) != std::string::npos) return true;
    }
    return false;
  }

  TempDir dir;
  TempDir spool;
  fs::path start = dir / "s";
  fs::path registryFile = dir / "registry.ini";
  std::optional<ScopedStartDir> startDir;
  RecordingUi ui;
  AppSettings settings;
  std::unique_ptr<CSQMailBoxDoc> doc;
  std::unique_ptr<ServerProcess> smtp;
  ComposeView compose;
  std::vector<std::string> chosen;       // what the user attached
  std::vector<std::string> attachments;  // the window's list, handed to the send
  std::set<fs::path> filesBefore;         // the start directory before the send
};

// ---- Successful sends: who the recipient is decides what goes out ----

struct SendCase {
  const char* name;
  bool inBook;                // a row for jiro@example.jp with `row`
  std::array<Tool, 5> row;
  Tool group;                 // group mode on with this tool when it has a program
  XMailerStyle style;
  std::vector<Tool> chain;    // the tools that must have run, in order
  const char* marker;         // the X-Mailer value, or nullptr for a plain message
};

const SendCase kSendCases[] = {
    {"FiveStages", true, {kSerpentA, kMarsB, kCamelliaC, kRsaD, kSerpentE}, kNone, XMailerStyle::Fine,
     {kSerpentA, kMarsB, kCamelliaC, kRsaD, kSerpentE}, "ZUV-BmpMail-Ver.1"},
    {"OnlyStageTwoMiddleMarker", true, {kNone, kCamelliaC, kNone, kNone, kNone}, kNone, XMailerStyle::Middle,
     {kCamelliaC}, "ZUV-BmpMail"},
    {"NotInTheBookGoesPlain", false, {}, kNone, XMailerStyle::Fine, {}, nullptr},
    {"GroupModeWithoutRow", false, {}, kSerpentA, XMailerStyle::Fine, {kSerpentA}, "ZUV-BmpMail-Ver.1"},
    {"GroupModeOverridesTheRow", true, {kSerpentA, kMarsB, kCamelliaC, kRsaD, kSerpentE}, kMarsB,
     XMailerStyle::Middle, {kMarsB}, "ZUV-BmpMail"},
};

void PrintTo(const SendCase& c, std::ostream* os) { *os << c.name; }

class SendCaseTest : public SendFixture, public ::testing::WithParamInterface<SendCase> {};

TEST_P(SendCaseTest, DeliversStoresAndCleansUp) {
  const SendCase& c = GetParam();
  if (c.inBook) addRow("jiro@example.jp", c.row);
  if (!c.group.program.empty()) setGroup(c.group);
  settings.xMailerStyle = c.style;
  // Only the first line of each compose field counts.
  compose.to = kComposeTo + "\r\nsaburo@example.jp";
  compose.subject = "Report\nmore";
  // The dialog decides where the mail goes and what the record shows; the
  // compose To still picks the row.
  const std::string dialogTo = "Saburo <saburo@example.jp>";
  SendDialogValues confirmed{dialogTo, "Dialog subject", "Taro Dialog <taro@example.jp>", "", chosen};
  ui.sendAnswers.push_back(confirmed);

  ASSERT_EQ(send(), 0) << ::testing::PrintToString(ui.texts());

  ASSERT_EQ(ui.sendDialogs.size(), 1u);
  EXPECT_EQ(ui.sendDialogs[0].to, kComposeTo);
  EXPECT_EQ(ui.sendDialogs[0].subject, "Report");
  EXPECT_EQ(ui.sendDialogs[0].from, "Taro <taro@example.jp>");
  EXPECT_EQ(ui.sendDialogs[0].organisation, "");
  EXPECT_EQ(ui.sendDialogs[0].attachments, chosen);
  EXPECT_EQ(shown("グループモードです。\n 暗号化ソフトは \n\n グループ共通のものが使われます。"),
            !c.group.program.empty());

  const bool encrypted = !c.chain.empty();
  const Bytes received = readFile(spool / "msg-1.eml");
  EXPECT_EQ(text(readFile(spool / "msg-1.env")), "taro@example.jp\nsaburo@example.jp\n");
  const Received message = splitMessage(spool / "msg-1.eml");
  EXPECT_EQ(message.xMailer, c.marker ? c.marker : "-");

  // Body part, the attachments under blank-free names, then the cipher body.
  ASSERT_EQ(message.parts.size(), encrypted ? 4u : 3u);
  EXPECT_EQ(message.parts[0].name, "");
  // The email package hands text parts over with LF line ends.
  const std::string body = text(message.parts[0].payload);
  if (encrypted) {
    EXPECT_EQ(body, "This message is encrypted.\n");
  } else {
    EXPECT_TRUE(body.starts_with("Hello Jiro,\n")) << body;
    EXPECT_TRUE(body.ends_with("\n\nend\n\n")) << body;
  }
  EXPECT_EQ(message.parts[1].name, "ab.txt");
  EXPECT_EQ(message.parts[1].payload, runByHand(start, c.chain, readFile(dir / "in" / "a b.txt")));
  EXPECT_EQ(message.parts[2].name, "data.bin");
  EXPECT_EQ(message.parts[2].payload, runByHand(start, c.chain, readFile(dir / "in" / "data.bin")));
  if (encrypted) {
    EXPECT_EQ(message.parts[3].name, "mdata05.bmp");
    EXPECT_EQ(message.parts[3].payload, runByHand(start, c.chain, bytes(contentsExpected())));
    EXPECT_NE(message.parts[3].payload, bytes(contentsExpected()));
  }

  // No plain file of the send is left; the sent record is what the server
  // received, with the dialog's texts.
  expectCleanedUp();
  EXPECT_TRUE(attachments.empty());
  const std::vector<MailListRow> sent = doc->ListFolder(kStateSent);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].subject, "Dialog subject");
  EXPECT_EQ(sent[0].addressFrom, "Taro Dialog <taro@example.jp>");
  EXPECT_EQ(sent[0].addressTo, dialogTo);
  EXPECT_TRUE(isSendTime(sent[0].date)) << sent[0].date;
  EXPECT_EQ(sent[0].attach, "");
  EXPECT_EQ(sent[0].priority, 2);
  EXPECT_EQ(sent[0].state, kStateSent);
  EXPECT_FALSE(sent[0].size.has_value());
  EXPECT_FALSE(sent[0].read.has_value());
  ASSERT_EQ(doc->FetchMessage(sent[0].id, "temp\\stored.eml"), 0);
  EXPECT_EQ(readFile(start / "temp" / "stored.eml"), received);
}

INSTANTIATE_TEST_SUITE_P(Recipients, SendCaseTest, ::testing::ValuesIn(kSendCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Sends that end before anything is delivered ----

struct FailureCase {
  const char* name;
  void (*arrange)(SendFixture&);
  int code;
  const char* text;  // a message that must have been shown (UTF-8), or ""
};

const FailureCase kFailureCases[] = {
    {"NoSmtpProfile", [](SendFixture& f) { fs::remove(f.registryFile); }, 12,
     "Failed to open registry key for Rovu"},
    {"NoSmtpServerInProfile",
     [](SendFixture& f) {
       Registry(f.registryFile).setValue(kRovuKey, "SMTP server", "");
     },
     12,
     "aborting, nothing sent\nto set the SMTP server's address and the user name at that address use\n"
     "設定 - SMTPHost設定\naborting, nothing sent\n"},
    {"ServerDown", [](SendFixture& f) { f.smtp->stop(); }, 1, ""},
    {"DummyTextMissing",
     [](SendFixture& f) {
       f.addRow("jiro@example.jp", {kSerpentA, kNone, kNone, kNone, kNone});
       f.settings.dummyTextPath = ".\\dummytxt\\gone.txt";
     },
     2, ".\\dummytxt\\gone.txt does not exist\n"},
    // Going on would send the body unencrypted.
    {"StageNameTooLong", [](SendFixture& f) { f.setGroup({std::string(64, 'p'), "serpent-a.key"}); }, -1,
     "pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp"},
    // Both would be encrypted as ecws\ec0\ab.txt, the second overwriting the first.
    // A cascade that gives no result ends the send: never a marked message
    // without its cipher body, never an attachment in plain or left out.
    {"KeyFileMissingAtStageThree",
     [](SendFixture& f) {
       f.addRow("jiro@example.jp", {kSerpentA, kMarsB, Tool{"camellia-seal", "gone.key"}, kRsaD, kSerpentE});
     },
     7, "mdata03.bmp が見つかりません。\n 暗号化に失敗しました。\n\n アドレス帳の登録内容を確認してください。"},
    {"ToolMissingAtStageOne",
     [](SendFixture& f) { f.addRow("jiro@example.jp", {Tool{"no-such-seal", kSerpentA.key}, kNone, kNone, kNone, kNone}); },
     7, "暗号化に失敗したため、送信を中止しました。"},
    {"AttachmentCannotBeEncrypted",
     [](SendFixture& f) {
       f.addRow("jiro@example.jp", {kSerpentA, kNone, kNone, kNone, kNone});
       f.chosen.push_back(localName(f.dir / "in" / "gone.bin"));
     },
     7, "添付ファイルを暗号化できません。"},
    {"PlainAttachmentCannotBeRead",
     [](SendFixture& f) { f.chosen.push_back(localName(f.dir / "in" / "gone.bin")); }, 7,
     "暗号化に失敗したため、送信を中止しました。"},
    // Without the body file nothing can go out: a failure, not "delivered".
    {"ContentsCannotBeWritten",
     [](SendFixture& f) {
       f.addRow("jiro@example.jp", {kSerpentA, kNone, kNone, kNone, kNone});
       fs::create_directories(f.start / "contents.txt");
     },
     6, "Error::unable to creat file."},
    {"AttachmentNamesCoincide",
     [](SendFixture& f) {
       fs::create_directories(f.dir / "other");
       writeText(f.dir / "other" / "ab.txt", "second\r\n");
       f.chosen.push_back(localName(f.dir / "other" / "ab.txt"));
     },
     -1, "ab.txt"},
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class SendFailureTest : public SendFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SendFailureTest, EndsWithItsCodeAndSendsNothing) {
  const FailureCase& c = GetParam();
  settings.quietMode = 0;
  c.arrange(*this);
  EXPECT_EQ(send(), c.code);
  if (*c.text) {
    EXPECT_TRUE(shown(c.text)) << ::testing::PrintToString(ui.texts());
  }
  expectNothingSent();
  expectCleanedUp();
  // The user may try again with the same files.
  EXPECT_EQ(attachments, chosen);
}

INSTANTIATE_TEST_SUITE_P(Failures, SendFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SendFixture, CancelInTheDialogKeepsTheAttachmentsAndWritesNothing) {
  compose.to = "";
  compose.subject = "";
  ui.sendAnswers.push_back(std::nullopt);
  EXPECT_EQ(send(), -1);
  EXPECT_EQ(ui.texts(),
            (std::vector<std::string>{localFromUtf8("宛先を入力してください。"), localFromUtf8("件名を入力してください。")}));
  expectNothingSent();
  expectCleanedUp();
  EXPECT_EQ(attachments, chosen);
}

// A connection lost after the envelope was accepted stores nothing; the
// message is stored once, when the next attempt's data is accepted.
TEST_F(SendFixture, TheSentCopyIsStoredOnceWhenTheDataIsAccepted) {
  startServer({"--drop-after-354", "1"}, "twice");
  EXPECT_EQ(send(), 0);
  EXPECT_EQ(doc->ListFolder(kStateSent).size(), 1u);
  EXPECT_TRUE(fs::exists(spool / "msg-1.eml"));
  EXPECT_FALSE(fs::exists(spool / "msg-2.eml"));
  ASSERT_EQ(doc->FetchMessage(doc->ListFolder(kStateSent)[0].id, "temp\\stored.eml"), 0);
  EXPECT_EQ(readFile(start / "temp" / "stored.eml"), readFile(spool / "msg-1.eml"));
}

// ---- What the user typed, as the receiver reads it ----

const std::string kTyped = "森鷗外と𠮷野家の髙橋① 🍣 café";
// A To name of one encoded word: Python's address parser keeps the blank
// between two encoded words of a display name, which other readers drop.
const std::string kToName = "鷗外 𠮷 🍣 é";

// Characters CP932 lacks go out in UTF-8 in a plain message: the receiver
// reads Subject, the To name and the body as typed. Every message carries
// its own Message-ID in the sender's domain; a reply names the message it
// answers.
TEST_F(SendFixture, PlainMailCarriesEveryCharacterTypedAndItsIds) {
  compose.to = kToName + " <jiro@example.jp>";
  compose.subject = kTyped;
  compose.bodyLines = {kTyped, "二行目"};
  chosen.clear();
  ASSERT_EQ(send(), 0) << ::testing::PrintToString(ui.texts());
  std::map<std::string, std::string> read = readSent(spool / "msg-1.eml");
  EXPECT_EQ(read["defects"], "");
  EXPECT_EQ(read["Subject"], kTyped);
  EXPECT_EQ(read["To.name"], kToName);
  EXPECT_EQ(read["To.address"], "jiro@example.jp");
  EXPECT_EQ(read["body"], kTyped + "\n二行目\n\n");
  const std::string first = read["Message-ID"];
  EXPECT_TRUE(first.starts_with("<") && first.ends_with("@example.jp>")) << first;
  EXPECT_EQ(read["In-Reply-To"], "");
  EXPECT_TRUE(ui.texts().empty()) << ::testing::PrintToString(ui.texts());

  compose.inReplyTo = "<original@example.com>";
  compose.references = "<start@example.com>";
  ASSERT_EQ(send(), 0);
  read = readSent(spool / "msg-2.eml");
  EXPECT_NE(read["Message-ID"], first);
  EXPECT_EQ(read["In-Reply-To"], "<original@example.com>");
  EXPECT_EQ(read["References"], "<start@example.com> <original@example.com>");
  expectCleanedUp();
}

// The encrypted body travels as CP932: before anything is written the user
// hears which characters cannot go and may go back (nothing sent, the
// attachments kept), or send them as "?".
TEST_F(SendFixture, EncryptedBodyNamesTheCharactersItCannotCarry) {
  addRow("jiro@example.jp", {kSerpentA, kNone, kNone, kNone, kNone});
  compose.bodyLines = {kTyped};
  std::vector<std::string> questions;
  Answer answer = Answer::Cancel;
  SendOptions options;
  options.askUtf8 = [&](const std::string& question) {
    questions.push_back(question);
    return answer;
  };
  EXPECT_EQ(send(options), -1);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find("鷗 𠮷 🍣 é"), std::string::npos) << questions[0];
  EXPECT_EQ(questions[0].find("髙"), std::string::npos) << questions[0];
  EXPECT_TRUE(ui.texts().empty());
  expectNothingSent();
  expectCleanedUp();
  EXPECT_EQ(attachments, chosen);

  answer = Answer::Ok;
  ASSERT_EQ(send(options), 0) << ::testing::PrintToString(ui.texts());
  EXPECT_EQ(questions.size(), 2u);
  const Received message = splitMessage(spool / "msg-1.eml");
  ASSERT_EQ(message.parts.size(), 4u);
  EXPECT_EQ(message.parts[3].payload,
            runByHand(start, {kSerpentA}, bytes(localFromUtf8("森?外と?野家の髙橋① ? caf?") + "\r\n\r\n")));
  expectCleanedUp();
}

// A delivery that is cancelled (from another thread, as the progress box's
// button does) ends at once against a server that never answers, sends
// nothing and leaves no plain file.
TEST_F(SendFixture, CancelEndsTheDeliveryToASilentServerAtOnce) {
  addRow("jiro@example.jp", {kSerpentA, kNone, kNone, kNone, kNone});
  startServer({"--silent"}, "thrice");
  net::Cancellation cancellation;
  SendOptions options;
  options.cancellation = &cancellation;
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    cancellation.cancel();
  });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(send(options), -1);
  canceller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  expectNothingSent();
  expectCleanedUp();
  EXPECT_EQ(attachments, chosen);
}

// What a killed send leaves (the plain body, the chain's files, plain
// copies of attachments, the message text) is gone after the next start.
TEST_F(SendFixture, LeftoversOfAnInterruptedSendAreRemoved) {
  const std::set<fs::path> clean = filesNow();
  for (const char* file : {"contents.txt", "sending.bin", "mdata01.bmp", "mdata05.bmp", "ecws/ec0/plan.txt",
                           "ecws/ec3/plan.txt", "ecws/ec5/plan.txt"}) {
    writeText(start / file, "plain text\r\n");
  }
  RemoveSendLeftovers(settings, ui, start);
  EXPECT_EQ(filesNow(), clean);
}

// ---- zuv send ----

TEST(SendCommandTest, PrintsTheCodeAndExitsWithIt) {
  TempDir dir;
  TempDir spool;
  const fs::path start = dir / "s";
  fs::create_directories(start);
  ::setenv("ZUV_REGISTRY", (dir / "registry.ini").c_str(), 1);
  auto zuv = [&](const std::vector<std::string>& args) { return runTool(binPath("zuv"), args, start); };
  ASSERT_EQ(zuv({"init"}).status, 0);
  // The folders hold mail, plain bodies and stage files: private.
  for (const char* folder : {"mailbox", "temp", "ecws", "ecws/ec0", "dcws/dc5", "WebDecrypt"})
    EXPECT_EQ(fs::status(start / folder).permissions(), fs::perms::owner_all) << folder;
  fs::create_symlink(binPath("serpent-seal"), start / "serpent-seal");
  writeKeys(start);
  ServerProcess smtp({"/usr/bin/python3", serverScript("smtp_server.py").string(), "--spool", spool.path().string()});
  ASSERT_EQ(zuv({"settings", "set", "smtpHost", "127.0.0.1:" + std::to_string(smtp.port()), "mailAddress",
                 "taro@example.jp", "smtpPort", "25", "smtpTries", "once", "senderName", "Taro "})
                .status,
            0);
  ASSERT_EQ(zuv({"addr", "add", "--address", "jiro@example.jp", "--ecprg1", "serpent-seal", "--eckey1",
                 kSerpentA.key})
                .status,
            0);
  writeText(start / "body.txt", "こんにちは\nsecond line\n");
  writeText(dir / "a b.txt", "attached\n");
  const std::vector<std::string> send{"send", "--to", "Jiro <jiro@example.jp>", "--subject", "件名",
                                      "--body", "body.txt", "--attach", (dir / "a b.txt").string()};

  // Without the registry profile (zuv smtp-host set) nothing goes out.
  ToolResult noProfile = zuv(send);
  EXPECT_EQ(noProfile.status, 12) << noProfile.err;
  EXPECT_EQ(noProfile.out, "code number 12 \n");

  ASSERT_EQ(zuv({"smtp-host", "set"}).status, 0);
  std::vector<std::string> twice = send;
  twice.insert(twice.end(), {"--attach", (dir / "ab.txt").string()});
  writeText(dir / "ab.txt", "other\n");
  ToolResult refused = zuv(twice);
  EXPECT_EQ(refused.status, 255);
  EXPECT_EQ(refused.out, "code number -1 \n");
  EXPECT_FALSE(fs::exists(spool / "msg-1.eml"));

  // A key file gone: the cascade gives nothing, and the command says so.
  fs::rename(start / kSerpentA.key, start / "aside.key");
  ToolResult unencrypted = zuv(send);
  EXPECT_EQ(unencrypted.status, 7);
  EXPECT_EQ(unencrypted.out, "code number 7 \n");
  EXPECT_FALSE(fs::exists(spool / "msg-1.eml"));
  fs::rename(start / "aside.key", start / kSerpentA.key);

  ToolResult sent = zuv(send);
  EXPECT_EQ(sent.status, 0) << sent.err;
  EXPECT_EQ(sent.out, "code number 0 \n");
  const Received message = splitMessage(spool / "msg-1.eml");
  EXPECT_EQ(message.xMailer, "ZUV-BmpMail-Ver.1");
  ASSERT_EQ(message.parts.size(), 3u);
  EXPECT_EQ(message.parts[1].name, "ab.txt");
  EXPECT_EQ(message.parts[1].payload, runByHand(start, {kSerpentA}, bytes("attached\n")));
  EXPECT_EQ(message.parts[2].name, "mdata05.bmp");
  // The editor holds "こんにちは", "second line" and an empty last line.
  const std::string contents = localFromUtf8("こんにちは") + "\r\nsecond line\r\n\r\n\r\n";
  EXPECT_FALSE(fs::exists(start / "contents.txt"));
  EXPECT_EQ(message.parts[2].payload, runByHand(start, {kSerpentA}, bytes(contents)));

  // Characters CP932 lacks: a plain message carries them as typed; the
  // encrypted body cannot, and zuv stops unless told to send "?".
  writeText(start / "typed.txt", kTyped + "\n");
  const ToolResult plain =
      zuv({"send", "--to", kToName + " <saburo@example.jp>", "--subject", kTyped, "--body", "typed.txt"});
  EXPECT_EQ(plain.status, 0) << plain.err;
  std::map<std::string, std::string> read = readSent(spool / "msg-2.eml");
  EXPECT_EQ(read["Subject"], kTyped);
  EXPECT_EQ(read["To.name"], kToName);
  EXPECT_EQ(read["body"], kTyped + "\n\n\n");
  std::vector<std::string> encrypted{"send", "--to", "Jiro <jiro@example.jp>", "--subject", "s", "--body", "typed.txt"};
  const ToolResult stopped = zuv(encrypted);
  EXPECT_EQ(stopped.status, 255);
  EXPECT_NE(stopped.err.find("鷗 𠮷 🍣 é"), std::string::npos) << stopped.err;
  EXPECT_FALSE(fs::exists(spool / "msg-3.eml"));
  encrypted.push_back("--allow-replacement");
  const ToolResult allowed = zuv(encrypted);
  EXPECT_EQ(allowed.status, 0) << allowed.err;
  EXPECT_TRUE(fs::exists(spool / "msg-3.eml"));
}

}  // namespace
}  // namespace zuv::test
