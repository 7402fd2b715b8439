#include "core/export/SnippetExport.h"

#include "core/export/SubstituteFields.h"
#include "core/export/TextReplace.h"
#include "core/platform/Utf8Path.h"
#include "core/text/Gbk.h"
#include "core/text/MessageLanguage.h"

namespace quellix {

TickedSelection SelectTickedRows(std::span<const std::size_t> tickedPositions, std::size_t limit) {
  TickedSelection selection;
  selection.overLimit = tickedPositions.size() > limit;
  const std::size_t taken = selection.overLimit ? limit : tickedPositions.size();
  selection.positions.assign(tickedPositions.begin(), tickedPositions.begin() + static_cast<std::ptrdiff_t>(taken));
  return selection;
}

std::vector<ItemRow> RowsAt(std::span<const ItemRow> rows, const std::vector<std::size_t>& positions) {
  std::vector<ItemRow> out;
  out.reserve(positions.size());
  for (std::size_t p : positions) {
    // A position past the end of rows is skipped, so the result can be shorter than positions.
    if (p < rows.size()) out.push_back(rows[p]);
  }
  return out;
}

const std::string& SnippetLimitMessage() {
  static const std::string text =
      Gbk("灰常遗憾,图文形式最多只能选择40个导出\r\n如果超过40个的话就会导出前40个",
          "At most 40 items go into picture-text code;\r\nof more, the first 40 are exported.");
  return text;
}

const std::string& SnippetNoRowMessage() {
  static const std::string text =
      Gbk("麻烦请选择要导出的商品,只要不超过40个就行了", "Choose the items to export, at most 40.");
  return text;
}

const std::string& SnippetDoneMessage() {
  static const std::string text = Gbk("图文代码导出完毕", "The picture-text code is exported.");
  return text;
}

std::string SnippetFileName(std::string_view chosenName) {
  const std::size_t nameStart = platform::FileNameStart(chosenName);
  std::string name(chosenName);
  if (chosenName.find('.', nameStart) == std::string_view::npos) name += ".htm";
  return name;
}

std::string BuildSnippetText(std::span<const ItemRow> rows, std::string_view templateText, const Hosts& hosts,
                             EmptyCells emptyCells) {
  // The template's own line breaks are written as CR LF; cells are inserted unchanged.
  const std::string lines = WithCrLf(templateText);
  std::string text;
  const std::size_t count = rows.size() < kSnippetRowLimit ? rows.size() : kSnippetRowLimit;
  for (std::size_t i = 0; i < count; ++i) {
    text += SubstituteFields(lines, rows[i], SubstitutionMode::Snippet, hosts, emptyCells);
    text += "\r\n\r\n";
  }
  return text;
}

ExportOutcome ExportSnippets(std::span<const ItemRow> rows, std::string_view templateText, std::string_view chosenName,
                             const Hosts& hosts, EmptyCells emptyCells) {
  ExportOutcome outcome;
  if (rows.empty()) {
    outcome.status = ExportStatus::NothingToExport;
    outcome.message = SnippetNoRowMessage();
    return outcome;
  }
  if (rows.size() > kSnippetRowLimit) outcome.notice = SnippetLimitMessage();

  const std::string name = SnippetFileName(chosenName);
  std::string error;
  if (!WriteFileSafely(name, BuildSnippetText(rows, templateText, hosts, emptyCells), &error)) {
    outcome.status = ExportStatus::FileError;
    outcome.fileError = std::move(error);
    return outcome;
  }
  outcome.files.push_back(name);
  outcome.message = SnippetDoneMessage();
  return outcome;
}

}  // namespace quellix
