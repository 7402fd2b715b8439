#pragma once

// The order lines as a spreadsheet (XLSX): one sheet "订单", the columns of
// the CSV export, money as numbers with two decimals, texts as texts (no
// cell is ever read as a formula).

#include <string>
#include <vector>

#include "core/orders/OrderAnswer.h"

namespace quellix::orders {

// Writes the file (UTF-8 name); false with *error (ASCII) when it fails.
bool WriteOrdersXlsx(const std::string& path, const std::vector<OrderLine>& lines, std::string* error);

}  // namespace quellix::orders
