// The sample site's pages read with the program's own patterns (GBK, PCRE2
// with no options), fetched with the program's fetcher: every pattern must
// find what it looks for, and find the values the site's data holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/fetch/HttpFetcher.h"
#include "core/text/Gbk.h"
#include "core/text/Matcher.h"
#include "samplesite/SampleData.h"
#include "samplesite/SamplePages.h"
#include "samplesite/SampleSite.h"

namespace quellix {
namespace {

using samplesite::Catalogue;
using samplesite::SampleItem;
using samplesite::SampleShop;
using samplesite::SampleSite;
using samplesite::SampleSiteOptions;

// First match of a UTF-8 pattern (turned into GBK, as the program does) on a
// GBK subject: group n, or nothing.
std::optional<std::string> First(const std::string& subject, const std::string& patternUtf8, int group = 1) {
  // Pages arrive as GBK bytes, so the pattern must be turned into the same bytes before it can
  // match Chinese text. With no PCRE2 options a dot does not match a newline: .* stays on one line
  // of the page, and [\s\S] is used where a match has to cross lines.
  Matcher matcher(Gbk(patternUtf8));
  EXPECT_TRUE(matcher.IsValid()) << patternUtf8 << ": " << matcher.Error();
  matcher.SetSubject(subject);
  // Nothing found and an empty group are different results; callers compare with std::nullopt to
  // check that a page leaves a field out.
  if (!matcher.Match()) return std::nullopt;
  return matcher.Group(group);
}

// Every match, each with its groups 0..n.
std::vector<std::vector<std::string>> All(const std::string& subject, const std::string& patternUtf8) {
  Matcher matcher(Gbk(patternUtf8));
  matcher.SetSubject(subject);
  std::vector<std::vector<std::string>> matches;
  for (bool found = matcher.Match(); found; found = matcher.MatchNext()) {
    std::vector<std::string> groups;
    // The bound is inclusive because group 0 is the whole match: a pattern with seven groups gives
    // eight strings, and indexes in the tests equal the group numbers.
    for (int g = 0; g <= matcher.GroupCount(); ++g) groups.push_back(matcher.Group(g));
    matches.push_back(std::move(groups));
  }
  return matches;
}

std::vector<std::string> AllGroup(const std::string& subject, const std::string& patternUtf8, int group) {
  std::vector<std::string> out;
  // The group number must exist in the pattern, since the index is not checked.
  for (const auto& match : All(subject, patternUtf8)) out.push_back(match[static_cast<std::size_t>(group)]);
  return out;
}

// The search goes on from the place of the erase, not from the start, so text joined by an erase
// is not matched across the seam: removing "ab" from "aabb" leaves "ab". The text to remove must
// not be empty, or the loop would never end.
std::string RemoveAll(std::string text, const std::string& what) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
  return text;
}

// Returns an optional so that it can share a conditional expression with std::nullopt, which a
// plain string could not.
std::optional<std::string> Text(const std::string& utf8) {
  return Gbk(utf8);
}

// Holds Chinese, so it goes through Gbk() before use. Page number and page size are left out for
// the tests to append; those parts are plain ASCII, which has the same bytes in GBK.
const char* const kDefaultQueryUtf8 = "q=包邮&cat=0&advsort=advtaobao&rs=5&re=20";

// Runs the sample site and fetches from it, while a second catalogue built from the same seed and
// item count supplies the expected values. GoogleTest makes a new fixture for each test, so no
// site or fetcher state passes from one test to the next.
class SamplePagesTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps GoogleTest from running the test body, so no test fetches from a
  // site that did not start.
  void SetUp() override { ASSERT_TRUE(site_.Start(0)); }

  std::string Host() const { return site_.HostPort(); }
  std::string Url(const std::string& path) const { return "http://" + Host() + path; }
  // The pattern text of an address on the site's host, dots not escaped.
  std::string HostPattern() const { return "http://" + Host(); }

  // A failed fetch is recorded but does not end the test; the body is returned anyway, so callers
  // that need content check it themselves.
  std::string Get(const std::string& path) {
    const FetchResult result = fetcher_.Fetch(Url(path));
    EXPECT_TRUE(result.Ok()) << path << ": " << FetchErrorText(result.error) << " " << result.status;
    return result.body;
  }

