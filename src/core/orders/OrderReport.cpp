/*
 * Turns report rows and single order lines into text for files and the console, and converts
 * between China-time dates and seconds since 1970. Both report forms draw their columns from one
 * cell builder, so CSV and table show the same figures, while the total line belongs to the table
 * alone. An export is a header text followed by one text per order line, so a caller can write it
 * while it walks the store. No state is kept between calls.
 */
#include "core/orders/OrderReport.h"

#include <algorithm>
#include <array>

#include "core/api/ChinaTime.h"
#include "core/text/CsvWriter.h"
#include "core/text/Gbk.h"

namespace quellix::orders {
namespace {

// Spreadsheet programs often take a CSV without this mark to be in the local code page, which
// would garble Chinese text.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The order of these cells must match kReportHeader and the heading row in ReportTable; a new
// column has to be added in all three places.
std::array<std::string, 6> Cells(const ReportRow& row) {
  return {row.key,
          std::to_string(row.orders),
          YuanText(row.paidAmount),
          YuanText(row.estimatedIncome),
          YuanText(row.settledIncome),
          std::to_string(row.invalidOrders)};
}

// An unknown amount becomes an empty cell, so it stays distinct from a known zero, which is
// written "0.00".
std::string Amount(const std::optional<long long>& fen) {
  return fen ? YuanText(*fen) : std::string();
}

}  // namespace

std::optional<ReportKey> ReportKeyFromName(std::string_view name) {
  if (name == "day") return ReportKey::Day;
  if (name == "month") return ReportKey::Month;
  if (name == "item") return ReportKey::Item;
  if (name == "adzone") return ReportKey::Adzone;
  if (name == "relation") return ReportKey::Relation;
  return std::nullopt;
}

ReportRow TotalOf(const std::vector<ReportRow>& rows) {
  ReportRow total;
  total.key = "total";
  for (const ReportRow& row : rows) {
    total.orders += row.orders;
    total.paidAmount += row.paidAmount;
    total.estimatedIncome += row.estimatedIncome;
    total.settledIncome += row.settledIncome;
    total.invalidOrders += row.invalidOrders;
  }
  return total;
}

std::string ReportCsv(const std::vector<ReportRow>& rows) {
  std::string out(kBom);
  out += kReportHeader;
  out += "\r\n";
  CsvWriter csv(out);
  for (const ReportRow& row : rows) {
    for (const std::string& cell : Cells(row)) csv.Cell(cell);
    csv.EndLine();
  }
  return out;
}

// Works in two passes, because the first line can only be padded once the widest cell of each
// column is known. Without rows it still gives the heading and a total line of zeros.
std::string ReportTable(const std::vector<ReportRow>& rows) {
  std::vector<std::array<std::string, 6>> table;
  table.push_back({"key", "orders", "paid_amount", "estimated_income", "settled_income", "invalid_orders"});
  for (const ReportRow& row : rows) table.push_back(Cells(row));
  table.push_back(Cells(TotalOf(rows)));
  std::array<std::size_t, 6> widths{};
  for (const auto& line : table) {
    for (std::size_t c = 0; c < line.size(); ++c) widths[c] = std::max(widths[c], line[c].size());
  }
  std::string out;
  for (const auto& line : table) {
    for (std::size_t c = 0; c < line.size(); ++c) {
      // Widths are counted in bytes, which equals characters for ASCII ids and dates. In a column
      // 6 wide, "12" gets 4 blanks of padding after the 2 that separate columns.
      const std::string pad(widths[c] - line[c].size(), ' ');
      out += c == 0 ? line[c] + pad : "  " + pad + line[c];  // the key to the left, numbers to the right
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out += "\n";
  }
  return out;
}

// These names stand in the same order as the cells in OrderExportLine; change both together.
std::string OrderExportHeader() {
  return std::string(kBom) +
         "trade_id,trade_parent_id,item_id,item_title,item_num,item_price,seller_shop_title,order_type,tk_status,"
         "refund_tag,tk_create_time,tk_paid_time,tk_earning_time,modified_time,alipay_total_price,pay_price,"
         "pub_share_pre_fee,pub_share_fee,total_commission_rate,adzone_id,adzone_name,site_id,relation_id,special_id"
         "\r\n";
}

std::string OrderExportLine(const OrderLine& line) {
  std::string out;
  CsvWriter csv(out);
  // Only the GBK fields are converted to UTF-8.
  const std::string cells[] = {line.tradeId,
                               line.parentId,
                               line.itemId,
                               Utf8FromGbk(line.itemTitle),
                               std::to_string(line.itemNum),
                               Amount(line.itemPrice),
                               Utf8FromGbk(line.shopTitle),
                               Utf8FromGbk(line.orderType),
                               std::to_string(line.status),
                               std::to_string(line.refundTag),
                               line.createTime,
                               line.paidTime,
                               line.earningTime,
                               line.modifiedTime,
                               Amount(line.paidAmount),
                               Amount(line.payPrice),
                               Amount(line.preFee),
                               Amount(line.fee),
                               line.commissionRate,
                               line.adzoneId,
                               Utf8FromGbk(line.adzoneName),
                               line.siteId,
                               line.relationId,
                               line.specialId};
  for (const std::string& cell : cells) csv.Cell(cell);
  csv.EndLine();
  return out;
}

std::optional<std::string> DayStartText(std::string_view date) {
  // The length check insists on the full ten characters, and parsing the date with midnight added
  // rejects text of that length that is no date.
  if (date.size() != 10 || !api::ParseChinaTimestamp(std::string(date) + " 00:00:00")) return std::nullopt;
  return std::string(date) + " 00:00:00";
}

std::optional<std::string> DayEndText(std::string_view date) {
  if (!DayStartText(date)) return std::nullopt;
  return std::string(date) + " 23:59:59";
}

std::optional<long long> ChinaDayStart(std::string_view date) {
  const auto start = DayStartText(date);
  if (!start) return std::nullopt;
  // The parse result can be dereferenced unchecked because DayStartText has already parsed the
  // same text. China is eight hours ahead of UTC, so "1970-01-02" gives 86400 - 28800 = 57600.
  return std::chrono::duration_cast<std::chrono::seconds>(api::ParseChinaTimestamp(*start)->time_since_epoch()).count();
}

std::string ChinaDate(long long seconds) {
  return api::ChinaTimestamp(api::SystemTime(std::chrono::seconds(seconds))).substr(0, 10);
}

std::string ChinaDateBefore(long long seconds, int days) {
  // The days are widened before multiplying: 30000 days are 2592000000 seconds, more than a 32-bit
  // int holds. A negative count moves the date forward.
  return ChinaDate(seconds - static_cast<long long>(days) * 86400);
}

}  // namespace quellix::orders
