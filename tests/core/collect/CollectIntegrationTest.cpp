// The collection run against the sample site, through the real fetcher.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "CollectTestSupport.h"
#include "RunTestSupport.h"
#include "core/collect/CollectionRun.h"
#include "core/collect/Conditions.h"
#include "core/collect/LinkKind.h"
#include "core/collect/ReviewRecords.h"
#include "core/collect/RunLog.h"
#include "core/collect/SearchQuery.h"
#include "core/fetch/HttpFetcher.h"
#include "samplesite/SampleData.h"
#include "samplesite/SamplePages.h"
#include "samplesite/SampleSite.h"

namespace quellix {
namespace {

namespace site = quellix::samplesite;
using test::AsUtf8;
using test::G;
using test::RecordingSink;

constexpr const char* kPid = "mm_31415926_0_0";

// Passes every request on, calling a hook first.
class HookedFetcher : public PageFetcher {
 public:
  // The inner fetcher is held by reference and has to outlive this one.
  explicit HookedFetcher(PageFetcher& inner) : inner_(inner) {}
  std::string FetchPage(const std::string& url) override {
    if (before) before(url);
    return inner_.FetchPage(url);
  }
  // Runs on the fetching thread before the request is passed on, so a stop asked for in here
  // already holds for that very request. Left empty, it is skipped.
  std::function<void(const std::string&)> before;

 private:
  PageFetcher& inner_;
};

// A sample site in the same process, the real HttpFetcher behind a hook, and one StopFlags shared
// by the fetcher and the run control. A test starts the site first, then calls Run, then reads the
// sink and the site's request log.
class CollectIntegrationTest : public ::testing::Test {
 protected:
  // Returns void because ASSERT_TRUE may only be used in such a function.
  void StartSite(int items) {
    site::SampleSiteOptions options;
    options.items = items;
    // A second call replaces the former site, so the request log starts empty again.
    // DispatchFetchesOnlyTheNeededPages counts on this in its loop.
    sampleSite = std::make_unique<site::SampleSite>(options);
    // Port 0 leaves the choice to the system. The address is known only after Start, which is why
    // the hosts are set last.
    ASSERT_TRUE(sampleSite->Start(0));
    // All host kinds point at the one site, so search, rating, description and picture addresses
    // all carry the same host and port.
    hosts.SetAll(sampleSite->HostPort());
  }

  // Takes the conditions by value because it puts kPid into them. Builds the query and the setup
  // as a program would, then runs on the calling thread until the collection ends.
  RunOutcome Run(Conditions conditions, const FieldChoices& choices = {}) {
    conditions.pid = kPid;
    const SearchQuery query = BuildSearchQuery(conditions);
    EXPECT_TRUE(query.ok());
    const CollectionSetup setup = MakeCollectionSetup(conditions, query.query, ColumnsForChoices(choices), hosts);
    // Clears a stop or pause left by an earlier run. A pause set before calling Run is lost here,
    // so these tests pause or stop from a hook while the run is going.
    control.ResetForRun();
    return RunCollection(setup, hooked, sink, control, runLog);
  }

  static Conditions Pages(int pages) {
    Conditions c;
    // The index counts from 0, so three pages are index 2.
    c.pageSizeIndex = pages - 1;
    return c;
  }

  // The request targets of one kind, in order.
  std::vector<std::string> Requests(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& target : sampleSite->RequestLog()) {
      // rfind with position 0 can match only at the very start, which makes this a test for
      // "begins with".
      if (target.rfind(prefix, 0) == 0) out.push_back(target);
    }
    return out;
  }

  std::unique_ptr<site::SampleSite> sampleSite;
  Hosts hosts;
  // Declared before the fetcher and the control, which are initialised from it; members are built
  // in the order of declaration. The hook likewise follows the fetcher it refers to.
  StopFlags flags;
  HttpFetcher fetcher{flags};
  HookedFetcher hooked{fetcher};
  RunControl control{flags};
  RecordingSink sink;
  RunLog* runLog = nullptr;  // the run's log, when a test reads it
};

TEST_F(CollectIntegrationTest, OnePage) {
  StartSite(200);
  EXPECT_EQ(Run(Pages(1)), RunOutcome::Finished);
  EXPECT_EQ(sink.Maximum(), 40);
  ASSERT_EQ(sink.Rows().size(), 40u);
  const std::vector<std::string> pages = Requests("/spreader/auction_list.htm");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].find("&toPage=1&perPageSize=40"), std::string::npos);
  // One promotion code request for each of the 40 items, and none repeated.
  EXPECT_EQ(Requests("/spreader/gen_auction_code.htm").size(), 40u);
  EXPECT_EQ(sink.Events().back(), "finished");
}

