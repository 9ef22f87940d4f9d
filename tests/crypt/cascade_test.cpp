// The cipher cascade against the real cipher tools. Every test works in a
// fresh start directory holding the working folders, links to the tools and
// real key files; what each stage file should hold is worked out by running
// the same tools by hand outside the cascade.
#include "crypt/cipher_cascade.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <set>

#include "platform/local_encoding.h"
#include "platform/paths.h"
#include "support/recording_ui.h"
#include "support/scoped_env.h"
#include "support/start_dir.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::readFile;
using test::writeFile;
using test::writeText;

constexpr const char* kTools[] = {"serpent-seal", "serpent-open", "mars-seal",    "mars-open",
                                  "camellia-seal", "camellia-open", "rsa-seal", "rsa-open"};

// A 1024-bit pair (e = 65537) made with OpenSSL for these tests.
constexpr const char* kRsaModulus =
    "B6B19570D4F06F52D693EB7F9C1728E9F9636431B4986FF3478505E56954C5CAEFCE2B6BF2575DEFBDD5DE5C5A90D2"
    "18943AEFE39F77CC1C616DE45C34B17A30B0B31C3EDEF9D0593F6947683B48115DBBAC607E36D6F667DFF82E2ABD8E"
    "35C496A789F872309C6F914375435324B74652DDF9EF4BB71ECE4D348C53D1EC5709";
constexpr const char* kRsaPrivate =
    "70AD2E221CF2FD75F5E9DD4123201597D8BC383B7FCAD4A112E7342FBDBB0F128EBC75836A40002BB0C58B1322B857"
    "1BD9B04FEBEF9A8F44A1C28929654660B94410C714CCAEDBBC4A2202BE0FC6FB57349A814F9DFEAB30F565F3B2240A"
    "110A92852BD44F97AAFD9B0C561B9B5056E26CC26908FCC93817B8C967FD297E5BD1";

// The camellia key has a Japanese file name: the stage holds it in CP932,
// the disk in UTF-8.
const std::string kCamelliaKey = localFromUtf8("鍵ファイル.key");

const CipherStage kSerpent{"serpent-seal", "serpent.key"};     // CBC, 128 bits
const CipherStage kSerpentEcb{"serpent-seal", "serpent2.key"}; // ECB, 256 bits
const CipherStage kMars{"mars-seal", "mars.key"};              // CFB1, 192 bits
const CipherStage kCamellia{"camellia-seal", kCamelliaKey};
const CipherStage kRsa{"rsa-seal", "rsa-seal.key"};
const CipherStage kMissingProgram{"no-such-seal", "serpent.key"};
const CipherStage kRefusedKey{"serpent-seal", "bad.key"};
const CipherStage kAbsentKey{"serpent-seal", "absent.key"};

const StageList kFiveFamilies{kSerpent, kMars, kCamellia, kRsa, kSerpentEcb};

// The stage that undoes `s`: the open tool of the same family with the
// matching key file.
CipherStage opener(const CipherStage& s) {
  CipherStage o = s;
  if (const auto at = o.program.rfind("-seal"); at != std::string::npos) o.program.replace(at, 5, "-open");
  if (o.keyFile == "rsa-seal.key") o.keyFile = "rsa-open.key";
  return o;
}

StageList openers(const StageList& stages) {
  StageList out;
  for (std::size_t i = 0; i < stages.size(); ++i) out[i] = opener(stages[i]);
  return out;
}

using StagePairs = std::vector<std::pair<std::string, std::string>>;
StagePairs pairs(const StageList& stages) {
  StagePairs out;
  for (const auto& s : stages) out.emplace_back(s.program, s.keyFile);
  return out;
}

