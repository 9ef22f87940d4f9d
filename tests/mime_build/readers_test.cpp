// Built messages read back by real readers: Python's email package for every
// encode method, munpack (package mpack) for the attachments where it is
// installed. Headers must decode to the text typed, attachments come back
// byte for byte, ISO-2022-JP bodies decode to the same characters.
//
// ISO-2022-JP text is read two ways (read_message.py): through Python's own
// iso2022_jp codec, and through the JIS -> Shift_JIS arithmetic plus Python's
// cp932 codec, which is how Japanese mail programs read "～" (JIS 0x2141) and
// the NEC row 13 characters such as ① that Python's codecs lack.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "build_fixture.h"
#include "mime/message_builder.h"
#include "support/recording_ui.h"

namespace zuv::test {
namespace {

namespace fs = std::filesystem;

const std::string kSubject = "会議の議事録について（第３回）ご確認のお願いと今後の予定";
const std::string kBodyTyped =
    "山田様\r\n\r\nお世話になっております。～の件、①から③まで確認しました。\r\nｶﾀｶﾅ も送ります。\r\n";
const std::string kBodyRead =
    "山田様\n\nお世話になっております。～の件、①から③まで確認しました。\nカタカナ も送ります。\n";

std::string crlfToLf(std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

// The body part (part 0) as each method sends it.
void expectBodyRead(const PythonReading& r, EncodeMethod method) {
  switch (method) {
    case EncodeMethod::Auto:
      EXPECT_EQ(r.at("part.0.charset"), "iso-2022-jp");
      EXPECT_EQ(r.at("part.0.text"), kBodyRead);
      break;
    case EncodeMethod::Mime:
      // The local bytes, quoted-printable, labelled ISO-8859-1.
      EXPECT_EQ(crlfToLf(r.part(0)), crlfToLf(sj(kBodyTyped)));
      break;
    case EncodeMethod::Base64:
      EXPECT_EQ(r.part(0), sj(kBodyTyped));
      EXPECT_EQ(r.at("part.0.filename"), "body.txt");
      break;
    case EncodeMethod::Uuencode:
      EXPECT_EQ(r.part(0, ".uu"), sj(kBodyTyped));
      EXPECT_EQ(r.at("part.0.uuname"), "body.txt");
      break;
  }
}

std::string methodName(EncodeMethod method) {
  static const char* const kNames[] = {"Mime", "Base64", "Uuencode", "Auto"};
  return kNames[static_cast<int>(method)];
}

class ReadersTest : public ::testing::TestWithParam<EncodeMethod> {
 protected:
  void SetUp() override {
    dir.write("body.txt", sj(kBodyTyped));
    dir.write("data.bin", asString(patternBytes(100000, 11)));
    dir.write(sj("報告書.pdf"), asString(patternBytes(3000, 12)));
    dir.write("empty.dat", "");
  }

  PythonReading buildAndRead(const OutgoingMessage& m) {
    RecordingUi ui;
    const BuildResult result = BuildMessage(m, "", ui);
    EXPECT_EQ(result.status, BuildStatus::Ok);
    EXPECT_TRUE(ui.messages.empty());
    writeText(dir / "message.eml", result.text);
    return readWithPython(dir / "message.eml", dir / "read");
  }

  BuildDir dir;
};

TEST_P(ReadersTest, PythonEmailReadsHeadersBodyAndAttachments) {
  OutgoingMessage m;
  m.from = "山田 太郎 <yamada@example.jp>";
  m.to = "花子 <hanako@example.jp>, jiro@example.jp (次郎)";
  m.subject = kSubject;
  m.organisation = "Zuvenna Works";
  m.bodyFile = "body.txt";
  m.attachments = {"data.bin", sj("報告書.pdf"), "empty.dat"};
  m.encodeMethod = GetParam();
  const PythonReading r = buildAndRead(m);

  EXPECT_EQ(r.at("defects"), "");
  EXPECT_EQ(r.at("header.Subject"), kSubject);
  EXPECT_EQ(r.at("jis.Subject"), kSubject);
  EXPECT_EQ(r.at("addresses.From"), "山田 太郎|yamada@example.jp");
  EXPECT_EQ(r.at("addresses.To"), "花子|hanako@example.jp;|jiro@example.jp");
  EXPECT_EQ(r.at("jis.To"), "花子 <hanako@example.jp>, jiro@example.jp (次郎)");
  EXPECT_EQ(r.at("header.Organization"), "Zuvenna Works");

  ASSERT_EQ(r.at("parts"), "4");
  expectBodyRead(r, GetParam());
  EXPECT_EQ(r.at("part.1.filename"), "data.bin");
  EXPECT_EQ(r.part(1), asString(patternBytes(100000, 11)));
  EXPECT_EQ(r.at("part.2.filename"), "報告書.pdf");
  EXPECT_EQ(r.at("part.2.type"), "application/pdf");
  EXPECT_EQ(r.part(2), asString(patternBytes(3000, 12)));
  EXPECT_EQ(r.at("part.3.filename"), "empty.dat");
  EXPECT_EQ(r.part(3), "");
}

// Single-part messages (no attachments) read as well, for the methods that
// have a single-part form.
TEST_P(ReadersTest, PythonEmailReadsTheSinglePartForm) {
  OutgoingMessage m;
  m.from = "taro@example.jp";
  m.to = "hanako@example.jp";
  m.bodyFile = "body.txt";
  m.encodeMethod = GetParam();
  const PythonReading r = buildAndRead(m);
  EXPECT_EQ(r.at("defects"), "");
  EXPECT_EQ(r.at("header.Subject"), "Contents of file: body.txt");
  expectBodyRead(r, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Methods, ReadersTest,
                         ::testing::Values(EncodeMethod::Auto, EncodeMethod::Mime, EncodeMethod::Base64,
                                           EncodeMethod::Uuencode),
                         [](const auto& info) { return methodName(info.param); });

// Python's own codec reads our ISO-2022-JP; it knows JIS 0x2141 as WAVE DASH
// (U+301C), where the local encoding has FULLWIDTH TILDE (U+FF5E).
TEST(PythonCodec, ReadsTheBodyWithWaveDashForFullwidthTilde) {
  BuildDir dir;
  dir.write("body.txt", sj("こんにちは～世界\r\n"));
  OutgoingMessage m;
  m.to = "hanako@example.jp";
  m.subject = "ご挨拶";
  m.bodyFile = "body.txt";
  RecordingUi ui;
  writeText(dir / "message.eml", BuildMessage(m, "", ui).text);
  const PythonReading r = readWithPython(dir / "message.eml", dir / "read");
  EXPECT_EQ(r.at("part.0.text_py"), "こんにちは\u301C世界\n");
  EXPECT_EQ(r.at("part.0.text"), "こんにちは～世界\n");
  EXPECT_EQ(r.at("header.Subject"), "ご挨拶");
}

// Texts ISO-2022-JP cannot carry (髙, 﨑) go out in UTF-8 and Python reads
// every character back; the texts that fit stay ISO-2022-JP.
TEST(PythonUtf8, TextsBeyondIso2022JpReadBackWhole) {
  BuildDir dir;
  const std::string body = "髙橋様\r\n\r\n﨑山です。①～③を確認しました。\r\n";
  dir.write("body.txt", sj(body));
  dir.write(sj("髙橋.pdf"), "pdf");
  OutgoingMessage m;
  m.from = "﨑山 一郎 <sakiyama@example.jp>";
  m.to = "花子 <hanako@example.jp>";
  m.subject = "髙橋様へ：会議の資料（﨑山）について、長い件名でも切れずに届きます";
  m.organisation = "株式会社髙島屋 = ～";
  m.bodyFile = "body.txt";
  m.attachments = {sj("髙橋.pdf")};
  RecordingUi ui;
  const BuildResult result = BuildMessage(m, "", ui);
  ASSERT_EQ(result.status, BuildStatus::Ok);
  EXPECT_TRUE(result.utf8);
  writeText(dir / "message.eml", result.text);
  const PythonReading r = readWithPython(dir / "message.eml", dir / "read");
  EXPECT_EQ(r.at("defects"), "");
  EXPECT_EQ(r.at("header.Subject"), m.subject);
  EXPECT_EQ(r.at("addresses.From"), "﨑山 一郎|sakiyama@example.jp");
  EXPECT_EQ(r.at("jis.To"), "花子 <hanako@example.jp>");
  EXPECT_EQ(r.at("header.Organization"), "株式会社髙島屋 = ～");
  EXPECT_EQ(r.at("part.0.charset"), "utf-8");
  EXPECT_EQ(r.part(0), body);
  EXPECT_EQ(r.at("part.1.filename"), "髙橋.pdf");
  EXPECT_EQ(r.part(1), "pdf");
}

// Characters CP932 has no code for at all (鷗, 𠮷, an emoji, é) reach the
// reader as typed, next to ones it has (髙, ①), in every header text and
// in a body held in memory. The methods that send CP932 name the
// characters they had to send as "?".
TEST(PythonUtf8, CharactersCp932LacksReadBackWhole) {
  BuildDir dir;
  const std::string typed = "森鷗外と𠮷野家の髙橋① 🍣 café";
  // A name of one encoded word: Python's address parser keeps the blank
  // between two encoded words of a display name, which other readers drop.
  const std::string kToName = "鷗外 𠮷 🍣 é";
  OutgoingMessage m;
  m.from = "Taro <taro@example.jp>";
  m.to = kToName + " <hanako@example.jp>";
  m.subject = typed;
  m.bodyFile = "contents.txt";
  m.bodyText = typed + "\r\n二行目\r\n";
  RecordingUi ui;
  const BuildResult result = BuildMessage(m, "", ui);
  ASSERT_EQ(result.status, BuildStatus::Ok);
  EXPECT_TRUE(result.utf8);
  EXPECT_TRUE(result.replaced.empty());
  EXPECT_FALSE(fs::exists(dir / "contents.txt"));
  writeText(dir / "message.eml", result.text);
  const PythonReading r = readWithPython(dir / "message.eml", dir / "read");
  EXPECT_EQ(r.at("defects"), "");
  EXPECT_EQ(r.at("header.Subject"), typed);
  EXPECT_EQ(r.at("addresses.To"), kToName + "|hanako@example.jp");
  EXPECT_EQ(r.part(0), typed + "\r\n二行目\r\n");

  m.encodeMethod = EncodeMethod::Base64;
  const BuildResult base64 = BuildMessage(m, "", ui);
  ASSERT_EQ(base64.status, BuildStatus::Ok);
  EXPECT_EQ(base64.replaced, (std::vector<std::string>{"鷗", "𠮷", "🍣", "é"}));
}

TEST(Munpack, UnpacksEveryPartByteForByte) {
  if (!fs::exists("/usr/bin/munpack")) GTEST_SKIP() << "munpack (package mpack) is not installed";
  BuildDir dir;
  const std::string body = asString(patternBytes(777, 21));
  dir.write("body.txt", body);
  dir.write("data.bin", asString(patternBytes(54 * 100 + 1, 22)));
  dir.write("image.png", asString(patternBytes(4096, 23)));
  OutgoingMessage m;
  m.to = "hanako@example.jp";
  m.subject = "binary";
  m.bodyFile = "body.txt";
  m.attachments = {"data.bin", "image.png"};
  m.encodeMethod = EncodeMethod::Base64;
  RecordingUi ui;
  writeText(dir / "message.eml", BuildMessage(m, "", ui).text);
  fs::create_directory(dir / "out");
  const ToolResult run = runTool("/usr/bin/munpack", {"-q", "-C", (dir / "out").string(), (dir / "message.eml").string()});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(asString(readFile(dir / "out" / "body.txt")), body);
  EXPECT_EQ(asString(readFile(dir / "out" / "data.bin")), asString(patternBytes(54 * 100 + 1, 22)));
  EXPECT_EQ(asString(readFile(dir / "out" / "image.png")), asString(patternBytes(4096, 23)));
}

}  // namespace
}  // namespace zuv::test
