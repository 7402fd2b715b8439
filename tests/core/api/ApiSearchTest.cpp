/*
 * Runs the API search against canned gateway answers, from the plan for some conditions to the
 * message of a run that broke off. MakeSetup gives a usable setup, a test changes one part of it,
 * and RunWith drives a run with a fresh stop control and sink. CannedGateway serves one answer per
 * request and keeps the addresses, so a run is judged both by what it asked and by what it
 * reported. Messages and cells are GBK and are turned into UTF-8 before they are compared.
 */
#include "core/api/ApiSearch.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

#include "ApiTestSupport.h"
#include "core/text/Gbk.h"

namespace quellix::api {
namespace {

using test::Cell;
using test::RecordingSink;

// A text found nowhere else in a request or message, so searching for it shows whether the secret
// itself got out.
constexpr const char* kSecret = "s3cret-never-shown";

// n rows of the older method, ids from `first`; promotions i * 10.
std::string Rows(int first, int n) {
  std::string rows;
  // Covers first to first + n - 1, so Rows(101, 100) gives items 101 to 200. With n = 0 the list
  // stays empty, which is a valid answer that found nothing.
  for (int i = first; i < first + n; ++i) {
    if (!rows.empty()) rows += ",";
    rows += R"({"num_iid":)" + std::to_string(i) + R"(,"title":"item )" + std::to_string(i) +
            R"(","zk_final_price":"10.00","commission_rate":"500","tk_total_sales":")" + std::to_string(i * 10) +
            R"(","url":"//s.click/)" + std::to_string(i) + R"("})";
  }
  return R"({"tbk_dg_material_optional_response":{"result_list":{"map_data":[)" + rows + "]}}}";
}

// The code goes in as a bare JSON number, the other values as strings. They are inserted
// unescaped, so a quote or backslash in them would break the JSON. An empty subCode still writes
// the key, with an empty string.
std::string ErrorBody(const std::string& code, const std::string& subCode, const std::string& subMsg) {
  return R"({"error_response":{"code":)" + code + R"(,"msg":"platform says no","sub_code":")" + subCode +
         R"(","sub_msg":")" + subMsg + R"("}})";
}

FetchResult Body(std::string body) {
  FetchResult result;
  // Error bodies also go out with status 200, so a run can tell a refusal only from the body.
  result.status = 200;
  result.body = std::move(body);
  return result;
}

// Hands out canned answers in order and keeps the addresses asked for.
struct CannedGateway {
  std::deque<FetchResult> answers;
  std::vector<std::string> urls;

  // The returned function keeps a pointer to this gateway, so the gateway must outlive it and stay
  // where it is.
  ApiTransport Transport() {
    return [this](const std::string& url) {
      // Noted before the queue is looked at, so requests beyond the canned answers are counted
      // too.
      urls.push_back(url);
      // An empty queue gives a valid page without rows instead of an error. A run that asks too
      // often is therefore noticed by the size of urls.
      if (answers.empty()) return Body(Rows(0, 0));
      FetchResult next = answers.front();
      answers.pop_front();
      return next;
    };
  }
};

ApiSearchSetup MakeSetup(int pages) {
  ApiSearchSetup setup;
  setup.conditions = DefaultConditions();
  setup.conditions.pid = "mm_1_2_3";
  // The index counts from 0 and a page stands for 40 rows: MakeSetup(3) sets index 2 and wants 120
  // rows.
  setup.conditions.pageSizeIndex = pages - 1;
  setup.columns = StartColumns();
  setup.credentials.gateway = "https://gw.example/router/rest";
  setup.credentials.appKey = "12345678";
  setup.credentials.secret = kSecret;
  setup.method = std::string(kOlderMethod);
  // Keeps the tests that go through several retries fast.
  setup.options.firstRetryPause = std::chrono::milliseconds(1);
  return setup;
}

