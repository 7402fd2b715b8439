// The packed rows of the history (a run's rows kept for continuing): the
// reader takes any text without reading outside it, and what the writer
// packs the reader gives back unchanged.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "core/history/PackedRow.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quellix;
  const std::string text = fuzz::AsText(data, size);

  // The input as stored text: whatever the reader makes of it packs and
  // reads back as the same row.
  if (const auto row = UnpackRow(text)) {
    const auto again = UnpackRow(PackRow(*row));
    QUELLIX_FUZZ_CHECK(again && again->cells == row->cells);
  }
  if (const auto parts = history::UnpackParts(text)) {
    QUELLIX_FUZZ_CHECK(history::UnpackParts(history::PackParts(*parts)) == parts);
  }

  // The input as a row: the cells split at each 0xFF byte.
  ItemRow row;
  std::size_t cell = 0;
  for (std::size_t i = 0; i < size && cell < static_cast<std::size_t>(kFieldCount); ++i) {
    if (data[i] == 0xFF) {
      ++cell;
    } else {
      row.cells[FieldAt(cell)] += static_cast<char>(data[i]);
    }
  }
  const auto back = UnpackRow(PackRow(row));
  QUELLIX_FUZZ_CHECK(back && back->cells == row.cells);
  return 0;
}
