#pragma once

// From gateway items to the rows of the result list: the same 24 cells (GBK)
// as the page source fills, with the same units (" 元", " %", " 件") and
// numbers written as the affiliate pages show them (two decimals for money
// and rates). The promotion link is the answer's click link, which already
// carries the user's ad zone.

#include <optional>
#include <string>
#include <vector>

#include "core/api/ApiAnswer.h"
#include "core/fields/ItemFields.h"

namespace quellix {
struct Conditions;
}

namespace quellix::api {

// The row of one item. Fields 0-10 always; of the optional fields those that
// are on under these columns and that the answer can fill: 30天售出 (11),
// 宝贝类型 (12: 天猫 or 淘宝), 所在地区 (21) and 店铺名称 (22). Commission is
// price × rate, rounded to the cent.
ItemRow RowOfItem(const ApiItem& item, const std::vector<ColumnHeader>& columns);

// The conditions that the gateway has no parameter for but that a row can be
// tested against, plus the ranges also sent as parameters (the gateway may
// round them). Bounds in hundredths (yuan, percent) or whole pieces.
struct RowFilter {
  std::optional<long long> minPrice, maxPrice;    // hundredths of a yuan
  std::optional<long long> minRate, maxRate;      // hundredths of a percent
  std::optional<long long> minVolume, maxVolume;  // 30-day promotions (tk_total_sales, else volume)

  // False when the item holds a value outside a bound; a value the item does
  // not hold passes.
  bool Accepts(const ApiItem& item) const;
};

// The optional fields that are on but that no gateway answer can fill, by
// their labels (UTF-8).
std::vector<std::string> FieldsWithoutApiValue(const std::vector<ColumnHeader>& columns);

}  // namespace quellix::api
