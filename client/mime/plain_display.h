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
#include <vector>

#include "core/mail_store.h"
#include "mime/byte_buffer.h"
#include "mime/multipart.h"
#include "platform/ui.h"

namespace zuv {

inline constexpr const char* kBodyTextFile = ".\\temp\\bodydata.txt";
inline constexpr const char* kBodyHtmlFile = ".\\temp\\bodydata.htm";

// How a part that is neither base64 nor quoted-printable is converted: by
// its charset (display), or always from ISO-2022-JP whatever its charset
// says (saving an attachment).
enum class PartText { ByCharset, AlwaysJis };

// The decoded bytes of part `index`: base64 (code 4) or quoted-printable
// (code 5) decoded, a text/* part then converted from its charset when
// shown (ByCharset); any other part converted from its charset ("utf-8",
// "euc-jp", "iso-2022-jp", compared lower-cased; any other charset leaves
// it unchanged), or from ISO-2022-JP for AlwaysJis. A base64 or
// quoted-printable part saved (AlwaysJis) keeps its decoded bytes.
CByteBuffer DecodePart(const CMailMessage& message, int index, Ui& ui, PartText text = PartText::ByCharset);

// DecodePart into the file at `path` (created or truncated, raw bytes, every
// byte of the result). False when the file cannot be written; nothing is
// shown then.
bool DecodePartToFile(const CMailMessage& message, int index, const std::string& path, Ui& ui,
                      PartText text = PartText::ByCharset);

// ".\temp\" followed by the part's name, made safe: a name that is not a
// plain file name is sanitised, and one that leaves nothing usable becomes
// "part<index>.bin". So does a name the browser would render as a page of
// its own (".htm", ".html", ".svg", ".xhtml", ".xml" and their kin): a part
// is never shown as a page because of its name.
std::string TempPartPath(const std::string& partName, int index);

// The files the plain display writes beside an HTML body: its images, each
// under TempPartPath.
std::vector<std::string> HtmlBodyImages(const CMailMessage& message);

// WriteMessageFile and CMailMessage::LoadMessage of that file at once, with
// the file never read back: the stored bytes go into the message's buffer,
// from there into the file, and are parsed there. WriteMessageFile's result;
// `loaded` is LoadMessage's result, 0 unless the file was written.
int LoadStoredMessage(CSQMailBoxDoc& doc, std::int64_t id, CMailMessage& message, int& loaded);

// The plain display of a loaded message: writes the body file (and the gif
// parts of an HTML body) and returns the body file name, or nothing when a
// file could not be written or the message has no part.
std::optional<std::string> ShowPlainMail(const CMailMessage& message, Ui& ui);

}  // namespace zuv
