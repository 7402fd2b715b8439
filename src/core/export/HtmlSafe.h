#pragma once

// Making item cells safe to put into a web page. The cells come from pages of
// other sites; the picture-text snippets and the one-page site put them into
// the user's own pages, where markup or script in a cell would run.
//
// All texts are GBK; the functions work on bytes, which is safe because no
// GBK trail byte is an ASCII character that HTML gives a meaning to.

#include <string>
#include <string_view>

namespace quellix {

// A text cell as HTML text: "<", ">", '"' and "'" as character references,
// and every "&" that does not already start a character reference ("&amp;",
// "&#39;", "&#x4E2D;") as "&amp;". The cells are page text, so the references
// they hold are kept and show the character they stand for.
std::string EscapeHtmlText(std::string_view text);

// An address cell: the address when it is an http or https address
// (surrounding blanks dropped), made safe to stand inside a quoted attribute
// or as text; otherwise empty text.
std::string SafeHtmlAddress(std::string_view address);

// A cell that is HTML by nature (a description, a review table) through an
// allow-list: ordinary text and layout elements stay, scripts, style sheets,
// frames, forms, embedded objects, comments and foreign (SVG, MathML) content
// go with what they hold; other unknown elements go and their text stays.
// Kept elements keep only allowed attributes, and an address attribute only
// with an http or https address. Text nested more than 1000 elements deep is
// escaped as text (EscapeHtmlText) instead.
std::string SanitiseHtml(std::string_view html);

}  // namespace quellix
