/*
 * Feeds recorded and handwritten gateway answers through the reader and checks what comes out at
 * each stage. ReadSearchAnswer turns JSON text into an ApiAnswer, whose kind tells whether to look
 * at the items, the platform's error or the problem text. RowOfItem then turns one item into a row
 * for the chosen columns, deriving commission, addresses and the price after the coupon. The row's
 * cells hold GBK, while the items and the expected literals are UTF-8. Money and rates are
 * calculated as whole hundredths, which is why rounding and overflow get cases of their own.
 */
#include "core/api/ApiAnswer.h"

#include <gtest/gtest.h>

#include "ApiTestSupport.h"
#include "core/api/ApiRows.h"
#include "core/collect/Conditions.h"
#include "core/text/Gbk.h"

namespace quellix::api {
namespace {

using test::Cell;
using test::ReadApiFixture;

// RowOfItem fills only the columns that are switched on. With all of them on, an empty cell means
// that the item gave no value, not that the field was off.
std::vector<ColumnHeader> AllFieldsOn() {
  FieldChoices all;
  all.on.fill(true);
  return ColumnsForChoices(all);
}

// The first item is mapped with all fields on, the second with the start columns, so the test
// covers both what is filled and what stays empty because its column is off.
TEST(ApiAnswer, OlderMethodRowsMapFieldByField) {
  const ApiAnswer answer = ReadSearchAnswer(ReadApiFixture("older_method_two_items.json"));
  // Has to be fatal: items is only worth indexing once the kind is Items, and problem says why it
  // is not.
  ASSERT_EQ(answer.kind, AnswerKind::Items) << answer.problem;
  ASSERT_EQ(answer.items.size(), 2u);
  EXPECT_TRUE(answer.hasResultList);

  const ApiItem& first = answer.items[0];
  EXPECT_EQ(first.id, "599642809504");      // a number in the answer, text here
  EXPECT_EQ(first.smallImages.size(), 4u);  // {"string":[...]}
  EXPECT_EQ(first.couponText, "满51.00元减50元");
  // rfind with position 0 can match only at the very start, so this is a prefix test. The rest of
  // the long link is left out of the comparison.
  EXPECT_EQ(first.couponUrl.rfind("https://uland.taobao.com/coupon/edetail?e=", 0), 0u);

  const ItemRow row = RowOfItem(first, AllFieldsOn());
  EXPECT_EQ(Cell(row, ItemField::Title), "朴悦玫瑰滋养洁面膏女男士深层清洁毛孔泡沫洗面奶温和氨基酸控油");
  EXPECT_EQ(Cell(row, ItemField::PictureUrl),
            "https://img.alicdn.com/bao/uploaded/i1/2201504856387/O1CN01LaHjYm1x3IEtfPnUv_!!0-item_pic.jpg");
  EXPECT_EQ(Cell(row, ItemField::Price), "168.00 元");
  EXPECT_EQ(Cell(row, ItemField::SellerNick), "朴悦旗舰店");
  // In hundredths: 16800 × 2106 / 10000 = 3538.08, which gives 35.38.
  EXPECT_EQ(Cell(row, ItemField::Commission), "35.38 元");     // 168.00 × 21.06 %
  EXPECT_EQ(Cell(row, ItemField::CommissionRate), "21.06 %");  // "2106": hundredths of a percent
  EXPECT_EQ(Cell(row, ItemField::PromotionCount), "318 件");   // tk_total_sales
  EXPECT_EQ(Cell(row, ItemField::CommissionPaid), "610.06 元");
  // The host follows the item type: a Tmall item gets detail.tmall.com, while the plain Taobao
  // item further down gets item.taobao.com.
  EXPECT_EQ(Cell(row, ItemField::ItemUrl), "https://detail.tmall.com/item.htm?id=599642809504");
  EXPECT_EQ(Cell(row, ItemField::ShopUrl), "https://store.taobao.com/shop/view_shop.htm?user_number_id=2201504856387");
  EXPECT_EQ(Cell(row, ItemField::PromotionLink)
                .rfind("https://s.click.taobao.com/t?e=m%3D2%26s%3Dj%2B1spI3qz9kcQipKwQzePOeEDrYVVa64", 0),
            0u);
  EXPECT_EQ(Cell(row, ItemField::SoldIn30Days), "507 件");  // volume
  EXPECT_EQ(Cell(row, ItemField::ItemType), "天猫");
  EXPECT_EQ(Cell(row, ItemField::Location), "浙江 温州");
  EXPECT_EQ(Cell(row, ItemField::ShopName), "朴悦旗舰店");
  // These columns are on, but the answer has nothing for them. They must stay empty rather than
  // show a placeholder or a zero.
  for (ItemField f : {ItemField::OtherServices, ItemField::Description, ItemField::Properties,
                      ItemField::PaymentMethods, ItemField::ShopRating, ItemField::ReviewDetails,
                      ItemField::PositiveRate, ItemField::ShopCredit, ItemField::ShopPromotionLink})
    EXPECT_EQ(Cell(row, f), "") << f;
  // The API-only fields, on here: coupon text and link from the answer, the price after the coupon.
  EXPECT_EQ(Cell(row, ItemField::CouponText), "满51.00元减50元");
  EXPECT_EQ(Cell(row, ItemField::CouponUrl).rfind("https://uland.taobao.com/coupon/edetail?e=", 0), 0u);
  // The price reaches the coupon's threshold of 51.00, so 168.00 − 50 = 118.00.
  EXPECT_EQ(Cell(row, ItemField::PriceAfterCoupon), "118.00 元");
  EXPECT_EQ(Cell(row, ItemField::SharePassword), "");  // made by a call of its own during a run

  const ItemRow second = RowOfItem(answer.items[1], StartColumns());
  EXPECT_EQ(Cell(second, ItemField::Price), "69.90 元");
  // 8.40897 coming out as 8.41 shows that the commission is rounded to the nearest hundredth;
  // cutting off would give 8.40.
  EXPECT_EQ(Cell(second, ItemField::Commission), "8.41 元");  // 69.90 × 12.03 % = 8.40897
  EXPECT_EQ(Cell(second, ItemField::CommissionRate), "12.03 %");
  EXPECT_EQ(Cell(second, ItemField::PromotionCount), "8780 件");
  EXPECT_EQ(Cell(second, ItemField::SoldIn30Days), "");  // off: nothing filled
  EXPECT_EQ(Cell(second, ItemField::Location), "");
  for (ItemField f : {ItemField::CouponText, ItemField::CouponUrl, ItemField::PriceAfterCoupon}) {
    EXPECT_EQ(Cell(second, f), "") << f;  // off by default
  }
}

// The newer method names and scales its values differently, yet the item and the row must come out
// in the same form as for the older one.
TEST(ApiAnswer, UpgradeMethodRowsMapFieldByField) {
  const ApiAnswer answer = ReadSearchAnswer(ReadApiFixture("upgrade_method_doc_sample.json"));
  ASSERT_EQ(answer.kind, AnswerKind::Items) << answer.problem;
  ASSERT_EQ(answer.items.size(), 1u);
  // The total is the platform's count of matches, not the number of rows in this answer, which
  // holds one.
  EXPECT_EQ(answer.totalResults, 1212);
  const ApiItem& item = answer.items[0];
  // An id may contain letters and a dash, so it has to be carried as text and not parsed as a
  // number.
  EXPECT_EQ(item.id, "qeqscd1231-uqwenqe");
  EXPECT_EQ(item.couponText, "满7999减1300");
  EXPECT_EQ(item.finalPrice, "69.9");

  const ItemRow row = RowOfItem(item, AllFieldsOn());
  EXPECT_EQ(Cell(row, ItemField::Title), "复古女裤子秋冬九分裤萝卜裤显瘦高腰韩版2017新款");
  EXPECT_EQ(Cell(row, ItemField::PictureUrl),
            "https://img.alicdn.com/bao/uploaded/i4/745957850/TB1WzSRmV9gSKJjSspbXXbeNXXa_!!0-item_pic.jpg");
  EXPECT_EQ(Cell(row, ItemField::Price), "79.90 元");
  EXPECT_EQ(Cell(row, ItemField::SellerNick), "魔黛娅内衣旗舰店");  // no nick: the shop's title
  // 7990 × 550 / 10000 = 439.45 hundredths, rounded to 4.39.
  EXPECT_EQ(Cell(row, ItemField::Commission), "4.39 元");           // 79.90 × 5.50 %
  EXPECT_EQ(Cell(row, ItemField::CommissionRate), "5.50 %");        // income_rate is in percent
  EXPECT_EQ(Cell(row, ItemField::PromotionCount), "11 件");
  EXPECT_EQ(Cell(row, ItemField::CommissionPaid), "");
  EXPECT_EQ(Cell(row, ItemField::ItemUrl), "https://detail.tmall.com/item.htm?id=qeqscd1231-uqwenqe");
  EXPECT_EQ(Cell(row, ItemField::ShopUrl), "https://store.taobao.com/shop/view_shop.htm?user_number_id=123");
  // The id inside this link differs from the item's own id, which shows that the link is taken
  // from the answer and not built from the id.
  EXPECT_EQ(Cell(row, ItemField::PromotionLink).rfind("https://item.taobao.com/item.htm?id=556633720749&scm=", 0), 0u);
  EXPECT_EQ(Cell(row, ItemField::SoldIn30Days), "30 件");
  EXPECT_EQ(Cell(row, ItemField::ItemType), "天猫");
  EXPECT_EQ(Cell(row, ItemField::Location), "浙江 杭州");
}

// The fixture is one JSON object with a named envelope per entry. The test cuts each envelope out
// as text, so that the reader gets it just as a gateway would send it.
TEST(ApiAnswer, ErrorEnvelopesKeepThePlatformsWords) {
  const std::string all = ReadApiFixture("error_envelopes.json");
  struct Case {
    const char* entry;
    const char* code;
    const char* subCode;
  };
  for (const Case& c : {Case{"new_item_id_required__real_2023", "15", "-4003"},
                        Case{"isv_permission__real_2017", "11", "isv.permission-api-package-limit"},
                        Case{"app_call_limited__reported", "7", "accesscontrol.limited-by-app-access-count"},
                        Case{"doc_generic_invalid_parameter", "50", "isv.invalid-parameter"}}) {
    // The search includes the colon and one space after the name, so the fixture has to keep that
    // spacing.
    const std::size_t at = all.find(std::string("\"") + c.entry + "\": ");
    ASSERT_NE(at, std::string::npos) << c.entry;
    const std::size_t begin = all.find('{', at);
    // The first "}}" closes the inner error object and its envelope together, and the 2 takes both
    // braces along. An entry must therefore not have a space or line break between them.
    const std::size_t end = all.find("}}", begin) + 2;
    const ApiAnswer answer = ReadSearchAnswer(all.substr(begin, end - begin));
    ASSERT_EQ(answer.kind, AnswerKind::Error) << c.entry << answer.problem;
    EXPECT_EQ(answer.error.code, c.code);
    EXPECT_EQ(answer.error.subCode, c.subCode);
  }
}

TEST(ApiAnswer, LenientAboutValuesStrictAboutTheWhole) {
  // Numbers as text and text as numbers, small_images as a plain array, rows
  // that are no object or have no id skipped.
  const ApiAnswer mixed = ReadSearchAnswer(R"({"tbk_dg_material_optional_response":{"result_list":{"map_data":[
      {"num_iid":"42","zk_final_price":19.9,"commission_rate":550,"volume":"12","small_images":["//a/1.jpg"],
       "url":"//s.click/x","user_type":"0"},
      7, {"title":"no id"}]}}})");
  ASSERT_EQ(mixed.kind, AnswerKind::Items) << mixed.problem;
  ASSERT_EQ(mixed.items.size(), 1u);
  // The two skipped rows are the bare 7 and the object without an id. They are counted, and the
  // good row before them is kept.
  EXPECT_EQ(mixed.skippedRows, 2u);
  const ApiItem& item = mixed.items[0];
  EXPECT_EQ(item.id, "42");
  EXPECT_EQ(item.price, "19.9");
  // The older method sends hundredths of a percent, so 550 becomes 5.50 percent, whether it
  // arrives as a number or as text.
  EXPECT_EQ(item.ratePercent, "5.50");
  EXPECT_EQ(item.smallImages, std::vector<std::string>{"https://a/1.jpg"});
  const ItemRow row = RowOfItem(item, AllFieldsOn());
  EXPECT_EQ(Cell(row, ItemField::Price), "19.90 元");
  EXPECT_EQ(Cell(row, ItemField::Commission), "1.09 元");    // 19.90 × 5.50 % = 1.0945
  EXPECT_EQ(Cell(row, ItemField::PromotionCount), "12 件");  // no tk_total_sales: the volume
  EXPECT_EQ(Cell(row, ItemField::ItemUrl), "https://item.taobao.com/item.htm?id=42");
  EXPECT_EQ(Cell(row, ItemField::ShopUrl), "");
  EXPECT_EQ(Cell(row, ItemField::PromotionLink), "https://s.click/x");
  EXPECT_EQ(Cell(row, ItemField::ItemType), "淘宝");

  // An answer without result_list: no rows, no failure.
  const ApiAnswer empty = ReadSearchAnswer(R"({"tbk_dg_material_optional_upgrade_response":{"total_results":0}})");
  EXPECT_EQ(empty.kind, AnswerKind::Items);
  // The kind alone cannot tell a missing list from an empty one; this flag does.
  EXPECT_FALSE(empty.hasResultList);
  EXPECT_TRUE(empty.items.empty());

  struct Bad {
    std::string body;
    const char* words;
  };
  // The brackets balance, so this is valid JSON and only the limit on nesting can refuse it.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  // Each body fails for a different reason, and the words show which check caught it. The
  // oversized one is only spaces: it has to be refused for its size before it is parsed, or it
  // would be reported as something else.
  for (const Bad& bad :
       {Bad{"<html><body>502 Bad Gateway</body></html>", "是一个网页"}, Bad{"", "空的"},
        Bad{R"({"tbk_dg_material_optional_response":{"result_list":)", "不是有效的 JSON"},
        Bad{"[1,2,3]", "不是一个对象"}, Bad{deep, "嵌套太深"}, Bad{R"({"something_else":{}})", "不是搜索的回答"},
        Bad{std::string(kMaxAnswerBytes + 1, ' '), "回答太大"}}) {
    const ApiAnswer answer = ReadSearchAnswer(bad.body);
    EXPECT_EQ(answer.kind, AnswerKind::Malformed) << bad.words;
    EXPECT_NE(answer.problem.find(bad.words), std::string::npos) << answer.problem;
  }
}

