// Conditional blocks of the templates and pages that state only facts: with
// the stand-ins off, a row without credit, shop name or 30-day sales shows
// none of them, in the shipped templates and the default picture-text codes.

#include <gtest/gtest.h>

#include "ExportTestSupport.h"
#include "core/export/FormatStore.h"
#include "core/export/PageExport.h"
#include "core/export/SnippetExport.h"
#include "core/export/SubstituteFields.h"

namespace quellix {
namespace {

using testing::MakeRow;
using testing::MakeRows;
using testing::ReadAll;
using testing::ScratchDirTest;

TEST(ConditionalBlockTest, BlocksKeepTheirTextOnlyForFilledCells) {
  ItemRow row = MakeRow(1);
  row.cells[ItemField::ShopName] = Gbk("好店");
  struct Case {
    const char* templateText;  // UTF-8
    const char* expected;      // UTF-8
  };
  const Case cases[] = {
      {"a$[店铺名称]<b>$(店铺名称)</b>$[/店铺名称]z", "a<b>好店</b>z"},
      {"a$[所在地区]<b>$(所在地区)</b>$[/所在地区]z", "az"},
      {"$[所在地区]x$[/所在地区]$[所在地区]y$[/所在地区]|$[店铺名称]1$[/店铺名称]$[店铺名称]2$[/店铺名称]", "|12"},
      {"$[店铺名称]$[所在地区]in$[/所在地区]out$[/店铺名称]", "out"},  // blocks of two fields nest
      {"$[所在地区]no end", "$[所在地区]no end"},                      // an opening without its end stays
      {"$[/所在地区]stray end", "$[/所在地区]stray end"},
      {"$[商品标题]$[/商品标题]", ""},
      {"$[推广量]$(推广量)$[/推广量]", "1 件"},
      {"$[没有这个]x$[/没有这个]", "$[没有这个]x$[/没有这个]"},
  };
  for (const Case& c : cases) {
    for (const SubstitutionMode mode : {SubstitutionMode::Plain, SubstitutionMode::Page}) {
      EXPECT_EQ(SubstituteFields(Gbk(c.templateText), row, mode), Gbk(c.expected)) << c.templateText;
    }
  }
}

TEST(ConditionalBlockTest, ACellCannotOpenABlock) {
  ItemRow row = MakeRow(1);
  row.cells[ItemField::Title] = Gbk("$[所在地区]x");
  row.cells[ItemField::SellerNick] = Gbk("y$[/所在地区]");
  EXPECT_EQ(SubstituteFields(Gbk("$(商品标题)$(卖家昵称)"), row, SubstitutionMode::Plain),
            Gbk("$[所在地区]xy$[/所在地区]"));
}

TEST(ConditionalBlockTest, StandInsOnlyWithFallbacksOn) {
  const ItemRow row = MakeRow(1);  // no 30-day sales, credit or shop name
  const std::string text = Gbk("[$(30天售出)|$(掌柜信用)|$(店铺名称)|$(店铺推广)]$[掌柜信用]<img>$[/掌柜信用]");
  const std::string on = SubstituteFields(text, row, SubstitutionMode::Page, Hosts(), EmptyCells::Fallbacks);
  EXPECT_NE(on.find(Gbk("1 件|http://")), std::string::npos) << Utf8FromGbk(on);
  EXPECT_NE(on.find(ShopNameFallback()), std::string::npos);
  EXPECT_NE(on.find("<img>"), std::string::npos);
  // Off: only the shop's own address stands in for its promotion link.
  EXPECT_EQ(SubstituteFields(text, row, SubstitutionMode::Page, Hosts(), EmptyCells::FactsOnly),
            "[|||http://shop1.example/]");
  EXPECT_EQ(SubstituteFields(text, row, SubstitutionMode::Snippet, Hosts(), EmptyCells::FactsOnly),
            "[|||http://shop1.example/]");
}

class FactsOnlyPageTest : public ScratchDirTest {};

// Rows 1 and 3 hold 30-day sales, credit and a shop name; rows 2 and 4 none.
std::vector<ItemRow> HalfFilledRows() {
  std::vector<ItemRow> rows = MakeRows(4);
  for (std::size_t i : {0u, 2u}) {
    rows[i].cells[ItemField::SoldIn30Days] = Gbk("77 件");
    rows[i].cells[ItemField::ShopCredit] = "http://rank.example/newrank/s_red_3.gif";
    rows[i].cells[ItemField::ShopName] = Gbk("真店") + std::to_string(i + 1);
  }
  return rows;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

TEST_F(FactsOnlyPageTest, ShippedTemplatesShowOnlyWhatTheRowsHold) {
  const std::string data = quellix::testing::SourceDir() + "/data/";
  for (const PageTemplate& t : PageTemplates()) {
    PageSettings settings = DefaultPageSettings();
    settings.emptyCells = EmptyCells::FactsOnly;
    const std::string name = PathOf("page" + std::to_string(t.number));
    const ExportOutcome outcome = ExportSinglePage(data, t.number, HalfFilledRows(), settings, name, Hosts());
    ASSERT_TRUE(outcome.Ok()) << t.number;
    const std::string page = ReadAll(outcome.files.front());
    EXPECT_EQ(Count(page, "newrank/"), 2u) << t.number;  // the two real credit icons only
    EXPECT_EQ(Count(page, Gbk("真店")), 2u) << t.number;
    EXPECT_EQ(Count(page, Gbk("77 件")), 2u) << t.number;
    EXPECT_EQ(page.find(ShopNameFallback()), std::string::npos) << t.number;
    EXPECT_EQ(page.find("src=\"\""), std::string::npos) << t.number;  // no picture without an address
    EXPECT_EQ(page.find("$["), std::string::npos) << t.number;        // every block resolved
    for (int n : {2, 4}) EXPECT_EQ(page.find(Gbk(" ") + std::to_string(n) + Gbk(" 件")), std::string::npos);

    // With the stand-ins on every row gets a credit icon, a shop name and a sales figure.
    settings.emptyCells = EmptyCells::Fallbacks;
    const ExportOutcome old = ExportSinglePage(data, t.number, HalfFilledRows(), settings, name + "old", Hosts());
    ASSERT_TRUE(old.Ok());
    const std::string oldPage = ReadAll(old.files.front());
    EXPECT_EQ(Count(oldPage, "newrank/"), 4u) << t.number;
    EXPECT_EQ(Count(oldPage, ShopNameFallback()), 2u) << t.number;
  }
}

TEST_F(FactsOnlyPageTest, DefaultCodesShowOnlyWhatTheRowsHold) {
  const std::vector<ItemRow> rows = HalfFilledRows();
  for (const ExportFormat& code : DefaultPictureTextCodes()) {
    const std::string text = BuildSnippetText(rows, code.templateText, Hosts(), EmptyCells::FactsOnly);
    EXPECT_EQ(text.find("$["), std::string::npos);
    EXPECT_EQ(text.find("src=\"\""), std::string::npos) << Utf8FromGbk(code.name);
    EXPECT_EQ(text.find(CreditIconAddress(Hosts())), std::string::npos) << Utf8FromGbk(code.name);
    EXPECT_LE(Count(text, Gbk("30天售出")), 2u) << Utf8FromGbk(code.name);
  }
  // The third code has the sales line and the credit icon of rows 1 and 3 only.
  const std::string third =
      BuildSnippetText(rows, DefaultPictureTextCodes()[2].templateText, Hosts(), EmptyCells::FactsOnly);
  EXPECT_EQ(Count(third, Gbk("30天售出 <b>77 件</b>")), 2u);
  EXPECT_EQ(Count(third, "newrank/"), 2u);

  // A coupon line only for the row with a coupon.
  std::vector<ItemRow> coupon = MakeRows(2);
  coupon[0].cells[ItemField::CouponText] = Gbk("满10减5");
  coupon[0].cells[ItemField::PriceAfterCoupon] = Gbk("5.50 元");
  const std::string withCoupon =
      BuildSnippetText(coupon, DefaultPictureTextCodes()[2].templateText, Hosts(), EmptyCells::FactsOnly);
  EXPECT_EQ(Count(withCoupon, Gbk("满10减5 券后 5.50 元")), 1u) << Utf8FromGbk(withCoupon);
  EXPECT_EQ(Count(withCoupon, Gbk("领券")), 0u);  // no coupon address
}

}  // namespace
}  // namespace quellix
