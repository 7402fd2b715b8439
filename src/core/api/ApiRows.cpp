/*
 * Turns one gateway item into the GBK cells of a result row and decides whether the item passes
 * the user's bounds. RowOfItem reads each number through Hundredths and writes it out again, so
 * the answer's different spellings end in one form, and text that is no number leaves its cell
 * empty. RowFilter works on the item rather than on the finished row, so it can be asked before a
 * row is built. The functions keep no state between calls beyond a few constant texts.
 */
#include "core/api/ApiRows.h"

#include "core/text/Gbk.h"
#include "core/text/MessageLanguage.h"

namespace quellix::api {
namespace {

// Fields the answer fills when they are on (the history's two fields are
// filled as the row is recorded, for either source).
bool ApiFillsField(ItemField f) {
  // The last test relies on the order of the enum: each field from CouponText on counts as filled.
  // A field added after it that the answer cannot give needs an exception here, or
  // FieldsWithoutApiValue will not list it.
  return f == ItemField::SoldIn30Days || f == ItemField::ItemType || f == ItemField::Location ||
         f == ItemField::ShopName || f >= ItemField::CouponText;
}

std::string WithUnit(const std::string& number, const std::string& unitGbk) {
  return number.empty() ? std::string() : number + unitGbk;
}

// "5.5" becomes 550 and then "5.50"; text that is no number gives an empty text, which WithUnit
// leaves without a unit.
std::string Money(const std::string& text) {
  const auto value = Hundredths(text);
  return value ? TwoDecimals(*value) : std::string();
}

std::string WholeNumber(const std::string& text) {
  const auto value = Hundredths(text);
  return value ? std::to_string(*value / 100) : std::string();
}

// Both bounds are inclusive, and a bound that is not set limits nothing.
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
  auto cell = [&row](ItemField f) -> std::string& { return row.cells[f]; };

  cell(ItemField::Title) = GbkFromUtf8(item.title);
  cell(ItemField::PictureUrl) = GbkFromUtf8(item.pictureUrl);
  cell(ItemField::Price) = WithUnit(Money(item.price), yuan);
  cell(ItemField::SellerNick) = GbkFromUtf8(item.nick.empty() ? item.shopTitle : item.nick);
  const auto price = Hundredths(item.price);
  const auto rate = Hundredths(item.ratePercent);
  // Needs both numbers: 39 at 21.06 % is 3900 × 2106 / 10000 = 821.34, rounded to 821 and shown as
  // 8.21.
  if (price && rate) {
    if (const auto commission = CommissionHundredths(*price, *rate)) {
      cell(ItemField::Commission) = TwoDecimals(*commission) + yuan;
    }
  }
  cell(ItemField::CommissionRate) = WithUnit(Money(item.ratePercent), percent);
  // RowFilter::Accepts makes the same choice between promotions and volume; change both together,
  // or the filter tests another number than the row shows.
  cell(ItemField::PromotionCount) =
      WithUnit(WholeNumber(item.promotions.empty() ? item.volume : item.promotions), pieces);
  cell(ItemField::CommissionPaid) = WithUnit(Money(item.paidCommission), yuan);
  if (!item.itemUrl.empty()) {
    cell(ItemField::ItemUrl) = GbkFromUtf8(item.itemUrl);
  } else {
    // An empty userType takes the Taobao address too.
    cell(ItemField::ItemUrl) =
        (item.userType == "1" ? "https://detail.tmall.com/item.htm?id=" : "https://item.taobao.com/item.htm?id=") +
        GbkFromUtf8(item.id);
  }
  if (!item.sellerId.empty()) {
    cell(ItemField::ShopUrl) =
        "https://store.taobao.com/shop/view_shop.htm?user_number_id=" + GbkFromUtf8(item.sellerId);
  }
  cell(ItemField::PromotionLink) = GbkFromUtf8(item.clickUrl.empty() ? item.couponUrl : item.clickUrl);

  // A missing volume is written as 0 here, while PromotionCount stays empty without a number.
  if (IsFieldOn(columns, ItemField::SoldIn30Days))
    cell(ItemField::SoldIn30Days) = WholeNumber(item.volume).empty() ? "0" + pieces : WholeNumber(item.volume) + pieces;
  if (IsFieldOn(columns, ItemField::ItemType) && !item.userType.empty())
    cell(ItemField::ItemType) = item.userType == "1" ? mall : taobao;
  if (IsFieldOn(columns, ItemField::Location)) cell(ItemField::Location) = GbkFromUtf8(item.location);
  if (IsFieldOn(columns, ItemField::ShopName)) cell(ItemField::ShopName) = GbkFromUtf8(item.shopTitle);
  if (IsFieldOn(columns, ItemField::CouponText)) cell(ItemField::CouponText) = GbkFromUtf8(item.couponText);
  if (IsFieldOn(columns, ItemField::CouponUrl)) cell(ItemField::CouponUrl) = GbkFromUtf8(item.couponUrl);
  if (IsFieldOn(columns, ItemField::PriceAfterCoupon)) {
    cell(ItemField::PriceAfterCoupon) = WithUnit(PriceAfterCoupon(item), yuan);
  }
  return row;
}

bool RowFilter::Accepts(const ApiItem& item) const {
  // Bounds are whole pieces, so "1200", read as 120000 hundredths, is divided back to 1200.
  const auto volume = Hundredths(item.promotions.empty() ? item.volume : item.promotions);
  return Within(Hundredths(item.price), minPrice, maxPrice) && Within(Hundredths(item.ratePercent), minRate, maxRate) &&
         Within(volume ? std::optional<long long>(*volume / 100) : std::nullopt, minVolume, maxVolume);
}

std::vector<std::string> FieldsWithoutApiValue(const std::vector<ColumnHeader>& columns) {
  std::vector<std::string> out;
  for (ItemField f : OptionalFields()) {
    if (IsFieldOn(columns, f) && !ApiFillsField(f)) {
      // The control centre's caption, in English the field's config.ini key.
      if (CurrentMessageLanguage() == MessageLanguage::English) {
        out.emplace_back(Field(f).boxName);
        continue;
      }
      std::string label = Utf8FromGbk(Field(f).boxCaption);
      while (!label.empty() && label.front() == ' ') label.erase(0, 1);
      out.push_back(std::move(label));
    }
  }
  return out;
}

}  // namespace quellix::api
