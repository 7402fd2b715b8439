/*
 * Checks the table of item fields and what is built on it: list columns, field boxes, row sorting,
 * copied text and the context menu. Column 0 is the tick column, so a field's column number is its
 * index plus one. StartColumns gives the starting state, and ApplyFieldBox then changes a column's
 * caption mark and width, which IsFieldOn, FieldLabel and WholeRowText are tested against.
 * CompareRows takes the column and the direction and returns a signed result, as numbers for some
 * columns and as text for others. Expected Chinese texts are converted to GBK before they are
 * compared.
 */
#include "core/fields/ItemFields.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/text/Gbk.h"

namespace quellix {
namespace {

// Pins captions, widths, keys and variable names at fixed positions, so a field put in the middle
// of the list would shift the columns after it and fail here.
TEST(ItemFields, CatalogueMatchesTheListColumns) {
  const auto columns = StartColumns();
  ASSERT_EQ(columns.size(), 31u);  // the tick column, 24 page fields, 4 API-only fields and 2 from the history
  EXPECT_EQ(columns[0].caption, Gbk(" √"));
  EXPECT_EQ(columns[0].width, 26);
  EXPECT_EQ(columns[7].caption, Gbk(" 推广量(√)"));
  EXPECT_EQ(columns[12].caption, Gbk("30天售出( )"));
  // Width 0 goes with the "( )" mark: the column is there but off.
  EXPECT_EQ(columns[12].width, 0);
  EXPECT_EQ(columns[11].width, 80);
  // This starting caption is longer than the text of the field's box, which replaces it once the
  // box is used.
  EXPECT_EQ(columns[24].caption, Gbk("店铺推广链接( )"));
  EXPECT_EQ(Field(ItemField::Title).key, "title");
  EXPECT_EQ(Field(ItemField::ShopPromotionLink).key, "shop_click_url");
  EXPECT_EQ(Field(ItemField::PositiveRate).variable, Gbk("$(好评率)"));
  EXPECT_EQ(Field(ItemField::PromotionCount).boxCaption, Gbk("  推广量"));
  EXPECT_EQ(Field(ItemField::SellerNick).boxName, "nice");
  EXPECT_EQ(Field(ItemField::Price).align, Align::Centre);
  EXPECT_EQ(columns[25].caption, Gbk("优惠券( )"));
  EXPECT_EQ(columns[28].caption, Gbk("淘口令( )"));
  EXPECT_EQ(columns[28].width, 0);
  EXPECT_EQ(Field(ItemField::CouponUrl).key, "coupon_url");
  EXPECT_EQ(Field(ItemField::PriceAfterCoupon).variable, Gbk("$(券后价)"));
  EXPECT_EQ(Field(ItemField::SharePassword).boxName, "tpwd");
  // The history's two fields, last and off at start.
  EXPECT_EQ(columns[29].caption, Gbk("首次采集( )"));
  EXPECT_EQ(columns[30].caption, Gbk("变化( )"));
  EXPECT_EQ(columns[30].width, 0);
  EXPECT_EQ(Field(ItemField::FirstSeen).key, "first_seen");
  EXPECT_EQ(Field(ItemField::Change).key, "change");
  EXPECT_EQ(Field(ItemField::FirstSeen).variable, Gbk("$(首次采集)"));
  EXPECT_EQ(Field(ItemField::Change).variable, Gbk("$(变化)"));
  EXPECT_EQ(Field(ItemField::Change).boxName, "change");
  // Index 23 is column 24, because the tick column comes first.
  EXPECT_EQ(Index(ItemField::ShopPromotionLink), 23u);
  EXPECT_EQ(ColumnOf(ItemField::CouponText), 25);
  EXPECT_EQ(Field(ItemField::SellerNick).align, Align::Left);
}

TEST(ItemFields, LabelsDropTheOnMarkAndKeepBlanks) {
  EXPECT_EQ(FieldLabel(Field(ItemField::PromotionCount).caption), Gbk(" 推广量"));
  EXPECT_EQ(FieldLabel(Gbk("  好评率(√)")), Gbk("  好评率"));
  // Each on mark is removed, not just one at the end.
  EXPECT_EQ(FieldLabel(Gbk("a(√)b(√)")), "ab");
  // The off mark "( )" is kept, so a label taken from a column that is off still shows it.
  EXPECT_EQ(FieldLabel(Gbk("30天售出( )")), Gbk("30天售出( )"));
}

TEST(ItemFields, BoxSwitchesItsColumnAndColumn24TakesTheBoxCaption) {
  auto columns = StartColumns();
  // One field that starts off and one that starts on, so the switching below begins from a known
  // state.
  EXPECT_FALSE(IsFieldOn(columns, ItemField::SoldIn30Days));
  EXPECT_TRUE(IsFieldOn(columns, ItemField::PromotionLink));

  ApplyFieldBox(columns, Field(ItemField::SoldIn30Days).boxCaption, true);
  EXPECT_EQ(columns[12].caption, Gbk("30天售出(√)"));
  EXPECT_EQ(columns[12].width, 80);
  EXPECT_TRUE(IsFieldOn(columns, ItemField::SoldIn30Days));

  // Column 24 is the special case: its caption is rebuilt from the box text, and its width becomes
  // 103 where the other columns switched on here get 80.
  ApplyFieldBox(columns, Field(ItemField::ShopPromotionLink).boxCaption, true);
  EXPECT_EQ(columns[24].caption, Gbk("店铺推广(√)"));
  EXPECT_EQ(columns[24].width, 103);
  EXPECT_EQ(FieldLabel(columns[24].caption), Gbk("店铺推广"));
  EXPECT_TRUE(IsFieldOn(columns, ItemField::ShopPromotionLink));

  ApplyFieldBox(columns, Field(ItemField::ShopPromotionLink).boxCaption, false);
  // Switching off changes the mark only; the longer starting caption does not come back.
  EXPECT_EQ(columns[24].caption, Gbk("店铺推广( )"));
  EXPECT_EQ(columns[24].width, 0);
  EXPECT_FALSE(IsFieldOn(columns, ItemField::ShopPromotionLink));

  // Captions of columns 1 to 11 never change, also for the fixed boxes.
  const auto before = StartColumns();
  // Even when the boxes of these columns are switched off, their captions have to keep the mark
  // they started with.
  ApplyFieldBox(columns, Field(ItemField::PromotionCount).boxCaption, false);
  ApplyFieldBox(columns, Field(ItemField::Title).boxCaption, false);
  for (int c = 1; c <= 11; ++c)
    EXPECT_EQ(columns[static_cast<std::size_t>(c)].caption, before[static_cast<std::size_t>(c)].caption);
}

TEST(ItemFields, ApiOnlyBoxesSwitchOnlyTheirOwnColumn) {
  // "优惠券" is also the start of "优惠券链接": each box must switch its own column only.
  auto columns = StartColumns();
  ApplyFieldBox(columns, Field(ItemField::CouponText).boxCaption, true);
  EXPECT_TRUE(IsFieldOn(columns, ItemField::CouponText));
  EXPECT_EQ(columns[25].width, 80);
  EXPECT_FALSE(IsFieldOn(columns, ItemField::CouponUrl));
  EXPECT_EQ(columns[26].caption, Gbk("优惠券链接( )"));
  // The link goes on before the text goes off, so a match by the start of the caption would
  // wrongly switch off both and show up here.
  ApplyFieldBox(columns, Field(ItemField::CouponUrl).boxCaption, true);
  ApplyFieldBox(columns, Field(ItemField::CouponText).boxCaption, false);
  EXPECT_FALSE(IsFieldOn(columns, ItemField::CouponText));
  EXPECT_TRUE(IsFieldOn(columns, ItemField::CouponUrl));
  // No page-field column changes, and the page fields' boxes leave the new columns alone.
  const auto start = StartColumns();
  for (std::size_t c = 1; c <= 24; ++c) EXPECT_EQ(columns[c].caption, start[c].caption) << c;
  // Column 27 is the price after coupon, which must not react to the box of the plain price.
  ApplyFieldBox(columns, Field(ItemField::Price).boxCaption, true);
  EXPECT_EQ(columns[27].caption, Gbk("券后价( )"));
}

TEST(ItemFields, HistoryBoxesSwitchOnlyTheirOwnColumn) {
  const auto start = StartColumns();
  for (ItemField f : {ItemField::FirstSeen, ItemField::Change}) {
    // A fresh copy for each field, so the column switched on in one round is not still on in the
    // next.
    auto columns = start;
    ApplyFieldBox(columns, Field(f).boxCaption, true);
    // Fields that are not optional are on from the start. Among the optional ones only the field
    // just switched may be on.
    for (ItemField other : AllFields()) EXPECT_EQ(IsFieldOn(columns, other), !IsOptional(other) || other == f) << other;
    EXPECT_EQ(columns[static_cast<std::size_t>(ColumnOf(f))].width, 80);
  }
}

// Fills a single cell, so a comparison of two such rows can only depend on that field.
ItemRow RowWith(ItemField field, const std::string& cell) {
  ItemRow row;
  row.cells[field] = cell;
  return row;
}

// Puts each text in its own row, sorts the rows as the list would and reads the texts back. The
// column number is lowered by one to get the field, so column 0 cannot be used here.
std::vector<std::string> SortedCells(std::vector<std::string> cells, int column, bool ascending) {
  std::vector<ItemRow> rows;
  for (const auto& c : cells) rows.push_back(RowWith(FieldAt(static_cast<std::size_t>(column - 1)), c));
  // Rows that compare equal keep their order. The direction is passed to CompareRows and the
  // result is not reversed afterwards, so equal rows keep it in both directions.
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const ItemRow& a, const ItemRow& b) { return CompareRows(a, b, column, ascending) < 0; });
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.cells[FieldAt(static_cast<std::size_t>(column - 1))]);
  return out;
}