TEST(ApiAnswer, NumbersAndAddresses) {
  struct Case {
    const char* text;
    long long hundredths;
  };
  // Decimals past the second are cut off, not rounded: 0.125 gives 12. Spaces around the number
  // and a missing leading zero are accepted.
  for (const Case& c : {Case{"39", 3900}, Case{"39.00", 3900}, Case{"5.5", 550}, Case{"0.125", 12}, Case{" 7 ", 700},
                        Case{".5", 50}, Case{"2106", 210600}}) {
    EXPECT_EQ(Hundredths(c.text), c.hundredths) << c.text;
  }
  // Signs, exponents, a second dot, units and values too large for the type give no result at all.
  // The caller can thus tell an unreadable price from a price of 0.
  for (const char* text : {"", "-1", "1e3", "1.2.3", "abc", "12元", "99999999999999999999"}) {
    EXPECT_FALSE(Hundredths(text)) << text;
  }
  EXPECT_EQ(TwoDecimals(3900), "39.00");
  EXPECT_EQ(TwoDecimals(9223372036854000), "92233720368540.00");
}

// Price times rate never wraps round: a commission too large for 64 bits
// is left out, never shown with the wrong sign.
TEST(ApiAnswer, CommissionOfLargePricesAndRates) {
  struct Case {
    const char* price;
    const char* rate;
    const char* commission;  // the cell, "" when left out
  };
  // The second case is the subtle one: 9223372036854 × 10000000 does not fit in 64 bits, but
  // divided by 10000 it is 9223372036854000, which does. The product therefore needs a wider step,
  // and only a result that is itself too large, as in the third case, leaves the cell empty. A
  // price of 0 is a real value and shows 0.00.
  for (const Case& c : {Case{"39.90", "5.5", "2.19 元"}, Case{"92233720368.54", "100000", "92233720368540.00 元"},
                        Case{"9999999999999.99", "9999999999999.99", ""}, Case{"0", "100000", "0.00 元"}}) {
    ApiItem item;
    item.price = c.price;
    item.ratePercent = c.rate;
    // Reads the cell directly rather than through Cell, so the expected text has to be converted
    // to GBK first.
    EXPECT_EQ(RowOfItem(item, AllFieldsOn()).cells[ItemField::Commission], Gbk(c.commission))
        << c.price << " " << c.rate;
  }
  // The fraction is padded to two digits; without that, 5 hundredths would read as 0.5.
  EXPECT_EQ(TwoDecimals(5), "0.05");
  // Only an address starting with two slashes lacks just its scheme. One with a scheme is kept,
  // and "/x" names no host, so it is left as it is.
  EXPECT_EQ(CompleteAddress("//img.alicdn.com/a.jpg"), "https://img.alicdn.com/a.jpg");
  EXPECT_EQ(CompleteAddress("http://x/y"), "http://x/y");
  EXPECT_EQ(CompleteAddress("/x"), "/x");
}

