// The conversions into and out of the local encoding on arbitrary bytes:
// the JIS X 0201 katakana pre-passes and the strict kit conversions, and
// the EUC-JP and UTF-8 converters.
#include "mime/charset.h"
#include "support/recording_ui.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const zuv::CByteBuffer in(data, size);
  zuv::RecordingUi ui;
  zuv::CByteBuffer jis, sjis, euc, utf8;
  zuv::u_JisToSjis(in, sjis, ui);
  zuv::u_SjisToJis(in, jis, ui);
  zuv::u_EucToSjis(in, euc);
  zuv::u_Utf8ToSjis(in, utf8);
  // What came in from ISO-2022-JP goes back out again.
  zuv::CByteBuffer again;
  zuv::u_SjisToJis(sjis, again, ui);
  return 0;
}