struct RunRecord {
  ApiRunResult result;
  RecordingSink sink;
  std::string message;               // result.message in UTF-8
  std::vector<std::string> notices;  // in UTF-8
};

// The gateway is taken by reference because the tests read its urls after the run.
RunRecord RunWith(const ApiSearchSetup& setup, CannedGateway& gateway) {
  RunRecord run;
  StopFlags flags;
  RunControl control(flags);
  control.ResetForRun();
  run.result = RunApiCollection(setup, gateway.Transport(), run.sink, control,
                                [&run](const std::string& text) { run.notices.push_back(Utf8FromGbk(text)); });
  run.message = Utf8FromGbk(run.result.message);
  return run;
}

TEST(ApiSearch, ConditionsBecomeParametersFiltersOrOneWarning) {
  Conditions c = DefaultConditions();
  c.keyword = Gbk(" 连衣裙 ");
  c.categoryIndex = 1;  // 女装/女士精品
  c.sortIndex = 3;      // 按佣金比率高到低
  // Rates are sent in hundredths of a percent: 5 becomes 500 and 12.34 becomes 1234. Prices get
  // two decimals, so 99.5 becomes 99.50. The spaces around the keyword are dropped.
  c.minCommissionRate = "5";
  c.maxCommissionRate = "12.34";
  c.minPrice = "10";
  c.maxPrice = "99.5";
  // The promotion range has no request parameter in the plan. It ends up in the filter, which is
  // applied to the rows after they arrive.
  c.minPromotion = "100";
  c.maxPromotion = "500";
  c.locationIndex = 2;  // 江浙沪
  c.mall = c.cash = c.overseas = true;
  c.sevenDays = c.vip = true;
  c.minCreditIndex = 9;
  const SearchPlan plan = PlanSearch(c, "6708");
  const ApiParams expected = {{"q", "连衣裙"},         {"cat", "16"},
                              {"sort", "tk_rate_des"}, {"start_tk_rate", "500"},
                              {"end_tk_rate", "1234"}, {"start_price", "10.00"},
                              {"end_price", "99.50"},  {"itemloc", "江苏,浙江,上海"},
                              {"is_tmall", "true"},    {"is_overseas", "true"},
                              {"has_coupon", "true"},  {"material_id", "6708"}};
  EXPECT_EQ(plan.params, expected);
  EXPECT_EQ(plan.filter.minVolume, 100);
  EXPECT_EQ(plan.filter.maxVolume, 500);
  // The upper price is sent as end_price and also kept in the filter, there in hundredths: 99.50
  // is 9950.
  EXPECT_EQ(plan.filter.maxPrice, 9950);
  // The credit range makes one entry although only its lower bound is set; the other two come from
  // sevenDays and vip.
  ASSERT_EQ(plan.notApplied.size(), 3u);
  EXPECT_EQ(plan.notApplied[0], "卖家信用范围（最低信用/最高信用）");
  EXPECT_EQ(plan.notApplied[1], "7天退换");
  EXPECT_EQ(plan.notApplied[2], "V I P");

  // A first start: the page source's "q=包邮", nothing left out.
  const SearchPlan first = PlanSearch(DefaultConditions(), "");
  // An empty material id adds no parameter at all, rather than one with an empty value.
  EXPECT_EQ(first.params, (ApiParams{{"q", "包邮"}}));
  EXPECT_TRUE(first.notApplied.empty());
}

TEST(ApiSearch, ARequestIsThePlanWithAdZonePageAndPageSize) {
  const SearchPlan plan = PlanSearch(DefaultConditions(), "6708");
  const ApiParams params = SearchRequestParams(plan, "34567890", 3, 100);
  const ApiParams expected = {
      {"q", "包邮"}, {"material_id", "6708"}, {"adzone_id", "34567890"}, {"page_no", "3"}, {"page_size", "100"}};
  EXPECT_EQ(params, expected);
  // The plan is the same for every page: only the three request parameters are added.
  EXPECT_EQ(plan.params, (ApiParams{{"q", "包邮"}, {"material_id", "6708"}}));
}