TEST(ApiAnswer, SharePasswordAnswer) {
  std::string password;
  // Success is reported as Items here as well, although there are no items: the result is the
  // password written through the pointer.
  EXPECT_EQ(ReadPasswordAnswer(R"({"tbk_tpwd_create_response":{"data":{"model":"￥AbC123￥"}}})", &password).kind,
            AnswerKind::Items);
  EXPECT_EQ(password, "￥AbC123￥");
  const ApiAnswer refused = ReadPasswordAnswer(
      R"({"error_response":{"code":15,"msg":"Remote service error","sub_code":"20000","sub_msg":"口令跳转url不支持口令转换"}})",
      &password);
  EXPECT_EQ(refused.kind, AnswerKind::Error);
  EXPECT_EQ(refused.error.subCode, "20000");
}

}  // namespace
}  // namespace quellix::api

namespace quellix::api {
namespace {

// The answer's own final price comes first. Without it the coupon is taken off if the price
// reaches its threshold, and otherwise the plain price stands.
TEST(ApiAnswer, PriceAfterCoupon) {
  const ApiAnswer older = ReadSearchAnswer(ReadApiFixture("older_method_two_items.json"));
  ASSERT_EQ(older.items.size(), 2u);
  EXPECT_EQ(PriceAfterCoupon(older.items[0]), "118.00");  // 168 less 50 from 51
  EXPECT_EQ(PriceAfterCoupon(older.items[1]), "39.90");   // 69.9 less 30 from 69.00
  const ApiAnswer upgrade = ReadSearchAnswer(ReadApiFixture("upgrade_method_doc_sample.json"));
  // The coupon of 1300 from 7999 is far out of reach for a price of 79.90, so 69.90 can only come
  // from the answer.
  EXPECT_EQ(PriceAfterCoupon(upgrade.items.at(0)), "69.90");  // final_promotion_price

  // One item is changed step by step, so each check depends on the fields set before it.
  ApiItem item;
  item.price = "20";
  item.couponAmount = "5";
  item.couponStartFee = "30";  // not reached
  EXPECT_EQ(PriceAfterCoupon(item), "20.00");
  // No threshold means that the coupon applies to any price: 20 − 5 = 15.
  item.couponStartFee.clear();
  EXPECT_EQ(PriceAfterCoupon(item), "15.00");
  // Taking off 25 would give −5, so the coupon is ignored and the full price stays.
  item.couponAmount = "25";  // more than the price
  EXPECT_EQ(PriceAfterCoupon(item), "20.00");
  // With no price there is nothing to calculate from, and the result is empty text rather than
  // 0.00.
  item.price.clear();
  EXPECT_EQ(PriceAfterCoupon(item), "");
}

}  // namespace
}  // namespace quellix::api
