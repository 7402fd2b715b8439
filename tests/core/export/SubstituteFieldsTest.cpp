#include "core/export/SubstituteFields.h"

#include <gtest/gtest.h>

#include "ExportTestSupport.h"
#include "core/export/TextReplace.h"

namespace quellix {
namespace {

using testing::MakeRow;

Hosts TestHosts() {
  Hosts hosts;
  hosts.Set(HostKind::Image, "img.test:81");
  hosts.Set(HostKind::RankIcon, "rank.test");
  return hosts;
}

TEST(SubstituteFieldsTest, TemplateWithoutVariablesAndEmptyTemplate) {
  const ItemRow row = MakeRow(1);
  EXPECT_EQ(SubstituteFields("<b>plain</b>\r\nline", row, SubstitutionMode::Plain), "<b>plain</b>\r\nline");
  EXPECT_EQ(SubstituteFields("", row, SubstitutionMode::Page), "");
}

TEST(SubstituteFieldsTest, EveryFieldVariableTakesItsCell) {
  ItemRow row;
  std::string templateText;
  std::string expected;
  for (ItemField f = 0; f < kFieldCount; ++f) {
    // The address fields hold addresses: pages take only web addresses.
    const bool address = f == 1 || f == 8 || f == 9 || f == 10 || f == 20 || f == 23;
    const std::string cell = (address ? "http://cell" : "cell") + std::to_string(f);
    row.cells[static_cast<std::size_t>(f)] = cell;
    templateText += Field(f).variable + "|";
    expected += cell + "|";
  }
  for (SubstitutionMode mode : {SubstitutionMode::Plain, SubstitutionMode::Snippet, SubstitutionMode::Page}) {
    EXPECT_EQ(SubstituteFields(templateText, row, mode), expected);
  }
}

TEST(SubstituteFieldsTest, VariableOccurringSeveralTimesIsReplacedEverywhere) {
  const ItemRow row = MakeRow(3);
  const std::string link = Gbk("$(推广链接)");
  EXPECT_EQ(SubstituteFields(link + "-" + link + "-" + link, row, SubstitutionMode::Snippet),
            row.cells[10] + "-" + row.cells[10] + "-" + row.cells[10]);
}

TEST(SubstituteFieldsTest, EmptyCellWithoutFallbackRemovesItsVariable) {
  ItemRow row = MakeRow(1);
  row.cells[2].clear();
  EXPECT_EQ(SubstituteFields(Gbk("价格:$(商品价格)"), row, SubstitutionMode::Page), Gbk("价格:"));
}

struct FallbackCase {
  const char* name;
  ItemField emptied;
  const char* variableUtf8;
  SubstitutionMode mode;
  std::string (*expected)(const ItemRow& row, const Hosts& hosts);
};

const FallbackCase kFallbackCases[] = {
    {"VolumePlain", 11, "$(30天售出)", SubstitutionMode::Plain,
     [](const ItemRow&, const Hosts&) { return std::string(); }},
    {"VolumeSnippet", 11, "$(30天售出)", SubstitutionMode::Snippet,
     [](const ItemRow& r, const Hosts&) { return r.cells[6]; }},
    {"VolumePage", 11, "$(30天售出)", SubstitutionMode::Page,
     [](const ItemRow& r, const Hosts&) { return r.cells[6]; }},
    {"CreditPlain", 20, "$(掌柜信用)", SubstitutionMode::Plain,
     [](const ItemRow&, const Hosts&) { return std::string(); }},
    {"CreditSnippet", 20, "$(掌柜信用)", SubstitutionMode::Snippet,
     [](const ItemRow&, const Hosts&) {
       return std::string("http://img.test:81/tps/i4/T1U1BVXjtDXXXXXXXX-16-19.png");
     }},
    {"CreditPage", 20, "$(掌柜信用)", SubstitutionMode::Page,
     [](const ItemRow&, const Hosts&) { return std::string("http://rank.test/newrank/s_cap_5.gif"); }},
    {"ShopNamePlain", 22, "$(店铺名称)", SubstitutionMode::Plain,
     [](const ItemRow&, const Hosts&) { return std::string(); }},
    {"ShopNameSnippet", 22, "$(店铺名称)", SubstitutionMode::Snippet,
     [](const ItemRow&, const Hosts&) { return std::string(); }},
    {"ShopNamePage", 22, "$(店铺名称)", SubstitutionMode::Page,
     [](const ItemRow&, const Hosts&) { return Gbk("淘宝网[品牌产品排行榜]"); }},
    {"ShopLinkPlain", 23, "$(店铺推广)", SubstitutionMode::Plain,
     [](const ItemRow&, const Hosts&) { return std::string(); }},
    {"ShopLinkSnippet", 23, "$(店铺推广)", SubstitutionMode::Snippet,
     [](const ItemRow& r, const Hosts&) { return r.cells[9]; }},
    {"ShopLinkPage", 23, "$(店铺推广)", SubstitutionMode::Page,
     [](const ItemRow& r, const Hosts&) { return r.cells[9]; }},
    // A field with no fallback in any mode.
    {"TypePage", 12, "$(宝贝类型)", SubstitutionMode::Page, [](const ItemRow&, const Hosts&) { return std::string(); }},
};

TEST(SubstituteFieldsTest, FallbacksOfEmptyCells) {
  const Hosts hosts = TestHosts();
  for (const FallbackCase& c : kFallbackCases) {
    SCOPED_TRACE(c.name);
    ItemRow row = MakeRow(7);
    for (ItemField f = 11; f < kFieldCount; ++f) row.cells[static_cast<std::size_t>(f)] = "filled";
    row.cells[static_cast<std::size_t>(c.emptied)].clear();
    EXPECT_EQ(SubstituteFields("[" + Gbk(c.variableUtf8) + "]", row, c.mode, hosts),
              "[" + c.expected(row, hosts) + "]");
  }
}

TEST(SubstituteFieldsTest, FilledCellsNeverTakeTheFallback) {
  ItemRow row = MakeRow(2);
  row.cells[11] = " ";  // a single blank is not empty
  row.cells[22] = Gbk("小店");
  EXPECT_EQ(SubstituteFields(Gbk("<$(30天售出)><$(店铺名称)>"), row, SubstitutionMode::Page),
            "< ><" + Gbk("小店") + ">");
}

TEST(SubstituteFieldsTest, FallbackCellIsUsedUnchangedEvenWhenEmpty) {
  ItemRow row = MakeRow(2);
  row.cells[6].clear();
  row.cells[9].clear();
  EXPECT_EQ(SubstituteFields(Gbk("[$(30天售出)][$(店铺推广)]"), row, SubstitutionMode::Snippet), "[][]");
}

TEST(SubstituteFieldsTest, InsertedTextIsSeenByLaterFieldsOnly) {
  ItemRow row = MakeRow(4);
  row.cells[0] = Gbk("标题 $(商品价格)");  // a later field's variable: replaced
  row.cells[5] = Gbk("比率 $(商品标题)");  // an earlier field's variable: kept
  EXPECT_EQ(SubstituteFields(Gbk("$(商品标题)|$(佣金比率)"), row, SubstitutionMode::Plain),
            Gbk("标题 ") + row.cells[2] + "|" + Gbk("比率 $(商品标题)"));
}

TEST(SubstituteFieldsTest, CellHoldingItsOwnVariableIsNotRescanned) {
  ItemRow row = MakeRow(4);
  row.cells[3] = Gbk("$(卖家昵称)$(卖家昵称)");
  EXPECT_EQ(SubstituteFields(Gbk("$(卖家昵称)"), row, SubstitutionMode::Plain), Gbk("$(卖家昵称)$(卖家昵称)"));
}

TEST(SubstituteFieldsTest, VariablesMatchByteForByte) {
  const ItemRow row = MakeRow(5);
  const std::string untouched = Gbk("$( 推广量)$(  好评率)$(PID)$(推广量 )$(网页标题)");
  EXPECT_EQ(SubstituteFields(untouched, row, SubstitutionMode::Page), untouched);
  EXPECT_EQ(SubstituteFields(Gbk("$(推广量)"), row, SubstitutionMode::Page), row.cells[6]);
}

TEST(SubstituteFieldsTest, CellsAreInsertedUnchangedInPlainModeAndEscapedInPages) {
  ItemRow row = MakeRow(1);
  row.cells[0] = "<a href=\"x\">&'\r\n";
  EXPECT_EQ(SubstituteFields(Gbk("$(商品标题)"), row, SubstitutionMode::Plain), row.cells[0]);
  for (SubstitutionMode mode : {SubstitutionMode::Snippet, SubstitutionMode::Page}) {
    EXPECT_EQ(SubstituteFields(Gbk("$(商品标题)"), row, mode), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;\r\n");
  }
}

TEST(TextReplaceTest, ReplaceEveryIsLeftToRightWithoutRescanning) {
  EXPECT_EQ(ReplaceEvery("aaa", "aa", "b"), "ba");
  EXPECT_EQ(ReplaceEvery("xyx", "x", "xx"), "xxyxx");
  EXPECT_EQ(ReplaceEvery("abc", "", "z"), "abc");
  EXPECT_EQ(ReplaceEvery("", "a", "z"), "");
  EXPECT_EQ(WithCrLf("a\nb\rc\r\nd\n"), "a\r\nb\r\nc\r\nd\r\n");
}

}  // namespace
}  // namespace quellix
