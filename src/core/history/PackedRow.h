#pragma once

// The packed form of the strings a run keeps in the history: each string as
// its length in decimal digits, a ":" and its bytes, one after the other, so
// that any byte may occur in a string. A list row is packed as a part of two
// flag characters followed by its cells in field order. The flags are those
// that earlier versions kept of a row in the list: its tick ("1" ticked, "0"
// not) and its highlight, always written as "0" (the highlight is the view's
// selection). Earlier versions wrote every row as "10", ticked, as a run's
// rows come into the list; the tick is read back so that a continued run
// lists its rows with the ticks the user left them with.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/fields/ItemFields.h"

namespace quellix {

// A list row as a run keeps it for continuing: the flag part and its cells
// in one string.
std::string PackRow(const ItemRow& row, bool ticked = true);
// The row of PackRow's text; nullopt when the text is not a packed row. A
// row packed before the later fields existed has fewer cells: those fields
// come back empty. `ticked`, when given, receives the row's tick: every flag
// part but one starting with "0" is ticked.
std::optional<ItemRow> UnpackRow(std::string_view packed, bool* ticked = nullptr);

namespace history {

// Strings packed one after the other; UnpackParts gives them back, or
// nullopt when the text is not a sequence of packed strings (a length of
// more than 12 digits, a missing ":", a string cut short).
std::string PackParts(const std::vector<std::string>& parts);
std::optional<std::vector<std::string>> UnpackParts(std::string_view packed);

}  // namespace history
}  // namespace quellix