TEST_F(CollectIntegrationTest, ShortFirstPage) {
  StartSite(23);
  EXPECT_EQ(Run(Pages(3)), RunOutcome::Finished);
  // The maximum is announced from the chosen pages, 3 x 40, before it is known how many items
  // exist. The 23 rows on page 1 then show that there is no second page to ask for.
  EXPECT_EQ(sink.Maximum(), 120);
  EXPECT_EQ(sink.Rows().size(), 23u);
  EXPECT_EQ(Requests("/spreader/auction_list.htm").size(), 1u);
}

TEST_F(CollectIntegrationTest, ThreeFullPages) {
  StartSite(200);
  EXPECT_EQ(Run(Pages(3)), RunOutcome::Finished);
  EXPECT_EQ(sink.Maximum(), 120);
  ASSERT_EQ(sink.Rows().size(), 120u);
  const std::vector<std::string> pages = Requests("/spreader/auction_list.htm");
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_NE(pages[2].find("&toPage=3&perPageSize=40"), std::string::npos);
  // Rows in catalogue order, one per item.
  EXPECT_EQ(sink.Rows()[119].cells[ItemField::ItemUrl],
            "http://" + hosts.Get(HostKind::Affiliate) + "/item.htm?id=520000000120");
}

TEST_F(CollectIntegrationTest, PageWithoutBlocks) {
  StartSite(200);
  Conditions c = Pages(2);
  c.keyword = G("没有这样的宝贝");
  // The site answers with a sound page that has no item blocks. That is NoData and not an empty
  // success, and page 2 is not asked for.
  EXPECT_EQ(Run(c), RunOutcome::NoData);
  EXPECT_TRUE(sink.Rows().empty());
  EXPECT_EQ(Requests("/spreader/auction_list.htm").size(), 1u);
}

TEST_F(CollectIntegrationTest, UnreachableFirstPage) {
  StartSite(200);
  // Read while the site still runs; after Stop nothing listens at this address.
  const std::string gone = sampleSite->HostPort();
  sampleSite->Stop();
  hosts.SetAll(gone);
  EXPECT_EQ(Run(Pages(2)), RunOutcome::NoData);
  // 2 x 40 = 80 is announced before the first request. A first page that cannot be reached ends as
  // "no data" and not as an incomplete run, since there are no rows to keep.
  EXPECT_EQ(sink.Events(), (std::vector<std::string>{"started 80", "no data"}));
}

TEST_F(CollectIntegrationTest, StopDuringTheFirstItem) {
  StartSite(200);
  // The stop is set just before the first promotion code request goes to the real fetcher, so that
  // request and all later ones come back empty without reaching the site.
  hooked.before = [this](const std::string& url) {
    if (url.find("gen_auction_code") != std::string::npos) control.RequestStop();
  };
  FieldChoices choices;
  choices.on.fill(true);
  // All fields are chosen, so the item in hand passes through every extractor after the stop. It
  // must still become a row, with the values that empty pages give.
  EXPECT_EQ(Run(Pages(2), choices), RunOutcome::Finished);
  ASSERT_EQ(sink.Rows().size(), 1u);
  const ItemRow row = sink.Rows()[0];
  // Without a code page the link falls back to a search for the title. Title and link are GBK in
  // the row, so the encoded title is converted before the comparison.
  EXPECT_EQ(AsUtf8(row.cells[ItemField::PromotionLink]),
            "http://" + hosts.Get(HostKind::Search) +
                "/search?q=" + AsUtf8(EncodeQueryValue(row.cells[ItemField::Title])) + "&pid=" + kPid);
  EXPECT_EQ(AsUtf8(row.cells[ItemField::SoldIn30Days]), "");
  EXPECT_EQ(AsUtf8(row.cells[ItemField::ItemType]), "全新");
  EXPECT_EQ(row.cells[ItemField::ReviewDetails], ReviewTableHead(row.cells[ItemField::Title]) + "</table>");
  EXPECT_EQ(row.cells[ItemField::ShopName], "");
  // Nothing was asked for after the stop.
  EXPECT_EQ(sampleSite->RequestLog().size(), 1u);
  EXPECT_EQ(sink.Events().back(), "finished");
}

