/*
 * Joins strings into one length-prefixed text and splits it again. PackRow writes the flag part
 * and then the cells; UnpackRow has UnpackParts split the text, then puts part i into field i - 1.
 * Nothing is kept between calls, and malformed text gives nullopt, not a partial row.
 */
#include "core/history/PackedRow.h"

#include <charconv>

namespace quellix {
namespace {

void AppendPart(std::string& packed, std::string_view part) {
  char length[24];
  const auto end = std::to_chars(length, length + sizeof length, part.size()).ptr;
  packed.append(length, end);
  packed += ':';
  packed.append(part);
}

// The flag part of a packed row: its tick, and no highlight.
std::string_view PackedFlags(bool ticked) {
  // Already in packed form (length 2, ":", two flags), so PackRow appends it without AppendPart.
  return ticked ? "2:10" : "2:00";
}

}  // namespace

namespace history {

std::string PackParts(const std::vector<std::string>& parts) {
  std::string packed;
  for (const std::string& part : parts) AppendPart(packed, part);
  return packed;
}

std::optional<std::vector<std::string>> UnpackParts(std::string_view packed) {
  std::vector<std::string> parts;
  while (!packed.empty()) {
    std::size_t length = 0;
    std::size_t i = 0;
    // Stopping after 12 digits keeps the length from overflowing; a 13th digit then stands where
    // ":" must be.
    for (; i < packed.size() && packed[i] >= '0' && packed[i] <= '9' && i < 12; ++i) {
      length = length * 10 + static_cast<std::size_t>(packed[i] - '0');
    }
    // The bounds test comes first, so the subtraction cannot wrap: "5:abc" leaves 5 - 1 - 1 = 3
    // bytes, fewer than 5, and is refused.
    if (i == 0 || i >= packed.size() || packed[i] != ':' || packed.size() - i - 1 < length) return std::nullopt;
    parts.emplace_back(packed.substr(i + 1, length));
    packed.remove_prefix(i + 1 + length);
  }
  return parts;
}

}  // namespace history

std::string PackRow(const ItemRow& row, bool ticked) {
  constexpr std::size_t kLengthRoom = 21;  // the longest length and its ':'
  std::size_t size = 2 + kLengthRoom;
  for (const std::string& cell : row.cells) size += cell.size() + kLengthRoom;
  std::string packed;
  packed.reserve(size);
  packed.append(PackedFlags(ticked));
  for (const std::string& cell : row.cells) AppendPart(packed, cell);
  return packed;
}

std::optional<ItemRow> UnpackRow(std::string_view packed, bool* ticked) {
  auto parts = history::UnpackParts(packed);
  // More parts than fields plus the flags are refused, which keeps FieldAt within the known
  // fields.
  if (!parts || parts->empty() || parts->size() > static_cast<std::size_t>(kFieldCount) + 1 || (*parts)[0].size() != 2)
    return std::nullopt;
  if (ticked != nullptr) *ticked = (*parts)[0][0] != '0';
  ItemRow row;
  for (std::size_t i = 1; i < parts->size(); ++i) row.cells[FieldAt(i - 1)] = std::move((*parts)[i]);
  return row;
}

}  // namespace quellix