TEST(ApiSearch, TheSetupTakesTheSectionsSettingsGatewayAndSecret) {
  OpenPlatformSettings settings;
  settings.method = std::string(kOlderMethod);
  settings.signMethod = SignMethod::HmacSha256;
  settings.materialId = "6708";
  settings.appKey = "12345678";
  Conditions conditions = DefaultConditions();
  conditions.pid = "mm_1_2_3";
  const std::vector<ColumnHeader> columns = ColumnsForChoices(FieldChoices{});
  const ApiSearchSetup setup = MakeSearchSetup(settings, conditions, columns, "http://127.0.0.1:9/router", kSecret);
  EXPECT_EQ(setup.conditions.pid, "mm_1_2_3");
  EXPECT_EQ(setup.columns.size(), columns.size());
  EXPECT_EQ(setup.credentials.gateway, "http://127.0.0.1:9/router");
  EXPECT_EQ(setup.credentials.appKey, "12345678");
  EXPECT_EQ(setup.credentials.secret, kSecret);
  EXPECT_EQ(setup.credentials.signMethod, SignMethod::HmacSha256);
  EXPECT_EQ(setup.method, kOlderMethod);
  EXPECT_EQ(setup.materialId, "6708");
  std::string error;
  // A plain http gateway on the loopback address passes the check, while the ftp one further down
  // is refused.
  EXPECT_TRUE(CheckApiSetup(setup, &error)) << error;
}

// The total is pages * 40, the page size is the total but at most 100, and the requests are the
// total divided by the page size, rounded up. Three pages give 120 rows, so two requests of 100;
// five give 200, which is exactly two with no extra request.
TEST(ApiSearch, PagesOfFortyAskedAHundredAtATime) {
  struct Case {
    int pages, total, pageSize, requests;
  };
  for (const Case& c :
       {Case{1, 40, 40, 1}, Case{2, 80, 80, 1}, Case{3, 120, 100, 2}, Case{5, 200, 100, 2}, Case{100, 4000, 100, 40}}) {
    const Paging paging = PlanPaging(c.pages);
    EXPECT_EQ(paging.total, c.total) << c.pages;
    EXPECT_EQ(paging.pageSize, c.pageSize) << c.pages;
    EXPECT_EQ(paging.requests, c.requests) << c.pages;
  }
}

TEST(ApiSearch, RunPagesThroughTheGatewayAndStopsAtTheWantedCount) {
  CannedGateway gateway;
  // The two answers hold 200 rows but only 120 are wanted, so items 121 to 200 must not reach the
  // sink.
  gateway.answers = {Body(Rows(1, 100)), Body(Rows(101, 100))};
  const RunRecord run = RunWith(MakeSetup(3), gateway);
  EXPECT_EQ(run.result.stop, ApiStop::None) << run.result.message;
  EXPECT_TRUE(run.result.message.empty());
  EXPECT_EQ(run.sink.rows.size(), 120u);
  EXPECT_EQ(run.sink.events, (std::vector<std::string>{"started 120", "finished"}));
  // One progress report for each row, not one for each answer.
  EXPECT_EQ(run.sink.steps, 120);
  EXPECT_EQ(run.sink.counter, 120);
  EXPECT_EQ(run.sink.last.done, 120);
  EXPECT_EQ(run.sink.last.total, 120);
  ASSERT_EQ(gateway.urls.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string& url = gateway.urls[i];
    // Searching backwards from position 0 can only match at the start, so this checks the prefix.
    EXPECT_EQ(url.rfind("https://gw.example/router/rest?", 0), 0u);
    // page_no counts from 1, and the second request still asks for 100 although only 20 rows are
    // needed. A smaller size there would shift where page 2 begins.
    EXPECT_NE(url.find("&page_no=" + std::to_string(i + 1) + "&page_size=100&"), std::string::npos) << url;
    // The ad zone is the last part of the PID: mm_1_2_3 gives 3.
    EXPECT_NE(url.find("adzone_id=3"), std::string::npos);
    EXPECT_NE(url.find("method=taobao.tbk.dg.material.optional&"), std::string::npos);
    EXPECT_NE(url.find("&sign="), std::string::npos);
    // The address carries the signature made with the secret, but not the secret.
    EXPECT_EQ(url.find(kSecret), std::string::npos);
  }
  EXPECT_EQ(Cell(run.sink.rows[119], ItemField::Title), "item 120");
  // The answer's link has no scheme, "//s.click/1", and the run puts https: in front.
  EXPECT_EQ(Cell(run.sink.rows[0], ItemField::PromotionLink), "https://s.click/1");
}