TEST_F(CollectIntegrationTest, SearchLinkCreditsThePidOnTheSearchHost) {
  StartSite(200);
  RunLog log;
  // Run passes this pointer on to RunCollection. The log must therefore live until Run returns.
  runLog = &log;
  ASSERT_EQ(Run(Pages(1)), RunOutcome::Finished);
  const std::vector<ItemRow> rows = sink.Rows();
  // Depends on the sample data having at least one item with a placeholder instead of a code among
  // the first 40; the assertion below reports it if that changes.
  const auto fallback =
      std::find_if(rows.begin(), rows.end(), [](const ItemRow& row) { return LinkKindOf(row) == LinkKind::Search; });
  ASSERT_NE(fallback, rows.end()) << "the first page has an item without a promotion code";
  // Follows the link as a visitor would, with a real request. The site prints the pid and the
  // title it received, which proves the encoding survives the round trip.
  const std::string page = AsUtf8(fetcher.FetchPage(fallback->cells[ItemField::PromotionLink]));
  EXPECT_NE(page.find("推广位：" + std::string(kPid)), std::string::npos) << page;
  EXPECT_NE(page.find(AsUtf8(fallback->cells[ItemField::Title])), std::string::npos) << page;
  // The log names the item of each search link by its title.
  const std::vector<RunLogEntry> entries = log.Entries();
  EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [&](const RunLogEntry& e) {
    // The detail is GBK like the row's cells, so the two are compared without converting.
    return e.fallback == RunFallback::SearchLink && e.detail == fallback->cells[ItemField::Title];
  }));
}

TEST_F(CollectIntegrationTest, PauseAndResume) {
  StartSite(200);
  sink.onRow = [this](int n) {
    // Called from the run itself as it delivers the row, so the pause is in place before the next
    // block is looked at.
    if (n == 1) control.Pause();
  };
  // The run needs a thread of its own because a paused run blocks until Resume. Rows and requests
  // are read only after the worker is known to wait, when their numbers can no longer change.
  std::thread worker([this] { Run(Pages(1)); });
  ASSERT_TRUE(test::WaitUntil([this] { return control.IsWorkerWaiting(); }));
  EXPECT_EQ(sink.Rows().size(), 1u);
  // The result page and the first item's code: nothing while paused.
  EXPECT_EQ(sampleSite->RequestLog().size(), 2u);
  control.Resume();
  worker.join();
  EXPECT_EQ(sink.Rows().size(), 40u);
  EXPECT_EQ(sink.Events().back(), "finished");
}