AddressRow rowWith(const StageList& enc, const StageList& dec) {
  AddressRow row;
  row.set(kAddrAddress, "peer@example.jp");
  for (int k = 1; k <= kCipherStages; ++k) {
    const auto& e = enc[static_cast<std::size_t>(k - 1)];
    const auto& d = dec[static_cast<std::size_t>(k - 1)];
    row.set(kAddrEcPrg1 + 2 * (k - 1), e.program);
    row.set(kAddrEcKey1 + 2 * (k - 1), e.keyFile);
    row.set(kAddrDcPrg1 + 2 * (k - 1), d.program);
    row.set(kAddrDcKey1 + 2 * (k - 1), d.keyFile);
  }
  return row;
}

std::string notFoundText(int stage) {
  return localFromUtf8("mdata0" + std::to_string(stage) +
                       ".bmp が見つかりません。\n 暗号化に失敗しました。\n\n アドレス帳の登録内容を確認してください。");
}

// Stage file contents after a run, folder 0 to 5; nothing where no file
// should exist.
using Chain = std::array<std::optional<Bytes>, kCipherStages + 1>;

class CascadeTest : public testing::Test {
 protected:
  CascadeTest() {
    for (int k = 0; k <= kCipherStages; ++k) {
      fs::create_directories(start_ / ("ecws/ec" + std::to_string(k)));
      fs::create_directories(start_ / ("dcws/dc" + std::to_string(k)));
    }
    for (const char* tool : kTools) fs::create_symlink(test::binPath(tool), start_ / tool);
    writeText(start_ / "serpent.key", "2\n128\n000102030405060708090A0B0C0D0E0F\n0F0E0D0C0B0A09080706050403020100\n");
    writeText(start_ / "serpent2.key",
              "1\n256\n00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF\n"
              "00000000000000000000000000000000\n");
    writeText(start_ / "mars.key", "3\n192\n0123456789ABCDEFFEDCBA98765432100123456789ABCDEF\n"
                                   "A0A1A2A3A4A5A6A7A8A9AAABACADAEAF\n");
    writeText(start_ / nativePath(kCamelliaKey),
              "256 0123456789ABCDEFFEDCBA987654321000112233445566778899AABBCCDDEEFF\n");
    writeText(start_ / "rsa-seal.key", std::string("1024 10001 ") + kRsaModulus + "\n");
    writeText(start_ / "rsa-open.key", std::string("1024 ") + kRsaPrivate + " " + kRsaModulus + "\n");
    // A key size no serpent tool accepts.
    writeText(start_ / "bad.key", "2\n999\n000102030405060708090A0B0C0D0E0F\n0F0E0D0C0B0A09080706050403020100\n");
  }

  fs::path onDisk(const std::string& localPath) const { return start_ / nativePath(localPath); }
  fs::path stageOnDisk(CascadeDirection d, int folder, const std::string& work) const {
    return onDisk(CipherCascade::StageFile(d, folder, work));
  }

  // What `stage` makes of `input` when its tool is run by hand; nothing
  // when the tool is missing or writes no output.
  std::optional<Bytes> runByHand(const CipherStage& stage, const std::optional<Bytes>& input) const {
    if (!input) return std::nullopt;
    if (!stage.active()) return input;
    const fs::path program = onDisk(stage.program);
    if (!fs::exists(program)) return std::nullopt;
    return test::runToolByHand(program, onDisk(stage.keyFile), *input);
  }

  // The encryption chain: folder k holds stage k's output.
  Chain encryptionModel(const StageList& stages, const Bytes& input) const {
    Chain chain;
    chain[0] = input;
    for (std::size_t k = 1; k < chain.size(); ++k) chain[k] = runByHand(stages[k - 1], chain[k - 1]);
    return chain;
  }

