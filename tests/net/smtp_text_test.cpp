// The SMTP client's text rules: tries, recipient lists, HMAC-MD5, base64.
#include <gtest/gtest.h>

#include "mime/transfer_encoding.h"
#include "net/smtp_client.h"
#include "support/temp_dir.h"
#include "support/vectors.h"

namespace zuv::net {
namespace {

TEST(SmtpTries, TextsGiveAttemptCounts) {
  const std::pair<const char*, int> cases[] = {
      {"ONCE", 1},  {"twice", 2},     {"Thrice", 3},  {"INFINITE", kUnlimitedTries}, {"-1", kUnlimitedTries},
      {"3x", 3},    {"", 1},          {"0", 1},       {"1a2b", 12},                  {"no digits", 1},
      {"-5", 5},    {"99999999999", 2147483647},
  };
  for (const auto& [text, tries] : cases) EXPECT_EQ(parseTries(text), tries) << '"' << text << '"';
}

TEST(SmtpRecipients, ToTextGivesRecipientList) {
  const std::pair<const char*, const char*> cases[] = {
      {"Taro <taro@example.jp>, Jiro <jiro@example.jp>", "taro@example.jp"},
      {"taro@example.jp (Taro Yamada)", "TaroYamada"},  // the parenthesised text wins over the bare address
      {"  a@example.jp, b@example.jp", "a@example.jp,b@example.jp"},
      {"Taro <a@ex(comment (nested) \\) still)ample.jp>", "a@example.jp"},
      {"a\\b@example.jp", "ab@example.jp"},
  };
  for (const auto& [to, list] : cases) EXPECT_EQ(recipientListFromTo(to), list) << to;
  EXPECT_EQ(splitRecipients(" a@x,,b@y\t c@z\r\n"), (std::vector<std::string>{"a@x", "b@y", "c@z"}));
}

TEST(SmtpHmacMd5, PublishedVectors) {
  for (const auto& v : test::readVectors(test::dataPath("net/hmac_md5.vec"))) {
    const auto key = test::fromHex(v.at("Key")), data = test::fromHex(v.at("Data"));
    EXPECT_EQ(hmacMd5Hex(std::string(key.begin(), key.end()), std::string(data.begin(), data.end())), v.at("Mac"))
        << v.at("Name");
  }
}

TEST(SmtpBase64, RoundTripsEveryLength) {
  std::string bytes;
  for (int n = 0; n < 70; ++n) {
    EXPECT_EQ(Base64Decode(Base64Encode(bytes)), bytes) << n;
    bytes += static_cast<char>(n * 37 + 1);
  }
  EXPECT_EQ(Base64Encode(std::string("\0a\0b", 4)), "AGEAYg==");
  EXPECT_EQ(Base64Decode("PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+\r\n"),
            "<1896.697170952@postoffice.reston.mci.net>");
}

// The TLS mode in effect follows the port actually connected.
TEST(TlsModes, PortOfTheConnectionDecidesTheDefault) {
  const std::tuple<TlsMode, const char*, TlsMode> cases[] = {
      {TlsMode::Auto, "465", TlsMode::Implicit},     {TlsMode::Auto, "995", TlsMode::Implicit},
      {TlsMode::Auto, "25", TlsMode::Auto},          {TlsMode::Auto, "", TlsMode::Auto},
      {TlsMode::Off, "465", TlsMode::Off},           {TlsMode::StartTls, "465", TlsMode::StartTls},
      {TlsMode::Implicit, "25", TlsMode::Implicit},
  };
  for (const auto& [chosen, port, inEffect] : cases) EXPECT_EQ(tlsModeForPort(chosen, port), inEffect) << port;
}

}  // namespace
}  // namespace zuv::net
