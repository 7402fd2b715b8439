// Collections over the sample site's gateway: each sign method, paging, the
// fault switches, GET and POST, and the same items as the page source.

#include <gtest/gtest.h>
#include <httplib.h>

#include "ApiTestSupport.h"
#include "core/api/ApiSearch.h"
#include "core/collect/SearchQuery.h"
#include "core/fetch/HttpFetcher.h"
#include "samplesite/SampleSite.h"

namespace quellix::api {
namespace {

using samplesite::SampleSite;
using samplesite::SampleSiteOptions;
using test::Cell;
using test::RecordingSink;

// What one collection leaves behind: how it ended, the rows and events that reached the sink, and
// the notices given along the way, in order.
struct GatewayRun {
  ApiRunResult result;
  RecordingSink sink;
  std::vector<std::string> notices;
};

// Builds a setup that the sample gateway accepts. The site must already be started, because its
// address goes into the gateway URL here. Tests change single fields of the result to provoke a
// refusal or to add filters.
ApiSearchSetup SetupFor(const SampleSite& site, int pages, SignMethod sign, std::string_view method) {
  ApiSearchSetup setup;
  setup.conditions = DefaultConditions();
  setup.conditions.pid = "mm_1_2_3";
  // The condition stores an index counted from 0, so pages must be at least 1. A page stands for
  // 40 items: 1 page asks for 40, 5 pages for 200.
  setup.conditions.pageSizeIndex = pages - 1;
  setup.columns = StartColumns();
  setup.credentials.gateway = "http://" + site.HostPort() + "/router/rest";
  setup.credentials.appKey = samplesite::kDemoAppKey;
  setup.credentials.secret = samplesite::kDemoAppSecret;
  setup.credentials.signMethod = sign;
  setup.method = std::string(method);
  // Keeps the tests that provoke retries short.
  setup.options.firstRetryPause = std::chrono::milliseconds(10);
  return setup;
}

// Each run gets its own flags, control and fetcher, so nothing carries over from an earlier one.
// The lambdas hold references to locals, which is sound because RunApiCollection is done with them
// before this function returns.
GatewayRun Collect(const ApiSearchSetup& setup) {
  GatewayRun run;
  StopFlags flags;
  RunControl control(flags);
  control.ResetForRun();
  HttpFetcher fetcher(flags);
  run.result = RunApiCollection(
      setup, [&fetcher](const std::string& url) { return fetcher.Fetch(url); }, run.sink, control,
      [&run](const std::string& text) { run.notices.push_back(text); });
  return run;
}

// The site's log holds requests for other paths too, so only targets that begin with the gateway
// path are kept, in their logged order.
std::vector<std::string> GatewayRequests(const SampleSite& site) {
  std::vector<std::string> out;
  for (const std::string& target : site.RequestLog()) {
    if (target.rfind("/router/rest", 0) == 0) out.push_back(target);
  }
  return out;
}

TEST(ApiGateway, EverySignMethodAndBothSearchMethodsCollect) {
  SampleSite site;
  ASSERT_TRUE(site.Start());
  // All six combinations run against the same site. The gateway checks the signature itself, so a
  // full page of 40 rows shows that both sides calculate it alike.
  for (SignMethod sign : {SignMethod::Md5, SignMethod::Hmac, SignMethod::HmacSha256}) {
    for (std::string_view method : {kUpgradeMethod, kOlderMethod}) {
      const GatewayRun run = Collect(SetupFor(site, 1, sign, method));
      EXPECT_EQ(run.result.stop, ApiStop::None) << SignMethodName(sign) << " " << method << ": " << run.result.message;
      EXPECT_EQ(run.sink.rows.size(), 40u) << SignMethodName(sign) << " " << method;
    }
  }
  // A wrong secret is refused by the gateway with code 25.
  ApiSearchSetup wrong = SetupFor(site, 1, SignMethod::Hmac, kUpgradeMethod);
  // Only the secret changes while the app key stays known, so the refusal concerns the signature.
  wrong.credentials.secret = "not-the-secret";
  const GatewayRun refused = Collect(wrong);
  EXPECT_EQ(refused.result.stop, ApiStop::Refused);
  EXPECT_EQ(refused.result.platform.code, "25");
  EXPECT_TRUE(refused.sink.rows.empty());
}

// Collects the same conditions once through the gateway and once through the search pages, then
// compares the rows in order. The order counts too: equal items in different places would fail.
TEST(ApiGateway, BothSourcesGiveTheSameItems) {
  SampleSite site;
  ASSERT_TRUE(site.Start());
  const GatewayRun api = Collect(SetupFor(site, 1, SignMethod::Md5, kOlderMethod));
  ASSERT_EQ(api.sink.rows.size(), 40u) << api.result.message;

  Conditions conditions = DefaultConditions();
  conditions.pid = "mm_1_2_3";
  Hosts hosts;
  hosts.SetAll(site.HostPort());
  const SearchQuery query = BuildSearchQuery(conditions);
  const CollectionSetup pageSetup = MakeCollectionSetup(conditions, query.query, StartColumns(), hosts);
  StopFlags flags;
  RunControl control(flags);
  control.ResetForRun();
  HttpFetcher fetcher(flags);
  test::RecordingSink pages;
  RunCollection(pageSetup, fetcher, pages, control);
  ASSERT_EQ(pages.rows.size(), 40u);
  for (std::size_t i = 0; i < 40; ++i) {
    // Runs through the enum from Title to ItemUrl, both included. A field added between these two
    // joins the comparison by itself; fields after ItemUrl are not compared.
    for (ItemField f = ItemField::Title; f <= ItemField::ItemUrl; f = Next(f)) {
      EXPECT_EQ(Cell(api.sink.rows[i], f), Cell(pages.rows[i], f)) << "row " << i << " field " << f;
    }
  }
}

TEST(ApiGateway, PagesAHundredAtATimeAndHonoursFilters) {
  SampleSiteOptions options;
  // Five pages ask for 200 items but the site has only 150: the first call brings 100 and the
  // second the remaining 50.
  options.items = 150;
  SampleSite site(options);
  ASSERT_TRUE(site.Start());
  const GatewayRun run = Collect(SetupFor(site, 5, SignMethod::Md5, kUpgradeMethod));
  EXPECT_EQ(run.result.stop, ApiStop::None) << run.result.message;
  EXPECT_EQ(run.sink.rows.size(), 150u);
  const std::vector<std::string> requests = GatewayRequests(site);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[0].find("page_no=1&page_size=100"), std::string::npos);
  EXPECT_NE(requests[1].find("page_no=2&page_size=100"), std::string::npos);
  // The start event announces the number asked for, not the number found.
  EXPECT_EQ(run.sink.events.front(), "started 200");