TEST_F(CollectIntegrationTest, DispatchFetchesOnlyTheNeededPages) {
  struct Case {
    std::vector<ItemField> on;
    std::vector<std::string> perItem;  // path prefixes after the promotion code
  };
  // Location and ShopName are read from the shop page, SoldIn30Days from the item page. Two fields
  // cost two requests here because they come from different pages, and no chosen field costs none
  // beyond the promotion code.
  const Case cases[] = {
      {{ItemField::Location}, {"/spreader/adShopHotList.htm?oid="}},
      {{ItemField::SoldIn30Days, ItemField::ShopName}, {"/item.htm?id=", "/spreader/adShopHotList.htm?oid="}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    StartSite(3);
    FieldChoices choices;
    for (ItemField f : c.on) choices.Set(f, true);
    EXPECT_EQ(Run(Pages(1), choices), RunOutcome::Finished);
    const std::vector<ItemRow> rows = sink.Rows();
    // The same sink serves all three cases, and the count must be 3 after each run, not growing
    // from one to the next.
    ASSERT_EQ(rows.size(), 3u);
    // The shop page is asked for once per shop in a run: a later item of the
    // same shop reads it from memory.
    std::vector<std::string> expected;
    std::set<std::string> shopsSeen;
    for (const ItemRow& row : rows) {
      // insert tells whether the shop is new. For example, items of shops A, B, A in the second
      // case give code, item, shop; code, item, shop; code, item: 8 requests after the result
      // page.
      const bool newShop = shopsSeen.insert(row.cells[ItemField::ShopUrl]).second;
      expected.push_back("/spreader/gen_auction_code.htm?auction_id=");
      for (const std::string& prefix : c.perItem) {
        if (newShop || prefix.rfind("/spreader/adShopHotList.htm", 0) != 0) expected.push_back(prefix);
      }
    }
    const std::vector<std::string> log = sampleSite->RequestLog();
    // The first entry is the result page, hence the 1 here and the offset in the loop below. With
    // equal counts, comparing by position also checks the order.
    ASSERT_EQ(log.size(), 1 + expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
      EXPECT_EQ(log[1 + k].rfind(expected[k], 0), 0u) << log[1 + k] << " expected " << expected[k];
    }
  }
}

// Looks for ASCII letters only. The bytes of Chinese characters in UTF-8 are all 0x80 or above and
// cannot be mistaken for one.
bool HasLowercase(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char ch) { return ch >= 'a' && ch <= 'z'; });
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string out;
  // The comma goes before each part once there is text, so an empty list gives an empty string and
  // there is no comma at the end.
  for (const std::string& p : parts) out += (out.empty() ? "" : ",") + p;
  return out;
}