  // After a run only the result's folder (5 for encryption, 0 for
  // decryption) holds a file: what the chain made there, or nothing when
  // the chain made nothing. Every stage's input was removed once the stage
  // was done.
  void expectFolders(CascadeDirection d, const std::string& work, const Chain& expected) const {
    const int result = d == CascadeDirection::Encrypt ? kCipherStages : 0;
    for (int k = 0; k <= kCipherStages; ++k) {
      SCOPED_TRACE("folder " + std::to_string(k));
      const fs::path file = stageOnDisk(d, k, work);
      const auto& want = expected[static_cast<std::size_t>(k)];
      ASSERT_EQ(fs::exists(file), k == result && want.has_value());
      if (k == result && want) {
        EXPECT_EQ(readFile(file), *want);
      }
    }
  }

  test::TempDir startDir_;
  const fs::path start_ = startDir_.path();
  // The test runs from another folder: every operation has to enter the
  // start directory itself.
  test::TempDir elsewhere_;
  test::ScopedStartDir current_{elsewhere_.path()};
  AppSettings settings_;
  RecordingUi ui_;
  CipherCascade cascade_{settings_, ui_, start_};
  const Bytes plain_ = test::patternBytes(3001, 7);
};

TEST_F(CascadeTest, FiveFamiliesEncryptStageByStageAndDecryptBack) {
  const AddressRow row = rowWith(kFiveFamilies, openers(kFiveFamilies));
  const auto enc = cascade_.LoadEncryptionStages(row, true);  // group mode is off: the row counts
  ASSERT_TRUE(enc);
  EXPECT_EQ(pairs(*enc), pairs(kFiveFamilies));

  fs::create_directory(start_ / "in");
  writeFile(start_ / "in" / "原本.bin", plain_);
  const std::string work = localFromUtf8("資料 1.txt");
  const auto sealed = cascade_.EncryptFile(*enc, localFromUtf8(".\\in\\原本.bin"), work);
  ASSERT_EQ(sealed, std::optional(CipherCascade::StageFile(CascadeDirection::Encrypt, 5, work)));
  const Chain model = encryptionModel(kFiveFamilies, plain_);
  expectFolders(CascadeDirection::Encrypt, work, model);
  for (std::size_t k = 1; k < model.size(); ++k) EXPECT_NE(model[k], model[k - 1]) << "stage " << k << " ran";

  // Decryption stage k undoes encryption stage k, so the decryption's
  // result is what entered the encryption.
  fs::copy_file(onDisk(*sealed), stageOnDisk(CascadeDirection::Decrypt, 5, work));
  const auto dec = cascade_.LoadDecryptionStages(row, false);
  ASSERT_TRUE(dec);
  EXPECT_EQ(cascade_.DecryptFile(*dec, work, true),
            std::optional(CipherCascade::StageFile(CascadeDirection::Decrypt, 0, work)));
  expectFolders(CascadeDirection::Decrypt, work, model);
  EXPECT_TRUE(ui_.messages.empty());
}

// A stage list with a name for the test's title.
struct NamedList {
  const char* name;
  StageList stages;
};

void PrintTo(const NamedList& c, std::ostream* os) { *os << c.name; }
std::string listName(const testing::TestParamInfo<NamedList>& info) { return info.param.name; }

class PartialListTest : public CascadeTest, public testing::WithParamInterface<NamedList> {};

// Inactive stages are plain copies; active ones run their tool on the
// previous folder's file, in both directions.
TEST_P(PartialListTest, InactiveStagesCopyActiveOnesRun) {
  const StageList& stages = GetParam().stages;
  writeFile(start_ / "source.bin", plain_);
  const Chain model = encryptionModel(stages, plain_);
  EXPECT_TRUE(cascade_.EncryptFile(stages, "source.bin", "w.bin"));
  expectFolders(CascadeDirection::Encrypt, "w.bin", model);

  writeFile(stageOnDisk(CascadeDirection::Decrypt, 5, "w.bin"), *model[5]);
  EXPECT_TRUE(cascade_.DecryptFile(openers(stages), "w.bin", true));
  expectFolders(CascadeDirection::Decrypt, "w.bin", model);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, PartialListTest,
    testing::Values(NamedList{"AllEmpty", {}},
                    NamedList{"OnlyStage3", {CipherStage{}, CipherStage{}, kSerpent, CipherStage{}, CipherStage{}}},
                    NamedList{"FirstAndLast", {kCamellia, CipherStage{}, CipherStage{}, CipherStage{}, kMars}},
                    NamedList{"ProgramWithoutKey", {CipherStage{"serpent-seal", ""}, kRsa}},
                    NamedList{"KeyWithoutProgram", {CipherStage{"", "serpent.key"}, CipherStage{}, kSerpentEcb}}),
    listName);