  ApiSearchSetup cheap = SetupFor(site, 2, SignMethod::Md5, kUpgradeMethod);
  cheap.conditions.sortIndex = 6;  // price, low to high
  cheap.conditions.minPrice = "0";
  cheap.conditions.maxPrice = "50";
  const GatewayRun filtered = Collect(cheap);
  ASSERT_FALSE(filtered.sink.rows.empty()) << filtered.result.message;
  long long last = 0;
  for (const ItemRow& row : filtered.sink.rows) {
    // The cell reads like "19.90 元". It is cut at the space because Hundredths refuses text with a
    // unit.
    const auto price = Hundredths(Cell(row, ItemField::Price).substr(0, Cell(row, ItemField::Price).find(' ')));
    ASSERT_TRUE(price);
    EXPECT_LE(*price, 5000);
    // Equal prices may follow each other, so the order is checked as not falling. last starts at
    // 0, the lowest price possible.
    EXPECT_GE(*price, last);
    last = *price;
  }
}

// Each row switches on one fault and gives the stop reason, the rows that survive and words the
// user must see. The lambdas capture nothing, which is what lets them convert to the plain
// function pointer set.
TEST(ApiGateway, FaultSwitches) {
  struct Case {
    const char* name;
    void (*set)(SampleSiteOptions&);
    int pages;
    ApiStop stop;
    std::size_t rows;
    const char* words;
    std::string_view method;
  };
  // The ban hits the second call, so the 100 rows of the first are kept, and 3600 seconds is too
  // long to wait out. With ispEveryNth at 1 each call fails, so retrying cannot help.
  const Case cases[] = {
      {"ban after one call",
       [](SampleSiteOptions& o) {
         o.gateway.limitAfter = 1;
         o.gateway.banSeconds = 3600;
       },
       5, ApiStop::RateLimited, 100, "限制还要持续 3600 秒", kUpgradeMethod},
      {"permission refused", [](SampleSiteOptions& o) { o.gateway.noPermission = true; }, 1, ApiStop::Refused, 0,
       "添加淘宝客 API 权限包", kUpgradeMethod},
      {"numeric ids refused", [](SampleSiteOptions& o) { o.gateway.numericIdRefused = true; }, 1, ApiStop::Refused, 0,
       "新的商品 ID", kOlderMethod},
      {"bad json", [](SampleSiteOptions& o) { o.gateway.badJson = true; }, 1, ApiStop::BadAnswer, 0, "不是有效的 JSON",
       kUpgradeMethod},
      {"isp every call", [](SampleSiteOptions& o) { o.gateway.ispEveryNth = 1; }, 1, ApiStop::Fault, 0, "暂时出了故障",
       kUpgradeMethod},
      {"silent gateway",
       [](SampleSiteOptions& o) {
         o.faultPath = "/router/rest";
         o.silent = true;
       },
       1, ApiStop::NoAnswer, 0, "网关没有及时回答", kUpgradeMethod},
  };
  for (const Case& c : cases) {
    SampleSiteOptions options;
    c.set(options);
    // A new site per case, so that its switches and its count of calls start afresh.
    SampleSite site(options);
    ASSERT_TRUE(site.Start());
    ApiSearchSetup setup = SetupFor(site, c.pages, SignMethod::Md5, c.method);
    GatewayRun run;
    // A silent gateway shows only through a timeout, so this case needs a fetcher that gives up
    // after 300 ms, which Collect has no way to set.
    if (options.silent) {
      StopFlags flags;
      RunControl control(flags);
      control.ResetForRun();
      HttpFetcherOptions quick;
      quick.readTimeout = std::chrono::milliseconds(300);
      HttpFetcher fetcher(flags, quick);
      run.result = RunApiCollection(
          setup, [&fetcher](const std::string& url) { return fetcher.Fetch(url); }, run.sink, control);
    } else {
      run = Collect(setup);
    }
    EXPECT_EQ(run.result.stop, c.stop) << c.name << ": " << run.result.message;
    EXPECT_EQ(run.sink.rows.size(), c.rows) << c.name;
    // The message is GBK while the expected words are UTF-8, so it is converted before the search.
    // The secret is searched for in the unconverted message.
    const std::string message = Utf8FromGbk(run.result.message);
    EXPECT_NE(message.find(c.words), std::string::npos) << c.name << ": " << message;
    EXPECT_EQ(run.result.message.find(samplesite::kDemoAppSecret), std::string::npos);
    site.Stop();
  }
}

TEST(ApiGateway, PassingFaultsAndShortBansAreOutlasted) {
  SampleSiteOptions options;
  options.items = 200;
  // The first page passes, the request for the second fails and its retry passes as the third
  // call. Two pages thus take the 3 requests checked below.
  options.gateway.ispEveryNth = 2;  // every second call fails once
  SampleSite site(options);
  ASSERT_TRUE(site.Start());
  const GatewayRun run = Collect(SetupFor(site, 5, SignMethod::Md5, kUpgradeMethod));
  EXPECT_EQ(run.result.stop, ApiStop::None) << run.result.message;
  EXPECT_EQ(run.sink.rows.size(), 200u);
  EXPECT_EQ(GatewayRequests(site).size(), 3u);

  SampleSiteOptions banned;
  banned.items = 200;
  banned.gateway.limitAfter = 1;
  // Short enough for the run to wait until the ban ends and then fetch the second page, unlike the
  // 3600 seconds in the fault cases, which end the run.
  banned.gateway.banSeconds = 1;
  SampleSite slow(banned);
  ASSERT_TRUE(slow.Start());
  const GatewayRun waited = Collect(SetupFor(slow, 5, SignMethod::Md5, kUpgradeMethod));
  EXPECT_EQ(waited.result.stop, ApiStop::None) << waited.result.message;
  EXPECT_EQ(waited.sink.rows.size(), 200u);
}

// Signs the parameters with GatewayClient but sends them with a plain HTTP client, which allows a
// POST and a false clock.
TEST(ApiGateway, AnswersPostAndChecksTheTimestamp) {
  SampleSite site;
  ASSERT_TRUE(site.Start());
  ApiCredentials credentials;
  credentials.gateway = "http://" + site.HostPort() + "/router/rest";
  credentials.appKey = samplesite::kDemoAppKey;
  credentials.secret = samplesite::kDemoAppSecret;
  const ApiParams business = {{"adzone_id", "3"}, {"q", "包邮"}, {"page_size", "5"}};

  httplib::Client client("127.0.0.1", site.Port());
  // The empty second argument is the fetch function. It is not needed, as this client only signs
  // and sends nothing itself.
  const GatewayClient now(credentials, {});
  const auto post = client.Post("/router/rest", EncodeParams(now.SignedParams(std::string(kUpgradeMethod), business)),
                                "application/x-www-form-urlencoded;charset=utf-8");
  ASSERT_TRUE(post);
  const ApiAnswer answer = ReadSearchAnswer(post->body);
  ASSERT_EQ(answer.kind, AnswerKind::Items) << post->body.substr(0, 300);
  EXPECT_EQ(answer.items.size(), 5u);

  // The third argument replaces the clock. The signature is made over the old timestamp and so is
  // correct in itself, which leaves the age of 11 minutes as the reason for the refusal.
  const GatewayClient late(credentials, {}, [] { return std::chrono::system_clock::now() - std::chrono::minutes(11); });
  const auto old = client.Get("/router/rest?" + EncodeParams(late.SignedParams(std::string(kUpgradeMethod), business)));
  ASSERT_TRUE(old);
  const ApiAnswer refused = ReadSearchAnswer(old->body);
  ASSERT_EQ(refused.kind, AnswerKind::Error);
  EXPECT_EQ(refused.error.code, "31");
}

}  // namespace
}  // namespace quellix::api