  // The query must already be GBK. The lazy [\s\S]*? ends a block at the first "clearing" after
  // its start; a greedy one would take everything from the first block to the last as a single
  // match.
  std::vector<std::string> Blocks(const std::string& queryGbk) {
    return AllGroup(Get("/spreader/auction_list.htm?" + queryGbk), R"re(<div class="zck_list1">[\s\S]*?clearing)re", 0);
  }

  // Finds the catalogue item behind a result block by the number after the first '=' of its title
  // link: an address ending in ?id=520000000007 gives 520000000007. If there is no such item the
  // failure is recorded and the first item stands in, because a reference has to be returned.
  const SampleItem& ItemOf(const std::string& block) {
    const std::optional<std::string> address = First(block, R"re(blue_14.*href="(.*?)">(.*)</a>)re");
    const SampleItem* item = address ? catalogue_.Find(std::stoull(address->substr(address->find('=') + 1))) : nullptr;
    EXPECT_NE(item, nullptr);
    return item ? *item : catalogue_.Items().front();
  }

  // Members are initialised in the order they are declared, so the options must stay above the
  // site and the catalogue, and the flags above the fetcher.
  SampleSiteOptions options_;
  SampleSite site_{options_};
  Catalogue catalogue_{options_.seed, options_.items};
  StopFlags flags_;
  HttpFetcher fetcher_{flags_};
};

