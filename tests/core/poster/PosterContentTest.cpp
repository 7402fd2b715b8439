// What a poster shows, from rows of the list (GBK cells) and from conversions.

#include <gtest/gtest.h>

#include <string>

#include "core/poster/PosterContent.h"
#include "core/text/Gbk.h"

namespace quellix::poster {
namespace {

// The defaults describe a plain row: an item id, a price and no coupon. Each case overrides just
// the cells it is about, by designated initializers, which must follow the order of the fields
// here.
struct Cells {
  const char* itemUrl = "https://item.taobao.com/item.htm?spm=a1&id=652332245510";
  const char* price = "39.00元";
  const char* couponText = "";
  const char* couponUrl = "";
  const char* afterCoupon = "";
  const char* password = "";
};

// The literals are UTF-8, while a row holds GBK, hence Gbk() around cells that may have Chinese
// text. Addresses written without it are plain ASCII, which is the same in both encodings.
ItemRow RowOf(const Cells& c) {
  ItemRow row;
  row.cells[ItemField::Title] = Gbk("南极人纯棉四件套 全棉床单");
  row.cells[ItemField::PictureUrl] = "https://img.alicdn.com/bao/uploaded/i1/1.jpg";
  row.cells[ItemField::ItemUrl] = Gbk(c.itemUrl);
  row.cells[ItemField::Price] = Gbk(c.price);
  // The same in every row, so a case that expects this address as its link shows that no coupon
  // link was taken.
  row.cells[ItemField::PromotionLink] = "https://s.click.taobao.com/t?e=abc";
  row.cells[ItemField::CouponText] = Gbk(c.couponText);
  row.cells[ItemField::CouponUrl] = c.couponUrl;
  row.cells[ItemField::PriceAfterCoupon] = Gbk(c.afterCoupon);
  row.cells[ItemField::SharePassword] = Gbk(c.password);
  return row;
}

// The final price comes from its own cell, or else from price less coupon: 129 - 20 gives
// "109.00". The amount is the number after 减 in the coupon text, so "满39元减5元" gives 5 and not 39;
// a text without a number falls back to the two prices, 59.90 - 49.90 = 10. Prices come out with
// two decimals, amounts without trailing zeros, and a price of "--" as empty.
TEST(PosterContentOfRow, TakesTheCouponWhenTheRowHasOne) {
  struct Case {
    const char* name;
    Cells cells;
    const char* itemId;
    const char* price;
    const char* finalPrice;
    const char* amount;
    const char* couponText;
    const char* link;
    const char* tpwd;
  };
  const char* coupon = "https://uland.taobao.com/coupon/edetail?e=xyz";
  // The last two cases are about item ids: one with letters and a hyphen is kept whole, and an
  // address without an id parameter gives the digits of its path, i778899.htm to 778899.
  const Case cases[] = {
      {"coupon_text_and_price_after_coupon",
       {.couponText = "满39元减5元", .couponUrl = coupon, .afterCoupon = "34.00元", .password = "￥AbCd1234￥"},
       "652332245510",
       "39.00",
       "34.00",
       "5",
       "满39元减5元",
       coupon,
       "￥AbCd1234￥"},
      {"coupon_text_without_price_after_coupon",
       {.price = "129", .couponText = "满99元减20元", .couponUrl = coupon},
       "652332245510",
       "129.00",
       "109.00",
       "20",
       "满99元减20元",
       coupon,
       ""},
      {"amount_from_the_two_prices",
       {.price = "59.90元", .couponText = "领券立减", .couponUrl = coupon, .afterCoupon = "49.90"},
       "652332245510",
       "59.90",
       "49.90",
       "10",
       "领券立减",
       coupon,
       ""},
      {"coupon_without_its_own_link",
       {.couponText = "满10减5.5"},
       "652332245510",
       "39.00",
       "33.50",
       "5.5",
       "满10减5.5",
       "https://s.click.taobao.com/t?e=abc",
       ""},
      {"no_coupon",
       {.password = "(XyZ789)"},
       "652332245510",
       "39.00",
       "",
       "",
       "",
       "https://s.click.taobao.com/t?e=abc",
       "(XyZ789)"},
      {"new_item_id_and_no_price",
       {.itemUrl = "https://detail.tmall.com/item.htm?id=k8Ab2xYz-652332245510", .price = "--"},
       "k8Ab2xYz-652332245510",
       "",
       "",
       "",
       "",
       "https://s.click.taobao.com/t?e=abc",
       ""},
      {"address_without_id",
       {.itemUrl = "https://a.m.taobao.com/i778899.htm"},
       "778899",
       "39.00",
       "",
       "",
       "",
       "https://s.click.taobao.com/t?e=abc",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PosterContent content = PosterContentOfRow(RowOf(c.cells));
    EXPECT_EQ(content.itemId, c.itemId);
    EXPECT_EQ(content.title, "南极人纯棉四件套 全棉床单");  // UTF-8
    EXPECT_EQ(content.price, c.price);
    EXPECT_EQ(content.finalPrice, c.finalPrice);
    EXPECT_EQ(content.couponAmount, c.amount);
    EXPECT_EQ(content.couponText, c.couponText);
    EXPECT_EQ(content.link, c.link);
    EXPECT_EQ(content.tpwd, c.tpwd);
    EXPECT_EQ(content.pictureUrl, "https://img.alicdn.com/bao/uploaded/i1/1.jpg");
  }
}

// One conversion is emptied field by field, so each step relies on the fields cleared before it.
// The link is looked for in this order: short coupon link, long coupon link, short promotion link.
TEST(PosterContentOfConversion, PrefersTheShortLinks) {
  convert::Conversion c;
  c.itemId = "652332245510";
  c.title = "纯棉四件套";  // a conversion's texts are UTF-8
  c.price = "39.00";
  c.finalPrice = "34.00";
  // Comes out as "5", since trailing zeros are dropped.
  c.couponAmount = "5.00";
  c.coupon = "满39元减5元";
  c.url = "https://s.click.taobao.com/t?e=long";
  c.shortUrl = "https://s.click.taobao.com/short";
  c.couponUrl = "https://uland.taobao.com/coupon/edetail?e=long";
  c.couponShortUrl = "https://s.click.taobao.com/coupon";
  c.tpwd = "￥AbCd1234￥";

  PosterContent content = PosterContentOfConversion(c);
  EXPECT_EQ(content.itemId, "652332245510");
  EXPECT_EQ(content.title, "纯棉四件套");
  EXPECT_EQ(content.finalPrice, "34.00");
  EXPECT_EQ(content.couponAmount, "5");
  EXPECT_EQ(content.couponText, "满39元减5元");
  EXPECT_EQ(content.link, "https://s.click.taobao.com/coupon");
  EXPECT_EQ(content.tpwd, "￥AbCd1234￥");

  c.couponShortUrl.clear();
  EXPECT_EQ(PosterContentOfConversion(c).link, "https://uland.taobao.com/coupon/edetail?e=long");
  // Without the price after the coupon: the price less the coupon.
  c.finalPrice.clear();
  // Same text as before, but now worked out: 39.00 - 5.00.
  EXPECT_EQ(PosterContentOfConversion(c).finalPrice, "34.00");

  // Without a coupon: the promotion link, and no coupon on the poster.
  c.coupon.clear();
  c.couponAmount.clear();
  c.couponUrl.clear();
  c.finalPrice.clear();
  content = PosterContentOfConversion(c);
  EXPECT_EQ(content.link, "https://s.click.taobao.com/short");
  // The price is still 39.00 here; with no coupon to take off, the final price stays empty and
  // does not repeat it.
  EXPECT_TRUE(content.finalPrice.empty());
  EXPECT_TRUE(content.couponText.empty());
  EXPECT_TRUE(content.couponAmount.empty());
}

}  // namespace
}  // namespace quellix::poster