TEST(ApiSearch, AShortPageEndsTheRunAndTheFilterDropsRows) {
  CannedGateway gateway;
  // The plan asks for 80 rows in one page and gets 30. Both promotion bounds are inclusive, so the
  // filter keeps 50, 60, 70, 80, 90 and 100, the six items 5 to 10.
  gateway.answers = {Body(Rows(1, 30))};  // promotions 10 .. 300
  ApiSearchSetup setup = MakeSetup(2);
  setup.conditions.minPromotion = "50";
  setup.conditions.maxPromotion = "100";
  setup.conditions.sevenDays = true;
  const RunRecord run = RunWith(setup, gateway);
  EXPECT_EQ(gateway.urls.size(), 1u);
  ASSERT_EQ(run.sink.rows.size(), 6u);  // items 5 .. 10
  EXPECT_EQ(Cell(run.sink.rows[0], ItemField::PromotionCount), "50 件");
  // A condition the API can't search by gives a notice and doesn't hold up the run.
  ASSERT_EQ(run.notices.size(), 1u);
  EXPECT_NE(run.notices[0].find("7天退换"), std::string::npos);
}

TEST(ApiSearch, TheStartWarningIsChineseAndNotRepeatedOnceShown) {
  ApiSearchSetup setup = MakeSetup(1);
  setup.conditions.sevenDays = true;
  FieldChoices choices;
  choices.Set(ItemField::ShopRating, true);  // not in the API's answers
  choices.Set(ItemField::Location, true);    // in them
  setup.columns = ColumnsForChoices(choices);
  const std::string warning = Utf8FromGbk(StartWarning(setup));
  // Location has a value in the answers, so only the shop rating column is named in the warning.
  ASSERT_EQ(FieldsWithoutApiValue(setup.columns).size(), 1u);
  EXPECT_EQ(warning,
            "开放平台 API 不能按这些条件搜索，本次采集不使用它们：7天退换。\n"
            "开放平台的回答里没有这些数据，这些列将是空的：" +
                FieldsWithoutApiValue(setup.columns)[0] + "。");

  // The flag silences the notice only; the same 30 rows are listed either way.
  for (const bool shown : {false, true}) {
    setup.startWarningShown = shown;
    CannedGateway gateway;
    gateway.answers = {Body(Rows(1, 30))};
    const RunRecord run = RunWith(setup, gateway);
    EXPECT_EQ(run.notices, shown ? std::vector<std::string>{} : std::vector<std::string>{warning}) << shown;
    EXPECT_EQ(run.sink.rows.size(), 30u);
  }
}

