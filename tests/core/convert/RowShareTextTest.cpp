// Share texts of result rows: each variable from the row's GBK cells, the
// file's bytes in UTF-8 with the chosen line ends.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/convert/ShareText.h"
#include "core/export/DataExport.h"
#include "core/text/Gbk.h"
#include "core/text/ProfileFile.h"

namespace quellix::convert {
namespace {

// A row from UTF-8 cells, stored as the list stores them (GBK).
ItemRow RowOf(std::initializer_list<std::pair<ItemField, std::string>> cells) {
  ItemRow row;
  // An assignment, so a field listed twice keeps its last text.
  for (const auto& [field, text] : cells) row.cells[field] = GbkFromUtf8(text);
  return row;
}

// Carries two prices and two links, so a result shows which one was chosen. The cells hold their
// units, as in 39.00 元, because removing them is part of what is tested.
ItemRow WithCoupon() {
  return RowOf({{ItemField::Title, "保温杯"},
                {ItemField::Price, "39.00 元"},
                {ItemField::Commission, "4.10 元"},
                {ItemField::CommissionRate, "10.50 %"},
                {ItemField::PromotionLink, "https://s.click.taobao.com/c1"},
                {ItemField::CouponText, "满39元减5元"},
                {ItemField::CouponUrl, "https://uland.taobao.com/q1"},
                {ItemField::PriceAfterCoupon, "34.00 元"},
                {ItemField::ShopName, "杯子店"}});
}

// Relies on ValidUtf8 handing back valid text unchanged; a difference means that it had to alter
// something.
bool IsValidUtf8(const std::string& text) {
  return ValidUtf8(text) == text;
}

// The bars keep empty values visible and in place. $(价格) drops the unit and gives 39.00, while
// $(商品价格) at the end gives the cell as it is, 39.00 元.
const std::string kEveryVariable =
    "$(标题)|$(价格)|$(券后价)|$(优惠券)|$(淘口令)|$(短链接)|$(佣金)|$(佣金比率)|$(店铺名称)|$(商品价格)";

TEST(RowShareText, VariablesAreFilledFromTheRow) {
  ItemRow password = WithCoupon();
  password.cells[ItemField::SharePassword] = GbkFromUtf8("￥AbCdEfGh12￥");
  const ItemRow noCoupon = RowOf({{ItemField::Title, "水杯"},
                                  {ItemField::Price, "12.00 元"},
                                  {ItemField::Commission, "0.60 元"},
                                  {ItemField::PromotionLink, "https://s.click.taobao.com/c2"}});
  // GBK has no codes for emoji, so this passes only if GbkFromUtf8 and the filling agree on a way
  // to carry them through a cell.
  const ItemRow emoji = RowOf({{ItemField::Title, "🔥爆款🎁 杯子"}, {ItemField::Price, "9.90"}});
  const ItemRow gbkOnly = RowOf({{ItemField::Title, "玥镕・兀€"}, {ItemField::ShopName, "〇号店"}});
  struct Case {
    const char* name;
    ItemRow row;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"coupon: the price after it and the coupon link", WithCoupon(),
       "保温杯|39.00|34.00|满39元减5元||https://uland.taobao.com/q1|4.10|10.50%|杯子店|39.00 元"},
      {"淘口令", password,
       "保温杯|39.00|34.00|满39元减5元|￥AbCdEfGh12￥|https://uland.taobao.com/q1|4.10|10.50%|杯子店|39.00 元"},
      {"no coupon: the price, 无券 and the promotion link", noCoupon,
       "水杯|12.00|12.00|无券||https://s.click.taobao.com/c2|0.60|||12.00 元"},
      {"emoji are kept", emoji, "🔥爆款🎁 杯子|9.90|9.90|无券||||||9.90"},
      {"characters of GBK beyond GB2312", gbkOnly, "玥镕・兀€|||无券|||||〇号店|"},
      {"empty cells", ItemRow{}, "|||无券||||||"},
  };
  for (const Case& c : cases) {
    const std::string text = FillShareTemplate(kEveryVariable, c.row);
    EXPECT_EQ(text, c.expected) << c.name;
    EXPECT_TRUE(IsValidUtf8(text)) << c.name;
  }
}

// A block disappears together with its markers when the variable it names is empty: without a
// coupon only 水杯 and the tail remain. A name that is not known, a lone dollar and an unclosed $(
// are copied as they stand.
TEST(RowShareText, BlocksFollowTheRowsCellsAndUnknownVariablesStay) {
  const std::string text = "$(标题)$[优惠券]，领券减：$(优惠券)$[/优惠券] $(店铺) $5 $(标题";
  EXPECT_EQ(FillShareTemplate(text, WithCoupon()), "保温杯，领券减：满39元减5元 $(店铺) $5 $(标题");
  EXPECT_EQ(FillShareTemplate(text, RowOf({{ItemField::Title, "水杯"}})), "水杯 $(店铺) $5 $(标题");
  // A cell that reads like a variable is not filled in again.
  EXPECT_EQ(FillShareTemplate("$(标题)", RowOf({{ItemField::Title, "$(价格)"}, {ItemField::Price, "1"}})), "$(价格)");
}

TEST(RowShareText, FilesHoldOneTextPerRowWithTheChosenLineEnds) {
  const std::vector<ItemRow> rows = {WithCoupon(),
                                     RowOf({{ItemField::Title, "🔥水杯"}, {ItemField::Price, "12.00 元"}})};
  const std::string format = "$(标题)\n券后 $(券后价) 元";
  const std::string lf = ShareFileText(format, rows, LineEnd::Lf);
  // One blank line parts two texts, and the last ends with a single line end. The line break
  // within the format follows the chosen ending as well.
  EXPECT_EQ(lf, "保温杯\n券后 34.00 元\n\n🔥水杯\n券后 12.00 元\n");
  EXPECT_EQ(ShareFileText(format, rows, LineEnd::CrLf), "保温杯\r\n券后 34.00 元\r\n\r\n🔥水杯\r\n券后 12.00 元\r\n");
  EXPECT_TRUE(IsValidUtf8(lf));
  // Searching backwards from position 0 can match only at the start, so this asserts that the file
  // begins without a byte order mark.
  EXPECT_NE(lf.rfind("\xEF\xBB\xBF", 0), 0u);
  // No rows give no bytes at all, not even a line end.
  EXPECT_EQ(ShareFileText(format, {}, LineEnd::CrLf), "");
  // A cell's own CR LF follows the choice too.
  EXPECT_EQ(WithLineEnds("a\r\nb\nc", LineEnd::Lf), "a\nb\nc");
  // An existing CR LF must not grow into CR CR LF, which happens if LF is replaced without regard
  // to the CR before it.
  EXPECT_EQ(WithLineEnds("a\r\nb\nc", LineEnd::CrLf), "a\r\nb\r\nc");
}

TEST(RowShareText, DefaultFormatsShowTheCouponForRows) {
  const auto& formats = DefaultShareTemplates();
  ItemRow password = WithCoupon();
  password.cells[ItemField::SharePassword] = GbkFromUtf8("￥AbCdEfGh12￥");
  // The second row has no password, and the whole line that would show it is gone, line break
  // included. Unlike a share file, the joined text has no line end after its last row.
  EXPECT_EQ(
      ShareTextOf(formats[0].text,
                  std::vector<ItemRow>{password, RowOf({{ItemField::Title, "水杯"},
                                                        {ItemField::Price, "12.00"},
                                                        {ItemField::PromotionLink, "https://s.click.taobao.com/c2"}})}),
      "保温杯\n券后价：34.00 元\n优惠券：满39元减5元\n复制这条消息，打开淘宝即可领券下单：￥AbCdEfGh12￥\n"
      "下单链接：https://uland.taobao.com/q1\n\n"
      "水杯\n券后价：12.00 元\n优惠券：无券\n下单链接：https://s.click.taobao.com/c2");
  EXPECT_EQ(FillShareTemplate(formats[1].text, WithCoupon()),
            "【保温杯】\n券后 34.00 元（满39元减5元）\n领券下单：https://uland.taobao.com/q1");
}

TEST(RowShareText, LineEndIsKeptInSetSave) {
  ProfileFile profile;
  EXPECT_EQ(ShareLineEnd(profile), LineEnd::Lf);
  SetShareLineEnd(profile, LineEnd::CrLf);
  EXPECT_EQ(profile.ReadString("SetSave", "share_line_end", ""), "crlf");
  EXPECT_EQ(ShareLineEnd(profile), LineEnd::CrLf);
  // A value that is not known reads as LF, just as a missing key does, so a hand-edited setting
  // cannot make reading fail.
  profile.WriteString("SetSave", "share_line_end", "mac");
  EXPECT_EQ(ShareLineEnd(profile), LineEnd::Lf);
}

}  // namespace
}  // namespace quellix::convert