TEST_F(SamplePagesTest, FullResultPageHoldsFortyBlocksThatParse) {
  const std::vector<std::string> blocks = Blocks(Gbk(kDefaultQueryUtf8) + "&toPage=1&perPageSize=40");
  ASSERT_EQ(blocks.size(), 40u);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string& block = blocks[i];
    // The query has no od and no price limits, and the test expects the blocks in catalogue order,
    // so block i is compared with item i.
    const SampleItem& item = catalogue_.Items()[i];
    // The last group is greedy up to the final </a> on the line, so it keeps the highlight spans
    // inside the title; they are checked and then stripped below.
    Matcher title(R"re(blue_14.*href="(.*?)">(.*)</a>)re");
    title.SetSubject(block);
    ASSERT_TRUE(title.Match());
    EXPECT_EQ(title.Group(1), Url(item.ItemPath()));
    EXPECT_NE(title.Group(2).find("<span class=\"H\">"), std::string::npos);
    EXPECT_EQ(RemoveAll(RemoveAll(title.Group(2), "<span class=\"H\">"), "</span>"), Gbk(item.title));
    // The group stops before _sum, giving the picture's base address, to which a size suffix can
    // be added. An empty optional never equals a string, so a pattern that finds nothing fails
    // these comparisons too.
    EXPECT_EQ(First(block, R"re(img src="(.*?)_sum.jpg)re"), Url(item.PicturePath()));
    EXPECT_EQ(First(block, R"re(preprice"[\s\S]*?([\d\.]+))re"), item.Price());
    Matcher shop(R"re(grey.*href="(.*?)".*?>(.*)</a>)re");
    shop.SetSubject(block);
    ASSERT_TRUE(shop.Match());
    EXPECT_EQ(shop.Group(1), Url(item.ShopPath()));
    EXPECT_EQ(shop.Group(2), Gbk(item.shop.nick));
    // The extra "> steps past the end of a tag before the number is looked for, so digits in that
    // tag's attributes are not taken for the amount.
    EXPECT_EQ(First(block, R"re("yj"[\s\S]*?">[\s\S]*?([\d\.]+))re"), item.Commission());
    EXPECT_EQ(First(block, R"re(yjbl"[\s\S]*?">[\s\S]*?([\d\.]+))re"), item.Rate());
    EXPECT_EQ(First(block, R"re(lscj"[\s\S]*?([\d]+))re"), std::to_string(item.promotions));
    EXPECT_EQ(First(block, R"re(zzcyj"[\s\S]*?">[\s\S]*?([\d\.]+))re"), item.Paid());
    // The ids that the promotion code, the shop group and the rating page take.
    const std::string itemUrl = title.Group(1);
    EXPECT_EQ(itemUrl.substr(itemUrl.find('=') + 1), std::to_string(item.id));
    Matcher ids(R"re(id=(\d*).*id=(\d*))re");
    // Joining both addresses lets one pattern read both ids: the first id= belongs to the item,
    // and the greedy .* then runs on to the last id=, which belongs to the shop.
    ids.SetSubject(itemUrl + "|" + shop.Group(1));
    ASSERT_TRUE(ids.Match());
    EXPECT_EQ(ids.Group(1), std::to_string(item.id));
    EXPECT_EQ(ids.Group(2), std::to_string(item.shop.id));
  }
}

TEST_F(SamplePagesTest, PagesFollowToPageAndPerPageSize) {
  struct Case {
    int page;
    int perPage;
    std::size_t blocks;
  };
  // 200 items in all.
  const Case cases[] = {{5, 40, 40}, {6, 40, 0}, {1, 15, 15}, {14, 15, 5}, {1, 200, 200}, {2, 150, 50}};
  // Page 5 of 40 ends exactly at item 200, so page 6 is empty. Thirteen pages of 15 cover 195
  // items and leave 5 for page 14; one page of 150 leaves 50 for page 2.
  for (const Case& c : cases) {
    EXPECT_EQ(Blocks(Gbk(kDefaultQueryUtf8) + "&toPage=" + std::to_string(c.page) +
                     "&perPageSize=" + std::to_string(c.perPage))
                  .size(),
              c.blocks)
        << "page " << c.page << " of " << c.perPage;
  }
}

TEST_F(SamplePagesTest, FiltersGiveShortPages) {
  // Keyword: every title holds it, highlighted.
  const std::vector<std::string> dresses =
      Blocks(Gbk("q=连衣裙&cat=0&advsort=advtaobao&rs=5&re=20&toPage=1") + "&perPageSize=40");
  // An empty result would let the loop below pass without checking anything; fewer than 40 blocks
  // shows that the keyword really narrowed the page.
  ASSERT_FALSE(dresses.empty());
  EXPECT_LT(dresses.size(), 40u);
  for (const std::string& block : dresses) {
    EXPECT_NE(First(block, R"re(blue_14.*href="(.*?)">(.*)</a>)re", 2)->find(Gbk("<span class=\"H\">连衣裙</span>")),
              std::string::npos);
  }
  // Category.
  const std::vector<std::string> women = Blocks(Gbk("q=&cat=16&advsort=advtaobao&rs=5&re=20&toPage=1&perPageSize=40"));
  ASSERT_FALSE(women.empty());
  EXPECT_LT(women.size(), 40u);
  for (const std::string& block : women) EXPECT_EQ(ItemOf(block).categoryId, "16");
  // Price range and sort by price, low to high.
  const std::vector<std::string> priced =
      Blocks(Gbk(kDefaultQueryUtf8) + "&od=6&cs=100&ce=200.5&toPage=1&perPageSize=40");
  ASSERT_FALSE(priced.empty());
  // Prices are compared in cents to avoid fractions: cs=100 becomes 10000 and ce=200.5 becomes
  // 20050, both ends included. Neighbours may have equal prices.
  long long previous = 0;
  for (const std::string& block : priced) {
    const SampleItem& item = ItemOf(block);
    EXPECT_GE(item.priceCents, 10000);
    EXPECT_LE(item.priceCents, 20050);
    EXPECT_GE(item.priceCents, previous);
    previous = item.priceCents;
  }
  // Nothing found: a page without blocks.
  const std::string none =
      Get("/spreader/auction_list.htm?" + Gbk("q=没有这种宝贝&cat=0&rs=5&re=20&toPage=1&perPageSize=40"));
  // A page with content shows that the blocks are missing because nothing was found, not because
  // the fetch came back empty.
  EXPECT_FALSE(none.empty());
  EXPECT_FALSE(First(none, R"re(<div class="zck_list1">[\s\S]*?clearing)re", 0));
}

TEST_F(SamplePagesTest, PromotionCodesCarryAPid) {
  const std::string userPid = "mm_999_0_0";
  int placeholders = 0;
  int doubles = 0;
  for (const SampleItem& item : catalogue_.Items()) {
    // Limits the number of fetches, relying on the catalogue listing its items by rising id. Both
    // the placeholder and the two-pid variant must occur before this point, or the counts at the
    // end fail.
    if (item.id > samplesite::kFirstItemId + 40) break;
    SCOPED_TRACE(item.id);
    const std::string page = Get("/spreader/gen_auction_code.htm?auction_id=" + std::to_string(item.id));
    const std::optional<std::string> code = First(page, R"re(txt_htmlcode">(.*?)</)re");
    ASSERT_TRUE(code);
    // A placeholder code holds $clickUrl and has no address to put the pid into, so the
    // replacement checks are skipped.
    if (item.codePlaceholder) {
      ++placeholders;
      EXPECT_NE(code->find("$clickUrl"), std::string::npos);
      continue;
    }
    // The greedy .* makes one match from the first mm_ to the last _digit_digit on the line. A
    // code with two pids, such as mm_1_0_0 and later mm_2_0_0, is thus replaced as one stretch,
    // which is why the count is 1 for both variants.
    Matcher pid(R"re(mm_.*_\d_\d)re");
    pid.SetSubject(*code);
    EXPECT_EQ(pid.ReplaceAll(userPid), 1u);
    EXPECT_EQ(pid.Subject(), Url("/click?e=" + std::to_string(item.id) + "&pid=" + userPid));
    if (item.codeTwoPids) ++doubles;
  }
  EXPECT_GT(placeholders, 0);
  EXPECT_GT(doubles, 0);
}

TEST_F(SamplePagesTest, ItemPagesHoldEveryMarkerTheirVariantsShow) {
  // These count the variants met among the 24 items. The checks after the loop need each count
  // above zero, so a change of sample data cannot quietly leave a variant untested.
  int mall = 0, ensure = 0, neither = 0, forms[4] = {0, 0, 0, 0}, noVolume = 0, noType = 0;
  for (std::size_t k = 0; k < 24; ++k) {
    const SampleItem& item = catalogue_.Items()[k];
    SCOPED_TRACE(item.id);
    const std::string page = Get(item.ItemPath());
    ASSERT_FALSE(page.empty());

    // The description script is the first address of the description host.
    EXPECT_EQ(First(page, "(" + HostPattern() + R"re(.*?)['"])re"), Url("/desc/" + std::to_string(item.id) + ".js"));

    // An item without a volume must give no match at all, not an empty or zero number; the type
    // below follows the same rule.
    EXPECT_EQ(First(page, R"re(30天售出.*<em>(\d*?)</em>)re"),
              item.hasVolume ? std::optional<std::string>(std::to_string(item.volume)) : std::nullopt);
    EXPECT_EQ(First(page, R"re(宝贝类型.*<em>(.*?)</em>)re"), item.hasType ? Text(item.type) : std::nullopt);

    const bool hasMallMark = page.find("mlogo") != std::string::npos;
    const bool hasEnsure = page.find("shop-ensure") != std::string::npos;
    EXPECT_EQ(hasMallMark, item.shop.mall);
    EXPECT_EQ(hasEnsure, item.shopEnsure);
    // Item pages show a mall only by mlogo, while the shop page test accepts either mark.
    EXPECT_EQ(page.find("order_mall"), std::string::npos);
    mall += hasMallMark;
    ensure += hasEnsure;
    neither += !hasMallMark && !hasEnsure;

    // The section is cut out first and the names are read from that piece alone, so links
    // elsewhere on the page cannot be counted as services.
    const std::optional<std::string> services = First(page, R"re(<span>特色服务[\s\S]*?</li>)re", 0);
    EXPECT_EQ(services.has_value(), !item.specialServices.empty());
    if (services) {
      std::vector<std::string> expected;
      for (const std::string& s : item.specialServices) {
        // The page pattern takes only names without lower-case ASCII letters, so the expected list
        // drops the others. This test looks at UTF-8, where Chinese has no bytes in that range,
        // but in GBK the second byte of a character can lie between a and z. Sample names must
        // avoid such characters, or the pattern will not find them.
        if (std::none_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; })) expected.push_back(Gbk(s));
      }
      EXPECT_EQ(AllGroup(*services, R"re(>([^a-z]*?)</a>)re", 1), expected);
    }

    const std::optional<std::string> attributes = First(page, R"re("attributes-list[\s\S]*?</ul>)re", 0);
    EXPECT_EQ(attributes.has_value(), !item.attributes.empty());
    if (attributes) {
      std::vector<std::string> expected;
      // The filler is removed on both sides, since the pattern runs on the attribute section after
      // the same removal.
      for (const std::string& a : item.attributes) expected.push_back(Gbk(RemoveAll(a, "&nbsp;")));
      EXPECT_EQ(AllGroup(RemoveAll(*attributes, "&nbsp;"), R"re(<li.*?>(.*?)</li>)re", 1), expected);
    }

    const std::optional<std::string> pay = First(page, R"re(J_PayMethods[\s\S]*?</ul>)re", 0);
    EXPECT_EQ(pay.has_value(), !item.payMethods.empty());
    if (pay) {
      std::vector<std::string> expected;
      // Unlike the services, no name is filtered out here, so a sample pay method with a
      // lower-case ASCII letter would be expected but not matched.
      for (const std::string& m : item.payMethods) expected.push_back(Gbk(m));
      EXPECT_EQ(AllGroup(*pay, R"re(>([^a-z]*?)</a>)re", 1), expected);
    }

    const std::optional<std::string> compare = First(page, R"re(class="compare([\s\S]*?)</ul>)re", 0);
    EXPECT_EQ(compare.has_value(), !item.scores.empty());
    if (compare) {
      std::string got;
      for (const auto& m :
           All(*compare, R"re(<li>\s*(.*?)：<a.*?title="(.*?)">[\s\S]*?<b.*>(.*?)</b>.*?>(.*?)</em>)re")) {
        // The captured groups are already GBK, so only the Chinese literal is converted; the
        // expected text is put together in UTF-8 and converted as a whole. A record reads
        // name:[score comparison同行:difference], and the order of the records counts as well.
        got += m[1] + ":[" + m[2] + " " + m[3] + Gbk("同行:") + m[4] + "],";
      }
      std::string expected;
      for (const samplesite::SampleScore& s : item.scores) {
        expected += s.name + ":[" + s.score + " " + s.comparison + "同行:" + s.difference + "],";
      }
      EXPECT_EQ(got, Gbk(expected));
    }

    EXPECT_EQ(First(page, R"re(goodrate.*</span>(.*?)%</li>)re"),
              item.hasGoodRate ? std::optional<std::string>(item.goodRate) : std::nullopt);
    EXPECT_EQ(
        First(page, HostPattern() + R"re(/newrank/s_.*?\.gif)re", 0),
        item.hasRankIcon ? std::optional<std::string>(Url("/newrank/" + item.shop.RankIconName())) : std::nullopt);

    std::optional<std::string> location;
    // The page can give the location in one of three layouts, tried in this order until one
    // matches.
    for (const char* pattern : {R"re(所在地区.*<em>(.*?)<)re", R"re(class="locus"[\s\S]*?</label>\s*(.*"?)\s)re",
                                R"re(掌柜地址.*>(.*?)</li>)re"}) {
      // The assignment is the condition: a miss leaves location empty, so after three misses it
      // equals the std::nullopt expected for form 0.
      if ((location = First(page, pattern))) break;
    }
    EXPECT_EQ(location, item.itemLocationForm != 0 ? Text(item.shop.LocationText()) : std::nullopt);
    // The form is used as an index and must stay between 0 and 3; all four have to occur among the
    // items.
    ++forms[item.itemLocationForm];
    noVolume += !item.hasVolume;
    noType += !item.hasType;
  }
  EXPECT_GT(mall, 0);
  EXPECT_GT(ensure, 0);
  EXPECT_GT(neither, 0);
  for (int count : forms) EXPECT_GT(count, 0);
  EXPECT_GT(noVolume, 0);
  EXPECT_GT(noType, 0);
}