TEST(CompareRows, PriceColumnOrdersByNumberBothWays) {
  const std::vector<std::string> prices = {Gbk("10.5 元"), Gbk("9.99 元"), Gbk("100 元")};
  // As text "9.99" would sort above "10.5" and "100"; the expected order shows that the number
  // before the unit decides.
  EXPECT_EQ(SortedCells(prices, 3, false), (std::vector<std::string>{Gbk("100 元"), Gbk("10.5 元"), Gbk("9.99 元")}));
  EXPECT_EQ(SortedCells(prices, 3, true), (std::vector<std::string>{Gbk("9.99 元"), Gbk("10.5 元"), Gbk("100 元")}));
}

TEST(CompareRows, NumericKeysAreHundredthsCutTowardZero) {
  // The key is the number times 100 with the rest cut off: 1.001 and 1.009 both give 100 and are
  // equal, while 1.01 gives 101 and is greater.
  struct Case {
    const char* x;
    const char* y;
    int sign;  // ascending
  } cases[] = {
      {"1.001 %", "1.009 %", 0},  // differ by less than 0.01
      {"1.01 %", "1.009 %", 1},
      {"9.99 元", "9.990 元", 0},
      {"0 件", "", 1},  // a number sorts above a cell that is not one
      {"", "abc", 0},   // two non-numbers are equal
      {"-1 元", "0 元", -1},
      {"12 件", "3 件", 1},
  };
  for (const Case& c : cases) {
    const int r = CompareRows(RowWith(ItemField::Price, Gbk(c.x)), RowWith(ItemField::Price, Gbk(c.y)), 3, true);
    // Only the sign of the result counts, so it is reduced to -1, 0 or 1 before the check.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.x << " vs " << c.y;
    const int reversed =
        CompareRows(RowWith(ItemField::Price, Gbk(c.x)), RowWith(ItemField::Price, Gbk(c.y)), 3, false);
    // Descending order must be the exact opposite, with equal cells still equal. A cell without a
    // number therefore comes first in ascending order and last in descending order.
    EXPECT_EQ((reversed > 0) - (reversed < 0), -c.sign) << c.x << " vs " << c.y;
  }
}

