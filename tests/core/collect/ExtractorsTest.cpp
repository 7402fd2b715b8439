#include <gtest/gtest.h>

#include "CollectTestSupport.h"
#include "core/collect/CollectionEngine.h"
#include "core/collect/Conditions.h"
#include "core/collect/ReviewRecords.h"

namespace quellix {
namespace {

using test::AsUtf8;
using test::BlockParts;
using test::FakeFetcher;
using test::Fixture;
using test::G;
using test::MakeBlock;

// Must replace the pid that the served pages carry: mm_111_0_0 in a shop link has to come out as
// mm_99_8_7.
constexpr const char* kPid = "mm_99_8_7";
const std::string kItemUrl = "http://item.test/item.htm?id=1001";
const std::string kShopListUrl = "http://aff.test/spreader/adShopHotList.htm?oid=777";
const std::string kDescUrl = "http://desc.test/i7/desc.js?id=1001";
// Combines two ids from the item block: 777 is the user_number_id of the shop address and 1001 the
// id of the item address. A change to either in MakeBlock's defaults has to be repeated here, or
// the page is not found.
const std::string kRatingUrl =
    "http://rate.test/detail_rate.htm?userNumId=777&auctionNumId=1001&showContent=1&currentPage=1";
const std::string kShopCodeUrl = "http://aff.test/spreader/gen_shop_prom_code.htm?pid=12345";

// Fills the whole array instead of naming fields, so a field added later is switched on here
// without an edit.
FieldChoices AllOn() {
  FieldChoices choices;
  choices.on.fill(true);
  return choices;
}

// An engine whose RowBuffer holds the fixed fields of the standard block.
class ExtractorTest : public ::testing::Test {
 protected:
  // The promotion code page for item 1001 is left unserved on purpose of no cell checked here:
  // ParseItemBlock still requests it, which is why it heads the logs below, and still succeeds. A
  // test can call Serve again for one of these addresses to swap the page.
  void SetUp() override {
    fetcher.Serve(kItemUrl, Fixture("item_page.html"));
    fetcher.Serve(kShopListUrl, Fixture("shop_list.html"));
    fetcher.Serve(kDescUrl, "var desc='<p>a</p>\n<p>b</p>';");
    fetcher.Serve(kRatingUrl, Fixture("rating_page.txt"));
    fetcher.Serve(kShopCodeUrl, "<script>var clickUrl = 'http://s.click.test/shop?e=9&pid=mm_111_0_0&u=1';</script>");
  }
  // Builds a new engine per call, so a reference from an earlier call dangles after the next one.
  // The parse is checked with EXPECT because gtest's ASSERT macros return without a value and do
  // not compile in a function that returns something.
  CollectionEngine& Engine(const FieldChoices& choices = AllOn()) {
    engine = std::make_unique<CollectionEngine>(test::TestHosts(), kPid, ColumnsForChoices(choices), fetcher);
    EXPECT_TRUE(engine->ParseItemBlock(MakeBlock(BlockParts{}), kPid));
    return *engine;
  }
  std::string Cell(ItemField f) const { return AsUtf8(engine->Cells()[f]); }