TEST_F(SamplePagesTest, DescriptionScriptGivesTheDescription) {
  for (std::size_t k = 0; k < 3; ++k) {
    const SampleItem& item = catalogue_.Items()[k];
    // One replacement pass strips the script wrapper and the line breaks, leaving the HTML. The
    // pieces are removed wherever they stand, so a description that itself held a newline or ';
    // would not come back unchanged.
    Matcher strip(R"re(\n|var desc='|';)re");
    strip.SetSubject(Get("/desc/" + std::to_string(item.id) + ".js"));
    EXPECT_GT(strip.ReplaceAll(""), 3u);
    EXPECT_EQ(strip.Subject(), Gbk(samplesite::DescriptionHtml(item, Host())));
  }
}

TEST_F(SamplePagesTest, RatingPagesHoldReviewRecords) {
  // Groups 1 to 7 are content, nick, rate link, user link, level, picture and date. The keys must
  // come in this order with no line break within a record, and dispalyRateLevel2 must keep this
  // spelling because it is matched against the page.
  const std::string record =
      R"re(rateContent":"(.*?)".*?displayUserNick":"(.*?)".*?displayUserRateLink":"(.*?)".*?displayUserLink":"(.*?)".*?)re"
      R"re(dispalyRateLevel2":(.*?),.*?displayRatePic":"(.*?)".*?rateDate":"(.*?)")re";
  int empty = 0, levelZero = 0, ranked = 0;
  for (std::size_t k = 0; k < 12; ++k) {
    const SampleItem& item = catalogue_.Items()[k];
    SCOPED_TRACE(item.id);
    const std::string page = Get("/detail_rate.htm?userNumId=" + std::to_string(item.shop.id) +
                                 "&auctionNumId=" + std::to_string(item.id) + "&showContent=1&currentPage=1");
    const auto records = All(page, record);
    // The sizes must agree before the loop, which uses one index for both lists. An item without
    // reviews gives an empty list and is counted, as that case must occur too.
    ASSERT_EQ(records.size(), item.reviews.size());
    empty += records.empty();
    for (std::size_t j = 0; j < records.size(); ++j) {
      const samplesite::SampleReview& review = item.reviews[j];
      EXPECT_EQ(records[j][1], Gbk(review.content));
      EXPECT_EQ(records[j][2], Gbk(review.nick));
      EXPECT_EQ(records[j][3], Url(review.userRateLinkPath));
      EXPECT_EQ(records[j][4], Url(review.userLinkPath));
      EXPECT_EQ(records[j][5], std::to_string(review.level));
      EXPECT_EQ(records[j][6], review.ratePic);
      EXPECT_EQ(records[j][7], review.date);
      levelZero += review.level == 0;
      ranked += review.level != 0 && !review.ratePic.empty();
    }
  }
  EXPECT_GT(empty, 0);
  EXPECT_GT(levelZero, 0);
  EXPECT_GT(ranked, 0);
}

