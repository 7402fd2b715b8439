// What the history reads from a list row: the item id and the numbers of an
// observation, and the change against what was known.

#include "core/history/HistoryStore.h"

namespace quellix {
namespace {

int Trend(const std::optional<long long>& before, const std::optional<long long>& now) {
  if (!before || !now || *before == *now) return 0;
  return *now > *before ? 1 : -1;
}

}  // namespace

ItemChange ChangeOf(const PastItem& past, const Observation& now, long long time) {
  ItemChange change;
  if (!past.known) {
    change.isNew = true;
    change.firstSeen = time;
    return change;
  }
  change.isNew = false;
  change.firstSeen = past.firstSeen;
  change.price = Trend(past.lastPrice, now.price);
  change.rate = Trend(past.lastRate, now.commissionRate);
  return change;
}

std::optional<long long> Hundredths(std::string_view cell) {
  std::string_view text = cell.substr(0, cell.find(' '));
  // The number is what comes before a unit such as "%" or "元".
  std::size_t end = 0;
  if (end < text.size() && (text[end] == '-' || text[end] == '+')) ++end;
  while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.')) ++end;
  long long key = 0;
  if (!NumericSortKey(text.substr(0, end), &key)) return std::nullopt;
  return key;
}

std::optional<long long> WholeNumber(std::string_view cell) {
  const auto hundredths = Hundredths(cell);
  if (!hundredths) return std::nullopt;
  return *hundredths / 100;
}

std::string ItemIdOf(const ItemRow& row) {
  const std::string& url = row.cells[ItemField::ItemUrl];
  std::size_t at = 0;
  while ((at = url.find("id=", at)) != std::string::npos) {
    const bool startsParameter = at > 0 && (url[at - 1] == '?' || url[at - 1] == '&');
    std::size_t end = at + 3;
    while (end < url.size() && url[end] >= '0' && url[end] <= '9') ++end;
    if (startsParameter && end > at + 3) return url.substr(at + 3, end - at - 3);
    at += 3;
  }
  return url;
}

Observation ObservationOf(const ItemRow& row, ObservationSource source) {
  Observation o;
  o.itemId = ItemIdOf(row);
  o.source = source;
  o.price = Hundredths(row.cells[ItemField::Price]);
  o.commission = Hundredths(row.cells[ItemField::Commission]);
  o.commissionRate = Hundredths(row.cells[ItemField::CommissionRate]);
  o.promotions30 = WholeNumber(row.cells[ItemField::PromotionCount]);
  o.sales30 = WholeNumber(row.cells[ItemField::SoldIn30Days]);
  // Cells of fields that are off, or that the source left empty, record nothing.
  if (const std::string& coupon = row.cells[ItemField::CouponText]; !coupon.empty()) o.coupon = coupon;
  o.priceAfterCoupon = Hundredths(row.cells[ItemField::PriceAfterCoupon]);
  if (const std::string& title = row.cells[ItemField::Title]; !title.empty()) o.title = title;
  return o;
}

}  // namespace quellix
