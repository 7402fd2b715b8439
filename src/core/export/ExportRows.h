#pragma once

// Which rows the ordinary export writes when the list's ticks leave some rows
// out: the ticked ones or all of them. `[SetSave] rows` keeps the answer:
// "ticked", "all" or "ask" (the default: ask once, then keep the answer).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quellix {

enum class ExportRows { Ask, Ticked, All };

// "ask", "ticked", "all"; nothing for any other text.
std::optional<ExportRows> ExportRowsFromName(std::string_view name);
std::string_view ExportRowsName(ExportRows rows);

// Whether the question is asked: the ticked rows are some of the rows, not
// none and not all.
bool TicksLeaveRowsOut(std::size_t ticked, std::size_t total);

// GBK: the question, answered "是" for the ticked rows and "否" for all rows.
std::string ExportRowsQuestion(std::size_t ticked, std::size_t total);

}  // namespace quellix