TEST_F(SamplePagesTest, ShopPagesGiveNameCreditLocationAndCode) {
  const std::string userPid = "mm_999_0_0";
  bool sawMall = false, sawPlain = false, forms[4] = {false, false, false, false};
  // Every third item is taken, ten in all, and those ten must bring both kinds of shop and
  // location forms 1 to 3.
  for (std::size_t k = 0; k < 30; k += 3) {
    const SampleShop& shop = catalogue_.Items()[k].shop;
    SCOPED_TRACE(shop.id);
    const std::string page = Get("/spreader/adShopHotList.htm?oid=" + std::to_string(shop.id));
    EXPECT_EQ(First(page, R"re(shop_bg_top">.*>(.*?)</a>)re"), Gbk(shop.name));
    const bool mallMark = page.find("mlogo") != std::string::npos || page.find("order_mall") != std::string::npos;
    EXPECT_EQ(mallMark, shop.mall);
    (shop.mall ? sawMall : sawPlain) = true;
    // The rank icon is checked only for shops that are not malls.
    if (!shop.mall) {
      EXPECT_EQ(First(page, HostPattern() + R"re(/newrank/s_.*?\.gif)re", 0), Url("/newrank/" + shop.RankIconName()));
    }
    std::optional<std::string> location;
    for (const char* pattern : {R"re(所在地区.*<em>(.*?)<)re", R"re(class="locus"[\s\S]*?</label>\s*(.*"?)\s)re",
                                R"re(掌柜地址.*>(.*?)</li>)re"}) {
      if ((location = First(page, pattern))) break;
    }
    // Every shop page must give a location, so here, unlike on item pages, three misses are a
    // failure.
    EXPECT_EQ(location, Gbk(shop.LocationText()));
    forms[shop.pageLocationForm] = true;

    const std::optional<std::string> codeAddress =
        First(page, HostPattern() + R"re(/spreader/gen_shop_prom_code.htm\?pid=\d*)re", 0);
    // Fatal, because the address is dereferenced next; an empty optional fails the comparison as
    // well.
    ASSERT_EQ(codeAddress, Url("/spreader/gen_shop_prom_code.htm?pid=" + std::to_string(shop.id)));
    const std::optional<std::string> link =
        First(Get(codeAddress->substr(codeAddress->find('/', 7))), R"re(var.*click.*'(.*?)')re");
    ASSERT_TRUE(link);
    Matcher pid(R"re(mm_.*_\d_\d)re");
    pid.SetSubject(*link);
    EXPECT_EQ(pid.ReplaceAll(userPid), 1u);
    EXPECT_EQ(pid.Subject(), Url("/click/shop?sid=" + std::to_string(shop.id) + "&pid=" + userPid));
  }
  EXPECT_TRUE(sawMall);
  EXPECT_TRUE(sawPlain);
  EXPECT_TRUE(forms[1] && forms[2] && forms[3]);
}

