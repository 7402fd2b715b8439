/*
 * Turns stored history values into display text and CSV lines. Times go through TimeText, in UTC
 * for the export and in local time for the list, and amounts are integers in hundredths. A missing
 * value becomes an empty string, so a CSV line keeps its number of cells.
 */
#include "core/history/HistoryFormat.h"

#include <cstdio>
#include <ctime>
#include <optional>

#include "core/history/HistoryStore.h"
#include "core/platform/Time.h"
#include "core/text/CsvWriter.h"
#include "core/text/Gbk.h"

namespace quellix {
namespace {

enum class Zone { Utc, Local };

std::string TimeText(long long time, const char* pattern, Zone zone) {
  const std::optional<std::tm> parts = zone == Zone::Utc ? platform::UtcParts(time) : platform::LocalParts(time);
  if (!parts) return {};
  char buffer[64];
  // strftime returns 0 when the text does not fit the buffer, which gives an empty string here.
  const std::size_t length = std::strftime(buffer, sizeof buffer, pattern, &*parts);
  return std::string(buffer, length);
}

std::string CountText(const std::optional<long long>& count) {
  return count ? std::to_string(*count) : std::string();
}

}  // namespace

// isNew wins over price and rate. Only the signs of these two count: price -30 and rate 5 give
// "价格↓ 佣金比率↑".
std::string ChangeText(const ItemChange& change) {
  if (change.isNew) return Gbk("新");
  std::string text;
  if (change.price != 0) text += Gbk(change.price > 0 ? "价格↑" : "价格↓");
  if (change.rate != 0) {
    if (!text.empty()) text += ' ';
    text += Gbk(change.rate > 0 ? "佣金比率↑" : "佣金比率↓");
  }
  return text;
}

std::string UtcText(long long time, const char* pattern) {
  return TimeText(time, pattern, Zone::Utc);
}

std::string FirstSeenText(long long time) {
  return TimeText(time, "%Y-%m-%d %H:%M", Zone::Local);
}

std::string HundredthsText(const std::optional<long long>& value) {
  if (!value) return {};
  const long long v = *value;
  // The sign is split off first because -5 / 100 is 0 and would lose it; -1250 becomes "-", 12 and
  // 50.
  const long long magnitude = v < 0 ? -v : v;
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%s%lld.%02lld", v < 0 ? "-" : "", magnitude / 100, magnitude % 100);
  return buffer;
}

// The names must stay in the order in which HistoryCsvLine writes its cells.
std::string HistoryCsvHeader() {
  return "item_id,time,source,price,commission_rate,commission,promotions_30d,sales_30d,coupon,price_after_coupon,"
         "title\r\n";
}

std::string HistoryCsvLine(const ObservationLine& line) {
  std::string text;
  // The writer fills text, which is returned once EndLine has closed the line.
  CsvWriter csv(text);
  csv.Cell(line.itemId);
  csv.Cell(UtcText(line.time, "%Y-%m-%dT%H:%M:%SZ"));
  csv.Cell(line.source);
  csv.Cell(HundredthsText(line.price));
  csv.Cell(HundredthsText(line.commissionRate));
  csv.Cell(HundredthsText(line.commission));
  csv.Cell(CountText(line.promotions30));
  csv.Cell(CountText(line.sales30));
  csv.Cell(line.coupon);
  csv.Cell(HundredthsText(line.priceAfterCoupon));
  csv.Cell(line.title);
  csv.EndLine();
  return text;
}

}  // namespace quellix