TEST(ApiSearch, AConnectionTestTellsWhatTheGatewaySaid) {
  GatewayReply silent;
  // The result keeps its defaults here, so the outcome rests on the problem text.
  silent.problem = "网关没有及时回答";
  struct Case {
    const char* name;
    GatewayReply reply;
    bool ok;
    std::vector<std::string> words;
  };
  // An empty result still counts as a working connection, since the gateway accepted the request.
  // A refusal shows the platform's code, message and sub-message on one line, after the
  // explanation in Chinese.
  const Case cases[] = {
      {"items", GatewayReply{Body(Rows(1, 1)), ""}, true, {"连接成功", "找到了商品"}},
      {"no items", GatewayReply{Body(Rows(1, 0)), ""}, true, {"连接成功", "没有找到商品"}},
      {"refused",
       GatewayReply{Body(ErrorBody("25", "", "bad sign")), ""},
       false,
       {"连接失败", "签名被拒绝", "code 25 platform says no (bad sign)"}},
      {"no answer", silent, false, {"连接失败：网关没有回答", "详情：网关没有及时回答"}},
      {"web page",
       GatewayReply{Body("<html><body>Bad Gateway</body></html>"), ""},
       false,
       {"连接失败：网关的回答无法读取"}},
  };
  for (const Case& c : cases) {
    const ConnectionTest tested = ConnectionTestOf(c.reply, std::string(kOlderMethod));
    const std::string text = Utf8FromGbk(tested.text);
    EXPECT_EQ(tested.ok, c.ok) << c.name;
    for (const std::string& words : c.words) EXPECT_NE(text.find(words), std::string::npos) << c.name << ": " << text;
  }
}

TEST(ApiSearch, BansAreWaitedOutWhenShortAndStopTheRunWhenLong) {
  CannedGateway shortBan;
  // A ban of 0 seconds is over at once, so the run asks again and the second answer fills the 40
  // rows.
  shortBan.answers = {
      Body(ErrorBody("7", "accesscontrol.limited-by-app-access-count", "This ban will last for 0 more seconds")),
      Body(Rows(1, 40))};
  const RunRecord waited = RunWith(MakeSetup(1), shortBan);
  EXPECT_EQ(waited.result.stop, ApiStop::None) << waited.result.message;
  EXPECT_EQ(waited.sink.rows.size(), 40u);
  EXPECT_EQ(shortBan.urls.size(), 2u);

  CannedGateway longBan;
  // 31062 seconds are 8 hours and 2262 seconds, or 37.7 minutes, which the message rounds to 38.
  // The run wanted 200 rows but gives up at this answer, without a third request.
  longBan.answers = {Body(Rows(1, 100)), Body(ErrorBody("7", "accesscontrol.limited-by-app-access-count",
                                                        "This ban will last for 31062 more seconds"))};
  const RunRecord stopped = RunWith(MakeSetup(5), longBan);
  EXPECT_EQ(stopped.result.stop, ApiStop::RateLimited);
  EXPECT_TRUE(stopped.result.Refused());
  EXPECT_EQ(longBan.urls.size(), 2u);
  EXPECT_EQ(stopped.sink.rows.size(), 100u);  // kept
  // With rows already listed, a run cut short by a ban still ends as finished for the sink; the
  // reason is told in the result.
  EXPECT_EQ(stopped.sink.events.back(), "finished");
  EXPECT_EQ(stopped.result.platform.code, "7");
  for (const char* words : {"31062 秒", "约 8 小时 38 分", "之前采集到的 100 条数据已保留", "请过一会儿再采集"}) {
    EXPECT_NE(stopped.message.find(words), std::string::npos) << stopped.message;
  }
}

TEST(ApiSearch, PassingFaultsAreRetriedWithGrowingPauses) {
  const FetchResult fault = Body(ErrorBody("15", "isp.remote-service-timeout", "busy"));
  CannedGateway passes;
  passes.answers = {fault, fault, Body(Rows(1, 40))};
  const RunRecord recovered = RunWith(MakeSetup(1), passes);
  EXPECT_EQ(recovered.result.stop, ApiStop::None);
  EXPECT_EQ(recovered.sink.rows.size(), 40u);
  EXPECT_EQ(passes.urls.size(), 3u);

  CannedGateway stays;
  // One fault more than the run will ask for, so the end comes from the retry limit and not from
  // an empty queue.
  stays.answers = {fault, fault, fault, fault, fault};
  const RunRecord failed = RunWith(MakeSetup(1), stays);
  EXPECT_EQ(failed.result.stop, ApiStop::Fault);
  EXPECT_FALSE(failed.result.Refused());
  EXPECT_EQ(stays.urls.size(), 4u);  // the first try and three more
  EXPECT_NE(failed.message.find("请过几分钟再试"), std::string::npos) << failed.message;
  // No answer brought a row, so the sink hears "no data" instead of "finished".
  EXPECT_EQ(failed.sink.events.back(), "no data");
}