// Undoes exactly one level of escaping. &amp; comes last so that &amp;quot; becomes &quot; and not
// a quotation mark, and the search resumes after the character just written, so &amp;amp; becomes
// &amp; and is not decoded again.
std::string HtmlUnescape(std::string text) {
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : entities) {
    for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
      text.replace(at, std::string(entity).size(), plain);
    }
  }
  return text;
}

// The XML between the two markers, unescaped.
std::string ApiAnswer(const std::string& page) {
  const std::size_t first = page.find("^|^");
  // The marker is three characters long. With no marker at all, npos + 3 wraps round to 2 and this
  // search finds nothing either, so the empty-string return below covers that case.
  const std::size_t second = page.find("^|^", first + 3);
  EXPECT_NE(second, std::string::npos);
  EXPECT_EQ(page.find("^|^", second + 3), std::string::npos);
  if (second == std::string::npos) return std::string();
  // For ^|^AB^|^ the markers are at 0 and 5, so the length is 5 - 0 - 3 = 2.
  return HtmlUnescape(page.substr(first + 3, second - first - 3));
}

TEST_F(SamplePagesTest, ApiToolPageAnswersBetweenTwoMarkers) {
  const std::string query =
      "/apitools/getResult.htm?format=xml&method=taobao.item.get&restId=2&api_soure=0"
      "&app_key=%E7%B3%BB%E7%BB%9F%E5%88%86%E9%85%8D&app_secret=%E7%B3%BB%E7%BB%9F%E5%88%86%E9%85%8D"
      "&sip_http_method=GET&codeType=PHP&fields=title,cid,stuff_status,location,type,price,increment,num,valid_thru,"
      "freight_payer,post_fee,express_fee,has_invoice,has_warranty,has_showcase,desc,pic_url,props,has_discount,"
      "auction_point,input_pids,input_str,property_alias,auto_fill&num_iid=";
  // The answer must also hold elements that the fields list does not ask for, such as state, city,
  // ems_fee and created.
  const char* const elements[] = {"title",         "cid",           "stuff_status", "location",  "state",
                                  "city",          "type",          "price",        "increment", "num",
                                  "valid_thru",    "freight_payer", "post_fee",     "ems_fee",   "express_fee",
                                  "has_invoice",   "has_warranty",  "has_showcase", "created",   "desc",
                                  "props",         "postage_id",    "has_discount", "modified",  "approve_status",
                                  "auction_point", "pic_url",       "input_pids",   "input_str", "property_alias",
                                  "auto_fill"};

  // The result of Find is dereferenced directly, so these ids must stay within the sample
  // catalogue.
  const SampleItem& outsideGbk = *catalogue_.Find(520000000009);  // id % 10 == 9
  const std::string xml = ApiAnswer(Get(query + std::to_string(outsideGbk.id)));
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"utf-8\" ?>", 0), 0u);
  for (const char* name : elements) EXPECT_NE(xml.find("<" + std::string(name) + ">"), std::string::npos) << name;
  EXPECT_NE(xml.find("<item>"), std::string::npos);
  // Korean syllables have no GBK code, so this text arrives only if the answer is kept in UTF-8;
  // the literal is therefore compared without Gbk().
  EXPECT_NE(xml.find("한국"), std::string::npos);
  EXPECT_NE(xml.find("<pic_url>" + Url(outsideGbk.PicturePath()) + "</pic_url>"), std::string::npos);

  const SampleItem& quoted = *catalogue_.Find(520000000007);  // id % 13 == 7
  // Only the page's escaping is undone by ApiAnswer; the entities belonging to the XML itself must
  // still be there.
  EXPECT_NE(ApiAnswer(Get(query + std::to_string(quoted.id))).find("&quot;特惠&quot; &amp; 热卖"), std::string::npos);

  const std::string missing = ApiAnswer(Get(query + std::to_string(samplesite::kItemIdWithoutApiItem)));
  EXPECT_NE(missing.find("<error_response>"), std::string::npos);
  EXPECT_EQ(missing.find("<item>"), std::string::npos);
}