namespace quellix::api {
namespace {

// Makes one password for a full address and then tries a relative one with the same client.
TEST(ApiGateway, SharePasswordForAPromotionLink) {
  samplesite::SampleSite site;
  ASSERT_TRUE(site.Start());
  StopFlags flags;
  HttpFetcher fetcher(flags);
  ApiCredentials credentials;
  credentials.gateway = "http://" + site.HostPort() + "/router/rest";
  credentials.appKey = samplesite::kDemoAppKey;
  credentials.secret = samplesite::kDemoAppSecret;
  credentials.signMethod = SignMethod::HmacSha256;
  GatewayClient client(credentials, [&fetcher](const std::string& url) { return fetcher.Fetch(url); });
  std::string error;
  const std::string password =
      CreateSharePassword(client, "http://" + site.HostPort() + "/click?e=520000000001&adzone=3", "包邮", &error);
  // The full-width sign takes several bytes, so the start is compared as a string and not as a
  // single character.
  EXPECT_EQ(password.rfind("￥", 0), 0u) << error;
  EXPECT_TRUE(error.empty());

  // A failure comes back as an empty password, with the platform's code and sub code in error for
  // the user to look up.
  EXPECT_EQ(CreateSharePassword(client, "item.htm?id=1", "x", &error), "");
  EXPECT_NE(error.find("code 15"), std::string::npos) << error;
  EXPECT_NE(error.find("20000"), std::string::npos) << error;
}

}  // namespace
}  // namespace quellix::api

