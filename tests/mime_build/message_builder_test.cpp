// BuildMessage: the layout of each encode method, the organisation, the
// body rules, failure codes and progress messages; the Date line and the
// boundary.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <tuple>

#include "build_fixture.h"
#include "mime/message_builder.h"
#include "mime/transfer_encoding.h"
#include "support/recording_ui.h"

namespace zuv::test {
namespace {

namespace fs = std::filesystem;

// Set as markerLine in the layout test; the expected layouts show it last among the MIME header
// lines, just before the blank line.
const std::string kMarker = "X-Mailer: ZUV-BmpMail-Ver.1\r\n";

// Each test writes body.txt containing "Hello\r\n" in a fresh directory; message() gives a minimal
// message, and build() passes the recipient text that progress messages show.
class BuilderTest : public ::testing::Test {
 protected:
  void SetUp() override { dir.write("body.txt", "Hello\r\n"); }

  OutgoingMessage message(EncodeMethod method = EncodeMethod::Auto) const {
    OutgoingMessage m;
    m.from = "Taro <taro@example.jp>";
    m.to = "hanako@example.jp";
    m.subject = "Hi";
    m.bodyFile = "body.txt";
    m.encodeMethod = method;
    return m;
  }

  BuildResult build(const OutgoingMessage& m, const std::string& recipients = "hanako@example.jp") {
    return BuildMessage(m, recipients, ui);
  }