// Every field of the first items against the data the site made them from.
TEST_F(CollectIntegrationTest, EveryFieldMatchesTheSitesData) {
  StartSite(40);
  FieldChoices choices;
  choices.on.fill(true);
  ASSERT_EQ(Run(Pages(1), choices), RunOutcome::Finished);
  ASSERT_EQ(sink.Rows().size(), 40u);
  const std::string host = hosts.Get(HostKind::Affiliate);
  const std::string http = "http://" + host;
  const unsigned seed = sampleSite->Options().seed;
  for (const ItemRow& row : sink.Rows()) {
    const std::uint64_t id =
        std::stoull(row.cells[ItemField::ItemUrl].substr(row.cells[ItemField::ItemUrl].find('=') + 1));
    // The item is made again from the seed and the id, the way the site made it. The expected
    // values therefore do not depend on the pages that were parsed.
    const site::SampleItem item = site::MakeItem(seed, id);
    SCOPED_TRACE(id);
    // A UTF-8 copy of all cells, so the values can be compared with the sample data and read in a
    // failure message.
    const FieldCells cells = [&] {
      FieldCells utf8;
      for (ItemField f : AllFields()) utf8[f] = AsUtf8(row.cells[f]);
      return utf8;
    }();
    EXPECT_EQ(cells[ItemField::Title], item.title);
    EXPECT_EQ(cells[ItemField::PictureUrl], http + item.PicturePath());
    EXPECT_EQ(cells[ItemField::Price], item.Price() + " 元");
    EXPECT_EQ(cells[ItemField::SellerNick], item.shop.nick);
    EXPECT_EQ(cells[ItemField::Commission], item.Commission() + " 元");
    EXPECT_EQ(cells[ItemField::CommissionRate], item.Rate() + " %");
    EXPECT_EQ(cells[ItemField::PromotionCount], std::to_string(item.promotions) + " 件");
    EXPECT_EQ(cells[ItemField::CommissionPaid], item.Paid() + " 元");
    EXPECT_EQ(cells[ItemField::ItemUrl], http + item.ItemPath());
    EXPECT_EQ(cells[ItemField::ShopUrl], http + item.ShopPath());
    // An item whose code page holds a placeholder gets the search link. The UTF-8 title can be
    // encoded directly because Chinese characters pass through the encoding unchanged.
    if (item.codePlaceholder) {
      EXPECT_EQ(cells[ItemField::PromotionLink], http + "/search?q=" + EncodeQueryValue(item.title) + "&pid=" + kPid);
    } else {
      EXPECT_EQ(cells[ItemField::PromotionLink], http + "/click?e=" + std::to_string(id) + "&pid=" + kPid);
    }
    EXPECT_EQ(cells[ItemField::SoldIn30Days], item.hasVolume ? std::to_string(item.volume) + " 件" : "");
    EXPECT_EQ(cells[ItemField::ItemType], item.hasType ? item.type : "全新");
    std::vector<std::string> services;
    // The shop's own guarantee takes precedence: with shopEnsure set just one name is expected,
    // even for a mall shop, and the pair applies only to mall shops without it.
    if (item.shopEnsure) {
      services.push_back("消费者保障");
    } else if (item.shop.mall) {
      services = {"消费者保障", "七天退换"};
    }
    for (const std::string& s : item.specialServices) {
      // Special services containing a lowercase ASCII letter are left out, and so is the return
      // service, which would otherwise appear twice for a mall shop.
      if (!HasLowercase(s) && s != "七天退换") services.push_back(s);
    }
    EXPECT_EQ(cells[ItemField::OtherServices], Joined(services));
    EXPECT_EQ(cells[ItemField::Description], site::DescriptionHtml(item, host));
    std::vector<std::string> attributes;
    for (std::string a : item.attributes) {
      // Removes each 6-character "&nbsp;" and searches again from the start until none is left.
      // The attribute is a copy because it is changed here.
      for (std::size_t at = a.find("&nbsp;"); at != std::string::npos; at = a.find("&nbsp;")) a.erase(at, 6);
      attributes.push_back(a);
    }
    EXPECT_EQ(cells[ItemField::Properties], Joined(attributes));
    EXPECT_EQ(cells[ItemField::PaymentMethods], Joined(item.payMethods));
    std::vector<std::string> scores;
    for (const site::SampleScore& s : item.scores) {
      scores.push_back(s.name + ":[" + s.score + " " + s.comparison + "同行:" + s.difference + "]");
    }
    EXPECT_EQ(cells[ItemField::ShopRating], Joined(scores));
    // The head is built from the GBK title and then converted, while the review rows are appended
    // in UTF-8.
    std::string reviews = AsUtf8(ReviewTableHead(row.cells[ItemField::Title]));
    for (const site::SampleReview& r : item.reviews) {
      reviews += "<tr><td>" + r.content + "<br/><span class=\"date\">[" + r.date +
                 "]</span></td><td><a target=\"_blank\" href=\"" + http + r.userLinkPath + "\">" + r.nick +
                 "</a><a href=\"" + http + r.userRateLinkPath + "\"target=\"_blank\">";
      // The picture and the closing tag after it are expected only for a level other than 0.
      if (r.level != 0) reviews += "<img src=\"" + http + "/newrank/" + r.ratePic + "\"></a>";
      reviews += "</td></tr>";
    }
    EXPECT_EQ(cells[ItemField::ReviewDetails], reviews + "</table>");
    // A mall shop counts as 100.00 % whatever its page says. For other shops the rate is shown if
    // the item has one, and the cell is empty if not.
    EXPECT_EQ(cells[ItemField::PositiveRate], item.shop.mall     ? "100.00 %"
                                              : item.hasGoodRate ? item.goodRate + " %"
                                                                 : "");
    EXPECT_EQ(cells[ItemField::ShopCredit], item.shop.mall ? http + "/sys/common/icon/trade/order_mall.png"
                                                           : http + "/newrank/" + item.shop.RankIconName());
    EXPECT_EQ(cells[ItemField::Location], item.shop.LocationText());
    EXPECT_EQ(cells[ItemField::ShopName], item.shop.name);
    std::string shopLink = site::ShopPromotionLink(item.shop, host, seed);
    // The site writes its own pid into the link and the collector must put the user's in its
    // place. That pid has to occur in the link, since replace throws when find gives npos.
    shopLink.replace(shopLink.find(site::SitePid(seed)), site::SitePid(seed).size(), kPid);
    EXPECT_EQ(cells[ItemField::ShopPromotionLink], shopLink);
  }
}

}  // namespace
}  // namespace quellix
