// Pages with missing elements, broken markup, megabytes of near misses,
// NUL bytes and invalid GBK: the parser and the extractors give their values
// for "no match" and return.

#include <gtest/gtest.h>

#include <random>

#include "CollectTestSupport.h"
#include "RunTestSupport.h"
#include "core/collect/CollectionEngine.h"
#include "core/collect/Conditions.h"
#include "core/collect/ReviewRecords.h"

namespace quellix {
namespace {

using test::AsUtf8;
using test::BlockParts;
using test::FakeFetcher;
using test::G;
using test::MakeBlock;

// 5 << 20 is 5,242,880 bytes, which 16 divides evenly; the size worked out in
// SecondPagesFullOfNearMisses relies on that.
constexpr std::size_t kPageSize = 5 << 20;
constexpr const char* kPid = "mm_99_8_7";

// unit repeated up to about size bytes, on one line or on lines of about 2 KB.
std::string Repeat(const std::string& unit, bool lines, std::size_t size = kPageSize) {
  std::string text;
  // The loop below passes size by less than one unit plus a line end, so this reserve covers the
  // whole text without growing it.
  text.reserve(size + unit.size() + 2);
  std::size_t lineLength = 0;
  while (text.size() < size) {
    text += unit;
    lineLength += unit.size();
    // The break comes after a whole unit, so no unit is ever cut in two. With a 16-byte unit the
    // first break follows the 126th, at 2016 bytes.
    if (lines && lineLength > 2000) {
      text += "\r\n";
      lineLength = 0;
    }
  }
  return text;
}

std::string RandomBytes(std::size_t size) {
  // A fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string text(size, '\0');
  for (char& c : text) c = static_cast<char>(random() & 0xFF);
  return text;
}

// One extractor with the cell it fills, a text that starts its pattern without completing it, and
// the value the cell must have afterwards.
struct NearMiss {
  ItemField field;
  FieldExtractor extractor;
  const char* unit;     // UTF-8
  const char* noMatch;  // UTF-8
};

TEST(BadInput, ExtractorsOnNearMissPages) {
  const NearMiss cases[] = {
      {ItemField::SoldIn30Days, &CollectionEngine::ExtractVolume, "30天售出 <em>1 ", ""},
      {ItemField::ItemType, &CollectionEngine::ExtractType, "宝贝类型<em>x", "全新"},
      {ItemField::OtherServices, &CollectionEngine::ExtractService, "<span>特色服务<a>正品</a>", ""},
      {ItemField::Description, &CollectionEngine::ExtractDesc, "http://desc.test/x.js ", ""},
      {ItemField::Properties, &CollectionEngine::ExtractPropsStr, "\"attributes-list<li>x</li>", ""},
      {ItemField::PaymentMethods, &CollectionEngine::ExtractPayment, "J_PayMethods<a>x</a>", ""},
      {ItemField::ShopRating, &CollectionEngine::ExtractShopScore, "class=\"compare<li>x：<a title=\"1\"><b>y</b>>",
       ""},
      {ItemField::PositiveRate, &CollectionEngine::ExtractGoods, "goodrate</span>1%</l", ""},
      {ItemField::ShopCredit, &CollectionEngine::ExtractShopCredit, "http://rank.test/newrank/s_x.gi", ""},
      {ItemField::Location, &CollectionEngine::ExtractItemLocation, "所在地区<emx掌柜地址>y</l class=\"locus\"</labe",
       ""},
      {ItemField::ShopName, &CollectionEngine::ExtractShopName, "shop_bg_top\">>x</", ""},
      {ItemField::ShopPromotionLink, &CollectionEngine::ExtractShopClickUrl,
       "http://aff.test/spreader/gen_shop_prom_code.htm?pi", ""},
  };
  // Each unit is tried on one huge line and on many short ones, because a search that stays within
  // a line and one that crosses lines meet very different amounts of text.
  for (const NearMiss& c : cases) {
    for (bool lines : {false, true}) {
      SCOPED_TRACE(Field(c.field).key + (lines ? " lines" : " one line"));
      FakeFetcher fetcher;
      // A new engine for each combination, so that a cell filled by an earlier case cannot pass
      // for this one's result.
      CollectionEngine engine(test::TestHosts(), kPid, StartColumns(), fetcher);
      engine.SetGroupPage(Repeat(G(c.unit), lines));
      RunToEnd((engine.*c.extractor)());
      EXPECT_EQ(AsUtf8(engine.Cells()[c.field]), c.noMatch);
      // Several units contain the start of an address or even a whole one, yet none is in a form
      // that may lead to a request.
      EXPECT_TRUE(fetcher.Log().empty());
    }
  }
}

TEST(BadInput, SecondPagesFullOfNearMisses) {
  FakeFetcher fetcher;
  // Shop promotion code: many "var" and "click" but a single quote.
  fetcher.Serve("http://aff.test/spreader/gen_shop_prom_code.htm?pid=1", Repeat("var click ", false) + "'");
  // Rating page: records that never complete.
  fetcher.Serve("http://rate.test/detail_rate.htm?userNumId=2&auctionNumId=1&showContent=1&currentPage=1",
                Repeat("{\"rateContent\":\"x\",\"displayUserNick\":\"y\",\"dispalyRateLevel2\":1,", false));
  // Description script: megabytes of parts to remove.
  fetcher.Serve("http://desc.test/d.js", Repeat("var desc='<p>';\n", false));
  CollectionEngine engine(test::TestHosts(), kPid, StartColumns(), fetcher);
  // ParseItemBlock does not run here, so the cells the extractors read are set by hand. The rating
  // address served above carries the same numbers: auctionNumId=1 from the item link and
  // userNumId=2 from the shop link.
  engine.Cells()[ItemField::Title] = "t";
  engine.Cells()[ItemField::ItemUrl] = "http://item.test/item.htm?id=1";
  engine.Cells()[ItemField::ShopUrl] = "http://shop.test/view_shop.htm?user_number_id=2";
  // One page holds both follow-up addresses, the shop code in a double-quoted href and the
  // description script in single quotes, so the extractors can run on it one after the other.
  engine.SetGroupPage("<a href=\"http://aff.test/spreader/gen_shop_prom_code.htm?pid=1\"> 'http://desc.test/d.js'");
  RunToEnd(engine.ExtractShopClickUrl());
  EXPECT_EQ(engine.Cells()[ItemField::ShopPromotionLink], "");
  RunToEnd(engine.ExtractEvaluation());
  // Without one complete record the table is still opened and closed, just with no rows in it.
  EXPECT_EQ(engine.Cells()[ItemField::ReviewDetails], ReviewTableHead("t") + "</table>");
  RunToEnd(engine.ExtractDesc());
  // Each 16-byte unit, line end included, leaves the 3 bytes of <p>. So 5,242,880 / 16 = 327,680
  // units leave 983,040 bytes, which is a whole number of <p>.
  const std::string expected = Repeat("<p>", false, kPageSize / 16 * 3);
  EXPECT_EQ(engine.Cells()[ItemField::Description].size(), expected.size());
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts, nearly 1 MB each, on a
  // failure. The size check above gives the readable number.
  EXPECT_TRUE(engine.Cells()[ItemField::Description] == expected);
}

TEST(BadInput, ItemBlocksFullOfNearMisses) {
  // The line end matters: it keeps the complete title apart from the near misses that the blocks
  // below append to it.
  const std::string validTitle = "<p class=\"blue_14\"><a href=\"http://item.test/item.htm?id=1\">t</a></p>\n";
  // The blocks get further one part at a time: no usable title, then a title without a picture,
  // then title and picture without a price, then all three without a seller link. The last one is
  // plain noise.
  const std::string blocks[] = {
      Repeat("blue_14 href=\"x\">y", false),
      Repeat("blue_14 href=\"x\">y", true),
      validTitle + Repeat("img src=\"x_sum", false),
      validTitle + "img src=\"p_sum.jpg\n" + Repeat("preprice\" x ", false),
      validTitle + "img src=\"p_sum.jpg\npreprice\" 1\n" + Repeat("grey href=\"x\" >y", false),
      validTitle + "img src=\"p_sum.jpg\npreprice\" 1\n" + Repeat("grey href=\"x\" >y", true),
      RandomBytes(kPageSize),
  };
  for (const std::string& block : blocks) {
    FakeFetcher fetcher;
    CollectionEngine engine(test::TestHosts(), kPid, StartColumns(), fetcher);
    EXPECT_FALSE(engine.ParseItemBlock(block, kPid));
    EXPECT_TRUE(fetcher.Log().empty());
  }
}

TEST(BadInput, GarbagePagesGiveTheNoMatchValues) {
  FieldChoices all;
  // With every choice on, RunDetailGroups has to visit the item page and the shop page, and all
  // extractors get to see the garbage.
  all.on.fill(true);
  const std::string garbage[] = {RandomBytes(kPageSize), std::string(kPageSize, '\0'),
                                 Repeat("\x81\x20\xFF\xFE<a>", true)};
  for (const std::string& page : garbage) {
    FakeFetcher fetcher;
    // The id 1001 here and the oid 777 below are the ones in the default addresses of BlockParts,
    // so the same garbage answers for the item page and for the shop page.
    fetcher.Serve("http://item.test/item.htm?id=1001", page);
    fetcher.Serve("http://aff.test/spreader/adShopHotList.htm?oid=777", page);
    CollectionEngine engine(test::TestHosts(), kPid, ColumnsForChoices(all), fetcher);
    // The block itself is sound. Only what RunDetailGroups fetches afterwards is garbage, so a
    // wrong cell points at an extractor and not at the block.
    ASSERT_TRUE(engine.ParseItemBlock(MakeBlock(BlockParts{}), kPid));
    engine.RunDetailGroups();
    const RowBuffer& cells = engine.Cells();
    EXPECT_EQ(AsUtf8(cells[ItemField::SoldIn30Days]), "");
    // Two fields have a value of their own for "no match": the item type falls back to this word,
    // and the review cell keeps its empty table. The fields in the loop below are simply empty.
    EXPECT_EQ(AsUtf8(cells[ItemField::ItemType]), "全新");
    EXPECT_EQ(cells[ItemField::ReviewDetails], ReviewTableHead(cells[ItemField::Title]) + "</table>");
    for (ItemField f : {ItemField::OtherServices, ItemField::Description, ItemField::Properties,
                        ItemField::PaymentMethods, ItemField::ShopRating, ItemField::PositiveRate,
                        ItemField::ShopCredit, ItemField::Location, ItemField::ShopName, ItemField::ShopPromotionLink})
      EXPECT_EQ(cells[f], "") << f;
  }
}

TEST(BadInput, NulBytesAndInvalidGbkInsideABlockAreKept) {
  BlockParts parts;
  // The length 3 keeps the NUL, since a plain literal would end after the "a". The "c" is a
  // literal of its own because "\x20c" would be read as one longer hex escape.
  parts.title = std::string("a\0b", 3) + "\x81\x20" + "c";
  parts.nick = "\xFF\xFE";
  FakeFetcher fetcher;
  CollectionEngine engine(test::TestHosts(), kPid, StartColumns(), fetcher);
  // MakeBlock converts UTF-8; build the bytes directly instead.
  std::string block = MakeBlock(BlockParts{});
  const std::string title = G("<span class=\"H\">连衣裙</span>夏季新款");
  // The default title and nick are looked up by their GBK bytes. Both must be present in the
  // block: replace throws when find gives npos.
  block.replace(block.find(title), title.size(), parts.title);
  const std::string nick = G("小店主");
  block.replace(block.find(nick), nick.size(), parts.nick);
  ASSERT_TRUE(engine.ParseItemBlock(block, kPid));
  EXPECT_EQ(engine.Cells()[ItemField::Title], parts.title);
  EXPECT_EQ(engine.Cells()[ItemField::SellerNick], parts.nick);
}

TEST(BadInput, ResultPagesThatDoNotCutIntoBlocks) {
  // The first two pages open blocks whose closing part never comes, the third is noise, and the
  // last is a real block cut off after 300 bytes, before its clearing div.
  const std::string pages[] = {
      Repeat("<div class=\"zck_list1\">clearin", false),
      Repeat("<div class=\"zck_list1\">\r\n<p class=\"blue_14\">", true),
      RandomBytes(kPageSize),
      MakeBlock(BlockParts{}).substr(0, 300),
  };
  for (const std::string& page : pages) {
    StopFlags flags;
    FakeFetcher fetcher(&flags);
    // This must be exactly the address the run builds from searchBaseUrl for page 1, or the
    // fetcher would answer with empty text and the page above would not be seen at all.
    fetcher.Serve("http://aff.test/spreader/auction_list.htm?q&toPage=1&perPageSize=40", page);
    RunControl control(flags);
    test::RecordingSink sink;
    CollectionSetup setup;
    setup.searchBaseUrl = "http://aff.test/spreader/auction_list.htm?q";
    setup.hosts = test::TestHosts();
    setup.columns = StartColumns();
    EXPECT_EQ(RunCollection(setup, fetcher, sink, control), RunOutcome::NoData);
    EXPECT_TRUE(sink.Rows().empty());
  }
}

TEST(BadInput, ReviewScanOnAHugeLineOfIncompleteRecords) {
  // All parts of a record except the date, repeated on a single line of about 5 MB.
  const std::string page = Repeat(
      "\"rateContent\":\"a\",\"displayUserNick\":\"n\",\"displayUserRateLink\":\"r\",\"displayUserLink\":\"u\","
      "\"dispalyRateLevel2\":0,\"displayRatePic\":\"p\",",
      false);
  EXPECT_TRUE(ScanReviewRecords(page).empty());
  // The one date at the very end completes a single record. The repetitions before it must neither
  // count as records nor be completed by it.
  EXPECT_EQ(ScanReviewRecords(page + "\"rateDate\":\"d\"").size(), 1u);
}

}  // namespace
}  // namespace quellix
