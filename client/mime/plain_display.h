// Showing a message that is not encrypted: decoding one part into a file,
// and choosing which part is the body (an HTML part with its gif images,
// else the first text/plain part, else part 0).
//
// All files go into ".\temp\" of the start directory (the current folder):
// the raw message ".\temp\mimedata.txt", the body ".\temp\bodydata.txt" or
// ".\temp\bodydata.htm", and the gif parts of an HTML body under their own
// names. A part name comes from the message, so it is never trusted as a
// path: a name that is not a plain file name is made into one, and nothing
// can be written outside ".\temp\".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/mail_store.h"
#include "mime/byte_buffer.h"
#include "mime/multipart.h"
#include "platform/ui.h"

namespace zuv {

inline constexpr const char* kBodyTextFile = ".\\temp\\bodydata.txt";
inline constexpr const char* kBodyHtmlFile = ".\\temp\\bodydata.htm";

// How a part that is neither base64 nor quoted-printable is converted: by
// its charset (display), or only when it is ISO-2022-JP text (saving: the
// one conversion a saved text gets, into the local encoding; text in any
// other charset is saved as it arrived).
// Unicode is the display's rule for the body it shows: converted as
// ByCharset, but into UTF-8, so that no character of the sender's charset is
// lost on the way to the mail view.
enum class PartText { ByCharset, ForSaving, Unicode };

// What a body file in UTF-8 begins with; a body file without it (a decrypted
// body, a part shown as it arrived) is in the local encoding.
inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// A body file's bytes as UTF-8 text, by the rule above.
std::string BodyFileUtf8(std::string_view bytes);

// The decoded bytes of part `index` (its body without the line break that
// belongs to a following delimiter): base64 (code 4) or quoted-printable
// (code 5) decoded, a text/* part then converted from its charset when
// shown (ByCharset); any other part converted from its charset (the
// charset layer's u_ConvertCharset), or for ForSaving only from
// ISO-2022-JP. A base64 or quoted-printable part saved (ForSaving) keeps its
// decoded bytes.
CByteBuffer DecodePart(const CMailMessage& message, int index, Ui& ui, PartText text = PartText::ByCharset);

// DecodePart into the file at `path` (created or truncated, raw bytes, every
// byte of the result; a text converted into UTF-8 after kUtf8Mark). False
// when the file cannot be written; nothing is shown then.
bool DecodePartToFile(const CMailMessage& message, int index, const std::string& path, Ui& ui,
                      PartText text = PartText::ByCharset);

// The part's name made safe, as any name from outside before it becomes
// or suggests a path: a name that is not a plain file name is sanitised, and
// one that leaves nothing usable becomes "part<index>.bin"; no name at all
// stays empty when `keepEmpty`.
std::string PlainPartName(const std::string& partName, int index, bool keepEmpty = false);

// ".\temp\" followed by PlainPartName; a name the browser would render as a
// page of its own (".htm", ".html", ".svg", ".xhtml", ".xml" and their kin)
// becomes "part<index>.bin": a part is never shown as a page because of its
// name.
std::string TempPartPath(const std::string& partName, int index);

// The files the plain display writes beside an HTML body: its images, each
// under TempPartPath.
std::vector<std::string> HtmlBodyImages(const CMailMessage& message);

// WriteMessageFile and CMailMessage::LoadMessage of that file at once, with
// the file never read back: the stored bytes go into the message's buffer,
// from there into the file, and are parsed there. WriteMessageFile's result;
// `loaded` is LoadMessage's result, 0 unless the file was written.
int LoadStoredMessage(CSQMailBoxDoc& doc, std::int64_t id, CMailMessage& message, int& loaded);

// The part a plain display shows as the body: the first text/html part
// unless it is an attachment (the search for an HTML body ends at the first
// one either way), else the first text/plain part, else part 0. Nothing for
// a message without parts.
struct BodyChoice {
  int part = 0;
  bool html = false;
};
std::optional<BodyChoice> ChooseBodyPart(const CMailMessage& message);

// The plain display of a loaded message: writes the body file (a text in
// UTF-8, by the Unicode rule, and the gif parts of an HTML body) and returns
// the body file name, or nothing when a file could not be written or the
// message has no part.
std::optional<std::string> ShowPlainMail(const CMailMessage& message, Ui& ui);

}  // namespace zuv
