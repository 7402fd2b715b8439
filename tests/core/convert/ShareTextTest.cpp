/*
 * Checks the share text made from a Conversion and the record that keeps a conversion for later
 * use. WithCoupon supplies the sample for both: the first tests fill templates from it and join
 * several results, the last one turns it into a record and reads it back. The templates use the
 * same variables as result rows do, but some of these have no source in a conversion.
 */
#include "core/convert/ShareText.h"

#include <gtest/gtest.h>

#include "core/convert/KeptConversions.h"

namespace quellix::convert {
namespace {

// The two links differ only in their last part, c1 and q1, so a test can tell which was chosen.
// Amounts are bare numbers here; the percent sign in 10.50% is added when the template is filled.
Conversion WithCoupon() {
  Conversion c;
  c.status = ConvertStatus::Ok;
  c.title = "保温杯";
  c.price = "39.00";
  c.finalPrice = "34.00";
  c.coupon = "满39元减5元";
  c.tpwd = "￥AbCdEfGh12￥";
  c.shortUrl = "https://s.click.taobao.com/c1";
  c.couponShortUrl = "https://s.click.taobao.com/q1";
  c.commissionRate = "10.50";
  return c;
}

TEST(ShareText, FieldsAreFilledFromTheConversion) {
  // Without a coupon, a coupon link and a final price, the filling has to fall back: 39.00 from
  // the price, 无券 for the coupon and the c1 link. The password stays, so its block is still shown.
  Conversion plain = WithCoupon();
  plain.coupon.clear();
  plain.couponShortUrl.clear();
  plain.finalPrice.clear();
  struct Case {
    const char* name;
    std::string text;
    Conversion conversion;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"every field", "$(标题)|$(价格)|$(券后价)|$(优惠券)|$(淘口令)|$(短链接)|$(佣金比率)", WithCoupon(),
       "保温杯|39.00|34.00|满39元减5元|￥AbCdEfGh12￥|https://s.click.taobao.com/q1|10.50%"},
      {"no coupon: the price, 无券 and the promotion link", "$(券后价) $(优惠券) $(短链接)", plain,
       "39.00 无券 https://s.click.taobao.com/c1"},
      {"unknown fields and dollars stay", "$(店铺) $5 $(标题", WithCoupon(), "$(店铺) $5 $(标题"},
      {"the row-only variables are empty", "[$(佣金)|$(商品标题)|$(店铺名称)|$(推广链接)]", WithCoupon(), "[|||]"},
      {"blocks follow the conversion", "$[优惠券]有券$[/优惠券]$[淘口令]+口令$[/淘口令]$[商品标题]x$[/商品标题]", plain,
       "+口令"},
  };
  for (const Case& c : cases) EXPECT_EQ(FillShareTemplate(c.text, c.conversion), c.expected) << c.name;
}

TEST(ShareText, DefaultTemplatesForBothGroups) {
  const auto& templates = DefaultShareTemplates();
  ASSERT_EQ(templates.size(), 2u);
  EXPECT_EQ(templates[0].name, "微信群");
  EXPECT_EQ(templates[1].name, "QQ群");
  const std::string wechat = ShareTextOf(templates[0].text, {WithCoupon(), WithCoupon()});
  // A blank line parts the two texts and nothing follows the last one, so the result can be pasted
  // as it is.
  EXPECT_EQ(wechat,
            "保温杯\n券后价：34.00 元\n优惠券：满39元减5元\n复制这条消息，打开淘宝即可领券下单：￥AbCdEfGh12￥\n"
            "下单链接：https://s.click.taobao.com/q1\n\n"
            "保温杯\n券后价：34.00 元\n优惠券：满39元减5元\n复制这条消息，打开淘宝即可领券下单：￥AbCdEfGh12￥\n"
            "下单链接：https://s.click.taobao.com/q1");
  EXPECT_EQ(ShareTextOf(templates[1].text, {WithCoupon()}),
            "【保温杯】\n券后 34.00 元（满39元减5元）\n领券下单：https://s.click.taobao.com/q1");
}

}  // namespace
}  // namespace quellix::convert

namespace quellix::convert {
namespace {

TEST(KeptConversions, ARecordReadsBackAsTheConversion) {
  Material m;
  m.kind = MaterialKind::Password;
  m.text = "￥AbCdEfGh12￥";
  Conversion c = WithCoupon();
  c.route = ConvertRoute::Search;
  c.itemId = "Pq1x-s99";
  c.couponAmount = "5.00";
  const std::string record = ConversionRecord(m, c);
  const auto back = ConversionOfRecord(record);
  ASSERT_TRUE(back);
  // Comparing records covers whatever a record holds in one step. A field the record left out
  // would go unnoticed, which is why some fields are also checked one by one.
  EXPECT_EQ(ConversionRecord(m, *back), record);
  EXPECT_EQ(back->finalPrice, "34.00");
  EXPECT_EQ(back->commissionRate, "10.50");
  EXPECT_EQ(back->route, ConvertRoute::Search);
  // A refusal or a failure is never used again, nor is text that is no record.
  for (ConvertStatus status : {ConvertStatus::Refused, ConvertStatus::Failed}) {
    // Only the status changes, so the refusal to read the record back can have no other cause.
    c.status = status;
    EXPECT_FALSE(ConversionOfRecord(ConversionRecord(m, c)));
  }
  EXPECT_FALSE(ConversionOfRecord("not json"));
  // Valid JSON of the wrong shape has to be turned down too, not only text that fails to parse.
  EXPECT_FALSE(ConversionOfRecord("[1,2]"));
}

}  // namespace
}  // namespace quellix::convert
