// Messages written by Python's email package under several policies and by
// hand in real-world shapes (tests/data/mime/py/, made by make_messages.py),
// parsed, shown and saved by us: decoded header fields, part records, the
// displayed body and the saved attachments, against what the script worked
// out with Python's own decoders.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "mime/plain_display.h"
#include "mime/text_file.h"
#include "mime_fixture.h"
#include "platform/paths.h"
#include "support/vectors.h"

namespace zuv::test {

// Test names say which file failed; the whole case need not be printed.
void PrintTo(const VectorCase& c, std::ostream* out) { *out << c.fields.at("File"); }

namespace {

namespace fs = std::filesystem;

// Values in the vector file are hex, so each decoded string is compared as the hex of its bytes.
std::string hexOf(const std::string& text) { return toHex(Bytes(text.begin(), text.end())); }

// Strips one pair of enclosing double quotes, so "\"b1\"" gives b1; text shorter than two
// characters, or not quoted at both ends, comes back unchanged.
std::string unquoted(const std::string& text) {
  return text.size() >= 2 && text.front() == '"' && text.back() == '"' ? text.substr(1, text.size() - 2) : text;
}

// Keeps empty fields: "a||b" gives three pieces, the middle one empty, and "" gives one empty
// piece, never an empty vector.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> out(1);
  for (char c : text) {
    if (c == separator) {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

class PythonMessages : public ::testing::TestWithParam<VectorCase> {};

// Loads the case's file, then checks, in order, the decoded header fields, each part's record, the
// shown body, the written images, the saved bytes and the messages the UI received.
TEST_P(PythonMessages, ParseAndShowAsExpected) {
  const VectorCase& c = GetParam();
  const Bytes raw = readFile(dataPath("mime/py/" + c.at("File")));
  LoadedMessage m(std::string(raw.begin(), raw.end()));
  const CMailMessage& message = m.message;
  ASSERT_EQ(m.loaded, 1);

  const CMailHeaderInfo& header = message.MessageHeader();
  EXPECT_EQ(hexOf(header.GetSubject()), c.at("subject"));
  EXPECT_EQ(hexOf(header.GetFrom()), c.at("from"));
  EXPECT_EQ(hexOf(header.GetTo()), c.at("to"));
  EXPECT_EQ(hexOf(header.GetDate()), c.at("date"));
  EXPECT_EQ(hexOf(header.GetXMailer()), c.at("x-mailer"));
  // Organization has no getter, so its value comes from the decoded header lines; a message
  // without the field must have an empty expectation.
  const auto organization = std::find_if(header.GetDecodedLines().begin(), header.GetDecodedLines().end(),
                                         [](const std::string& line) { return line.starts_with("Organization:"); });
  if (organization != header.GetDecodedLines().end()) {
    // 13 is the length of "Organization:", so only the value with its surrounding blanks remains
    // for trimming.
    std::string value = organization->substr(13);
    u_TrimHeaderValue(value);
    EXPECT_EQ(hexOf(value), c.at("organization"));
  } else {
    EXPECT_EQ(c.at("organization"), "");
  }
  EXPECT_EQ(header.GetContentType(), c.at("MediaType"));
  EXPECT_EQ(header.GetBoundary(), unquoted(c.at("Boundary")));
  EXPECT_EQ(header.GetCharset(), unquoted(c.at("Charset")));

  ASSERT_EQ(message.GetPartCount(), std::stoi(c.at("Parts")));
  for (int i = 0; i < message.GetPartCount(); ++i) {
    // Each PartN record has four '|'-separated fields: the file name in hex, the content type, the
    // charset (quotes allowed), and the encoding as a number.
    const std::vector<std::string> want = split(c.at("Part" + std::to_string(i)), '|');
    ASSERT_EQ(want.size(), 4u);
    EXPECT_EQ(hexOf(message.GetPartFileName(i)), want[0]) << i;
    EXPECT_EQ(message.GetPartContentType(i), want[1]) << i;
    EXPECT_EQ(message.GetPartCharset(i), unquoted(want[2])) << i;
    EXPECT_EQ(message.GetPartEncoding(i), std::stoi(want[3])) << i;
  }

  const std::optional<std::string> shown = ShowPlainMail(message, m.ui);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(*shown, ".\\temp\\" + c.at("BodyFile"));
  EXPECT_EQ(toHex(readFile(m.start / "temp" / c.at("BodyFile"))), c.at("Body"));
  for (int i = 0; i < message.GetPartCount(); ++i) {
    const auto image = c.fields.find("Image" + std::to_string(i));
    if (image == c.fields.end()) continue;
    // An image is read back from the path TempPartPath gives for the part's name and index, so a
    // case with a hostile name checks the renamed file.
    EXPECT_EQ(toHex(readFile(nativePath(TempPartPath(message.GetPartFileName(i), i)))), image->second) << i;
  }
  for (int i = 0; i < message.GetPartCount(); ++i) {
    const auto saved = c.fields.find("Saved" + std::to_string(i));
    if (saved == c.fields.end()) continue;
    EXPECT_EQ(hexOf(DecodePart(message, i, m.ui, PartText::ForSaving).ToString()), saved->second) << i;
  }
  // A case marked Broken expects exactly one UI text, the MIME structure warning; every other case
  // expects no message at all.
  if (c.at("Broken") == "1") {
    EXPECT_EQ(m.ui.texts(), std::vector<std::string>{sj("MIMEの構造が変です")});
  } else {
    EXPECT_TRUE(m.ui.messages.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Mime, PythonMessages, ::testing::ValuesIn(readVectors(dataPath("mime/python_messages.vec"))),
                         [](const auto& info) {
                           // Example: "multi_part.v2.eml" becomes "multipart", the name cut at the
                           // first '.' and stripped of underscores.
                           std::string name = info.param.at("File");
                           name = name.substr(0, name.find('.'));
                           std::erase(name, '_');
                           return name;
                         });

}  // namespace
}  // namespace zuv::test