TEST(ApiSearch, RefusalsStopAtOnceNamingWhatTheUserCanDo) {
  struct Case {
    const char* code;
    const char* subCode;
    const char* advice;
  };
  // Code 15 alone doesn't settle the case, the sub-code does: -4003 asks for the other method and
  // 2 for a look at the PID, while isp.remote-service-timeout in the test above is retried.
  for (const Case& c : {Case{"11", "isv.permission-api-package-limit", "开放平台控制台"},
                        Case{"50", "isv.permission-denied", "没有调用 taobao.tbk.dg.material.optional 的权限"},
                        Case{"25", "", "请检查 App Secret"}, Case{"29", "", "检查 App Key"},
                        Case{"15", "-4003", "请把接口改为 taobao.tbk.dg.material.optional.upgrade"},
                        Case{"31", "", "时钟"}, Case{"15", "2", "请检查 PID"}}) {
    CannedGateway gateway;
    gateway.answers = {Body(Rows(1, 100)), Body(ErrorBody(c.code, c.subCode, "details"))};
    const RunRecord run = RunWith(MakeSetup(3), gateway);
    EXPECT_EQ(run.result.stop, ApiStop::Refused) << c.code;
    EXPECT_TRUE(run.result.Refused());
    // One good answer and one refusal: a refused request is not sent again.
    EXPECT_EQ(gateway.urls.size(), 2u) << c.code;
    EXPECT_EQ(run.sink.rows.size(), 100u);
    EXPECT_EQ(run.result.platform.code, c.code);
    EXPECT_NE(run.message.find(std::string("code ") + c.code + " platform says no"), std::string::npos) << run.message;
    EXPECT_NE(run.message.find(c.advice), std::string::npos) << run.message;
    // The raw GBK message can be searched directly, as ASCII text has the same bytes in GBK.
    EXPECT_EQ(run.result.message.find(kSecret), std::string::npos);
  }
}

