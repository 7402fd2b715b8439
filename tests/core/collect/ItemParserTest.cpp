/*
 * Sends item blocks built by MakeBlock through CollectionEngine::ParseItemBlock and compares the
 * cells of the engine's row buffer with the expected text. The parse fills the fixed cells from
 * the block and then asks the fetcher for a promotion code page. A FakeFetcher stands in for the
 * network, so a page has to be served before the parse, and its log shows which addresses were
 * asked for and in what order. The last two tests cover the optional columns: the dispatch table
 * built from them, and RunDetailGroups, which follows a successful parse.
 */
#include <gtest/gtest.h>

#include "CollectTestSupport.h"
#include "core/collect/CollectionEngine.h"
#include "core/collect/Conditions.h"
#include "core/collect/SearchQuery.h"

namespace quellix {
namespace {

using test::AsUtf8;
using test::BlockParts;
using test::FakeFetcher;
using test::G;
using test::MakeBlock;

// Differs from the PIDs in the served code pages, so a link that kept its old PID shows up as a
// mismatch.
constexpr const char* kPid = "mm_99_8_7";

// Engines made by MakeEngine within one test share this fetcher, so its log adds up over all of
// them. Tests that need a log per case make their own fetcher and engine.
class ItemParserTest : public ::testing::Test {
 protected:
  CollectionEngine MakeEngine(const FieldChoices& choices = {}) {
    return CollectionEngine(test::TestHosts(), kPid, ColumnsForChoices(choices), fetcher);
  }
  // The same string serves as the key of a served page and as the expected log entry, so it has to
  // equal the address the engine builds, character for character.
  static std::string CodeUrl(const std::string& id) {
    return "http://aff.test/spreader/gen_auction_code.htm?auction_id=" + id;
  }
  FakeFetcher fetcher;
};

TEST_F(ItemParserTest, ParsesTheElevenFixedFields) {
  fetcher.Serve(CodeUrl("1001"),
                G("<textarea class=\"txt_htmlcode\">http://s.click.test/t?e=abc&pid=mm_111_0_0</textarea>"));
  CollectionEngine engine = MakeEngine();
  ASSERT_TRUE(engine.ParseItemBlock(MakeBlock(BlockParts{}), kPid));
  const RowBuffer& cells = engine.Cells();
  EXPECT_EQ(AsUtf8(cells[ItemField::Title]), "连衣裙夏季新款");
  EXPECT_EQ(cells[ItemField::PictureUrl], "http://img.test/bao/i1/T1abc.jpg");
  EXPECT_EQ(AsUtf8(cells[ItemField::Price]), "39.00 元");
  EXPECT_EQ(AsUtf8(cells[ItemField::SellerNick]), "小店主");
  EXPECT_EQ(AsUtf8(cells[ItemField::Commission]), "1.95 元");
  EXPECT_EQ(AsUtf8(cells[ItemField::CommissionRate]), "5.50 %");
  EXPECT_EQ(AsUtf8(cells[ItemField::PromotionCount]), "120 件");
  EXPECT_EQ(AsUtf8(cells[ItemField::CommissionPaid]), "234.50 元");
  EXPECT_EQ(cells[ItemField::ItemUrl], "http://item.test/item.htm?id=1001");
  EXPECT_EQ(cells[ItemField::ShopUrl], "http://shop.test/shop/view_shop.htm?user_number_id=777");
  // The served code carries mm_111_0_0; the parse puts the PID it was given in its place and
  // leaves the rest of the link as it was.
  EXPECT_EQ(cells[ItemField::PromotionLink], "http://s.click.test/t?e=abc&pid=mm_99_8_7");
  for (ItemField f : OptionalFields()) EXPECT_TRUE(cells[f].empty()) << f;
  // One request in all: the item and shop addresses are copied from the block, and their pages are
  // not opened by the parse.
  EXPECT_EQ(fetcher.Log(), std::vector<std::string>{CodeUrl("1001")});
}

TEST_F(ItemParserTest, TitleLosesEveryHighlightSpan) {
  struct Case {
    const char* title;
    const char* cleaned;
  };
  // The exact lower-case tags are removed wherever they stand, even a closing tag without its
  // opening one. Other markup and the upper-case form stay. The last title contains "</a>" itself,
  // so the end of the title cannot be taken at the first "</a>".
  const Case cases[] = {
      {"<span class=\"H\">连衣裙</span>", "连衣裙"},
      {"<span class=\"H\">韩版</span>修身<span class=\"H\">连衣裙</span>包邮<span class=\"H\">夏</span>",
       "韩版修身连衣裙包邮夏"},
      {"<b>新款</b></span>", "<b>新款</b>"},
      {"<SPAN CLASS=\"H\">大写</SPAN>", "<SPAN CLASS=\"H\">大写</SPAN>"},
      {"a</a> b", "a</a> b"},
  };
  for (const Case& c : cases) {
    BlockParts parts;
    parts.title = c.title;
    CollectionEngine engine = MakeEngine();
    // No code page is served here, yet the parse succeeds: a missing code page changes the link,
    // not the result.
    ASSERT_TRUE(engine.ParseItemBlock(MakeBlock(parts), kPid)) << c.title;
    EXPECT_EQ(AsUtf8(engine.Cells()[ItemField::Title]), c.cleaned);
  }
}

TEST_F(ItemParserTest, MissingPartsMakeTheParseFail) {
  BlockParts noTitle;
  noTitle.withTitle = false;
  CollectionEngine engine = MakeEngine();
  EXPECT_FALSE(engine.ParseItemBlock(MakeBlock(noTitle), kPid));

  BlockParts noPaid;
  noPaid.withPaid = false;
  CollectionEngine engine2 = MakeEngine();
  EXPECT_FALSE(engine2.ParseItemBlock(MakeBlock(noPaid), kPid));
  // Fields 0 to 6 were filled before the zzcyj pattern failed.
  EXPECT_EQ(AsUtf8(engine2.Cells()[ItemField::PromotionCount]), "120 件");
  // A failed parse does not clear what it has already written, so after false the buffer can hold
  // part of a row.
  EXPECT_TRUE(engine2.Cells()[ItemField::CommissionPaid].empty());
  EXPECT_TRUE(engine2.Cells()[ItemField::PromotionLink].empty());
  // Both engines above use the fixture's fetcher, so the empty log speaks for both failed parses.
  EXPECT_TRUE(fetcher.Log().empty());  // no promotion code asked for

  const std::string block = MakeBlock(BlockParts{});
  // The cuts run from an empty block to one that lacks its last 120 bytes. The block has to be
  // longer than 120 bytes, or the unsigned subtraction wraps round and substr returns the whole
  // block.
  for (std::size_t cut : {std::size_t{0}, block.size() / 4, block.size() / 2, block.size() - 120}) {
    CollectionEngine e = MakeEngine();
    EXPECT_FALSE(e.ParseItemBlock(block.substr(0, cut), kPid)) << cut;
  }
}

TEST_F(ItemParserTest, AuctionIdIsCutTo32Characters) {
  struct Case {
    const char* itemUrl;
    const char* id;
  };
  // The id is what follows the first "=", cut to 32 characters: "?a=1&id=2" gives "1&id=2", and an
  // id of 40 digits keeps its first 32. Without a "=" the whole address is cut instead, which ends
  // the last case at "no-query-h".
  const Case cases[] = {
      {"http://item.test/item.htm?id=12345", "12345"},
      {"http://item.test/item.htm?id=1234567890123456789012345678901234567890", "12345678901234567890123456789012"},
      {"http://item.test/item.htm?a=1&id=2", "1&id=2"},
      {"http://item.test/item/no-query-here.htm", "http://item.test/item/no-query-h"},
  };
  for (const Case& c : cases) {
    // A new fetcher for each case keeps its log to the one request that is compared.
    FakeFetcher log;
    CollectionEngine engine(test::TestHosts(), kPid, StartColumns(), log);
    BlockParts parts;
    parts.itemUrl = c.itemUrl;
    ASSERT_TRUE(engine.ParseItemBlock(MakeBlock(parts), kPid));
    EXPECT_EQ(log.Log(), std::vector<std::string>{CodeUrl(c.id)});
  }
}

TEST_F(ItemParserTest, PromotionLinkTakesThePid) {
  struct Case {
    const char* name;
    const char* codePage;  // empty: no page
    const char* link;      // empty: the search fallback
  };
  // On one line the replacement runs from the first PID to the last, so "mm_10_0_0&sub=mm_20_1_2"
  // becomes one PID and "sub" disappears, while "&x=1" stays. A PID on the next line has no effect
  // on the link. A link without a PID is kept and gets none added. "$clickUrl" anywhere in the
  // code, an empty code or no code element leads to the search fallback.
  const Case cases[] = {
      {"one pid", "<textarea class=\"txt_htmlcode\">http://s.click.test/t?e=1&pid=mm_10_0_0</textarea>",
       "http://s.click.test/t?e=1&pid=mm_99_8_7"},
      {"two pids on a line",
       "<textarea class=\"txt_htmlcode\">http://s.click.test/t?pid=mm_10_0_0&sub=mm_20_1_2&x=1</textarea>",
       "http://s.click.test/t?pid=mm_99_8_7&x=1"},
      {"pids on two lines",
       "<textarea class=\"txt_htmlcode\">http://s.click.test/t?pid=mm_10_0_0</textarea>\nmm_20_1_2</",
       "http://s.click.test/t?pid=mm_99_8_7"},
      {"no pid in the code", "<textarea class=\"txt_htmlcode\">http://s.click.test/t?e=1</textarea>",
       "http://s.click.test/t?e=1"},
      {"placeholder", "<textarea class=\"txt_htmlcode\">$clickUrl</textarea>", ""},
      {"placeholder inside", "<textarea class=\"txt_htmlcode\">http://x.test/?u=$clickUrl&pid=mm_1_1_1</textarea>", ""},
      {"empty code", "<textarea class=\"txt_htmlcode\"></textarea>", ""},
      {"no code element", "<html>请先登录</html>", ""},
      {"failed fetch", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFetcher pages;
    // With an empty codePage nothing is registered, so the engine asks for an address the fetcher
    // has no page for.
    if (*c.codePage != '\0') pages.Serve(CodeUrl("1001"), G(c.codePage));
    CollectionEngine engine(test::TestHosts(), kPid, StartColumns(), pages);
    ASSERT_TRUE(engine.ParseItemBlock(MakeBlock(BlockParts{}), kPid));
    // Built after the parse because the fallback searches for the cleaned title, which is read
    // from the engine's own cell.
    const std::string expected =
        *c.link != '\0' ? std::string(c.link)
                        : "http://search.test/search?q=" + AsUtf8(EncodeQueryValue(engine.Cells()[ItemField::Title])) +
                              "&pid=" + kPid;
    EXPECT_EQ(AsUtf8(engine.Cells()[ItemField::PromotionLink]), expected);
  }
}

TEST_F(ItemParserTest, DispatchTableFollowsTheColumns) {
  struct Case {
    std::vector<ItemField> on;
    bool itemGroup;
    bool shopGroup;
  };
  // ShopCredit depends on its company: alone it turns on the shop group, but beside PositiveRate
  // the item group is enough and the shop group stays off. ShopName, Location and
  // ShopPromotionLink need the shop group even when the item group runs.
  const Case cases[] = {
      {{}, false, false},
      {{ItemField::ShopCredit}, false, true},
      {{ItemField::Location}, false, true},
      {{ItemField::SoldIn30Days}, true, false},
      {{ItemField::PositiveRate, ItemField::ShopCredit}, true, false},
      {{ItemField::ShopName}, false, true},
      {{ItemField::Location, ItemField::ShopPromotionLink}, false, true},
      {{ItemField::SoldIn30Days, ItemField::ShopName}, true, true},
      {{ItemField::Description, ItemField::Location, ItemField::ShopPromotionLink}, true, true},
  };
  for (const Case& c : cases) {
    FieldChoices choices;
    for (ItemField f : c.on) choices.Set(f, true);
    CollectionEngine engine = MakeEngine(choices);
    const ExtractorTable& table = engine.Table();
    // Together the four checks allow two values for each group slot, the group's function or NoOp.
    EXPECT_EQ(table.itemPageGroup == &CollectionEngine::RunItemPageGroup, c.itemGroup);
    EXPECT_EQ(table.shopPageGroup == &CollectionEngine::RunShopPageGroup, c.shopGroup);
    EXPECT_EQ(table.itemPageGroup == &CollectionEngine::NoOp, !c.itemGroup);
    EXPECT_EQ(table.shopPageGroup == &CollectionEngine::NoOp, !c.shopGroup);
    for (ItemField f = kFirstOptionalField; f <= ItemField::ShopPromotionLink; f = Next(f)) {
      EXPECT_EQ(table.Of(f) != &CollectionEngine::NoOp, choices.IsOn(f)) << f;
    }
  }
  FieldChoices choices;
  choices.Set(ItemField::ReviewDetails, true);
  EXPECT_EQ(MakeEngine(choices).Table().Of(ItemField::ReviewDetails), &CollectionEngine::ExtractEvaluation);
}

TEST_F(ItemParserTest, GroupsFetchOnlyWhatTheFieldsNeed) {
  struct Case {
    std::vector<ItemField> on;
    std::vector<std::string> fetches;
  };
  const std::string code = CodeUrl("1001");
  const std::string item = "http://item.test/item.htm?id=1001";
  const std::string shop = "http://aff.test/spreader/adShopHotList.htm?oid=777";
  // The code page comes first, during the parse, then the item page, then the shop page.
  // ShopCredit beside SoldIn30Days costs no shop request. No page is served, so the third case
  // also shows that an empty item page does not keep the shop page from being asked for.
  const Case cases[] = {
      {{}, {code}},
      {{ItemField::Location}, {code, shop}},
      {{ItemField::SoldIn30Days, ItemField::ShopName}, {code, item, shop}},
      {{ItemField::SoldIn30Days, ItemField::ShopCredit}, {code, item}},
  };
  for (const Case& c : cases) {
    FieldChoices choices;
    for (ItemField f : c.on) choices.Set(f, true);
    FakeFetcher pages;
    CollectionEngine engine(test::TestHosts(), kPid, ColumnsForChoices(choices), pages);
    ASSERT_TRUE(engine.ParseItemBlock(MakeBlock(BlockParts{}), kPid));
    // Has to follow the parse, since the item address and the shop's number 777 come from the
    // block.
    engine.RunDetailGroups();
    EXPECT_EQ(pages.Log(), c.fetches);
  }
}

}  // namespace
}  // namespace quellix
