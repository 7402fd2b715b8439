/*
 * Pins down how the $(...) variables of a template are filled from one row. Fields are taken in a
 * fixed order, each replaced from left to right without rescanning its own text. The mode decides
 * on escaping and on what an empty cell gives: nothing in plain mode, and for some fields in the
 * other modes another cell, an address built from a host, or fixed text. The two text helpers are
 * tested alone at the end.
 */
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
  for (ItemField f : AllFields()) {
    // The address fields hold addresses: pages take only web addresses.
    const bool address = f == ItemField::PictureUrl || f == ItemField::ItemUrl || f == ItemField::ShopUrl ||
                         f == ItemField::PromotionLink || f == ItemField::ShopCredit ||
                         f == ItemField::ShopPromotionLink || f == ItemField::CouponUrl;
    const std::string cell = (address ? "http://cell" : "cell") + std::to_string(Index(f));
    row.cells[f] = cell;
    templateText += Field(f).variable + "|";
    expected += cell + "|";
  }
  // No cell is empty or holds a character to escape, so one expected text fits all three modes.
  for (SubstitutionMode mode : {SubstitutionMode::Plain, SubstitutionMode::Snippet, SubstitutionMode::Page}) {
    EXPECT_EQ(SubstituteFields(templateText, row, mode), expected);
  }
}

TEST(SubstituteFieldsTest, VariableOccurringSeveralTimesIsReplacedEverywhere) {
  const ItemRow row = MakeRow(3);
  const std::string link = Gbk("$(推广链接)");
  EXPECT_EQ(SubstituteFields(link + "-" + link + "-" + link, row, SubstitutionMode::Snippet),
            row.cells[ItemField::PromotionLink] + "-" + row.cells[ItemField::PromotionLink] + "-" +
                row.cells[ItemField::PromotionLink]);
}

TEST(SubstituteFieldsTest, EmptyCellWithoutFallbackRemovesItsVariable) {
  ItemRow row = MakeRow(1);
  row.cells[ItemField::Price].clear();
  // The price has no fallback even in page mode, so only the variable goes and the text before it
  // stays.
  EXPECT_EQ(SubstituteFields(Gbk("价格:$(商品价格)"), row, SubstitutionMode::Page), Gbk("价格:"));
}

// One empty field in one mode. The variable is kept as UTF-8 and turned into GBK when used. The
// expected value is a plain function pointer, so its lambdas can't capture anything and get the
// row and hosts as arguments.
struct FallbackCase {
  const char* name;
  ItemField emptied;
  const char* variableUtf8;
  SubstitutionMode mode;
  std::string (*expected)(const ItemRow& row, const Hosts& hosts);
};

// Four fields appear in all three modes, because snippet and page can differ: an empty shop name
// stays empty in a snippet but gets a fixed text in a page.
const FallbackCase kFallbackCases[] = {
    {"VolumePlain", ItemField::SoldIn30Days, "$(30天售出)", SubstitutionMode::Plain,
     [](const ItemRow&, const Hosts&) { return std::string(); }},
    {"VolumeSnippet", ItemField::SoldIn30Days, "$(30天售出)", SubstitutionMode::Snippet,
     [](const ItemRow& r, const Hosts&) { return r.cells[ItemField::PromotionCount]; }},
    {"VolumePage", ItemField::SoldIn30Days, "$(30天售出)", SubstitutionMode::Page,
     [](const ItemRow& r, const Hosts&) { return r.cells[ItemField::PromotionCount]; }},
    {"CreditPlain", ItemField::ShopCredit, "$(掌柜信用)", SubstitutionMode::Plain,
     [](const ItemRow&, const Hosts&) { return std::string(); }},
    {"CreditSnippet", ItemField::ShopCredit, "$(掌柜信用)", SubstitutionMode::Snippet,
     [](const ItemRow&, const Hosts&) {
       // A snippet builds this address from the Image host and a page from the RankIcon host. The
       // test hosts differ, so mixing them up shows.
       return std::string("http://img.test:81/tps/i4/T1U1BVXjtDXXXXXXXX-16-19.png");
     }},
    {"CreditPage", ItemField::ShopCredit, "$(掌柜信用)", SubstitutionMode::Page,
     [](const ItemRow&, const Hosts&) { return std::string("http://rank.test/newrank/s_cap_5.gif"); }},
    {"ShopNamePlain", ItemField::ShopName, "$(店铺名称)", SubstitutionMode::Plain,
     [](const ItemRow&, const Hosts&) { return std::string(); }},
    {"ShopNameSnippet", ItemField::ShopName, "$(店铺名称)", SubstitutionMode::Snippet,
     [](const ItemRow&, const Hosts&) { return std::string(); }},
    {"ShopNamePage", ItemField::ShopName, "$(店铺名称)", SubstitutionMode::Page,
     [](const ItemRow&, const Hosts&) { return Gbk("淘宝网[品牌产品排行榜]"); }},
    {"ShopLinkPlain", ItemField::ShopPromotionLink, "$(店铺推广)", SubstitutionMode::Plain,
     [](const ItemRow&, const Hosts&) { return std::string(); }},
    {"ShopLinkSnippet", ItemField::ShopPromotionLink, "$(店铺推广)", SubstitutionMode::Snippet,
     [](const ItemRow& r, const Hosts&) { return r.cells[ItemField::ShopUrl]; }},
    {"ShopLinkPage", ItemField::ShopPromotionLink, "$(店铺推广)", SubstitutionMode::Page,
     [](const ItemRow& r, const Hosts&) { return r.cells[ItemField::ShopUrl]; }},
    // A field with no fallback in any mode.
    {"TypePage", ItemField::ItemType, "$(宝贝类型)", SubstitutionMode::Page,
     [](const ItemRow&, const Hosts&) { return std::string(); }},
};

