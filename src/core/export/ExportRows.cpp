/*
 * Converts the stored row choice to and from its text, tells when the ticks leave a real choice,
 * and words the question about it.
 */
#include "core/export/ExportRows.h"

#include "core/text/Gbk.h"

namespace quellix {

// The match is exact, case included; FormatStore::Load takes the empty result as Ask.
std::optional<ExportRows> ExportRowsFromName(std::string_view name) {
  if (name == "ask") return ExportRows::Ask;
  if (name == "ticked") return ExportRows::Ticked;
  if (name == "all") return ExportRows::All;
  return std::nullopt;
}

std::string_view ExportRowsName(ExportRows rows) {
  switch (rows) {
    case ExportRows::Ask:
      return "ask";
    case ExportRows::Ticked:
      return "ticked";
    case ExportRows::All:
      return "all";
  }
  return "ask";
}

bool TicksLeaveRowsOut(std::size_t ticked, std::size_t total) {
  // Of 10 rows, 1 to 9 ticked give true.
  return ticked > 0 && ticked < total;
}

std::string ExportRowsQuestion(std::size_t ticked, std::size_t total) {
  return GbkFromUtf8(
      "列表共有 " + std::to_string(total) + " 行，勾选了其中 " + std::to_string(ticked) +
      " 行。\n只导出勾选的行吗？选“是”只导出勾选的行，选“否”导出全部行。\n"
      "这个选择会被记住，以后导出时不再询问；要重新询问，请把 config.ini 中 [SetSave] 的 rows 改为 ask。");
}

}  // namespace quellix