namespace quellix::api {
namespace {

// The ban is the client's, not the search's: once an answer announces it, no
// share password is asked for until it ends, and the run says why they are
// missing.
TEST(ApiGateway, BanHoldsBackSharePasswords) {
  SampleSiteOptions options;
  options.gateway.limitAfter = 5;  // the search and four share passwords pass, the sixth call starts the ban
  options.gateway.banSeconds = 3600;
  SampleSite site(options);
  ASSERT_TRUE(site.Start());
  ApiSearchSetup setup = SetupFor(site, 1, SignMethod::Md5, kUpgradeMethod);
  FieldChoices choices;
  // Switching this column on costs one extra gateway call for each row, which is what uses up the
  // limit here.
  choices.Set(ItemField::SharePassword, true);
  setup.columns = ColumnsForChoices(choices);
  const GatewayRun run = Collect(setup);

  ASSERT_EQ(run.sink.rows.size(), 40u) << run.result.message;
  const std::vector<std::string> requests = GatewayRequests(site);
  // One search and five requests for passwords, the fifth of which gets the ban as its answer.
  // Without holding back, the 40 rows would lead to 41 requests.
  ASSERT_EQ(requests.size(), 6u);
  EXPECT_EQ(
      std::count_if(requests.begin(), requests.end(),
                    [](const std::string& r) { return r.find("method=taobao.tbk.tpwd.create") != std::string::npos; }),
      5);
  // Rows 0 to 3 have a password. Row 4 is the one whose request met the ban, and the rows after it
  // were not asked for, but all 40 rows are still delivered.
  for (std::size_t i = 0; i < run.sink.rows.size(); ++i) {
    EXPECT_EQ(Cell(run.sink.rows[i], ItemField::SharePassword).empty(), i >= 4) << "row " << i;
  }
  // A single notice covers all 36 missing passwords instead of one for each row.
  ASSERT_EQ(run.notices.size(), 1u);
  const std::string notice = Utf8FromGbk(run.notices[0]);
  EXPECT_NE(notice.find("限制还要持续 3600 秒"), std::string::npos) << notice;
  EXPECT_NE(notice.find("不再请求淘口令"), std::string::npos) << notice;
}

}  // namespace
}  // namespace quellix::api