TEST(CompareRows, TextFoldsAsciiCaseAndPutsPrefixesFirst) {
  EXPECT_EQ(CompareRows(RowWith(ItemField::Title, "abc"), RowWith(ItemField::Title, "ABC"), 1, true), 0);
  EXPECT_LT(CompareRows(RowWith(ItemField::Title, "ab"), RowWith(ItemField::Title, "abc"), 1, true), 0);
  // The direction applies to the prefix rule as well, so the longer text comes first when
  // descending.
  EXPECT_GT(CompareRows(RowWith(ItemField::Title, "ab"), RowWith(ItemField::Title, "abc"), 1, false), 0);
  EXPECT_LT(CompareRows(RowWith(ItemField::Title, "Zeta"), RowWith(ItemField::Title, Gbk("中")), 1, true),
            0);  // GBK bytes are above ASCII
  EXPECT_GT(CompareRows(RowWith(ItemField::Title, "_"), RowWith(ItemField::Title, "a"), 1, true),
            0);  // 'a' folds to 'A' (0x41), below '_' (0x5F)
  // Numeric columns only where the catalogue says so.
  EXPECT_TRUE(IsNumericColumn(ColumnOf(ItemField::PositiveRate)));
  EXPECT_FALSE(IsNumericColumn(ColumnOf(ItemField::SellerNick)));
  // As text "9" is above "10", because the first characters decide; as numbers it would be the
  // other way round.
  EXPECT_GT(CompareRows(RowWith(ItemField::SellerNick, "9"), RowWith(ItemField::SellerNick, "10"), 4, true),
            0);  // column 4 is text
}

TEST(ItemFields, WholeRowTextUsesLabelsAndSkipsEmptyCells) {
  auto columns = StartColumns();
  // The field starts off. Switched on, its caption carries the on mark, which the label drops from
  // the copied text.
  ApplyFieldBox(columns, Field(ItemField::SoldIn30Days).boxCaption, true);
  ItemRow row;
  row.cells[ItemField::Title] = "T";
  row.cells[ItemField::PromotionCount] = Gbk("5 件");
  row.cells[ItemField::SoldIn30Days] = Gbk("12 件");
  // Lines follow the column order and each ends with CR LF. The blank in front of 推广量 belongs to
  // its caption and is kept.
  EXPECT_EQ(WholeRowText(row, columns), Gbk("商品标题: T\r\n 推广量: 5 件\r\n30天售出: 12 件\r\n"));
}

TEST(ItemFields, ContextMenuNumbers) {
  const auto& entries = ContextMenuEntries();
  ASSERT_EQ(entries.size(), 19u);
  // Looked up by number and not by position: the menu has 19 entries, yet this one is number 44.
  const auto whole = std::find_if(entries.begin(), entries.end(), [](const MenuEntry& e) { return e.number == 44; });
  ASSERT_NE(whole, entries.end());
  EXPECT_EQ(whole->caption, Gbk("终极复制"));
  EXPECT_EQ(whole->hint, Gbk("把整行复制下来，你满意了吧……"));
}

}  // namespace
}  // namespace quellix
