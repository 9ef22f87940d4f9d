// The mbox reader on hand-made files: where messages begin and end, which
// lines lose a '>', and that the pieces the file arrives in never change
// the result (each case is fed whole and one byte at a time).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mime/mbox_reader.h"

namespace zuv::test {
namespace {

struct Collected : MboxSink {
  std::vector<std::string> messages;
  bool open = false;
  void beginMessage() override {
    EXPECT_FALSE(open);
    open = true;
    messages.emplace_back();
  }
  void messageData(std::string_view bytes) override {
    ASSERT_TRUE(open);
    messages.back().append(bytes);
  }
  void endMessage() override {
    EXPECT_TRUE(open);
    open = false;
  }
};

struct Split {
  std::vector<std::string> messages;
  bool notMbox = false;
};

Split read(const std::string& file, std::size_t piece) {
  Collected sink;
  MboxReader reader(sink);
  bool fed = true;
  for (std::size_t at = 0; at < file.size() && fed; at += piece) fed = reader.feed(file.substr(at, piece));
  if (fed) reader.finish();
  EXPECT_EQ(fed, !reader.notMbox());
  if (!reader.notMbox()) {
    EXPECT_FALSE(sink.open);
  }
  return {sink.messages, reader.notMbox()};
}

struct Case {
  const char* name;
  std::string file;
  std::vector<std::string> messages;
  bool notMbox = false;
};

const std::vector<Case> kCases = {
    {"empty file", "", {}},
    {"blank lines only", "\n\r\n\n", {}},
    {"two messages, LF",
     "From a@x Tue Jan 15 10:00:00 2013\nSubject: 1\n\nbody 1\n\nFrom b@x Wed Jan 16 10:00:00 2013\nSubject: 2\n\nbody 2\n\n",
     {"Subject: 1\n\nbody 1\n", "Subject: 2\n\nbody 2\n"}},
    {"two messages, CR LF",
     "From a@x Tue Jan 15 10:00:00 2013\r\nSubject: 1\r\n\r\nbody\r\n\r\nFrom b@x x\r\nSubject: 2\r\n\r\nb\r\n\r\n",
     {"Subject: 1\r\n\r\nbody\r\n", "Subject: 2\r\n\r\nb\r\n"}},
    {"any date text, leading blank lines", "\n\nFrom whoever whenever, really\nS: 1\n", {"S: 1\n"}},
    {"From in the middle of a paragraph is body text",
     "From a@x d\nS: 1\n\nline\nFrom here on it is body\n\n",
     {"S: 1\n\nline\nFrom here on it is body\n"}},
    {"mboxrd quoting loses one '>'",
     "From a@x d\nS: 1\n\n>From a\n>>From b\n>>>From c\n> From d\n>Fro\n>\nFrom\n",
     {"S: 1\n\nFrom a\n>From b\n>>From c\n> From d\n>Fro\n>\nFrom\n"}},
    {"quoted From after a blank line",
     "From a@x d\nS: 1\n\n>From the start\n\n",
     {"S: 1\n\nFrom the start\n"}},
    {"empty lines inside and at the end of a message are kept but one",
     "From a@x d\nS: 1\n\nx\n\n\n\nFrom b@x d\nS: 2\n\n\n",
     {"S: 1\n\nx\n\n\n", "S: 2\n\n"}},
    {"last message without a final line end", "From a@x d\nS: 1\n\ncut off", {"S: 1\n\ncut off"}},
    {"a partial quote at the end", "From a@x d\nS: 1\n\n>Fr", {"S: 1\n\n>Fr"}},
    {"CR inside lines stays", "From a@x d\nS: 1\n\na\rb\n\rFrom x\n", {"S: 1\n\na\rb\n\rFrom x\n"}},
    {"separator with no message after it", "From a@x d\nS: 1\n\nFrom b@x d", {"S: 1\n", ""}},
    {"not mail: a plain message", "Subject: hi\n\nFrom a@x d\n", {}, true},
    {"not mail: a quoted From first", ">From a@x d\nS: 1\n", {}, true},
};

TEST(MboxReader, SplitsAndUnquotesWhateverThePieces) {
  for (const Case& c : kCases) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, c.file.size() + 1}) {
      const Split split = read(c.file, piece);
      EXPECT_EQ(split.messages, c.messages) << c.name << ", pieces of " << piece;
      EXPECT_EQ(split.notMbox, c.notMbox) << c.name;
    }
  }
}

// Counts without keeping: what a caller sees of huge lines.
struct Counted : MboxSink {
  std::size_t messages = 0, bytes = 0, largestPiece = 0;
  void beginMessage() override { ++messages; }
  void messageData(std::string_view b) override {
    bytes += b.size();
    largestPiece = std::max(largestPiece, b.size());
  }
  void endMessage() override {}
};

TEST(MboxReader, HugeLinesAndManyMessagesPassInPieces) {
  Counted sink;
  MboxReader reader(sink);
  const std::string piece(1 << 20, 'x');
  ASSERT_TRUE(reader.feed("From a@x d\nS: 1\n\n"));
  // A 64 MiB line without a line end passes through in the pieces it came in.
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(reader.feed(piece));
  ASSERT_TRUE(reader.feed("\n\nFrom a@x d\n"));
  // Eight million '>' before "From ": one less comes out, in bounded pieces.
  const std::string quotes(1 << 20, '>');
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(reader.feed(quotes));
  ASSERT_TRUE(reader.feed("From x\n"));
  // 100,000 tiny messages.
  std::string tiny;
  for (int i = 0; i < 100000; ++i) tiny += "\nFrom a@x d\nS: t\n";
  ASSERT_TRUE(reader.feed(tiny));
  reader.finish();
  EXPECT_EQ(sink.messages, 2u + 100000u);
  EXPECT_LE(sink.largestPiece, std::size_t{1} << 20);
  // "S: 1\n\n" x... "\n", then '>' less one and "From x\n", then "S: t\n" each.
  EXPECT_EQ(sink.bytes, 6 + (std::size_t{64} << 20) + 1 + (std::size_t{8} << 20) - 1 + 7 + 100000 * 5);
}

}  // namespace
}  // namespace zuv::test
