// Parameters of the structured header fields that name a part
// (Content-Type name, Content-Disposition filename), RFC 2045 5.1 with the
// RFC 2231 forms: an extended value `name*=charset'language'%XX...` and
// continuations `name*0=...; name*1*=...`, which several widespread mail
// programs use for every name that is not ASCII.
//
// The field line has had its encoded words decoded already (so the older
// `name="=?utf-8?B?...?="` form arrives here decoded) and is in the local
// encoding: quoted strings are walked one CP932 character at a time, so a
// trail byte 0x5C is never taken for a backslash escape.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/ui.h"

namespace zuv {

// The value of parameter `name` (lower case) in the whole field line
// `line`, in the local encoding and up to its first zero byte; nothing when
// the field has no such parameter. The RFC 2231 forms win over a plain value
// of the same name; continuations are joined in the order of their numbers
// up to the first number missing; an extended value is converted from its
// charset (the charset layer's rules, an unknown charset giving visible
// replacements), percent escapes that are not two hexadecimal digits stay
// as they are.
std::optional<std::string> HeaderParameter(std::string_view line, std::string_view name, Ui& ui);

}  // namespace zuv
