#include "core/fields/ItemFields.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/text/Gbk.h"

namespace quellix {
namespace {

TEST(ItemFields, CatalogueMatchesTheListColumns) {
  const auto columns = StartColumns();
  ASSERT_EQ(columns.size(), 25u);
  EXPECT_EQ(columns[0].caption, Gbk(" √"));
  EXPECT_EQ(columns[0].width, 26);
  EXPECT_EQ(columns[7].caption, Gbk(" 推广量(√)"));
  EXPECT_EQ(columns[12].caption, Gbk("30天售出( )"));
  EXPECT_EQ(columns[12].width, 0);
  EXPECT_EQ(columns[11].width, 80);
  EXPECT_EQ(columns[24].caption, Gbk("店铺推广链接( )"));
  EXPECT_EQ(Field(0).key, "title");
  EXPECT_EQ(Field(23).key, "shop_click_url");
  EXPECT_EQ(Field(19).variable, Gbk("$(好评率)"));
  EXPECT_EQ(Field(6).boxCaption, Gbk("  推广量"));
  EXPECT_EQ(Field(3).boxName, "nice");
  EXPECT_EQ(Field(2).align, Align::Centre);
  EXPECT_EQ(Field(3).align, Align::Left);
}

TEST(ItemFields, LabelsDropTheOnMarkAndKeepBlanks) {
  EXPECT_EQ(FieldLabel(Field(6).caption), Gbk(" 推广量"));
  EXPECT_EQ(FieldLabel(Gbk("  好评率(√)")), Gbk("  好评率"));
  EXPECT_EQ(FieldLabel(Gbk("a(√)b(√)")), "ab");
  EXPECT_EQ(FieldLabel(Gbk("30天售出( )")), Gbk("30天售出( )"));
}

TEST(ItemFields, BoxSwitchesItsColumnAndColumn24TakesTheBoxCaption) {
  auto columns = StartColumns();
  EXPECT_FALSE(IsFieldOn(columns, 11));
  EXPECT_TRUE(IsFieldOn(columns, 10));

  ApplyFieldBox(columns, Field(11).boxCaption, true);
  EXPECT_EQ(columns[12].caption, Gbk("30天售出(√)"));
  EXPECT_EQ(columns[12].width, 80);
  EXPECT_TRUE(IsFieldOn(columns, 11));

  ApplyFieldBox(columns, Field(23).boxCaption, true);
  EXPECT_EQ(columns[24].caption, Gbk("店铺推广(√)"));
  EXPECT_EQ(columns[24].width, 103);
  EXPECT_EQ(FieldLabel(columns[24].caption), Gbk("店铺推广"));
  EXPECT_TRUE(IsFieldOn(columns, 23));

  ApplyFieldBox(columns, Field(23).boxCaption, false);
  EXPECT_EQ(columns[24].caption, Gbk("店铺推广( )"));
  EXPECT_EQ(columns[24].width, 0);
  EXPECT_FALSE(IsFieldOn(columns, 23));

  // Captions of columns 1 to 11 never change, also for the fixed boxes.
  const auto before = StartColumns();
  ApplyFieldBox(columns, Field(6).boxCaption, false);
  ApplyFieldBox(columns, Field(0).boxCaption, false);
  for (int c = 1; c <= 11; ++c) EXPECT_EQ(columns[static_cast<std::size_t>(c)].caption, before[static_cast<std::size_t>(c)].caption);
}

ItemRow RowWith(int field, const std::string& cell) {
  ItemRow row;
  row.cells[static_cast<std::size_t>(field)] = cell;
  return row;
}

std::vector<std::string> SortedCells(std::vector<std::string> cells, int column, bool ascending) {
  std::vector<ItemRow> rows;
  for (const auto& c : cells) rows.push_back(RowWith(column - 1, c));
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const ItemRow& a, const ItemRow& b) { return CompareRows(a, b, column, ascending) < 0; });
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.cells[static_cast<std::size_t>(column - 1)]);
  return out;
}