TEST_F(CascadeTest, GroupOverrideReplacesTheRowOnlyInGroupMode) {
  const StageList rowEnc{kSerpent, kMars, kCamellia};
  const AddressRow row = rowWith(rowEnc, openers(rowEnc));
  settings_.groupEncProgram = "camellia-seal";
  settings_.groupEncKey = kCamelliaKey;
  settings_.groupDecProgram = "camellia-open";
  settings_.groupDecKey = kCamelliaKey;
  const StageList groupEnc{kCamellia};
  const StageList groupDec{opener(kCamellia)};

  struct Case {
    int groupMode;
    bool honour;
    bool fromGroup;
  };
  for (const Case c : {Case{1, true, true}, Case{1, false, false}, Case{0, true, false}, Case{2, true, false}}) {
    SCOPED_TRACE("groupMode " + std::to_string(c.groupMode) + (c.honour ? " with" : " without") + " override");
    settings_.groupMode = c.groupMode;
    const auto enc = cascade_.LoadEncryptionStages(row, c.honour);
    const auto dec = cascade_.LoadDecryptionStages(row, c.honour);
    ASSERT_TRUE(enc && dec);
    EXPECT_EQ(pairs(*enc), pairs(c.fromGroup ? groupEnc : rowEnc));
    EXPECT_EQ(pairs(*dec), pairs(c.fromGroup ? groupDec : openers(rowEnc)));
  }

  // In group mode exactly the group tool runs, whatever the row holds.
  settings_.groupMode = 1;
  writeFile(start_ / "source.bin", plain_);
  ASSERT_TRUE(cascade_.EncryptFile(*cascade_.LoadEncryptionStages(row, true), "source.bin", "g.bin"));
  expectFolders(CascadeDirection::Encrypt, "g.bin", encryptionModel(groupEnc, plain_));

  // An empty group program leaves nothing to run: the file passes unchanged.
  settings_.groupEncProgram.clear();
  const auto none = cascade_.LoadEncryptionStages(row, true);
  ASSERT_TRUE(none);
  EXPECT_EQ(pairs(*none), pairs(StageList{CipherStage{"", kCamelliaKey}}));
  ASSERT_TRUE(cascade_.EncryptFile(*none, "source.bin", "g.bin"));
  expectFolders(CascadeDirection::Encrypt, "g.bin", encryptionModel(StageList{}, plain_));
}

TEST_F(CascadeTest, DisabledDecryptionPassesTheInputThrough) {
  const Bytes input = test::patternBytes(777, 3);
  writeFile(stageOnDisk(CascadeDirection::Decrypt, 5, "d.bin"), input);
  EXPECT_TRUE(cascade_.DecryptFile(openers(kFiveFamilies), "d.bin", false));
  Chain same;
  same.fill(input);
  expectFolders(CascadeDirection::Decrypt, "d.bin", same);
}

class FailingToolTest : public CascadeTest, public testing::WithParamInterface<NamedList> {};