TEST(ApiSearch, BadAnswersAndSilenceKeepTheRowsSoFar) {
  FetchResult timedOut;
  timedOut.error = FetchError::TimedOut;
  FetchResult serverError = Body("<html>oops</html>");
  // The body is a web page too, but the status decides first: this counts as no answer, while a
  // page sent with status 200 is a bad answer.
  serverError.status = 502;
  struct Case {
    FetchResult second;
    ApiStop stop;
    const char* words;
  };
  for (const Case& c :
       {Case{Body("<html><body>Bad Gateway</body></html>"), ApiStop::BadAnswer, "是一个网页"},
        Case{Body(R"({"tbk_dg_material_optional_response":{"result_li)"), ApiStop::BadAnswer, "不是有效的 JSON"},
        Case{timedOut, ApiStop::NoAnswer, "网关没有及时回答"}, Case{serverError, ApiStop::NoAnswer, "HTTP 状态 502"}}) {
    CannedGateway gateway;
    // The queue is empty after the second answer, so a repeated request would get a valid empty
    // page instead of the same fault.
    gateway.answers = {Body(Rows(1, 100)), c.second};
    const RunRecord run = RunWith(MakeSetup(3), gateway);
    EXPECT_EQ(run.result.stop, c.stop) << c.words;
    EXPECT_FALSE(run.result.Refused());
    EXPECT_EQ(run.sink.rows.size(), 100u);
    EXPECT_NE(run.message.find(c.words), std::string::npos) << run.message;
    EXPECT_NE(run.message.find("之前采集到的 100 条数据已保留"), std::string::npos) << run.message;
  }
}

// A transport that throws is a programming error, not an answer of the
// gateway: the run fails with its text, the rows before it kept.
TEST(ApiSearch, AnExceptionFailsTheRunWithTheRowsSoFar) {
  CannedGateway gateway;
  gateway.answers = {Body(Rows(1, 100))};
  const ApiTransport canned = gateway.Transport();
  int calls = 0;
  const ApiTransport throwing = [&](const std::string& url) {
    // Thrown at the second request, when the 100 rows of the first answer have already reached the
    // sink.
    if (++calls == 2) throw std::logic_error("the page plan is out of step");
    return canned(url);
  };
  StopFlags flags;
  RunControl control(flags);
  control.ResetForRun();
  RecordingSink sink;
  const ApiRunResult result = RunApiCollection(MakeSetup(3), throwing, sink, control, {});
  // The exception does not leave RunApiCollection; it comes back as stop, outcome and error text.
  EXPECT_EQ(result.stop, ApiStop::Failed);
  EXPECT_EQ(result.outcome, RunOutcome::Failed);
  EXPECT_EQ(result.error, "the page plan is out of step");
  EXPECT_EQ(sink.rows.size(), 100u);
  // Unlike a ban or a refusal after some rows, which ends as "finished", an exception ends as
  // "failed" even though rows were kept.
  EXPECT_EQ(sink.events.back(), "failed");
  // Told once, from the error, as a failed page run is.
  EXPECT_EQ(result.message, "");
}

TEST(ApiSearch, NothingIsAskedWithoutAUsablePidKeyOrSecret) {
  struct Case {
    // The lambdas capture nothing, so they convert to a plain function pointer. Each one spoils a
    // single part of a setup that is otherwise usable.
    void (*spoil)(ApiSearchSetup&);
    const char* words;
  };
  for (const Case& c : {Case{[](ApiSearchSetup& s) { s.conditions.pid = "mm_1_2"; }, "mm_A_B_C"},
                        Case{[](ApiSearchSetup& s) { s.credentials.appKey.clear(); }, "没有 App Key"},
                        Case{[](ApiSearchSetup& s) { s.credentials.secret.clear(); }, "QUELLIX_APP_SECRET"},
                        Case{[](ApiSearchSetup& s) { s.method = "taobao.tbk.item.info.get"; }, "未知的搜索接口"},
                        Case{[](ApiSearchSetup& s) { s.credentials.gateway = "ftp://x/router/rest"; }, "https://"}}) {
    ApiSearchSetup setup = MakeSetup(1);
    c.spoil(setup);
    CannedGateway gateway;
    const RunRecord run = RunWith(setup, gateway);
    EXPECT_TRUE(gateway.urls.empty()) << c.words;
    EXPECT_EQ(run.result.stop, ApiStop::BadSetup);
    EXPECT_NE(run.message.find(c.words), std::string::npos) << run.message;
    // The sink still gets a matched start and end although nothing was asked for.
    EXPECT_EQ(run.sink.events, (std::vector<std::string>{"started 40", "no data"}));
  }
}

TEST(ApiSearch, AStopDuringABanWaitEndsTheRunPromptly) {
  StopFlags flags;
  RunControl control(flags);
  control.ResetForRun();
  RecordingSink sink;
  int calls = 0;
  ApiSearchSetup setup = MakeSetup(1);
  const auto started = std::chrono::steady_clock::now();
  const ApiRunResult result = RunApiCollection(
      setup,
      [&](const std::string&) {
        ++calls;
        control.RequestStop();  // the user stops while the ban is waited out
        return Body(
            ErrorBody("7", "accesscontrol.limited-by-app-access-count", "This ban will last for 30 more seconds"));
      },
      sink, control);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(result.stop, ApiStop::Stopped);
  // The ban lasts 30 seconds, so a run that sat it out would miss this limit by far.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

}  // namespace
}  // namespace quellix::api
