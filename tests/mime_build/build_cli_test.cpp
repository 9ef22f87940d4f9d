// `zuv build` run for real in a start directory with settings files; the
// message it writes is read back by Python's email package.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "build_fixture.h"

namespace zuv::test {
namespace {

namespace fs = std::filesystem;

// UTF-8 body text that includes a circled digit and a full-width tilde; the tests compare what
// Python decodes as part 0's text with it, byte for byte.
const std::string kBodyUtf8 = "花子様\n\n明日の打ち合わせは①会議室で、10:00～11:00です。\n";

// Each test gets a fresh BuildDir, which is also the working directory while the test runs, so the
// relative names given to zuv and the name "contents.txt" checked later resolve inside it.
class BuildCliTest : public ::testing::Test {
 protected:
  // The settings lines are CRLF-separated, and the sender name goes through sj because the file is
  // read in the local encoding; test one expects From to be built from this name and address when
  // no --from is given.
  void SetUp() override {
    // smtpmyad.dat: host, address, tries, port, sender name (local encoding).
    dir.write("smtpmyad.dat", "smtp.example.jp\r\ntaro@example.jp\r\n1\r\n25\r\n" + sj("山田 太郎") + "\r\n");
    // Written as UTF-8 on purpose: --body-encoding is absent in the tests that use it, and test
    // one expects the decoded text to equal kBodyUtf8.
    writeText(dir / "body.txt", kBodyUtf8);
    writeText(dir / "報告書.pdf", asString(patternBytes(5000, 31)));
  }

  // args is taken by value, so inserting the "build" subcommand in front never changes the
  // caller's vector; the tool runs with the fixture directory as its working directory.
  ToolResult zuv(std::vector<std::string> args) {
    args.insert(args.begin(), "build");
    return runTool(binPath("zuv"), args, dir.path());
  }