  BuildDir dir;
  RecordingUi ui;
};

// One expected layout: the encode method, whether data.zuvtest ("xyz") is attached, and the exact
// text after the To line.
struct LayoutCase {
  const char* name;
  EncodeMethod method;
  bool attachment;
  std::string afterTo;  // everything after the To line, boundary as {B}
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

// Opening of every multipart layout: headers, the marker, a blank line, then the first delimiter.
const std::string kMultipart =
    "MIME-Version: 1.0\r\nContent-Type: Multipart/Mixed; boundary={B}\r\n" + kMarker + "\r\n--{B}\r\n";
// The text body part used by Auto and Uuencode once there is an attachment.
const std::string kJisPart =
    "Content-Type: text/plain; charset=ISO-2022-JP\r\nContent-Transfer-Encoding: 7BIT\r\n"
    "Content-description: Mail message body\r\n\r\n";
const std::string kQpLines = "Content-Type: text/plain; charset=ISO-8859-1\r\nContent-Transfer-Encoding: quoted-printable\r\n";
// Base64 sends the body as an attachment named after its file, with an extra empty line before the
// data and no text part.
const std::string kBase64Body =
    "Content-Type: application/octet-stream;\r\n name=\"body.txt\"\r\nContent-Disposition: attachment;\r\n"
    " filename=\"body.txt\"\r\nContent-Transfer-Encoding: BASE64\r\n\r\n\r\nSGVsbG8NCg==";
// Uuencode keeps the body inline, as a begin/end block inside the JIS text.
const std::string kUuBody = "begin 644 body.txt\r\n'2&5L;&\\-\"@``\r\n`\r\nend\r\n";
const std::string kAttachment =
    "\r\n--{B}\r\nContent-Type: application/octet-stream;\r\n name=\"data.zuvtest\"\r\n"
    "Content-Disposition: attachment; filename=\"data.zuvtest\"\r\nContent-Transfer-Encoding: BASE64\r\n\r\n\r\neHl6";
const std::string kClose = "\r\n--{B}--\r\n";
// Auto and Uuencode without attachments give a single ISO-2022-JP text part.
const std::string kSingleJis = "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=iso-2022-jp\r\n" + kMarker + "\r\n";

// Base64 is multipart even without an attachment; the other methods only become multipart when
// something is attached.
const LayoutCase kLayouts[] = {
    {"Auto", EncodeMethod::Auto, false, kSingleJis + "Hello\r\n"},
    {"AutoWithAttachment", EncodeMethod::Auto, true, kMultipart + kJisPart + "Hello\r\n" + kAttachment + kClose},
    {"Mime", EncodeMethod::Mime, false, "MIME-Version: 1.0\r\n" + kQpLines + kMarker + "\r\nHello\r\n"},
    {"MimeWithAttachment", EncodeMethod::Mime, true, kMultipart + kQpLines + "\r\nHello\r\n" + kAttachment + kClose},
    {"Base64", EncodeMethod::Base64, false, kMultipart + kBase64Body + kClose},
    {"Base64WithAttachment", EncodeMethod::Base64, true, kMultipart + kBase64Body + kAttachment + kClose},
    {"Uuencode", EncodeMethod::Uuencode, false, kSingleJis + kUuBody},
    {"UuencodeWithAttachment", EncodeMethod::Uuencode, true, kMultipart + kJisPart + kUuBody + kAttachment + kClose},
};

class BuilderLayout : public BuilderTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(BuilderLayout, HeaderLinesPartsAndClosingDelimiter) {
  const LayoutCase& c = GetParam();
  dir.write("data.zuvtest", "xyz");
  OutgoingMessage m = message(c.method);
  m.markerLine = kMarker;
  if (c.attachment) m.attachments = {"data.zuvtest"};
  const BuildResult result = build(m);
  ASSERT_EQ(result.status, BuildStatus::Ok);
  // Date, boundary and Message-ID are replaced first; the header order is fixed: Date, From,
  // Subject, To, Message-ID, then the method's lines.
  EXPECT_EQ(comparableLayout(result.text),
            "Date: {DATE}\r\nFrom: Taro\r\n <taro@example.jp>\r\nSubject: Hi\r\nTo: hanako@example.jp\r\n"
            "Message-ID: {ID}\r\n" + c.afterTo);
  EXPECT_TRUE(ui.messages.empty());  // quiet mode
}

INSTANTIATE_TEST_SUITE_P(Methods, BuilderLayout, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// The body and two attachments give three opening delimiters, all with the one boundary from the
// Content-Type line.
TEST_F(BuilderTest, TwoAttachmentsGiveThreePartsAndOneBoundary) {
  dir.write("one.zuvtest", "1");
  dir.write("two.zuvtest", "22");
  OutgoingMessage m = message();
  m.attachments = {"one.zuvtest", "two.zuvtest"};
  const std::string text = build(m).text;
  const std::vector<std::string> boundary = searchPattern(text, "boundary=(DadeRazivavu-[A-Za-z0-9]{21})\r\n");
  ASSERT_EQ(boundary.size(), 2u);
  const std::string delimiter = "\r\n--" + boundary[1] + "\r\n";
  std::size_t parts = 0;
  // The closing delimiter ends in "--" instead of CRLF, so it is not counted among the three.
  for (std::size_t at = 0; (at = text.find(delimiter, at)) != std::string::npos; at += delimiter.size()) ++parts;
  EXPECT_EQ(parts, 3u);
  EXPECT_TRUE(text.ends_with("\r\n--" + boundary[1] + "--\r\n"));
}

// An empty subject becomes "Contents of file:" plus the body file name.
TEST_F(BuilderTest, EmptySubjectNamesTheBodyFile) {
  OutgoingMessage m = message();
  m.subject.clear();
  EXPECT_NE(build(m).text.find("\r\nSubject: Contents of file: body.txt\r\n"), std::string::npos);
}

struct BodyCase {
  EncodeMethod method;
  std::string body;
  std::string tail;  // how the message ends
};

TEST_F(BuilderTest, BodyRulesByMethod) {
  // The length is given explicitly so the zero byte stays inside the string.
  const std::string zeroBody("a\0b\r\n", 5);
  const BodyCase cases[] = {
      // A zero byte becomes a blank where the body is sent as text.
      {EncodeMethod::Auto, zeroBody, "\r\n\r\na b\r\n"},
      {EncodeMethod::Mime, zeroBody, "\r\n\r\na=20b\r\n"},
      {EncodeMethod::Base64, zeroBody, "BASE64\r\n\r\n\r\nYQBiDQo=\r\n--{B}--\r\n"},
      {EncodeMethod::Uuencode, zeroBody, "begin 644 body.txt\r\n%80!B#0H`\r\n`\r\nend\r\n"},
      // An empty body: nothing, and in Base64 a body part without lines.
      {EncodeMethod::Auto, "", "charset=iso-2022-jp\r\n\r\n"},
      {EncodeMethod::Base64, "", "BASE64\r\n\r\n\r\n--{B}--\r\n"},
      // Local text leaves as ISO-2022-JP; half-width katakana as full-width.
      {EncodeMethod::Auto, sj("件名ｱ\r\n"), "\r\n\r\n\x1B$B7oL>%\"\x1B(B\r\n"},
  };
  // Each case overwrites body.txt and checks only the end of the comparable layout, so the {B}
  // placeholder can stand in the tail.
  for (const auto& c : cases) {
    dir.write("body.txt", c.body);
    const std::string text = comparableLayout(build(message(c.method)).text);
    EXPECT_TRUE(text.ends_with(c.tail)) << static_cast<int>(c.method) << ": " << text;
  }
}

// Text ISO-2022-JP cannot carry (the IBM extension kanji 髙 and 﨑, a
// user-defined character) goes out whole in UTF-8; text that fits stays
// ISO-2022-JP. Nothing is shown, and the result says so.
TEST_F(BuilderTest, TextIso2022JpCannotCarryGoesOutInUtf8) {
  dir.write("body.txt", sj("髙橋様\r\n﨑 after\r\n") + "\xF0\x40 end\r\n");
  OutgoingMessage m = message();
  m.subject = "髙橋様へ";
  m.from = "髙橋 <t@example.jp>";
  const BuildResult result = build(m);
  ASSERT_EQ(result.status, BuildStatus::Ok);
  // The switch to UTF-8 is reported through result.utf8, not through the UI.
  EXPECT_TRUE(result.utf8);
  EXPECT_TRUE(ui.messages.empty());
  const std::string& text = result.text;
  EXPECT_NE(text.find("\r\nSubject: =?UTF-8?B?" + Base64Encode("髙橋様へ") + "?=\r\n"), std::string::npos) << text;
  // Only the display name becomes a UTF-8 word; the address still folds onto its own line.
  EXPECT_NE(text.find("\r\nFrom: =?UTF-8?B?" + Base64Encode("髙橋") + "?=\r\n <t@example.jp>\r\n"), std::string::npos);
  const std::string bodyHeader = "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
  const std::size_t body = text.find(bodyHeader);
  ASSERT_NE(body, std::string::npos) << text;
  EXPECT_EQ(Base64Decode(text.substr(body + bodyHeader.size())), "髙橋様\r\n﨑 after\r\n\xEE\x80\x80 end\r\n");

  // Same message object, with characters that fit: the earlier switch does not carry over, and
  // both headers and body go back to ISO-2022-JP.
  m.subject = "高橋様へ";
  m.from = "高橋 <t@example.jp>";
  dir.write("body.txt", sj("高橋様\r\n"));
  const BuildResult fits = build(m);
  EXPECT_FALSE(fits.utf8);
  EXPECT_NE(fits.text.find("Subject: =?ISO-2022-JP?B?"), std::string::npos);
  EXPECT_TRUE(fits.text.ends_with("charset=iso-2022-jp\r\n\r\n\x1B$B9b66MM\x1B(B\r\n")) << fits.text;
}

// Bytes that are no CP932 at all cannot go out in any charset: an error.
TEST_F(BuilderTest, TextThatCannotBeConvertedIsAnError) {
  // One pass has a bad subject byte, the other a body ending in a lone lead byte; each must fail
  // with empty text and exactly one message.
  for (const std::string& subject : {std::string("bad \xFF byte"), std::string("Hi")}) {
    dir.write("body.txt", subject == "Hi" ? "cut lead \x82" : "ok\r\n");
    OutgoingMessage m = message();
    m.subject = subject;
    ui.messages.clear();
    const BuildResult result = build(m);
    EXPECT_EQ(result.status, BuildStatus::TextNotConvertible) << subject;
    EXPECT_TRUE(result.text.empty());
    EXPECT_EQ(ui.messages.size(), 1u);
  }
}

// CR, LF and zero bytes in header texts cannot start lines of their own,
// and a quote in a file name stays inside its parameter.
TEST_F(BuilderTest, HeaderTextsCannotInjectLines) {
  // The attachment's real file name contains a quote, CR and LF, so the file must be found under
  // that exact name.
  dir.write("a\"b\r\nX-Evil: 1.zuvtest", "xyz");
  OutgoingMessage m = message();
  m.subject = "hello\r\nBcc: spy@example.com\r\n\r\nreplaced";
  m.to = "hanako@example.jp\r\nBcc: spy@example.com";
  // sizeof minus one keeps the embedded zero byte and everything after it in the string.
  static constexpr char kFrom[] = "Taro\n\0Bcc: spy@example.com <t@example.jp>";
  m.from = std::string(kFrom, sizeof kFrom - 1);
  m.organisation = "Org\rBcc: spy@example.com";
  m.attachments = {"a\"b\r\nX-Evil: 1.zuvtest"};
  const BuildResult result = build(m);
  ASSERT_EQ(result.status, BuildStatus::Ok);
  const std::string& text = result.text;
  EXPECT_EQ(text.find("\r\nBcc:"), std::string::npos) << text;
  EXPECT_EQ(text.find("\nX-Evil"), std::string::npos) << text;
  EXPECT_EQ(text.find('\0'), std::string::npos);
  // Each CR and each LF becomes one space: the CRLF gives two, and the double CRLF gives four.
  EXPECT_NE(text.find("\r\nSubject: hello  Bcc: spy@example.com    replaced\r\n"), std::string::npos) << text;
  // The quote is escaped with a backslash, and the CRLF becomes two spaces inside the parameter.
  EXPECT_NE(text.find("name=\"a\\\"b  X-Evil: 1.zuvtest\""), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nOrganization: Org Bcc: spy@example.com\r\n"), std::string::npos) << text;
}

// An organisation is a header text like the subject: it never changes the
// body's charset or the method of this or a later message.
TEST_F(BuilderTest, OrganisationIsEncodedLikeTheSubject) {
  const struct {
    std::string typed;  // UTF-8
    std::string line;   // the Organization line, empty for none
  } cases[] = {
      {"Zuvenna Works, Inc.", "Organization: Zuvenna Works, Inc.\r\n"},
      {"株式会社", "Organization: =?ISO-2022-JP?B?GyRCM3Q8MDJxPFIbKEI=?=\r\n"},
      {"A=B", "Organization: A=B\r\n"},
      {"Tilde~Co", "Organization: Tilde~Co\r\n"},
      {"", ""},
  };
  // A single settings object, passed to every build, shows that no organisation text changes the
  // stored method.
  AppSettings settings;  // Auto
  for (const auto& c : cases) {
    OutgoingMessage m = message();
    m.organisation = c.typed;
    // This overload takes the settings object; with empty recipients the result text is
    // unaffected.
    const std::string text = comparableLayout(BuildMessage(m, "", settings, ui).text);
    const std::string expectedHeader = "\r\nTo: hanako@example.jp\r\n" + c.line +
                                       "Message-ID: {ID}\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=iso-2022-jp\r\n";
    EXPECT_NE(text.find(expectedHeader), std::string::npos) << c.typed << "\n" << text;
    EXPECT_EQ(settings.encodeMethod, EncodeMethod::Auto) << c.typed;
  }
}

// With quietMode 0, each step is reported in order; the missing attachment gets both an "Attached"
// line and a "not found" line.
TEST_F(BuilderTest, ProgressMessagesInOrderWhenNotQuiet) {
  dir.write("data.zuvtest", "xyz");
  OutgoingMessage m = message();
  m.quietMode = 0;
  m.loginName = "taro@example.jp";
  m.attachments = {"data.zuvtest", "missing.zuvtest"};
  const BuildResult result = build(m, "<hanako@example.jp>");
  EXPECT_EQ(result.status, BuildStatus::Ok);
  EXPECT_EQ(ui.texts(), (std::vector<std::string>{
                            "Sending body.txt to <hanako@example.jp>\n", "Subject:Hi\n", "Login name is taro@example.jp\n",
                            "Attached binary file: data.zuvtest\n", "Attached binary file: missing.zuvtest\n",
                            "File not found: missing.zuvtest\n"}));
  // The missing file is left out; the message stays a complete multipart.
  EXPECT_EQ(result.text.find("missing.zuvtest"), std::string::npos);
  // Only data.zuvtest is attached, and it is still followed by the closing delimiter.
  EXPECT_TRUE(comparableLayout(result.text).ends_with(kAttachment + kClose));
}

// In quiet mode only the missing attachment is reported, and the build still succeeds.
TEST_F(BuilderTest, QuietModeShowsOnlyTheMissingAttachment) {
  OutgoingMessage m = message();
  m.subject.clear();
  m.attachments = {"missing.zuvtest"};
  EXPECT_EQ(build(m, "").status, BuildStatus::Ok);
  EXPECT_EQ(ui.texts(), std::vector<std::string>{"File not found: missing.zuvtest\n"});

  ui.messages.clear();
  m.quietMode = 0;
  build(m, "");
  // Not quiet, with an empty subject and no login name: the Subject and Login lines are left out.
  EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Sending body.txt to <unspecified>\n",
                                                  "Attached binary file: missing.zuvtest\n",
                                                  "File not found: missing.zuvtest\n"}));
}

// An attachment path is taken literally: "?" is no wildcard.
TEST_F(BuilderTest, AttachmentPathsAreNoPatterns) {
  // "a?.zuvtest" would match ab.zuvtest as a pattern; taken literally, it is not found.
  dir.write("ab.zuvtest", "xyz");
  OutgoingMessage m = message();
  m.attachments = {"a?.zuvtest"};
  const BuildResult result = build(m);
  EXPECT_EQ(result.status, BuildStatus::Ok);
  EXPECT_EQ(ui.texts(), std::vector<std::string>{"File not found: a?.zuvtest\n"});
  // "eHl6" is the Base64 of ab.zuvtest's content, so its absence shows the file was not attached.
  EXPECT_EQ(result.text.find("eHl6"), std::string::npos);
}

enum class Fault { Missing, Folder, Fifo };

struct FailureCase {
  const char* name;
  bool inAttachment;
  Fault fault;
  BuildStatus status;
  std::string message;  // the last message when not quiet
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class BuilderFailure : public BuilderTest, public ::testing::WithParamInterface<FailureCase> {};

// Each fault runs twice: quiet gives no message at all, not quiet ends with the expected message,
// and neither produces text.
TEST_P(BuilderFailure, CodeAndMessage) {
  const FailureCase& c = GetParam();
  const std::string path = "bad.zuvtest";
  if (c.fault == Fault::Folder) fs::create_directory(dir / path);
  if (c.fault == Fault::Fifo) {
    // A named pipe, which the builder refuses as not a disk file.
    ASSERT_EQ(mkfifo((dir / path).c_str(), 0600), 0);
  }
  OutgoingMessage m = message();
  if (c.inAttachment) {
    m.attachments = {path};
  } else {
    m.bodyFile = path;
  }
  for (int quiet : {1, 0}) {
    ui.messages.clear();
    m.quietMode = quiet;
    const BuildResult result = build(m);
    EXPECT_EQ(result.status, c.status);
    EXPECT_TRUE(result.text.empty());
    if (quiet) {
      EXPECT_TRUE(ui.messages.empty());
    } else {
      ASSERT_FALSE(ui.messages.empty());
      EXPECT_EQ(ui.messages.back().text, c.message);
    }
  }
}

const FailureCase kFailures[] = {
    {"BodyMissing", false, Fault::Missing, BuildStatus::BodyMissing, "bad.zuvtest does not exist\n"},
    {"BodyIsAFolder", false, Fault::Folder, BuildStatus::CannotOpen, "error reading bad.zuvtest, aborting\n"},
    {"BodyIsAPipe", false, Fault::Fifo, BuildStatus::NotDiskFile, "Sorry, I can only mail messages from disk files...\n"},
    {"AttachmentIsAFolder", true, Fault::Folder, BuildStatus::CannotOpen, "error reading bad.zuvtest, aborting\n"},
    {"AttachmentIsAPipe", true, Fault::Fifo, BuildStatus::NotDiskFile,
     "Sorry, I can only mail messages from disk files...\n"},
};

INSTANTIATE_TEST_SUITE_P(Faults, BuilderFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// A device path is refused as not a disk file.
TEST(BuilderDevice, DeviceIsNoDiskFile) {
  RecordingUi ui;
  OutgoingMessage m;
  m.bodyFile = "/dev/null";
  EXPECT_EQ(BuildMessage(m, "", ui).status, BuildStatus::NotDiskFile);
}

// TZ for the life of the object.
class ScopedZone {
 public:
  // The old TZ value is kept, if there was one; tzset makes the C time functions use the new zone
  // at once.
  explicit ScopedZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  // Puts back the earlier TZ, or removes it if there was none, then calls tzset again so later
  // tests see the system zone.
  ~ScopedZone() {
    if (previous_) {
      setenv("TZ", previous_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> previous_;
};

struct ZoneCase {
  const char* tz;
  const char* summer;  // the offset on 5 July 2013
  const char* winter;  // ... on 5 January 2013
};

// The offset in force at that moment, daylight saving time included.
TEST(DateLine, OffsetOfThatMomentAndItsForm) {
  // In POSIX TZ strings the sign is reversed, so "JST-9" gives +0900. The NST rule switches at
  // 02:00 by default, so 5 July is in its summer time (-0230) and 5 January is not (-0330).
  const ZoneCase cases[] = {
      {"JST-9", "+0900", "+0900"},
      {"IST-5:30", "+0530", "+0530"},
      {"NST3:30NDT,M3.2.0,M11.1.0", "-0230", "-0330"},
      {"UTC0", "+0000", "+0000"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", "+0200", "+0100"},
  };
  for (const auto& c : cases) {
    ScopedZone zone(c.tz);
    // tm_mon counts from zero, so 6 is July and 0 is January; the expected weekday names are part
    // of each pair.
    for (const auto& [month, day, suffix] : {std::tuple{6, "Fri, 05 Jul", c.summer}, std::tuple{0, "Sat, 05 Jan", c.winter}}) {
      std::tm local{};
      local.tm_year = 2013 - 1900;
      local.tm_mon = month;
      local.tm_mday = 5;
      local.tm_hour = 9;
      local.tm_min = 7;
      local.tm_sec = 3;
      // -1 lets mktime decide whether daylight saving time applies on that date.
      local.tm_isdst = -1;
      std::mktime(&local);  // fills the weekday and the offset
      EXPECT_EQ(DateLine(local), std::string("Date: ") + day + " 2013 09:07:03 " + suffix + "\r\n") << c.tz;
    }
  }
}

// A real build takes its offset from the zone in force, here +0530.
TEST_F(BuilderTest, DateLineOfABuildUsesTheSystemZone) {
  ScopedZone zone("IST-5:30");
  const std::string text = build(message()).text;
  const std::vector<std::string> date = searchPattern(text, kDatePattern);
  ASSERT_FALSE(date.empty()) << text.substr(0, 60);
  EXPECT_TRUE(date[0].ends_with(" +0530\r\n")) << date[0];
}

// Makes 300 boundaries: each must match the fixed form, all must differ, and together they must
// use every letter and digit.
TEST(MakeBoundary, FixedPrefixAndLengthEveryCharacterOfTheAlphabet) {
  std::set<std::string> seen;
  std::set<char> characters;
  for (int i = 0; i < 300; ++i) {
    const std::string boundary = MakeBoundary();
    ASSERT_EQ(searchPattern(boundary, (std::string("^") + kBoundaryPattern + "$").c_str()).size(), 1u) << boundary;
    seen.insert(boundary);
    // Skips the 13-character fixed prefix and collects only the random part.
    characters.insert(boundary.begin() + 13, boundary.end());
  }
  EXPECT_EQ(seen.size(), 300u);
  // 62 is 26 upper-case letters, 26 lower-case letters and 10 digits.
  EXPECT_EQ(characters.size(), 62u);
}

}  // namespace
}  // namespace zuv::test
