#pragma once

// Export of ticked rows as HTML picture-text code (图文代码): one block per
// row, filled in Snippet mode from a picture-text template, each block
// followed by an empty line; CR LF line ends, GBK text, no HTML frame.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/export/ExportFile.h"
#include "core/export/SubstituteFields.h"
#include "core/fields/ItemFields.h"
#include "core/settings/Hosts.h"

namespace quellix {

inline constexpr std::size_t kSnippetRowLimit = 40;

// Of the positions of the ticked rows in display order (the list's choice),
// the first `limit`; overLimit is true when there were more.
struct TickedSelection {
  std::vector<std::size_t> positions;
  bool overLimit = false;
};
TickedSelection SelectTickedRows(std::span<const std::size_t> tickedPositions, std::size_t limit);
// The rows at the positions, in that order.
std::vector<ItemRow> RowsAt(std::span<const ItemRow> rows, const std::vector<std::size_t>& positions);

// Messages of the export (GBK).
const std::string& SnippetLimitMessage();  // more than 40 rows; holds a CR LF line break
const std::string& SnippetNoRowMessage();  // no row ticked
const std::string& SnippetDoneMessage();   // "图文代码导出完毕"

// The chosen name with ".htm" added when its file name has no extension.
std::string SnippetFileName(std::string_view chosenName);

// The file text for the first 40 of the rows.
std::string BuildSnippetText(std::span<const ItemRow> rows, std::string_view templateText, const Hosts& hosts,
                             EmptyCells emptyCells = EmptyCells::Fallbacks);

// Writes the first 40 of `rows` (the ticked rows, in display order) to
// SnippetFileName(chosenName). More rows: notice holds the limit message. No
// row: NothingToExport with the no-row message and nothing written.
ExportOutcome ExportSnippets(std::span<const ItemRow> rows, std::string_view templateText, std::string_view chosenName,
                             const Hosts& hosts, EmptyCells emptyCells = EmptyCells::Fallbacks);

}  // namespace quellix
