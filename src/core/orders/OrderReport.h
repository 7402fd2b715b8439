#pragma once

// Reports over the order table: the sums by day, month, item, ad zone or
// relation id as CSV (UTF-8 with a byte-order mark, CR LF) or as an aligned
// table with a total line, and the order lines themselves as CSV. Money with
// two decimals and no unit.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/orders/OrderStore.h"

namespace quellix::orders {

// "day", "month", "item", "adzone", "relation".
std::optional<ReportKey> ReportKeyFromName(std::string_view name);

// The columns of a report.
inline constexpr std::string_view kReportHeader =
    "key,orders,paid_amount,estimated_income,settled_income,invalid_orders";

ReportRow TotalOf(const std::vector<ReportRow>& rows);

// The report as CSV: byte-order mark, header, one line per key.
std::string ReportCsv(const std::vector<ReportRow>& rows);
// The report as an aligned table with a total line ("total"), LF line ends.
std::string ReportTable(const std::vector<ReportRow>& rows);

// The header of an order export and one order line of it (UTF-8 cells,
// formula guard on), each ended by CR LF; the export starts with a byte-order mark.
std::string OrderExportHeader();
std::string OrderExportLine(const OrderLine& line);

// A China-time date "YYYY-MM-DD": its first second as "YYYY-MM-DD 00:00:00"
// and its last as "YYYY-MM-DD 23:59:59"; nullopt for text that is no date.
std::optional<std::string> DayStartText(std::string_view date);
std::optional<std::string> DayEndText(std::string_view date);
// The China-time date of an instant, "YYYY-MM-DD", and that date moved by `days`.
std::string ChinaDate(long long seconds);
std::string ChinaDateBefore(long long seconds, int days);
// The first second of a China-time date, seconds since 1970; nullopt for no date.
std::optional<long long> ChinaDayStart(std::string_view date);

}  // namespace quellix::orders
