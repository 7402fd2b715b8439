// The coupon in the default picture-text codes and the shipped page
// templates: the coupon, its link and the price after it for a row that has
// a coupon, and for a row without one exactly what the codes and templates
// gave before they showed coupons.

#include <gtest/gtest.h>

#include "ExportTestSupport.h"
#include "core/export/FormatStore.h"
#include "core/export/PageExport.h"
#include "core/export/SnippetExport.h"
#include "core/export/SubstituteFields.h"
#include "core/text/ProfileFile.h"
#include "support/TestPaths.h"

namespace quellix {
namespace {

using testing::MakeRow;
using testing::ReadAll;

// Rows 1 and 3 have a coupon, its link and the price after it; rows 2 and 4
// have only the price after coupon, equal to the price, as the open
// platform's rows without a coupon do.
std::vector<ItemRow> CouponRows() {
  std::vector<ItemRow> rows;
  for (int n = 1; n <= 4; ++n) {
    ItemRow row = MakeRow(n);
    row.cells[ItemField::PriceAfterCoupon] = row.cells[ItemField::Price];
    if (n % 2 == 1) {
      row.cells[ItemField::CouponText] = Gbk("满10减5");
      row.cells[ItemField::CouponUrl] = "https://uland.taobao.com/q" + std::to_string(n);
      row.cells[ItemField::PriceAfterCoupon] = Gbk("0.50 元");
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The text without its coupon blocks, marks and all.
std::string WithoutCouponBlocks(std::string text) {
  const std::string open = Gbk("$[优惠券]");
  const std::string close = Gbk("$[/优惠券]");
  for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
    text.erase(at, text.find(close, at) + close.size() - at);
  }
  return text;
}

TEST(CouponBlocksTest, DefaultCodesShowTheCouponOnlyForRowsWithOne) {
  const std::vector<ItemRow> rows = CouponRows();
  const std::string coupon = Gbk("满10减5") +
                             " <a href=\"https://uland.taobao.com/q1\" target=\"_blank\" "
                             "style=\"color:#FF3300;\">" +
                             Gbk("领券") + "</a>";
  const struct {
    std::size_t code;
    std::string couponPart;
    std::string pricePart;
  } cases[] = {
      {0, "<br /><span style=\"color:#FF3300;line-height:20px;margin:5px;\">" + coupon + "</span></td>",
       "line-height:30px;\">1.50 " + Gbk("元<br />券后 0.50 元") + "</td>"},
      {1,
       "<tr><td align=\"center\" style=\"color:#FF3300;line-height:20px;padding-bottom:8px;\">" + coupon + "</td></tr>",
       "padding-bottom:8px;\">1.50 " + Gbk("元 券后 0.50 元") + "</td>"},
  };
  for (const auto& c : cases) {
    const std::string& code = DefaultPictureTextCodes()[c.code].templateText;
    const std::string& before = FormerDefaultCodes()[kFixedCodeCount + c.code];
    for (const EmptyCells cells : {EmptyCells::FactsOnly, EmptyCells::Fallbacks}) {
      const std::string with = SubstituteFields(code, rows[0], SubstitutionMode::Snippet, Hosts(), cells);
      EXPECT_EQ(Count(with, c.couponPart), 1u) << c.code << " " << Utf8FromGbk(with);
      EXPECT_EQ(Count(with, c.pricePart), 1u) << c.code << " " << Utf8FromGbk(with);
      // Without the coupon the snippet is the one of the code before coupons.
      EXPECT_EQ(SubstituteFields(code, rows[1], SubstitutionMode::Snippet, Hosts(), cells),
                SubstituteFields(before, rows[1], SubstitutionMode::Snippet, Hosts(), cells))
          << c.code;
      EXPECT_EQ(WithoutCouponBlocks(code), before) << c.code;
    }
    const std::string file = BuildSnippetText(rows, code, Hosts(), EmptyCells::FactsOnly);
    EXPECT_EQ(Count(file, Gbk("满10减5")), 2u);
    EXPECT_EQ(Count(file, Gbk("券后")), 2u);
  }
}

// A stored code 1 or 2 that is still the default from before coupons gives
// way to the present one; an edited one stays.
TEST(CouponBlocksTest, StoredDefaultsFromBeforeCouponsAreRenewed) {
  ProfileFile profile;
  profile.WriteString("SetSave", "list2_size", "3");
  profile.WriteString("SetSave", "list2_format_0", FormerDefaultCodes()[kFixedCodeCount]);
  profile.WriteString("SetSave", "list2_format_1", FormerDefaultCodes()[kFixedCodeCount + 1] + "<br>");
  profile.WriteString("SetSave", "list2_format_2", FormerDefaultCodes()[kFixedCodeCount + 2]);
  FormatStore store;
  store.Load(profile);
  EXPECT_EQ(store.PictureTextCodes()[0].templateText, DefaultPictureTextCodes()[0].templateText);
  EXPECT_EQ(store.PictureTextCodes()[1].templateText, FormerDefaultCodes()[kFixedCodeCount + 1] + "<br>");
  EXPECT_EQ(store.PictureTextCodes()[2].templateText, DefaultPictureTextCodes()[2].templateText);
  EXPECT_NE(store.PictureTextCodes()[0].templateText, FormerDefaultCodes()[kFixedCodeCount]);
}

TEST(CouponBlocksTest, ShippedPagesShowTheCouponOnlyForRowsWithOne) {
  const std::string data = quellix::testing::SourceDir() + "/data/";
  const std::vector<ItemRow> rows = CouponRows();
  const std::vector<ItemRow> withoutCoupons = {rows[1], rows[3]};
  for (const PageTemplate& t : PageTemplates()) {
    PageSettings settings = DefaultPageSettings();
    settings.emptyCells = EmptyCells::FactsOnly;
    const std::string templateText = ReadAll(PageTemplateFile(data, t.number));
    std::string page;
    for (const std::string& line : BuildPageLines(templateText, t.number, rows, settings, Hosts())) page += line;
    EXPECT_EQ(Count(page, "class=\"coupon\""), 2u) << t.number;
    EXPECT_EQ(Count(page, Gbk("满10减5")), 2u) << t.number;
    EXPECT_EQ(Count(page, Gbk("券后 <b>0.50 元</b>")), 2u) << t.number;
    for (const char* link : {"\"https://uland.taobao.com/q1\"", "\"https://uland.taobao.com/q3\""})
      EXPECT_EQ(Count(page, link), 1u) << t.number;
    EXPECT_EQ(page.find("$["), std::string::npos) << t.number;
    // Rows without a coupon give the page of the template before coupons.
    EXPECT_EQ(BuildPageLines(templateText, t.number, withoutCoupons, settings, Hosts()),
              BuildPageLines(WithoutCouponBlocks(templateText), t.number, withoutCoupons, settings, Hosts()))
        << t.number;
  }
}

}  // namespace
}  // namespace quellix