TEST(SubstituteFieldsTest, FallbacksOfEmptyCells) {
  const Hosts hosts = TestHosts();
  for (const FallbackCase& c : kFallbackCases) {
    SCOPED_TRACE(c.name);
    ItemRow row = MakeRow(7);
    // The other optional cells are filled first, so that only the cleared one can call for a
    // fallback. Clearing it before this loop would undo the case.
    for (ItemField f : OptionalFields()) row.cells[f] = "filled";
    row.cells[c.emptied].clear();
    EXPECT_EQ(SubstituteFields("[" + Gbk(c.variableUtf8) + "]", row, c.mode, hosts),
              "[" + c.expected(row, hosts) + "]");
  }
}

TEST(SubstituteFieldsTest, FilledCellsNeverTakeTheFallback) {
  ItemRow row = MakeRow(2);
  row.cells[ItemField::SoldIn30Days] = " ";  // a single blank is not empty
  row.cells[ItemField::ShopName] = Gbk("小店");
  EXPECT_EQ(SubstituteFields(Gbk("<$(30天售出)><$(店铺名称)>"), row, SubstitutionMode::Page),
            "< ><" + Gbk("小店") + ">");
}

TEST(SubstituteFieldsTest, FallbackCellIsUsedUnchangedEvenWhenEmpty) {
  ItemRow row = MakeRow(2);
  // The fallback cells are emptied too. Fallbacks don't chain: the empty replacement goes in as it
  // is.
  row.cells[ItemField::PromotionCount].clear();
  row.cells[ItemField::ShopUrl].clear();
  EXPECT_EQ(SubstituteFields(Gbk("[$(30天售出)][$(店铺推广)]"), row, SubstitutionMode::Snippet), "[][]");
}

TEST(SubstituteFieldsTest, InsertedTextIsSeenByLaterFieldsOnly) {
  ItemRow row = MakeRow(4);
  row.cells[ItemField::Title] = Gbk("标题 $(商品价格)");           // a later field's variable: replaced
  row.cells[ItemField::CommissionRate] = Gbk("比率 $(商品标题)");  // an earlier field's variable: kept
  // The title is filled before the price and the commission rate. The price variable it brings in
  // is still ahead of the pass and gets replaced; the title variable inside the rate arrives after
  // the title's turn and stays.
  EXPECT_EQ(SubstituteFields(Gbk("$(商品标题)|$(佣金比率)"), row, SubstitutionMode::Plain),
            Gbk("标题 ") + row.cells[ItemField::Price] + "|" + Gbk("比率 $(商品标题)"));
}

TEST(SubstituteFieldsTest, CellHoldingItsOwnVariableIsNotRescanned) {
  ItemRow row = MakeRow(4);
  // The cell holds its own variable twice, so a replacement that scanned its own output would grow
  // the text without end.
  row.cells[ItemField::SellerNick] = Gbk("$(卖家昵称)$(卖家昵称)");
  EXPECT_EQ(SubstituteFields(Gbk("$(卖家昵称)"), row, SubstitutionMode::Plain), Gbk("$(卖家昵称)$(卖家昵称)"));
}

TEST(SubstituteFieldsTest, VariablesMatchByteForByte) {
  const ItemRow row = MakeRow(5);
  // A blank inside the brackets makes a different name, and unknown names are no error: they stay
  // in the output as written.
  const std::string untouched = Gbk("$( 推广量)$(  好评率)$(PID)$(推广量 )$(网页标题)");
  EXPECT_EQ(SubstituteFields(untouched, row, SubstitutionMode::Page), untouched);
  EXPECT_EQ(SubstituteFields(Gbk("$(推广量)"), row, SubstitutionMode::Page), row.cells[ItemField::PromotionCount]);
}

TEST(SubstituteFieldsTest, CellsAreInsertedUnchangedInPlainModeAndEscapedInPages) {
  ItemRow row = MakeRow(1);
  row.cells[ItemField::Title] = "<a href=\"x\">&'\r\n";
  EXPECT_EQ(SubstituteFields(Gbk("$(商品标题)"), row, SubstitutionMode::Plain), row.cells[ItemField::Title]);
  for (SubstitutionMode mode : {SubstitutionMode::Snippet, SubstitutionMode::Page}) {
    // The line break in the cell passes through as it is; only the characters with a meaning in
    // HTML are escaped.
    EXPECT_EQ(SubstituteFields(Gbk("$(商品标题)"), row, mode), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;\r\n");
  }
}

TEST(TextReplaceTest, ReplaceEveryIsLeftToRightWithoutRescanning) {
  // The match at 0 gives "b" and the search goes on at 2, where a single "a" is left over. The
  // overlapping match at 1 is never considered.
  EXPECT_EQ(ReplaceEvery("aaa", "aa", "b"), "ba");
  EXPECT_EQ(ReplaceEvery("xyx", "x", "xx"), "xxyxx");
  // Empty search text would match at every position, so it is taken as nothing to replace.
  EXPECT_EQ(ReplaceEvery("abc", "", "z"), "abc");
  EXPECT_EQ(ReplaceEvery("", "a", "z"), "");
  // A lone LF and a lone CR each become CR LF, while the existing pair counts as one break.
  EXPECT_EQ(WithCrLf("a\nb\rc\r\nd\n"), "a\r\nb\r\nc\r\nd\r\n");
}

}  // namespace
}  // namespace quellix
