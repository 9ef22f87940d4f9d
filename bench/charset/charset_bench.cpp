// u_JisToSjis and u_SjisToJis against glibc iconv ("ISO-2022-JP" <-> "CP932")
// on the same text, measured in the same run: an ASCII-heavy mail (English
// with a few Japanese words) and a kanji-heavy one (hiragana and kanji with
// Japanese punctuation). Prints MB/s (10^6 input bytes per second, best of
// five) for both and the ratio ours/iconv (> 1: ours is faster). The text
// avoids the characters iconv cannot convert, and both outputs must agree.
#include <iconv.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "mime/charset.h"
#include "platform/encoding_kit.h"
#include "support/recording_ui.h"

namespace {

using zuv::CByteBuffer;

struct Random {
  std::uint32_t x = 2463534242u;
  unsigned below(unsigned n) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x % n;
  }
};

void appendJis(std::string& sjis, unsigned j1, unsigned j2) {
  const std::uint16_t code = zuv::sjisFromJis(j1, j2);
  sjis += static_cast<char>(code >> 8);
  sjis += static_cast<char>(code & 0xFF);
}

// A hiragana or a level-1 kanji, as CP932.
void appendJapanese(std::string& sjis, Random& r) {
  if (r.below(3) == 0) {
    appendJis(sjis, 0x24, 0x21 + r.below(0x53));
  } else {
    const unsigned row = 0x30 + r.below(0x1F);
    appendJis(sjis, row, 0x21 + r.below(0x5E));
  }
}

std::string asciiHeavy(std::size_t size) {
  static const char* const words[] = {"meeting", "the",   "schedule", "of",   "project", "please", "confirm",
                                      "report",  "send",  "tomorrow", "and",  "with",    "files",  "2024",
                                      "review",  "thanks"};
  Random r;
  std::string text;
  std::size_t line = 0;
  while (text.size() < size) {
    if (r.below(20) == 0) {
      for (unsigned i = 0, n = 2 + r.below(3); i < n; ++i) appendJapanese(text, r);
    } else {
      text += words[r.below(16)];
    }
    text += ' ';
    if (text.size() - line > 70) {
      text += "\r\n";
      line = text.size();
    }
  }
  return text;
}

std::string kanjiHeavy(std::size_t size) {
  Random r;
  std::string text;
  std::size_t line = 0;
  while (text.size() < size) {
    appendJapanese(text, r);
    const unsigned k = r.below(40);
    if (k == 0) text += "\x81\x41";  // 、
    if (k == 1) text += "\x81\x42";  // 。
    if (k == 2) text += "12";
    if (text.size() - line > 72) {
      text += "\r\n";
      line = text.size();
    }
  }
  return text;
}

std::string viaIconv(iconv_t cd, const std::string& in) {
  std::string out(in.size() * 2 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  char* dst = out.data();
  std::size_t srcLeft = in.size(), dstLeft = out.size();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1) ||
      iconv(cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<std::size_t>(-1)) {
    std::fprintf(stderr, "iconv failed at input byte %zu\n", in.size() - srcLeft);
    std::exit(1);
  }
  out.resize(out.size() - dstLeft);
  return out;
}

std::string viaOurs(bool (*convert)(const CByteBuffer&, CByteBuffer&, zuv::Ui&), const CByteBuffer& in) {
  zuv::RecordingUi ui;
  CByteBuffer out;
  if (!convert(in, out, ui)) {
    std::fprintf(stderr, "conversion failed: %s\n", ui.texts().front().c_str());
    std::exit(1);
  }
  return out.ToString();
}

double bestSeconds(const std::function<void()>& run) {
  double best = 1e9;
  for (int i = 0; i < 5; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    run();
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
  }
  return best;
}

void bench(const char* name, const char* textName, bool (*convert)(const CByteBuffer&, CByteBuffer&, zuv::Ui&),
           const char* to, const char* from, const std::string& input) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::perror("iconv_open");
    std::exit(1);
  }
  const CByteBuffer in(input.data(), input.size());
  if (viaOurs(convert, in) != viaIconv(cd, input)) {
    std::fprintf(stderr, "%s: outputs differ\n", name);
    std::exit(1);
  }
  std::size_t sink = 0;
  const double ours = bestSeconds([&] { sink += viaOurs(convert, in).size(); });
  const double theirs = bestSeconds([&] { sink += viaIconv(cd, input).size(); });
  iconv_close(cd);
  const double mb = static_cast<double>(input.size()) / 1e6;
  std::printf("%-12s %-12s %5.1f MB: ours %7.1f MB/s, iconv %7.1f MB/s, ratio %.2f%s\n", name, textName, mb,
              mb / ours, mb / theirs, theirs / ours, sink == 0 ? " (empty)" : "");
}

}  // namespace

int main() {
  const std::size_t size = 16 * 1000 * 1000;
  const struct {
    const char* name;
    std::string sjis;
  } texts[] = {{"ascii-heavy", asciiHeavy(size)}, {"kanji-heavy", kanjiHeavy(size)}};
  for (const auto& t : texts) {
    iconv_t cd = iconv_open("ISO-2022-JP", "CP932");
    const std::string jis = viaIconv(cd, t.sjis);
    iconv_close(cd);
    bench("u_JisToSjis", t.name, zuv::u_JisToSjis, "CP932", "ISO-2022-JP", jis);
    bench("u_SjisToJis", t.name, zuv::u_SjisToJis, "ISO-2022-JP", "CP932", t.sjis);
  }
  return 0;
}