TEST_F(SamplePagesTest, PicturesAreSmallValidImages) {
  const SampleItem& item = catalogue_.Items()[0];
  const std::string big = Get(item.PicturePath() + "_310x310.jpg");
  const std::string small = Get(item.PicturePath() + "_sum.jpg");
  for (const std::string& jpeg : {big, small}) {
    ASSERT_GT(jpeg.size(), 100u);
    // A JPEG starts with FF D8 and ends with the end-of-image marker FF D9, so checking both ends
    // also catches a picture cut short. The size check above keeps the substr calls in range.
    EXPECT_EQ(jpeg.substr(0, 3), "\xFF\xD8\xFF");
    EXPECT_EQ(jpeg.substr(jpeg.size() - 2), "\xFF\xD9");
  }
  EXPECT_NE(big, small);
  EXPECT_EQ(Get("/newrank/s_red_3.gif").substr(0, 6), "GIF89a");
  EXPECT_EQ(Get("/sys/common/icon/trade/order_mall.png").substr(0, 4), "\x89PNG");
}

TEST_F(SamplePagesTest, NoticePageTakesItsColours) {
  const std::string page = Get("/soft/?t=qelb&c=FF2020&b=E3EEFD");
  EXPECT_NE(page.find("background:#E3EEFD"), std::string::npos);
  EXPECT_NE(page.find("color:#FF2020"), std::string::npos);
  // A semicolon would end the CSS declaration, so a value that is not a colour code must not reach
  // the page.
  EXPECT_EQ(Get("/soft/?t=qelb&c=red;x&b=E3EEFD").find("red;x"), std::string::npos);
}

