/*
 * Checks how an item answer in XML becomes a row of 45 cells. The column table names the element
 * for a column and, for the place, its parent; the row builder copies the text of that element
 * into the cell as GBK. Fixtures are UTF-8 and are converted first, since the parser takes its
 * input as GBK whatever the declaration says. Text that does not parse gives no row, while a
 * well-formed answer without an item gives a row of empty cells.
 */
#include "core/taobao/ItemXml.h"

#include <gtest/gtest.h>

#include <set>

#include "TaobaoTestSupport.h"
#include "core/text/Gbk.h"

namespace quellix {
namespace {

using test::Fixture;

TEST(AssistantColumns, OneTableOfFortyFiveColumns) {
  const auto& columns = AssistantColumns();
  std::set<std::string> captions;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // Numbers run from 1 to 45 in table order without gaps; the set then shows whether two columns
    // share a caption.
    EXPECT_EQ(columns[i].number, static_cast<int>(i) + 1);
    captions.insert(columns[i].caption);
  }
  EXPECT_EQ(captions.size(), 45u);
  EXPECT_EQ(AssistantColumnAt(1).caption, Gbk("宝贝名称"));
  EXPECT_EQ(AssistantColumnAt(40).caption, Gbk("用户输入名-值对"));
  EXPECT_EQ(AssistantColumnAt(45).caption, Gbk("数字ID"));
  EXPECT_EQ(AssistantColumnAt(3).width, 0);
  EXPECT_EQ(AssistantColumnAt(5).width, kDefaultColumnWidth);
  EXPECT_EQ(AssistantColumnAt(39).width, 90);
  EXPECT_EQ(AssistantColumnAt(40).width, 110);
  EXPECT_EQ(AssistantColumnAt(23).width, 0);
  EXPECT_EQ(AssistantColumnAt(23).element, "created");
  EXPECT_EQ(AssistantColumnAt(6).element, "city");
  EXPECT_EQ(AssistantColumnAt(6).parent, "location");
  // An empty element name belongs to a column that no element fills, so its cell stays empty even
  // for the full item.
  EXPECT_EQ(AssistantColumnAt(3).element, "");
  int quoted = 0;
  for (const auto& column : columns) quoted += column.quoted;
  EXPECT_EQ(quoted, 16);
}

// The cells the full fixture gives (UTF-8), by column number.
std::map<int, std::string> FullItemCells() {
  return {
      {1, "测试\"宝贝\"😀"},
      {2, "50010850"},
      {4, "second"},
      {5, "浙江"},
      {6, "杭州"},
      {7, "fixed"},
      {8, "128.00"},
      {9, "0"},
      {10, "30"},
      {11, "14"},
      {12, "seller"},
      {13, "10.00"},
      {14, "20.00"},
      {15, "15.00"},
      {18, "true"},
      {19, "false"},
      {22, ""},
      {23, "2010-05-01 10:00:00"},
      {25, "<p>第一行</p>\n第二行 & more"},
      {27, "20000:3275069;1753:3274"},
      {30, "0"},
      {31, "true"},
      {32, "2010-05-02 11:00:00"},
      {33, "onsale"},
      {35, "5"},
      {36, "http://img.example.com/bao/uploaded/i1/T1abc.jpg"},
      {39, "20000"},
      {40, "品牌"},
      {42, ""},
      {43, "time_card"},
  };
}

// Walks all columns and not just the map, so a value that lands in a column the map leaves out
// fails too.
void ExpectCells(const AssistantRow& row, const std::map<int, std::string>& cellsUtf8) {
  for (int number = 1; number <= kAssistantColumnCount; ++number) {
    auto it = cellsUtf8.find(number);
    const std::string expected = it == cellsUtf8.end() ? "" : GbkFromUtf8(it->second);
    EXPECT_EQ(row.Cell(number), expected) << "column " << number;
  }
}

TEST(AddItemRow, FillsEachColumnFromItsElement) {
  const auto row = ItemRowFromXml(GbkFromUtf8(Fixture("item-full.xml")));
  ASSERT_TRUE(row.has_value());
  ExpectCells(*row, FullItemCells());
  EXPECT_EQ(Utf8FromGbk(row->Cell(kColTitle)), "测试\"宝贝\"😀");  // outside GBK, kept
}

TEST(AddItemRow, OrderAndExtraElementsDoNotMatter) {
  const auto row = ItemRowFromXml(GbkFromUtf8(Fixture("item-reordered.xml")));
  ASSERT_TRUE(row.has_value());
  ExpectCells(*row, FullItemCells());
}

TEST(AddItemRow, WithoutItemARowOfEmptyCells) {
  const auto row = ItemRowFromXml(GbkFromUtf8(Fixture("item-unknown.xml")));
  ASSERT_TRUE(row.has_value());
  ExpectCells(*row, {});
}

TEST(AddItemRow, AppendsToTheList) {
  ItemXmlDocument document;
  ASSERT_TRUE(document.Load("<r><item><num>3</num></item></r>"));
  // Two rows stand in the list beforehand, so the new one has to be the third. The returned
  // reference points into the vector and may dangle once the list grows again.
  std::vector<AssistantRow> list(2);
  AssistantRow& row = AddItemRow(list, document.Item());
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(&row, &list.back());
  EXPECT_EQ(row.Cell(10), "3");
}

TEST(ElementText, OnlyPlainTextCounts) {
  struct Case {
    std::string itemBody;
    std::string title;
  };
  // A child element empties the whole cell: a<b>b</b>c gives neither abc nor ac. A comment is no
  // such child, and CDATA and character references count as text. Blanks are kept, element names
  // are case-sensitive and the first of two titles wins.
  const Case cases[] = {
      {"<title>plain</title>", "plain"},
      {"<title></title>", ""},
      {"<title/>", ""},
      {"", ""},
      {"<title>a<b>b</b>c</title>", ""},
      {"<title><sub/></title>", ""},
      {"<title>a<!-- note -->b</title>", "ab"},
      {"<title><![CDATA[<raw> & text]]></title>", "<raw> & text"},
      {"<title>&lt;&amp;&#x4E2D;</title>", "<&中"},
      {"<title> spaced </title>", " spaced "},
      {"<Title>case</Title>", ""},
      {"<title>first</title><title>second</title>", "first"},
  };
  for (const Case& c : cases) {
    const auto row = ItemRowFromXml(GbkFromUtf8("<r><item>" + c.itemBody + "</item></r>"));
    ASSERT_TRUE(row.has_value()) << c.itemBody;
    EXPECT_EQ(Utf8FromGbk(row->Cell(kColTitle)), c.title) << c.itemBody;
  }
}

TEST(ItemXmlDocument, LocationNeedsItsParent) {
  // The state stands directly under the item and not inside location, so the province stays empty
  // while the city is found.
  const auto row = ItemRowFromXml("<r><item><state>S</state><location><city>C</city></location></item></r>");
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->Cell(kColProvince), "");
  EXPECT_EQ(row->Cell(kColCity), "C");
}