// A tool that writes nothing leaves no result, and an earlier operation's
// files of the same work name never pass for one.
TEST_P(FailingToolTest, GivesNoResultEvenOverStaleFiles) {
  const StageList& stages = GetParam().stages;
  writeFile(start_ / "source.bin", plain_);
  for (int k = 0; k <= kCipherStages; ++k) {
    writeText(stageOnDisk(CascadeDirection::Encrypt, k, "s.bin"), "stale");
    writeText(stageOnDisk(CascadeDirection::Decrypt, k, "s.bin"), "stale");
  }
  EXPECT_EQ(cascade_.EncryptFile(stages, "source.bin", "s.bin"), std::nullopt);
  expectFolders(CascadeDirection::Encrypt, "s.bin", encryptionModel(stages, plain_));

  writeFile(stageOnDisk(CascadeDirection::Decrypt, 5, "s.bin"), plain_);
  EXPECT_EQ(cascade_.DecryptFile(stages, "s.bin", true), std::nullopt);
  EXPECT_FALSE(fs::exists(stageOnDisk(CascadeDirection::Decrypt, 0, "s.bin")));
  EXPECT_TRUE(ui_.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Tools, FailingToolTest,
    testing::Values(NamedList{"MissingProgram", {kMissingProgram}},
                    NamedList{"RefusedKey", {CipherStage{}, CipherStage{}, CipherStage{}, CipherStage{}, kRefusedKey}},
                    NamedList{"AbsentKeyFile", {kAbsentKey}},
                    NamedList{"FailureMidChain", {kSerpent, kRefusedKey, CipherStage{}, kMars, kSerpent}}),
    listName);

// serpent-open creates its output before it finds a ciphertext shorter
// than one chunk (status 253); that empty file must not become the result.
TEST_F(CascadeTest, ToolThatFailsAfterCreatingItsOutputGivesNoResult) {
  writeText(stageOnDisk(CascadeDirection::Decrypt, 5, "short.bin"), "abc");
  EXPECT_EQ(cascade_.DecryptFile(openers({kSerpent}), "short.bin", true), std::nullopt);
  EXPECT_FALSE(fs::exists(stageOnDisk(CascadeDirection::Decrypt, 0, "short.bin")));
}

TEST_F(CascadeTest, MissingSourceGivesNoResult) {
  writeText(stageOnDisk(CascadeDirection::Encrypt, 0, "m.bin"), "stale");
  EXPECT_EQ(cascade_.EncryptFile(StageList{}, "absent.bin", "m.bin"), std::nullopt);
  expectFolders(CascadeDirection::Encrypt, "m.bin", Chain{});
}

// An ec0 file left by an interrupted run must never pass for a source that
// cannot be copied (here a folder of the same name as the source).
TEST_F(CascadeTest, AStaleEntryFileNeverStandsInForTheSource) {
  writeText(stageOnDisk(CascadeDirection::Encrypt, 0, "i.bin"), "left by an interrupted run");
  fs::create_directories(start_ / "folder.bin");
  EXPECT_EQ(cascade_.EncryptFile(StageList{}, "folder.bin", "i.bin"), std::nullopt);
  EXPECT_EQ(cascade_.EncryptFile(StageList{kSerpent}, "folder.bin", "i.bin"), std::nullopt);
  expectFolders(CascadeDirection::Encrypt, "i.bin", Chain{});
}

// Stage files hold plaintext at one end: private from the start, whether
// the cascade copied them or a tool wrote them, whatever the umask says.
TEST_F(CascadeTest, StageFilesAreCreatedPrivate) {
  const mode_t old = ::umask(022);
  writeFile(start_ / "source.bin", plain_);
  // The result copied on by the inactive stages after the tool, and one
  // written by the tool itself.
  ASSERT_TRUE(cascade_.EncryptFile(StageList{CipherStage{}, kSerpent}, "source.bin", "copied.bin"));
  ASSERT_TRUE(cascade_.EncryptFile(StageList{CipherStage{}, CipherStage{}, CipherStage{}, CipherStage{}, kSerpent},
                                   "source.bin", "written.bin"));
  writeFile(start_ / kContentsFile, plain_);
  cascade_.RunBitmapChain(StageList{kSerpent});
  ::umask(old);
  const std::vector<fs::path> files{start_ / "mdata05.bmp",
                                    stageOnDisk(CascadeDirection::Encrypt, kCipherStages, "copied.bin"),
                                    stageOnDisk(CascadeDirection::Encrypt, kCipherStages, "written.bin")};
  for (const fs::path& file : files) {
    ASSERT_TRUE(fs::exists(file)) << file;
    EXPECT_EQ(fs::status(file).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none)
        << file;
  }
}

// All regular files below `root`, relative to it.
std::set<fs::path> filesBelow(const fs::path& root) {
  std::set<fs::path> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out.insert(fs::relative(e.path(), root));
  return out;
}

TEST_F(CascadeTest, HostileWorkNamesStayInTheirFolder) {
  writeFile(start_ / "source.bin", plain_);
  const std::set<fs::path> before = filesBelow(start_);
  const std::set<fs::path> outsideBefore = filesBelow(elsewhere_.path());
  for (const std::string name : {"../x", "a/b", "..", ".", "", "../../escape", "/abs", "..\\y", "c:z", "\x81\\..\\q"}) {
    SCOPED_TRACE("work name \"" + name + "\"");
    for (const auto d : {CascadeDirection::Encrypt, CascadeDirection::Decrypt}) {
      for (int k = 0; k <= kCipherStages; ++k) {
        const fs::path file = nativePath(CipherCascade::StageFile(d, k, name));
        const std::string folder = d == CascadeDirection::Encrypt ? "ecws/ec" : "dcws/dc";
        EXPECT_EQ(file.parent_path(), fs::path("./" + folder + std::to_string(k)));
        EXPECT_NE(file.filename(), "..");
        EXPECT_NE(file.filename(), ".");
      }
    }
    EXPECT_TRUE(cascade_.EncryptFile(StageList{kSerpent}, "source.bin", name));
    writeFile(stageOnDisk(CascadeDirection::Decrypt, 5, name), plain_);
    EXPECT_TRUE(cascade_.DecryptFile(StageList{kSerpent}, name, true));
  }
  for (const fs::path& file : filesBelow(start_)) {
    if (before.count(file)) continue;
    const std::string folder = file.parent_path().string();
    EXPECT_TRUE(folder.size() == 8 && (folder.rfind("ecws/ec", 0) == 0 || folder.rfind("dcws/dc", 0) == 0))
        << file << " written outside the working folders";
  }
  EXPECT_EQ(filesBelow(elsewhere_.path()), outsideBefore);
  EXPECT_FALSE(fs::exists(start_.parent_path() / "escape"));
}

struct BitmapCase {
  const char* name;
  StageList stages;
  int score;
  std::set<int> remaining;    // mdata0k.bmp files left behind
  std::vector<int> notFound;  // stages reported as writing nothing
};

void PrintTo(const BitmapCase& c, std::ostream* os) { *os << c.name; }

class BitmapChainTest : public CascadeTest, public testing::WithParamInterface<BitmapCase> {};

TEST_P(BitmapChainTest, ScoresMovesAndReports) {
  const BitmapCase& c = GetParam();
  writeFile(start_ / kContentsFile, plain_);
  // Left over where a tool will fail: it must not pass for that tool's output.
  for (int stage : c.notFound) writeText(start_ / ("mdata0" + std::to_string(stage) + ".bmp"), "stale");
  const BitmapChainRun run = cascade_.RunBitmapChain(c.stages);
  EXPECT_EQ(run.score, c.score);
  EXPECT_EQ(run.failedStage, c.notFound.empty() ? 0 : c.notFound.front());

  // A moved file still holds what its stage made.
  const Chain model = encryptionModel(c.stages, plain_);
  EXPECT_EQ(readFile(start_ / kContentsFile), plain_);
  for (int k = 1; k <= kCipherStages; ++k) {
    SCOPED_TRACE("mdata0" + std::to_string(k) + ".bmp");
    const fs::path file = start_ / ("mdata0" + std::to_string(k) + ".bmp");
    ASSERT_EQ(fs::exists(file), c.remaining.count(k) == 1);
    if (c.remaining.count(k)) {
      EXPECT_EQ(readFile(file), model[static_cast<std::size_t>(k)]);
    }
  }
  std::vector<std::string> expected;
  for (int stage : c.notFound) expected.push_back(notFoundText(stage));
  EXPECT_EQ(ui_.texts(), expected);
  for (const auto& m : ui_.messages) EXPECT_EQ(m.buttons, Buttons::Ok);
}

INSTANTIATE_TEST_SUITE_P(
    Chains, BitmapChainTest,
    testing::Values(BitmapCase{"FiveTools", kFiveFamilies, 50, {1, 2, 3, 4, 5}, {}},
                    BitmapCase{"OnlyStage3", {CipherStage{}, CipherStage{}, kSerpent}, 14, {2, 5}, {}},
                    BitmapCase{"AllEmpty", {}, 5, {5}, {}},
                    BitmapCase{"MissingProgram", {CipherStage{}, kMissingProgram}, 11, {1}, {2}},
                    BitmapCase{"FailureStarvesTheNextTool", {kMissingProgram, kSerpent, CipherStage{}, kMars}, 30, {},
                               {1, 2, 4}},
                    BitmapCase{"RefusedKeyAtTheEnd", {kSerpent, CipherStage{}, CipherStage{}, CipherStage{}, kRefusedKey},
                               23, {4}, {5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CascadeTest, RemoveStageFilesAndEmptyEncryptionFolders) {
  for (const char* dir : {"ecws/ec", "dcws/dc"}) {
    for (int k = 0; k <= kCipherStages; ++k) {
      for (const char* name : {"a.txt", "b.txt"}) writeText(start_ / (dir + std::to_string(k)) / name, name);
    }
  }
  const auto present = [&](CascadeDirection d, const char* name) {
    int n = 0;
    for (int k = 0; k <= kCipherStages; ++k) n += fs::exists(stageOnDisk(d, k, name));
    return n;
  };
  cascade_.RemoveStageFiles(CascadeDirection::Encrypt, "a.txt");
  EXPECT_EQ(present(CascadeDirection::Encrypt, "a.txt"), 0);
  EXPECT_EQ(present(CascadeDirection::Encrypt, "b.txt"), 6);
  EXPECT_EQ(present(CascadeDirection::Decrypt, "a.txt"), 6);
  fs::remove(stageOnDisk(CascadeDirection::Decrypt, 2, "a.txt"));  // a missing one is skipped
  cascade_.RemoveStageFiles(CascadeDirection::Decrypt, "a.txt");
  EXPECT_EQ(present(CascadeDirection::Decrypt, "a.txt"), 0);
  EXPECT_EQ(present(CascadeDirection::Decrypt, "b.txt"), 6);

  // Every file goes, whatever its name; a missing folder is no obstacle.
  writeText(start_ / "ecws/ec4/.hidden", "x");
  writeText(start_ / "ecws/ec0" / "名前.bin", "x");
  fs::create_directory(start_ / "ecws/ec1/sub");
  fs::remove_all(start_ / "ecws/ec3");
  cascade_.EmptyEncryptionFolders();
  for (int k : {0, 1, 2, 4, 5}) {
    for (const auto& e : fs::directory_iterator(start_ / ("ecws/ec" + std::to_string(k))))
      EXPECT_TRUE(e.is_directory()) << e.path() << " left behind";
  }
  EXPECT_TRUE(fs::exists(start_ / "ecws/ec1/sub"));
  EXPECT_EQ(present(CascadeDirection::Decrypt, "b.txt"), 6);
}

TEST_F(CascadeTest, StageNamesOverSixtyThreeBytesAreRefused) {
  const std::string prefix = localFromUtf8("暗号化ソフトまたは鍵ファイルの名前が長すぎます（最大 63 文字）。\n\n");
  std::string kanji31;
  for (int i = 0; i < 31; ++i) kanji31 += localFromUtf8("鍵");
  struct Case {
    std::string program, key;
    std::string refused;  // the name the message shows; empty when accepted
  };
  const std::string long64(64, 'p');
  const std::string fits63(63, 'k');
  const std::string kanji64 = kanji31 + localFromUtf8("鍵");
  const Case cases[] = {
      {fits63, fits63, ""},
      {kanji31 + "x", fits63, ""},
      {long64, "k", long64},
      {"p", long64, long64},
      {kanji64, "k", kanji64},
  };
  settings_.groupMode = 1;
  const AddressRow row = rowWith(kFiveFamilies, openers(kFiveFamilies));
  for (const Case& c : cases) {
    for (const auto d : {CascadeDirection::Encrypt, CascadeDirection::Decrypt}) {
      SCOPED_TRACE(std::to_string(c.program.size()) + "/" + std::to_string(c.key.size()) + " bytes");
      ui_.messages.clear();
      const bool enc = d == CascadeDirection::Encrypt;
      (enc ? settings_.groupEncProgram : settings_.groupDecProgram) = c.program;
      (enc ? settings_.groupEncKey : settings_.groupDecKey) = c.key;
      const auto stages = enc ? cascade_.LoadEncryptionStages(row, true) : cascade_.LoadDecryptionStages(row, true);
      if (c.refused.empty()) {
        ASSERT_TRUE(stages);
        EXPECT_EQ(pairs(*stages), pairs(StageList{CipherStage{c.program, c.key}}));
        EXPECT_TRUE(ui_.messages.empty());
      } else {
        EXPECT_FALSE(stages);
        ASSERT_EQ(ui_.messages.size(), 1u);
        EXPECT_EQ(ui_.messages[0].text, prefix + c.refused);
        EXPECT_EQ(ui_.messages[0].buttons, Buttons::Ok);
      }
    }
  }
}

TEST_F(CascadeTest, ProgramsResolveInTheStartDirectoryNeverOnPath) {
  fs::create_directory(start_ / "bin");
  fs::create_symlink(test::binPath("serpent-seal"), start_ / "bin" / "pseal");
  const char* path = std::getenv("PATH");
  test::ScopedEnv onPath("PATH", (start_ / "bin").string() + ":" + (path ? path : ""));
  writeFile(start_ / "source.bin", plain_);

  EXPECT_EQ(cascade_.EncryptFile(StageList{CipherStage{"pseal", "serpent.key"}}, "source.bin", "p.bin"), std::nullopt);

  const StageList inFolder{CipherStage{".\\bin\\pseal", "serpent.key"}};
  ASSERT_TRUE(cascade_.EncryptFile(inFolder, "source.bin", "p.bin"));
  EXPECT_EQ(readFile(stageOnDisk(CascadeDirection::Encrypt, 5, "p.bin")), runByHand(kSerpent, plain_));
}

// The stage inputs the cascade removes as it goes are its own copies: a
// source that is itself the ec0 stage file stays where it is.
TEST_F(CascadeTest, ASourceInTheEntryFolderIsKept) {
  writeFile(stageOnDisk(CascadeDirection::Encrypt, 0, "own.bin"), plain_);
  ASSERT_TRUE(cascade_.EncryptFile(StageList{kSerpent}, CipherCascade::StageFile(CascadeDirection::Encrypt, 0, "own.bin"),
                                   "own.bin"));
  EXPECT_EQ(readFile(stageOnDisk(CascadeDirection::Encrypt, 0, "own.bin")), plain_);
  EXPECT_EQ(readFile(stageOnDisk(CascadeDirection::Encrypt, 5, "own.bin")), runByHand(kSerpent, plain_));
  for (int k = 1; k < kCipherStages; ++k) EXPECT_FALSE(fs::exists(stageOnDisk(CascadeDirection::Encrypt, k, "own.bin")));
}

}  // namespace
}  // namespace zuv
