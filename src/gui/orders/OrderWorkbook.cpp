/*
 * Writes order lines into a one-sheet XLSX workbook through libxlsxwriter: a header row, then one
 * row per order line. Cells are filled by position, a running column counter moving on with each
 * one, so the header names and the writes in the row loop must keep the same order. The file is
 * only completed when the workbook is closed, so success is decided there.
 */
#include "gui/orders/OrderWorkbook.h"

#include <xlsxwriter.h>

#include <optional>

#include "core/text/Gbk.h"

namespace quellix::orders {
namespace {

// Eighteen names for the eighteen writes of the row loop; a column added here needs its write at
// the same place there.
const char* const kHeader[] = {
    "trade_id",   "trade_parent_id",   "item_id",       "item_title",      "item_num",      "tk_status",
    "refund_tag", "tk_create_time",    "tk_paid_time",  "tk_earning_time", "modified_time", "alipay_total_price",
    "pay_price",  "pub_share_pre_fee", "pub_share_fee", "adzone_id",       "adzone_name",   "relation_id"};

}  // namespace

bool WriteOrdersXlsx(const std::string& path, const std::vector<OrderLine>& lines, std::string* error) {
  lxw_workbook* book = workbook_new(path.c_str());
  if (book == nullptr) {
    *error = path + ": cannot be created";
    return false;
  }
  lxw_worksheet* sheet = workbook_add_worksheet(book, "订单");
  lxw_format* money = workbook_add_format(book);
  format_set_num_format(money, "0.00");
  lxw_row_t row = 0;
  lxw_col_t column = 0;
  for (const char* name : kHeader) worksheet_write_string(sheet, row, column++, name, nullptr);
  for (const OrderLine& line : lines) {
    ++row;
    column = 0;
    // Texts always as strings: a title that starts with "=" stays text.
    auto text = [&](const std::string& value) { worksheet_write_string(sheet, row, column++, value.c_str(), nullptr); };
    // Amounts are held in hundredths: 1234 is written as 12.34. An absent amount leaves its cell
    // blank but still takes its column, or the later cells would shift left.
    auto amount = [&](const std::optional<long long>& fen) {
      if (fen) worksheet_write_number(sheet, row, column, static_cast<double>(*fen) / 100.0, money);
      ++column;
    };
    text(line.tradeId);
    text(line.parentId);
    text(line.itemId);
    text(Utf8FromGbk(line.itemTitle));
    worksheet_write_number(sheet, row, column++, static_cast<double>(line.itemNum), nullptr);
    worksheet_write_number(sheet, row, column++, line.status, nullptr);
    worksheet_write_number(sheet, row, column++, line.refundTag, nullptr);
    text(line.createTime);
    text(line.paidTime);
    text(line.earningTime);
    text(line.modifiedTime);
    amount(line.paidAmount);
    amount(line.payPrice);
    amount(line.preFee);
    amount(line.fee);
    text(line.adzoneId);
    text(Utf8FromGbk(line.adzoneName));
    text(line.relationId);
  }
  // Puts the file together on disk and frees the workbook, on failure too, so book and sheet must
  // not be used after this.
  const lxw_error closed = workbook_close(book);
  if (closed != LXW_NO_ERROR) {
    *error = path + ": " + lxw_strerror(closed);
    return false;
  }
  return true;
}

}  // namespace quellix::orders
