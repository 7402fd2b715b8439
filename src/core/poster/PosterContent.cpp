/*
 * Gathers the texts one poster shows from one of two sources: a list row with GBK cells, or a
 * converted material in UTF-8. Both paths copy the plain texts, decide whether there is a coupon,
 * then work out its amount and the final price in whole hundredths. The link comes last because it
 * depends on the coupon decision. Nothing is kept between calls.
 */
#include "core/poster/PosterContent.h"

#include <optional>
#include <string_view>

#include "core/api/ApiAnswer.h"
#include "core/convert/MaterialFinder.h"
#include "core/history/HistoryStore.h"
#include "core/text/Gbk.h"
#include "core/text/Trim.h"

namespace quellix::poster {
namespace {

// Hundredths as the shortest decimal text: 500 "5", 550 "5.5", 555 "5.55".
std::string ShortAmount(long long hundredths) {
  // The loop stops at the decimal point, so zeros of the whole part survive: 1000 goes from
  // "10.00" to "10." to "10".
  std::string text = api::TwoDecimals(hundredths);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

// The amount a coupon text takes off: the number after "减" ("满39元减5元"
// 5); without one, the text's only number ("5元无门槛券" 5).
std::optional<long long> AmountOfCouponText(std::string_view utf8) {
  static constexpr std::string_view kOff = "减";
  // The last "减" counts: "满39元减5元" leaves "5元", which gives 500 hundredths.
  const auto at = utf8.rfind(kOff);
  std::string_view rest = at == std::string_view::npos ? utf8 : utf8.substr(at + kOff.size());
  if (at == std::string_view::npos) {
    // The first number, and only when no other follows it.
    const auto first = rest.find_first_of("0123456789");
    if (first == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(first);
    const auto end = rest.find_first_not_of("0123456789.");
    // A second number makes the text ambiguous, so "满39元5元券" gives no amount; the point in "5.5元"
    // belongs to one number.
    if (end != std::string_view::npos && rest.find_first_of("0123456789", end) != std::string_view::npos) {
      return std::nullopt;
    }
  }
  const auto first = rest.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  rest.remove_prefix(first);
  return Hundredths(rest);
}

// A price cell ("39.00元") as two decimals, empty when it holds no price.
std::string PriceOfCell(const std::string& cell) {
  const auto value = Hundredths(cell);
  return value ? api::TwoDecimals(*value) : std::string();
}

}  // namespace

PosterContent PosterContentOfRow(const ItemRow& row) {
  const auto utf8 = [&row](ItemField f) { return Trimmed(Utf8FromGbk(row.cells[f])); };
  PosterContent c;
  c.itemId = convert::ItemIdOfAddress(row.cells[ItemField::ItemUrl]);
  if (c.itemId.empty()) c.itemId = Utf8FromGbk(ItemIdOf(row));
  c.title = utf8(ItemField::Title);
  c.price = PriceOfCell(row.cells[ItemField::Price]);
  c.tpwd = utf8(ItemField::SharePassword);
  c.pictureUrl = utf8(ItemField::PictureUrl);

  const std::string couponText = utf8(ItemField::CouponText);
  const std::string afterCoupon = PriceOfCell(row.cells[ItemField::PriceAfterCoupon]);
  const auto price = Hundredths(c.price);
  const auto after = Hundredths(afterCoupon);
  std::optional<long long> amount = AmountOfCouponText(couponText);
  // The price gap stands in when the text gives no amount: 3900 - 3400 = 500, shown as "5". An
  // after-coupon price that is not lower gives none.
  if (!amount && price && after && *after < *price) amount = *price - *after;
  // A coupon text counts even when no amount can be read from it; couponAmount then stays empty.
  const bool hasCoupon = !couponText.empty() || (amount && *amount > 0);
  if (hasCoupon) {
    c.couponText = couponText;
    if (amount && *amount > 0) c.couponAmount = ShortAmount(*amount);
    // The row's own after-coupon price wins over the computed one. An amount above the price
    // leaves finalPrice empty rather than negative.
    if (after) {
      c.finalPrice = afterCoupon;
    } else if (price && amount && *amount <= *price) {
      c.finalPrice = api::TwoDecimals(*price - *amount);
    }
  }
  const std::string couponUrl = utf8(ItemField::CouponUrl);
  const std::string promotion = utf8(ItemField::PromotionLink);
  // The coupon link is also the fallback when the row has no promotion link, even without a
  // coupon.
  c.link = (hasCoupon && !couponUrl.empty()) || promotion.empty() ? couponUrl : promotion;
  return c;
}

PosterContent PosterContentOfConversion(const convert::Conversion& conversion) {
  // A conversion's texts are UTF-8, as the gateway sends them.
  const auto utf8 = [](const std::string& text) { return Trimmed(text); };
  const auto either = [](const std::string& first, const std::string& second) {
    return first.empty() ? second : first;
  };
  PosterContent c;
  c.itemId = utf8(conversion.itemId);
  c.title = utf8(conversion.title);
  c.price = conversion.price;
  c.tpwd = utf8(conversion.tpwd);
  c.pictureUrl = conversion.pictureUrl;
  const std::string couponLink = either(conversion.couponShortUrl, conversion.couponUrl);
  const std::string promotionLink = either(conversion.shortUrl, conversion.url);
  // A coupon link alone is not enough: without a text or an amount beside it, the promotion link
  // is preferred.
  const bool hasCoupon = !couponLink.empty() && (!conversion.coupon.empty() || !conversion.couponAmount.empty());
  if (hasCoupon) {
    c.couponText = utf8(conversion.coupon);
    const auto amount = Hundredths(conversion.couponAmount);
    if (amount && *amount > 0) c.couponAmount = ShortAmount(*amount);
    c.finalPrice = conversion.finalPrice;
    const auto price = Hundredths(conversion.price);
    // The subtraction only fills a gap; a final price the conversion brings is kept as it is.
    if (c.finalPrice.empty() && price && amount && *amount <= *price) c.finalPrice = api::TwoDecimals(*price - *amount);
  }
  c.link = utf8(hasCoupon || promotionLink.empty() ? couponLink : promotionLink);
  return c;
}

}  // namespace quellix::poster