TEST(CompareRows, PriceColumnOrdersByNumberBothWays) {
  const std::vector<std::string> prices = {Gbk("10.5 元"), Gbk("9.99 元"), Gbk("100 元")};
  EXPECT_EQ(SortedCells(prices, 3, false), (std::vector<std::string>{Gbk("100 元"), Gbk("10.5 元"), Gbk("9.99 元")}));
  EXPECT_EQ(SortedCells(prices, 3, true), (std::vector<std::string>{Gbk("9.99 元"), Gbk("10.5 元"), Gbk("100 元")}));
}

TEST(CompareRows, NumericKeysAreHundredthsCutTowardZero) {
  struct Case {
    const char* x;
    const char* y;
    int sign;  // ascending
  } cases[] = {
      {"1.001 %", "1.009 %", 0},  // differ by less than 0.01
      {"1.01 %", "1.009 %", 1},
      {"9.99 元", "9.990 元", 0},
      {"0 件", "", 1},            // a number sorts above a cell that is not one
      {"", "abc", 0},             // two non-numbers are equal
      {"-1 元", "0 元", -1},
      {"12 件", "3 件", 1},
  };
  for (const Case& c : cases) {
    const int r = CompareRows(RowWith(2, Gbk(c.x)), RowWith(2, Gbk(c.y)), 3, true);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.x << " vs " << c.y;
    const int reversed = CompareRows(RowWith(2, Gbk(c.x)), RowWith(2, Gbk(c.y)), 3, false);
    EXPECT_EQ((reversed > 0) - (reversed < 0), -c.sign) << c.x << " vs " << c.y;
  }
}

TEST(CompareRows, TextFoldsAsciiCaseAndPutsPrefixesFirst) {
  EXPECT_EQ(CompareRows(RowWith(0, "abc"), RowWith(0, "ABC"), 1, true), 0);
  EXPECT_LT(CompareRows(RowWith(0, "ab"), RowWith(0, "abc"), 1, true), 0);
  EXPECT_GT(CompareRows(RowWith(0, "ab"), RowWith(0, "abc"), 1, false), 0);
  EXPECT_LT(CompareRows(RowWith(0, "Zeta"), RowWith(0, Gbk("中")), 1, true), 0);  // GBK bytes are above ASCII
  EXPECT_GT(CompareRows(RowWith(0, "_"), RowWith(0, "a"), 1, true), 0);  // 'a' folds to 'A' (0x41), below '_' (0x5F)
  // Numeric columns only where the catalogue says so.
  EXPECT_TRUE(IsNumericColumn(20));
  EXPECT_FALSE(IsNumericColumn(4));
  EXPECT_GT(CompareRows(RowWith(3, "9"), RowWith(3, "10"), 4, true), 0);  // column 4 is text
}

TEST(ItemFields, WholeRowTextUsesLabelsAndSkipsEmptyCells) {
  auto columns = StartColumns();
  ApplyFieldBox(columns, Field(11).boxCaption, true);
  ItemRow row;
  row.cells[0] = "T";
  row.cells[6] = Gbk("5 件");
  row.cells[11] = Gbk("12 件");
  EXPECT_EQ(WholeRowText(row, columns),
            Gbk("商品标题: T\r\n 推广量: 5 件\r\n30天售出: 12 件\r\n"));
}

TEST(ItemFields, ContextMenuNumbers) {
  const auto& entries = ContextMenuEntries();
  ASSERT_EQ(entries.size(), 19u);
  const auto whole = std::find_if(entries.begin(), entries.end(), [](const MenuEntry& e) { return e.number == 44; });
  ASSERT_NE(whole, entries.end());
  EXPECT_EQ(whole->caption, Gbk("终极复制"));
  EXPECT_EQ(whole->hint, Gbk("把整行复制下来，你满意了吧……"));
}

}  // namespace
}  // namespace quellix
