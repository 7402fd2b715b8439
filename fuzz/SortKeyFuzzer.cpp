// The numeric sort key and the row order: CompareRows must be a strict weak
// order for every column (the list's sort relies on it), whatever the cells.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"

namespace {

// Reduces a comparison to -1, 0 or 1, since only its sign carries meaning: 5 one way and -3 the
// other still count as opposites.
int Sign(int v) {
  return (v > 0) - (v < 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quellix;
  // One byte for the column and at least one of cell text.
  if (size < 2) return 0;
  const int column = 1 + data[0] % kFieldCount;
  const std::string text = fuzz::AsText(data + 1, size - 1);

  // Three cells separated by '|'.
  std::string cells[3];
  std::size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t bar = text.find('|', at);
    cells[i] = text.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
    // Without a further bar, at moves to the end of the text, where substr is still valid and
    // gives an empty cell. "a|b" becomes "a", "b" and "", and anything after a third bar is
    // dropped.
    at = bar == std::string::npos ? text.size() : bar + 1;
  }
  for (const std::string& cell : cells) {
    long long key = 0;
    (void)NumericSortKey(cell, &key);
  }

  ItemRow rows[3];
  for (int i = 0; i < 3; ++i) rows[i].cells[FieldAt(static_cast<std::size_t>(column - 1))] = cells[i];
  // All 27 triples are tried in both directions, repeated rows included.
  for (bool ascending : {true, false}) {
    for (int a = 0; a < 3; ++a) {
      QUELLIX_FUZZ_CHECK(CompareRows(rows[a], rows[a], column, ascending) == 0);
      for (int b = 0; b < 3; ++b) {
        const int ab = Sign(CompareRows(rows[a], rows[b], column, ascending));
        QUELLIX_FUZZ_CHECK(ab == -Sign(CompareRows(rows[b], rows[a], column, ascending)));
        // Turning the direction round must exactly reverse the order, and ties must stay ties.
        QUELLIX_FUZZ_CHECK(ab == -Sign(CompareRows(rows[a], rows[b], column, !ascending)));
        for (int c = 0; c < 3; ++c) {
          const int bc = Sign(CompareRows(rows[b], rows[c], column, ascending));
          const int ac = Sign(CompareRows(rows[a], rows[c], column, ascending));
          if (ab < 0 && bc < 0) QUELLIX_FUZZ_CHECK(ac < 0);
          // Ties must carry over too: if a ties with b and b with c, then a ties with c. Mixing
          // numeric and text comparison in one column could easily break this.
          if (ab == 0 && bc == 0) QUELLIX_FUZZ_CHECK(ac == 0);
        }
      }
    }
  }
  return 0;
}