  // Declared before the engine that is constructed with it, so it is destroyed after the engine.
  FakeFetcher fetcher;
  std::unique_ptr<CollectionEngine> engine;
};

TEST_F(ExtractorTest, ItemPageGroupFillsEveryField) {
  Engine().RunDetailGroups();
  EXPECT_EQ(Cell(ItemField::SoldIn30Days), "1234 件");
  EXPECT_EQ(Cell(ItemField::ItemType), "二手");
  EXPECT_EQ(Cell(ItemField::OtherServices), "消费者保障,假一赔三");
  // The script served for this item has a line feed between the two paragraphs; it is gone from
  // the cell.
  EXPECT_EQ(Cell(ItemField::Description), "<p>a</p><p>b</p>");
  EXPECT_EQ(Cell(ItemField::Properties), "品牌: 某牌,颜色:红色");
  EXPECT_EQ(Cell(ItemField::PaymentMethods), "支付宝,信用卡");
  EXPECT_EQ(Cell(ItemField::ShopRating), "宝贝与描述相符:[4.8 高于同行:12.34%],服务态度:[4.7 低于同行:1.50%]");
  EXPECT_EQ(Cell(ItemField::PositiveRate), "99.87 %");
  // Found on the item page: not replaced by the shop page.
  EXPECT_EQ(Cell(ItemField::ShopCredit), "http://rank.test/newrank/s_red_3.gif");
  EXPECT_EQ(Cell(ItemField::Location), "浙江杭州");
  EXPECT_EQ(Cell(ItemField::ShopName), "好运小店");
  EXPECT_EQ(Cell(ItemField::ShopPromotionLink), "http://s.click.test/shop?e=9&pid=mm_99_8_7&u=1");
  // The first request comes from ParseItemBlock inside Engine(). The item page follows with the
  // description and rating pages that its extractors ask for, then the shop page with the shop
  // code page. Several fields read the same group page, yet it is requested once.
  const std::vector<std::string> expected = {
      "http://aff.test/spreader/gen_auction_code.htm?auction_id=1001",
      kItemUrl,
      kDescUrl,
      kRatingUrl,
      kShopListUrl,
      kShopCodeUrl,
  };
  EXPECT_EQ(fetcher.Log(), expected);
}

TEST_F(ExtractorTest, EvaluationBuildsTheReviewPage) {
  FieldChoices choices;
  choices.Set(ItemField::ReviewDetails, true);
  Engine(choices).RunDetailGroups();
  // Spelled out in full because the next test builds its expected head with ReviewTableHead; this
  // literal is what pins that function's output, including the Title cell inside the title
  // element.
  const std::string head =
      "<style type=\"text/css\">img{border-top-style:none;border-right-style:none;border-bottom-style:none;"
      "border-left-style:none;}th{font-weight:bold;}th,td{border-bottom-width:1px;border-bottom-style:solid;"
      "border-bottom-color:#D5D5D5;}body{background-color:#FFFFFF;}body,td,th{font-size:12px;color:#666666;"
      "line-height:20px;}a{color:#2953A6;text-decoration:none;line-height:14px;}.title{font-weight:bold;color:#"
      "F95506;}a:hover{text-decoration:underline;}.date{color:#999999;}</style><title>连衣裙夏季新款_评论查看</title>"
      "<span class=\"title\">显示前20条</span><table width=\"100%\" border=\"0\"><tr><th width=\"80%\">评论内容</th>"
      "<th width=\"20%\" align=\"left\">评价人</th></tr>";
  const std::string level0 =
      "<tr><td>很好，质量不错<br/><span class=\"date\">[2010-05-01 10:00]</span></td><td><a target=\"_blank\" "
      "href=\"http://my.test/u1\">买家一</a><a href=\"http://rate.test/user-rate-1.htm\"target=\"_blank\">"
      "</td></tr>";
  const std::string level3 =
      "<tr><td>发货快<br/><span class=\"date\">[2010-05-02 11:30]</span></td><td><a target=\"_blank\" "
      "href=\"http://my.test/u2\">买家二</a><a href=\"http://rate.test/user-rate-2.htm\"target=\"_blank\">"
      "<img src=\"http://rank.test/newrank/b_red_3.gif\"></a></td></tr>";
  // The two rows differ in their last link: the second holds a rank picture, the first has none.
  EXPECT_EQ(Cell(ItemField::ReviewDetails), head + level0 + level3 + "</table>");
}

// An address with user=777 lacks user_number_id, so the extractor stops before fetching and leaves
// the cell empty. Once the id is there but the page has no records, the cell gets the table head
// and its closing tag instead of staying empty.
TEST_F(ExtractorTest, EvaluationWithoutTwoIdsFetchesNothing) {
  FieldChoices choices;
  choices.Set(ItemField::ReviewDetails, true);
  CollectionEngine& e = Engine(choices);
  e.Cells()[ItemField::ShopUrl] = "http://shop.test/shop/view_shop.htm?user=777";
  RunToEnd(e.ExtractEvaluation());
  EXPECT_TRUE(e.Cells()[ItemField::ReviewDetails].empty());
  EXPECT_EQ(fetcher.Log().size(), 1u);  // the promotion code only

  e.Cells()[ItemField::ShopUrl] = "http://shop.test/shop/view_shop.htm?user_number_id=777";
  fetcher.Serve(kRatingUrl, "");  // a rating page without records
  RunToEnd(e.ExtractEvaluation());
  EXPECT_EQ(e.Cells()[ItemField::ReviewDetails], ReviewTableHead(e.Cells()[ItemField::Title]) + "</table>");
}

TEST_F(ExtractorTest, MallPage) {
  fetcher.Serve(kItemUrl, Fixture("item_page_mall.html"));
  FieldChoices choices = AllOn();
  choices.Set(ItemField::ShopName, false);
  choices.Set(ItemField::ShopPromotionLink, false);
  Engine(choices).RunDetailGroups();
  EXPECT_EQ(Cell(ItemField::SoldIn30Days), "");
  EXPECT_EQ(Cell(ItemField::ItemType), "全新");
  EXPECT_EQ(Cell(ItemField::OtherServices), "消费者保障,七天退换");
  EXPECT_EQ(Cell(ItemField::Description), "");
  EXPECT_EQ(Cell(ItemField::Properties), "");
  EXPECT_EQ(Cell(ItemField::PaymentMethods), "");
  EXPECT_EQ(Cell(ItemField::ShopRating), "");
  EXPECT_EQ(Cell(ItemField::PositiveRate), "100.00 %");
  EXPECT_EQ(Cell(ItemField::ShopCredit), "http://asset.test/sys/common/icon/trade/order_mall.png");
  EXPECT_EQ(Cell(ItemField::Location), "");
}

// With just these two fields on, nothing needs the item page, so the shop page is loaded and
// supplies both.
TEST_F(ExtractorTest, ShopPageFillsTheGapsOfFields20And21) {
  FieldChoices choices;
  choices.Set(ItemField::ShopCredit, true);
  choices.Set(ItemField::Location, true);
  Engine(choices).RunDetailGroups();
  EXPECT_EQ(Cell(ItemField::ShopCredit), "http://rank.test/newrank/s_blue_1.gif");
  EXPECT_EQ(Cell(ItemField::Location), "上海");

  // Filled before: left alone.
  engine->Cells()[ItemField::ShopCredit] = "x";
  engine->Cells()[ItemField::Location] = "y";
  // The first half proved that this page yields both values, so x and y surviving shows that a
  // filled cell is skipped, not that the patterns failed to match.
  engine->SetGroupPage(Fixture("shop_list.html"));
  RunToEnd(engine->ExtractShopCredit());
  RunToEnd(engine->ExtractItemLocation());
  EXPECT_EQ(Cell(ItemField::ShopCredit), "x");
  EXPECT_EQ(Cell(ItemField::Location), "y");
}

struct PageCase {
  const char* name;
  const char* page;  // UTF-8
  const char* cell;  // UTF-8
};

// Uses a fresh engine per case, because a cell filled by an earlier case would make extractors
// such as ExtractShopCredit skip their work. StartColumns is enough, as the member pointer
// bypasses the dispatch table. Nothing is served here, so an extractor that needs a second page
// does not belong in these tables.
void CheckCases(ItemField field, FieldExtractor extractor, const std::vector<PageCase>& cases) {
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFetcher fetcher;
    CollectionEngine engine(test::TestHosts(), kPid, StartColumns(), fetcher);
    engine.SetGroupPage(G(c.page));
    // The parentheses around engine.*extractor are required, since a call binds tighter than the
    // member pointer operator.
    RunToEnd((engine.*extractor)());
    EXPECT_EQ(AsUtf8(engine.Cells()[field]), c.cell);
  }
}

TEST(Extractors, Volume) {
  CheckCases(ItemField::SoldIn30Days, &CollectionEngine::ExtractVolume,
             {{"number", "<li>30天售出：<em>1234</em>件</li>", "1234 件"},
              {"no label", "<li><em>1234</em></li>", ""},
              {"empty em", "30天售出<em></em>", ""},
              {"label on another line", "30天售出\n<em>5</em>", ""},
              {"empty page", "", ""}});
}

// The match runs to the last em on the label's line, so "全新" followed by "x" gives "x". Without
// the label the cell falls back to 全新, even if an em elsewhere says 二手.
TEST(Extractors, Type) {
  CheckCases(ItemField::ItemType, &CollectionEngine::ExtractType,
             {{"last em of the line", "宝贝类型：<em>全新</em> <em>x</em>", "x"},
              {"second-hand", "宝贝类型:<em>二手</em>", "二手"},
              {"none", "<em>二手</em>", "全新"}});
}

// The shop-ensure mark gives 消费者保障 and takes precedence over the fixed mall text of mlogo. Text
// from the service block is joined on with a comma; where the block has two links, the second
// one's text is what appears. A block without its closing li counts as absent.
TEST(Extractors, Service) {
  CheckCases(ItemField::OtherServices, &CollectionEngine::ExtractService,
             {{"mall without block", "<div class=\"mlogo\"></div>", "消费者保障,七天退换"},
              {"ensure and block", "shop-ensure <li><span>特色服务</span><a>七天退换</a><a>假一赔三</a></li>",
               "消费者保障,假一赔三"},
              {"block only", "<li><span>特色服务</span>\n<a href=\"#\">正品保障</a>\n</li>", "正品保障"},
              {"lowercase link text", "<span>特色服务</span><a>Free</a><a>正品</a></li>", "正品"},
              {"ensure wins over mall", "mlogo shop-ensure", "消费者保障"},
              {"block without end", "<span>特色服务</span><a>正品</a>", ""},
              {"nothing", "<html></html>", ""}});
}

TEST(Extractors, PropsStrPaymentShopScore) {
  // Items count only inside the attributes list and are joined by commas with none at the end. An
  // &nbsp; is deleted rather than turned into a blank, while an ordinary blank stays.
  CheckCases(ItemField::Properties, &CollectionEngine::ExtractPropsStr,
             {{"two items", "<ul class=\"attributes-list\"><li>品牌: 某牌</li><li>颜色: 红色</li></ul>",
               "品牌: 某牌,颜色: 红色"},
              {"nbsp removed", "\"attributes-list\">\n<li title=\"a\">产地:&nbsp;中国&nbsp;</li>\n</ul>", "产地:中国"},
              {"no items", "\"attributes-list\"></ul>", ""},
              {"no list", "<li>品牌: 某牌</li></ul>", ""}});
  // An empty link still counts as an entry, hence the trailing comma in "支付宝,".
  CheckCases(ItemField::PaymentMethods, &CollectionEngine::ExtractPayment,
             {{"two methods", "J_PayMethods\"><a>支付宝</a><a>信用卡</a></ul>", "支付宝,信用卡"},
              {"empty link text", "J_PayMethods\"><a>支付宝</a><a></a></ul>", "支付宝,"},
              {"no list", "<a>支付宝</a></ul>", ""}});
  // An entry is rebuilt from four pieces: the label 宝贝与描述相符, the score 4.8, the word 高于 and the
  // share 12.34%, which become "宝贝与描述相符:[4.8 高于同行:12.34%]".
  CheckCases(ItemField::ShopRating, &CollectionEngine::ExtractShopScore,
             {{"one entry",
               "<ul class=\"compare\"><li> 宝贝与描述相符：<a href=\"#\" title=\"4.8\">4.8</a>\n<b class=\"u\">高于</b>"
               "<em>12.34%</em></li></ul>",
               "宝贝与描述相符:[4.8 高于同行:12.34%]"},
              {"no entries", "<ul class=\"compare\"></ul>", ""},
              {"no list", "<li>宝贝与描述相符：<a title=\"4.8\">", ""}});
}

TEST(Extractors, GoodsShopCreditLocationShopName) {
  // The mall mark is tested before the rate, so a page with mlogo and 50% still gives "100.00 %".
  CheckCases(ItemField::PositiveRate, &CollectionEngine::ExtractGoods,
             {{"rate", "<li class=\"goodrate\">好评率：<span></span>99.87%</li>", "99.87 %"},
              {"mall", "mlogo goodrate</span>50%</li>", "100.00 %"},
              {"none", "<li>99%</li>", ""}});
  // order_mall overrides a rank icon on the same page, and its picture address is built from the
  // configured asset host, not taken from the page.
  CheckCases(
      ItemField::ShopCredit, &CollectionEngine::ExtractShopCredit,
      {{"rank icon", "<img src=\"http://rank.test/newrank/s_cap_1.gif\">", "http://rank.test/newrank/s_cap_1.gif"},
       {"dots of the host match any character", "<img src=\"http://rankxtest/newrank/s_a.gif\">",
        "http://rankxtest/newrank/s_a.gif"},
       {"order_mall", "order_mall <img src=\"http://rank.test/newrank/s_a.gif\">",
        "http://asset.test/sys/common/icon/trade/order_mall.png"},
       {"other host", "<img src=\"http://pics.test/newrank/s_a.gif\">", ""}});
  // The patterns are tried by priority, not by position: 所在地区 wins although 掌柜地址 stands earlier on
  // the page. The second pattern drops the line breaks and indent around the text but keeps the
  // blank within it.
  CheckCases(ItemField::Location, &CollectionEngine::ExtractItemLocation,
             {{"first pattern", "所在地区：<em>浙江杭州</em>", "浙江杭州"},
              {"second pattern", "<div class=\"locus\">\n<label>所在：</label>\n  广东 深圳\n</div>", "广东 深圳"},
              {"third pattern", "<li>掌柜地址<i>：</i>上海</li>", "上海"},
              {"first wins", "掌柜地址<i>：</i>上海</li> 所在地区<em>北京<", "北京"},
              {"none", "<li>地区：北京</li>", ""}});
  CheckCases(ItemField::ShopName, &CollectionEngine::ExtractShopName,
             {{"banner", "<div class=\"shop_bg_top\"><a>推广</a> &gt; <a href=\"#\">好运小店</a></div>", "好运小店"},
              {"none", "<div class=\"shop\"><a>好运小店</a></div>", ""}});
}

TEST(Extractors, SecondPagesOnlyForTheirOwnCell) {
  // The description script is cut at the first quote of its address.
  FakeFetcher fetcher;
  fetcher.Serve("http://desc.test/d.js?x=1", G("var desc='<p>\r\n中文</p>';\nvar desc='<i>2</i>';"));
  CollectionEngine engine(test::TestHosts(), kPid, StartColumns(), fetcher);
  engine.SetGroupPage("<script src='http://desc.test/d.js?x=1'></script>");
  RunToEnd(engine.ExtractDesc());
  // Both desc assignments are joined in order. Line feeds are removed but carriage returns stay,
  // so "<p>\r\n中文" becomes "<p>\r中文".
  EXPECT_EQ(AsUtf8(engine.Cells()[ItemField::Description]), "<p>\r中文</p><i>2</i>");
  EXPECT_EQ(fetcher.Log(), std::vector<std::string>{"http://desc.test/d.js?x=1"});

  // A failed second fetch leaves the cell empty.
  engine.SetGroupPage(
      "<script src=\"http://desc.test/missing.js\"></script>"
      "<a href=\"http://aff.test/spreader/gen_shop_prom_code.htm?pid=5\">");
  // Description is still filled from the first half on this engine, so the check below covers
  // ShopPromotionLink, which has not been written yet.
  RunToEnd(engine.ExtractDesc());
  RunToEnd(engine.ExtractShopClickUrl());
  EXPECT_TRUE(engine.Cells()[ItemField::ShopPromotionLink].empty());
}

TEST(Extractors, ShopClickUrl) {
  struct Case {
    const char* name;
    const char* codePage;
    const char* cell;
  };
  const Case cases[] = {
      {"pid replaced", "var clickUrl = 'http://s.click.test/shop?pid=mm_111_0_0';",
       "http://s.click.test/shop?pid=mm_99_8_7"},
      {"no pid", "var clickUrl = 'http://s.click.test/shop?e=1';", "http://s.click.test/shop?e=1"},
      {"no link", "<html></html>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFetcher fetcher;
    fetcher.Serve("http://aff.test/spreader/gen_shop_prom_code.htm?pid=42", G(c.codePage));
    CollectionEngine engine(test::TestHosts(), kPid, StartColumns(), fetcher);
    // The link goes on with &oid=1, yet the served address ends at pid=42. The extractor has to
    // cut the address there, or the fetch would miss and the cell stay empty.
    engine.SetGroupPage("x <a href=\"http://aff.test/spreader/gen_shop_prom_code.htm?pid=42&oid=1\">");
    RunToEnd(engine.ExtractShopClickUrl());
    EXPECT_EQ(AsUtf8(engine.Cells()[ItemField::ShopPromotionLink]), c.cell);
  }
}

// A record needs its keys in this order on one line, with dispalyRateLevel2 spelt exactly so. The
// level is a bare number in the page and is kept as the string "2". The second line lacks the
// later keys and must not borrow them from the text after it.
TEST(ReviewRecords, ScanTakesTheShortestTextBetweenKeys) {
  const std::string page =
      "{\"rateContent\":\"a\",\"displayUserNick\":\"n\",\"displayUserRateLink\":\"r\",\"displayUserLink\":\"u\","
      "\"dispalyRateLevel2\":2,\"displayRatePic\":\"p.gif\",\"rateDate\":\"d\"}"
      // incomplete record on its own line: skipped
      "\n{\"rateContent\":\"broken\",\"displayUserNick\":\"n2\"}\n"
      // a record whose keys are split over two lines does not count
      "{\"rateContent\":\"x\",\"displayUserNick\":\"y\",\"displayUserRateLink\":\"z\"\n,\"displayUserLink\":\"u\","
      "\"dispalyRateLevel2\":0,\"displayRatePic\":\"\",\"rateDate\":\"d\"}";
  const std::vector<ReviewRecord> records = ScanReviewRecords(page);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].content, "a");
  EXPECT_EQ(records[0].nick, "n");
  EXPECT_EQ(records[0].rateLink, "r");
  EXPECT_EQ(records[0].userLink, "u");
  EXPECT_EQ(records[0].level, "2");
  EXPECT_EQ(records[0].rankPicture, "p.gif");
  EXPECT_EQ(records[0].date, "d");
}

}  // namespace
}  // namespace quellix
