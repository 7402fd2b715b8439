#pragma once

// The history's values as text for the user: the change and first-seen
// columns of the list, times, and the observations as CSV.

#include <optional>
#include <string>

namespace quellix {

struct ItemChange;

// The text of "变化" for the user: "新", "价格↑", "价格↓ 佣金比率↑", ... or ""
// when nothing changed (GBK).
std::string ChangeText(const ItemChange& change);
// The text of "首次采集": the local date and time, "2026-12-16 08:47".
std::string FirstSeenText(long long time);
// A time as text in UTC, in a strftime pattern such as "%Y-%m-%dT%H:%M:%SZ".
std::string UtcText(long long time, const char* pattern);
// Hundredths with two decimals (1250 is "12.50", -5 is "-0.05"); empty for none.
std::string HundredthsText(const std::optional<long long>& value);

// One stored observation as the CSV export writes it.
struct ObservationLine {
  std::string itemId;
  long long time = 0;
  std::string source;
  std::optional<long long> price;
  std::optional<long long> commissionRate;
  std::optional<long long> commission;
  std::optional<long long> promotions30;
  std::optional<long long> sales30;
  std::string coupon;
  std::optional<long long> priceAfterCoupon;
  std::string title;
};

// The header of the history's CSV, with CR LF.
std::string HistoryCsvHeader();
// One observation as a line of the history's CSV, with CR LF: the time in
// UTC, amounts with two decimals, counts whole; a cell that would open as a
// formula in a spreadsheet program gets a "'" in front.
std::string HistoryCsvLine(const ObservationLine& line);

}  // namespace quellix
