// The text a reader sees in an HTML body, for the search index: tags are
// gone (a block tag such as <p>, <br>, <div>, <td> or <li> leaves a line
// end, an inline one nothing, so "東<b>京</b>" stays one word), script,
// style and comments are gone with their content, and character references
// (&amp;, &#26481;, &#x6771;, &nbsp; ...) are the characters they stand for.
// Input and output are UTF-8; malformed markup never stops the text.
#pragma once

#include <string>
#include <string_view>

namespace zuv {

std::string htmlToText(std::string_view html);

}  // namespace zuv