TEST_F(SamplePagesTest, NoticePageHoldsStill) {
  // Nothing that moves by itself: no scrolling line, no animation, no script.
  const std::string page = Get("/soft/?t=qelb&c=FF2020&b=E3EEFD");
  for (const char* moving : {"<marquee", "animation", "transition", "<script", "<blink", "refresh"}) {
    EXPECT_EQ(page.find(moving), std::string::npos) << moving;
  }
  // Here the page is converted to UTF-8 instead of the literal to GBK; both sides only need the
  // same encoding.
  EXPECT_NE(Utf8FromGbk(page).find("当前连接的是本地样例站"), std::string::npos);
}

TEST_F(SamplePagesTest, DemoAddressesOpenItemPages) {
  const std::string list = Get("/demo/addresses.txt");
  std::size_t lines = 0;
  for (std::size_t start = 0; start < list.size();) {
    const std::size_t end = list.find("\r\n", start);
    // Each line, the last included, must end in CR LF. Stopping here matters because npos would
    // make the arithmetic below meaningless.
    ASSERT_NE(end, std::string::npos);
    const std::string address = list.substr(start, end - start);
    ASSERT_EQ(address.rfind(Url("/item.htm?id="), 0), 0u);
    // The listed address is already complete, so it goes straight to the fetcher and not through
    // Get(), which would put the host in front again.
    EXPECT_FALSE(fetcher_.FetchPage(address).empty());
    ++lines;
    start = end + 2;
  }
  // An empty list would skip the loop and pass, so a minimum number of lines is required.
  EXPECT_GE(lines, 5u);
}

}  // namespace
}  // namespace quellix