  BuildDir dir;
};

// End-to-end check: UTF-8 options and files go in, and the written out.eml must parse with no
// defects and give back the same names, subject, body and attachment bytes.
TEST_F(BuildCliTest, Utf8TextsBecomeTheMessageThatWouldBeSent) {
  const ToolResult run = zuv({"--to", "花子 <hanako@example.jp>", "--subject", "明日の打ち合わせ", "--body", "body.txt",
                              "--attach", "報告書.pdf", "-o", "out.eml"});
  // ASSERT stops the test here, so nothing tries to read a message that was never written; stderr
  // is printed on failure.
  ASSERT_EQ(run.status, 0) << run.err;
  // The body was held in memory: no plain copy is left behind.
  EXPECT_FALSE(fs::exists(dir / "contents.txt"));

  // The reader's decoded parts go to dir/read as partN.bin files, which r.part(N) reads back.
  const PythonReading r = readWithPython(dir / "out.eml", dir / "read");
  // An empty "defects" entry means Python found nothing malformed in the message structure.
  EXPECT_EQ(r.at("defects"), "");
  EXPECT_EQ(r.at("addresses.From"), "山田 太郎|taro@example.jp");  // senderName <mailAddress>
  EXPECT_EQ(r.at("addresses.To"), "花子|hanako@example.jp");
  EXPECT_EQ(r.at("header.Subject"), "明日の打ち合わせ");
  EXPECT_EQ(r.at("part.0.text"), kBodyUtf8);
  EXPECT_EQ(r.at("part.1.filename"), "報告書.pdf");
  // Part 1 is the attachment; its decoded bytes must equal the 5000 source bytes exactly.
  EXPECT_EQ(r.part(1), asString(patternBytes(5000, 31)));
}

// With --body-encoding cp932 and --encode base64, the body's raw bytes are sent as an attachment
// and arrive unchanged, even bytes that are not text.
TEST_F(BuildCliTest, Cp932BodyTakenAsItIsWithOptions) {
  // The explicit length 2 keeps the zero byte; building from the literal alone would stop at it.
  const std::string raw = sj("そのままの本文\r\n") + std::string("\x00\xFF", 2);
  writeText(dir / "raw.txt", raw);
  const ToolResult run = zuv({"--to", "hanako@example.jp", "--subject", "", "--from", "Jiro <jiro@example.jp>",
                              "--org", "Zuvenna Works", "--body", "raw.txt", "--body-encoding", "cp932", "--encode",
                              "base64", "-o", "out.eml"});
  ASSERT_EQ(run.status, 0) << run.err;
  // No leftover copy of the body in this mode either.
  EXPECT_FALSE(fs::exists(dir / "contents.txt"));
  const PythonReading r = readWithPython(dir / "out.eml", dir / "read");
  EXPECT_EQ(r.at("addresses.From"), "Jiro|jiro@example.jp");
  // An empty --subject is replaced with the body file's name.
  EXPECT_EQ(r.at("header.Subject"), "Contents of file: raw.txt");
  EXPECT_EQ(r.at("header.Organization"), "Zuvenna Works");
  // Under base64 the body is part 0 itself, carrying the file name, as kBase64Body in
  // message_builder_test.cpp also shows.
  EXPECT_EQ(r.at("part.0.filename"), "raw.txt");
  EXPECT_EQ(r.part(0), raw);
}

// "nothing.bin" does not exist, yet the exit status is still 0: a missing attachment is only
// reported, and the progress text names contents.txt even though no such file is left behind.
TEST_F(BuildCliTest, VerboseShowsTheProgress) {
  const ToolResult run = zuv({"--to", "花子 <hanako@example.jp>", "--subject", "件名", "--body", "body.txt", "--attach",
                              "nothing.bin", "--verbose", "-o", "out.eml"});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* text : {"Sending contents.txt to 花子 <hanako@example.jp>", "Subject:件名",
                           "Login name is taro@example.jp", "Attached binary file: nothing.bin",
                           "File not found: nothing.bin"}) {
    // On failure, each expected text is printed together with the whole stderr.
    EXPECT_NE(run.err.find(text), std::string::npos) << text << "\n" << run.err;
  }
}

// A subject ISO-2022-JP cannot carry goes out whole in UTF-8, and zuv says so.
TEST_F(BuildCliTest, TextBeyondIso2022JpIsNeverCut) {
  // The subject contains a character outside ISO-2022-JP, so zuv has to switch to UTF-8.
  const ToolResult run = zuv({"--to", "hanako@example.jp", "--subject", "髙橋様へ", "--body", "body.txt", "-o", "out.eml"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The notice about the switch goes to stderr and mentions UTF-8.
  EXPECT_NE(run.err.find("UTF-8"), std::string::npos) << run.err;
  const PythonReading r = readWithPython(dir / "out.eml", dir / "read");
  EXPECT_EQ(r.at("header.Subject"), "髙橋様へ");
  EXPECT_EQ(r.at("part.0.text"), kBodyUtf8);
}

// Characters CP932 lacks reach the message as typed. An encode method that
// sends CP932 would make them "?": zuv then writes nothing and fails, unless
// told the replacement is wanted.
TEST_F(BuildCliTest, CharactersCp932LacksAreKeptOrRefused) {
  // The text mixes CP932 characters with ones it lacks, including a four-byte UTF-8 character and
  // an emoji, in both headers and body.
  const std::string typed = "森鷗外と𠮷野家の髙橋① 🍣 café";
  const std::string name = "鷗外 𠮷 🍣 é";  // one encoded word (see readers_test.cpp)
  writeText(dir / "typed.txt", typed + "\n");
  const std::vector<std::string> args = {"--to", name + " <hanako@example.jp>", "--subject", typed, "--body",
                                         "typed.txt", "-o", "out.eml"};
  ToolResult run = zuv(args);
  ASSERT_EQ(run.status, 0) << run.err;
  // In the default run nothing is replaced, so no "?" shows up in the report.
  EXPECT_EQ(run.err.find("?"), std::string::npos) << run.err;
  const PythonReading r = readWithPython(dir / "out.eml", dir / "read");
  EXPECT_EQ(r.at("defects"), "");
  EXPECT_EQ(r.at("header.Subject"), typed);
  EXPECT_EQ(r.at("addresses.To"), name + "|hanako@example.jp");
  // The file ends in a bare LF, but the sent body ends in CRLF.
  EXPECT_EQ(r.part(0), typed + "\r\n");
  fs::remove(dir / "out.eml");

  // Copy of args, so the first run's arguments stay intact while options are appended.
  std::vector<std::string> base64 = args;
  base64.insert(base64.end(), {"--encode", "base64"});
  run = zuv(base64);
  // Base64 sends the body in CP932; status 7 means the missing characters would have become "?",
  // and stderr lists them.
  EXPECT_EQ(run.status, 7);
  EXPECT_NE(run.err.find("鷗 𠮷 🍣 é"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir / "out.eml"));
  // The same run with the replacement explicitly allowed succeeds and writes the file.
  base64.push_back("--allow-replacement");
  run = zuv(base64);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(dir / "out.eml"));
}

// One refused command line: its label, the arguments after "build", the expected exit status, and
// a text stderr must contain.
struct CliFailure {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* stderrHas;
};

TEST_F(BuildCliTest, FailuresWriteNothing) {
  writeText(dir / "résumé.pdf", "pdf");
  // The last byte is in CP932's lead-byte range, 0x81 to 0x9F, so its trailing byte is missing and
  // the text cannot be converted.
  writeText(dir / "bad.txt", "cut \x82");
  const CliFailure cases[] = {
      {"missing body", {"--to", "a@b.jp", "--subject", "s", "--body", "none.txt", "--body-encoding", "cp932", "-o", "out.eml"},
       2, "the body file does not exist"},
      {"attachment is a folder", {"--to", "a@b.jp", "--subject", "s", "--body", "body.txt", "--attach", ".", "-o", "out.eml"},
       3, "cannot be opened"},
      {"unknown method", {"--to", "a@b.jp", "--subject", "s", "--body", "body.txt", "--encode", "rot13", "-o", "out.eml"},
       2, "--encode takes"},
      {"no output", {"--to", "a@b.jp", "--subject", "s", "--body", "body.txt"}, 2, "--output is required"},
      {"no recipient", {"--subject", "s", "--body", "body.txt", "-o", "out.eml"}, 2, "--to is required"},
      // A name the local encoding cannot hold would reach the file system
      // with "?" in it, naming another file or none.
      {"attachment name CP932 lacks", {"--to", "a@b.jp", "--subject", "s", "--body", "body.txt", "--attach", "r\u00e9sum\u00e9.pdf", "-o", "out.eml"},
       2, "characters the local encoding (CP932) lacks"},
      {"body bytes that are no CP932", {"--to", "a@b.jp", "--subject", "s", "--body", "bad.txt", "--body-encoding", "cp932", "-o", "out.eml"},
       6, "no characters"},
  };
  for (const auto& c : cases) {
    const ToolResult run = zuv(c.args);
    EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
    EXPECT_NE(run.err.find(c.stderrHas), std::string::npos) << c.name << ": " << run.err;
    // All cases use the same output name and none is expected to create it, so a leftover file
    // points to the case that wrote it.
    EXPECT_FALSE(fs::exists(dir / "out.eml")) << c.name;
  }
}

}  // namespace
}  // namespace zuv::test