TEST(ItemXmlDocument, TheDeclaredEncodingIsNotConsulted) {
  // The text is GBK; its declaration names gb2312, which cannot hold 乽 or 😀.
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"gb2312\"?><r><item><title>" + GbkFromUtf8("乽😀") + "</title></item></r>";
  // This case is the usual one: NameGbkEncoding writes gb2312 into an answer's declaration
  // although the text may hold characters beyond it.
  const auto row = ItemRowFromXml(xml);
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(Utf8FromGbk(row->Cell(kColTitle)), "乽😀");
}

TEST(ItemXmlDocument, TextThatDoesNotParseGivesNoRow) {
  // Both long texts are well formed and are refused for their size alone: 100,000 nested elements,
  // and one title of 11 MiB.
  std::string deep = "<r><item>";
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  deep += "x";
  for (int i = 0; i < 100000; ++i) deep += "</a>";
  deep += "</item></r>";
  std::string huge = "<r><item><title>" + std::string(11 << 20, 'h') + "</title></item></r>";
  // The fourth text has a second root element and the fifth has none. The one with the entity is
  // broken by the characters after its root.
  const std::string texts[] = {
      "",
      "not xml at all",
      "<r><item><title>unclosed</item></r>",
      "<r><item></item></r><second/>",
      "<?xml version=\"1.0\"?>",
      "<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><r><item><title>&e;</title></item></r>x<",
      deep,
      huge,
  };
  for (const std::string& text : texts) {
    ItemXmlDocument document;
    EXPECT_FALSE(document.Load(text)) << text.substr(0, 80);
    // A failed load must not leave a partly read tree that callers could take for an item.
    EXPECT_EQ(document.Item(), nullptr);
    EXPECT_FALSE(ItemRowFromXml(text).has_value()) << text.substr(0, 80);
  }
}

TEST(ItemXmlDocument, ExternalEntitiesAreNotRead) {
  // Unlike the broken text above, this one parses, so there is a row: the reference adds nothing
  // to the title, and the element after it is still read.
  const auto row = ItemRowFromXml(
      "<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><r><item><title>&e;</title><num>1</num></item></r>");
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->Cell(kColTitle), "");
  EXPECT_EQ(row->Cell(10), "1");
}

TEST(ItemXmlDocument, ClearEmptiesTheDocument) {
  ItemXmlDocument document;
  ASSERT_TRUE(document.Load("<r><item/></r>"));
  // An item without any children is still an item, so Item() is not null here.
  EXPECT_NE(document.Item(), nullptr);
  document.Clear();
  EXPECT_FALSE(document.Loaded());
  EXPECT_EQ(document.Item(), nullptr);
  // The document can be used again after Clear, and a failed load leaves it unloaded.
  EXPECT_FALSE(document.Load("<broken"));
  EXPECT_FALSE(document.Loaded());
}

}  // namespace
}  // namespace quellix
