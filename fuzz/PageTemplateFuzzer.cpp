// The single-page template: BuildPageLines over any template text, for the
// template number the first byte chooses, with three rows.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "core/export/PageExport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quellix;
  if (size == 0) return 0;
  const int templateNumber = 1 + data[0] % 3;
  const std::string templateText = fuzz::AsText(data + 1, size - 1);

  std::vector<ItemRow> rows(3);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (ItemField f : AllFields()) {
      // Some cells empty (the Page-mode fallbacks), some holding a variable.
      if ((Index(f) + r) % 5 != 0) rows[r].cells[f] = "c" + std::to_string(Index(f));
    }
  }
  rows[1].cells[ItemField::Title] = "$(PID) $(序号)";
  PageSettings settings = DefaultPageSettings();
  settings.pid = "mm_1_2_3";
  const std::vector<std::string> lines =
      BuildPageLines(templateText, templateNumber, rows, settings, fuzz::FuzzHosts());
  // The head, one line per row and the tail, or fewer when blocks are missing.
  QUELLIX_FUZZ_CHECK(lines.size() <= rows.size() + 2);
  QUELLIX_FUZZ_CHECK(lines.empty() || lines.size() == 1 || lines.size() == 1 + rows.size() ||
                     lines.size() == 2 + rows.size());
  return 0;
}
