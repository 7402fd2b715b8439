#include "core/api/ApiRows.h"

#include "core/text/Gbk.h"

namespace quellix::api {
namespace {

// Fields the answer fills when they are on.
bool ApiFillsField(ItemField f) {
  return f == 11 || f == 12 || f == 21 || f == 22;
}

std::string WithUnit(const std::string& number, const std::string& unitGbk) {
  return number.empty() ? std::string() : number + unitGbk;
}

std::string Money(const std::string& text) {
  const auto value = Hundredths(text);
  return value ? TwoDecimals(*value) : std::string();
}

std::string WholeNumber(const std::string& text) {
  const auto value = Hundredths(text);
  return value ? std::to_string(*value / 100) : std::string();
}

// Whether field f is on: its column caption holds "√" (as the page run reads it).
bool On(const std::vector<ColumnHeader>& columns, ItemField f) {
  static const std::string tick = Gbk("√");
  const std::size_t column = static_cast<std::size_t>(f) + 1;
  return column < columns.size() && columns[column].caption.find(tick) != std::string::npos;
}

bool Within(const std::optional<long long>& value, const std::optional<long long>& low,
            const std::optional<long long>& high) {
  if (!value) return true;
  if (low && *value < *low) return false;
  if (high && *value > *high) return false;
  return true;
}

}  // namespace

ItemRow RowOfItem(const ApiItem& item, const std::vector<ColumnHeader>& columns) {
  static const std::string yuan = Gbk(" 元");
  static const std::string percent = " %";
  static const std::string pieces = Gbk(" 件");
  static const std::string mall = Gbk("天猫");
  static const std::string taobao = Gbk("淘宝");

  ItemRow row;
  row.ticked = true;
  auto cell = [&row](ItemField f) -> std::string& { return row.cells[static_cast<std::size_t>(f)]; };

  cell(0) = GbkFromUtf8(item.title);
  cell(1) = GbkFromUtf8(item.pictureUrl);
  cell(2) = WithUnit(Money(item.price), yuan);
  cell(3) = GbkFromUtf8(item.nick.empty() ? item.shopTitle : item.nick);
  const auto price = Hundredths(item.price);
  const auto rate = Hundredths(item.ratePercent);
  if (price && rate) cell(4) = TwoDecimals((*price * *rate + 5000) / 10000) + yuan;
  cell(5) = WithUnit(Money(item.ratePercent), percent);
  cell(6) = WithUnit(WholeNumber(item.promotions.empty() ? item.volume : item.promotions), pieces);
  cell(7) = WithUnit(Money(item.paidCommission), yuan);
  if (!item.itemUrl.empty()) {
    cell(8) = GbkFromUtf8(item.itemUrl);
  } else {
    cell(8) =
        (item.userType == "1" ? "https://detail.tmall.com/item.htm?id=" : "https://item.taobao.com/item.htm?id=") +
        GbkFromUtf8(item.id);
  }
  if (!item.sellerId.empty()) {
    cell(9) = "https://store.taobao.com/shop/view_shop.htm?user_number_id=" + GbkFromUtf8(item.sellerId);
  }
  cell(10) = GbkFromUtf8(item.clickUrl.empty() ? item.couponUrl : item.clickUrl);

  if (On(columns, 11)) cell(11) = WholeNumber(item.volume).empty() ? "0" + pieces : WholeNumber(item.volume) + pieces;
  if (On(columns, 12) && !item.userType.empty()) cell(12) = item.userType == "1" ? mall : taobao;
  if (On(columns, 21)) cell(21) = GbkFromUtf8(item.location);
  if (On(columns, 22)) cell(22) = GbkFromUtf8(item.shopTitle);
  return row;
}

bool RowFilter::Accepts(const ApiItem& item) const {
  const auto volume = Hundredths(item.promotions.empty() ? item.volume : item.promotions);
  return Within(Hundredths(item.price), minPrice, maxPrice) && Within(Hundredths(item.ratePercent), minRate, maxRate) &&
         Within(volume ? std::optional<long long>(*volume / 100) : std::nullopt, minVolume, maxVolume);
}

std::vector<std::string> FieldsWithoutApiValue(const std::vector<ColumnHeader>& columns) {
  std::vector<std::string> out;
  for (ItemField f = kFirstOptionalField; f < kFieldCount; ++f) {
    if (On(columns, f) && !ApiFillsField(f)) {
      std::string label = Utf8FromGbk(Field(f).boxCaption);
      while (!label.empty() && label.front() == ' ') label.erase(0, 1);
      out.push_back(std::move(label));
    }
  }
  return out;
}

}  // namespace quellix::api
