/*
 * Carries a search from the user's conditions to rows in the sink and words the reason when it
 * ends early. PlanSearch turns the conditions into request parameters, a filter for the rows and a
 * list of what is left out. RunApiCollection checks the setup, asks for page after page, answers
 * each platform error with a wait, a retry or the end, and hands over the rows that pass the
 * filter. The reason for a stop is kept in the result and put into words once, after the loop.
 * Request parameters are UTF-8, while messages for the user are GBK.
 */
#include "core/api/ApiSearch.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "core/api/Pid.h"
#include "core/collect/RunLog.h"
#include "core/collect/SearchQuery.h"
#include "core/text/Gbk.h"
#include "core/text/MessageLanguage.h"
#include "core/text/Trim.h"

namespace quellix::api {
namespace {

// Sort index of the control centre to the gateway's sort value.
std::string SortValue(int index) {
  // The position is the control centre's index, so the order must stay as it is. Index 0 and an
  // index out of range both give an empty text, and PlanSearch then sends no sort parameter.
  static constexpr std::string_view kSorts[kSortOrderCount] = {
      "",                    // 默认排序
      "tk_total_commi_des",  // 30天佣金支出高到低
      "tk_total_commi_asc",  // 30天佣金支出低到高
      "tk_rate_des",         // 按佣金比率高到低
      "tk_rate_asc",         // 按佣金比率低到高
      "price_des",           // 按商品价格高到低
      "price_asc",           // 按商品价格低到高
      "total_sales_des",     // 30天推广量高到低
      "total_sales_asc",     // 30天推广量低到高
  };
  if (index < 0 || index >= kSortOrderCount) return {};
  return std::string(kSorts[index]);
}

// Blank text and text that is no number both give nothing, which the filter reads as no bound; "
// 5.5 " gives 550.
std::optional<long long> HundredthsOfField(const std::string& text) {
  if (Trimmed(text).empty()) return std::nullopt;
  return Hundredths(Trimmed(text));
}

// Cuts the fraction: "100.9" is 10090 hundredths and gives 100, in the whole pieces that RowFilter
// compares volumes in.
std::optional<long long> WholeOfField(const std::string& text) {
  const auto value = HundredthsOfField(text);
  if (!value) return std::nullopt;
  return *value / 100;
}

// The page source's default credit range (five hearts to five golden crowns)
// or the full range: no choice of the user's that the gateway would miss.
bool CreditRangeChosen(const Conditions& c) {
  // Both ends are compared, so moving a single end away from the default counts as a choice,
  // unless the result is the full range.
  const Conditions defaults = DefaultConditions();
  const bool isDefault = c.minCreditIndex == defaults.minCreditIndex && c.maxCreditIndex == defaults.maxCreditIndex;
  const bool isFull = c.minCreditIndex == 0 && c.maxCreditIndex == kCreditLevelCount - 1;
  return !isDefault && !isFull;
}

// UTF-8 names joined with "、", in GBK.
std::string JoinedNames(const std::vector<std::string>& names) {
  // The list is joined in UTF-8, separator included, and converted once at the end; a GBK piece
  // added in between would be converted twice.
  std::string out;
  for (const std::string& name : names) {
    if (!out.empty()) out += Wording("、", ", ");
    out += name;
  }
  return GbkFromUtf8(out);
}

// A wait of more than two minutes in minutes or hours (GBK), for example
// "约 8 小时 38 分"; empty for a shorter one.
std::string RoughDuration(long long seconds) {
  if (seconds < 120) return {};
  // Rounds up to a whole minute, so the wait is not told shorter than it is: 31000 seconds give
  // 31059 / 60 = 517 minutes, shown as 8 hours 37 minutes. The unit is chosen by the seconds, so
  // 7199 still reads as 120 minutes.
  const long long minutes = (seconds + 59) / 60;
  if (seconds < 7200) return Gbk("约 ", "about ") + std::to_string(minutes) + Gbk(" 分钟", " minutes");
  return Gbk("约 ", "about ") + std::to_string(minutes / 60) + Gbk(" 小时 ", " hours ") + std::to_string(minutes % 60) +
         Gbk(" 分", " minutes");
}

std::string KeptRowsText(int rows) {
  if (rows > 0)
    return Gbk("之前采集到的 ", "The ") + std::to_string(rows) +
           Gbk(" 条数据已保留。", " rows collected before are kept.");
  return Gbk("没有采集到数据。", "No row was collected.");
}

// The platform's code and messages, as "code 29 Invalid app Key
// (isv.appkey-not-exists: ...)", in GBK.
std::string PlatformText(const PlatformError& error) {
  std::string text = "code " + error.code;
  if (!error.message.empty()) text += " " + error.message;
  // Either sub field opens the bracket, but the colon needs both, so a sub message alone stands in
  // the bracket without one.
  if (!error.subCode.empty() || !error.subMessage.empty()) {
    text += " (" + error.subCode;
    if (!error.subCode.empty() && !error.subMessage.empty()) text += ": ";
    text += error.subMessage + ")";
  }
  return GbkFromUtf8(text);
}

// "\n详情：" and the detail in GBK; empty without one.
std::string DetailText(const std::string& detail) {
  return detail.empty() ? std::string() : Gbk("\n详情：", "\nDetails: ") + GbkFromUtf8(detail);
}

// Why the run stopped, with the rows kept (GBK); `detail` is what went wrong
// with the gateway's answer or the setup's error.
std::string StopText(const ApiRunResult& result, const std::string& detail, const std::string& method) {
  // An empty text means that there is nothing to tell from here. Refused, RateLimited and Fault
  // read result.platform, which the run must have filled. BadAnswer and NoAnswer show a detail
  // that is UTF-8 until DetailText converts it, while the detail of BadSetup is GBK already and
  // must not be converted again.
  switch (result.stop) {
    case ApiStop::None:
    case ApiStop::Stopped:
    case ApiStop::Failed:  // told from `error`, as a failed page run is
      return {};
    case ApiStop::BadSetup:
      return detail;  // CheckApiSetup's text, GBK
    case ApiStop::Refused:
    case ApiStop::RateLimited:
    case ApiStop::Fault:
      return Gbk("采集已停止。", "The run stopped. ") + ExplainPlatformError(result.platform, method) + "\n" +
             KeptRowsText(result.rows);
    case ApiStop::BadAnswer:
      return Gbk("采集已停止：网关的回答无法使用。", "The run stopped: the gateway's answer cannot be used. ") +
             KeptRowsText(result.rows) + DetailText(detail);
    case ApiStop::NoAnswer:
      return Gbk("采集已停止：网关没有回答，请检查网络连接和网关地址。",
                 "The run stopped: the gateway did not answer; check the network connection and the gateway's "
                 "address. ") +
             KeptRowsText(result.rows) + DetailText(detail);
  }
  return GbkFromUtf8(detail);
}

bool StartsWith(const std::string& text, std::string_view head) {
  // A text shorter than the head compares unequal, and position 0 is valid even in an empty text,
  // so no test of the length is needed.
  return text.compare(0, head.size(), head) == 0;
}

// Sleeps for `pause` in short slices; false when a stop came meanwhile.
bool PauseUnlessStopped(std::chrono::milliseconds pause, RunControl& control) {
  // The end is fixed on the steady clock, so a change of the system time neither shortens nor
  // prolongs the wait, and delays between the slices do not add up.
  const auto until = std::chrono::steady_clock::now() + pause;
  while (std::chrono::steady_clock::now() < until) {
    if (control.StopRequested()) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    // Short slices let a stop be noticed soon; a pause of 120 ms sleeps about 50, 50 and then the
    // rest.
    std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(50)));
  }
  // Asked once more because a stop can come during the last slice, and because a pause of zero
  // skips the loop.
  return !control.StopRequested();
}

}  // namespace

bool IsSearchMethod(std::string_view method) {
  return method == kUpgradeMethod || method == kOlderMethod;
}

SearchPlan PlanSearch(const Conditions& conditions, const std::string& materialId) {
  SearchPlan plan;
  ApiParams& p = plan.params;
  const std::string keyword = Trimmed(conditions.keyword);
  // The default keyword is used only when neither keyword nor category narrows the search; a
  // category alone goes out without q.
  if (!keyword.empty()) {
    p["q"] = Utf8FromGbk(keyword);
  } else if (conditions.categoryIndex == 0) {
    p["q"] = "包邮";  // as the page source asks without keyword and category
  }
  // An index outside the table sends no category and, not being 0, does not bring in the default
  // keyword either.
  if (conditions.categoryIndex > 0 && conditions.categoryIndex < kCategoryCount) {
    p["cat"] = Categories()[static_cast<std::size_t>(conditions.categoryIndex)].id;
  }
  if (std::string sort = SortValue(conditions.sortIndex); !sort.empty()) p["sort"] = sort;

  // The upper field switches the whole range: when it is blank, the lower bound is dropped too,
  // from the parameters and from the filter. With 5.5 and 20 the parameters are 550 and 2000.
  plan.filter.minRate = HundredthsOfField(conditions.minCommissionRate);
  plan.filter.maxRate = HundredthsOfField(conditions.maxCommissionRate);
  if (!Trimmed(conditions.maxCommissionRate).empty()) {
    // 1234 stands for 12.34 %.
    if (plan.filter.minRate) p["start_tk_rate"] = std::to_string(*plan.filter.minRate);
    if (plan.filter.maxRate) p["end_tk_rate"] = std::to_string(*plan.filter.maxRate);
  } else {
    plan.filter.minRate.reset();
    plan.filter.maxRate.reset();
  }
  // The upper field decides here as well, but the price goes out in yuan: 12.5 is 1250 in the
  // filter and "12.50" in the parameter. A field that is no number leaves its own side open.
  if (!Trimmed(conditions.maxPrice).empty()) {
    plan.filter.minPrice = HundredthsOfField(conditions.minPrice);
    plan.filter.maxPrice = HundredthsOfField(conditions.maxPrice);
    if (plan.filter.minPrice) p["start_price"] = TwoDecimals(*plan.filter.minPrice);
    if (plan.filter.maxPrice) p["end_price"] = TwoDecimals(*plan.filter.maxPrice);
  }
  if (!Trimmed(conditions.maxPromotion).empty()) {
    // No parameter: the rows' 30-day sales are tested instead.
    plan.filter.minVolume = WholeOfField(conditions.minPromotion);
    plan.filter.maxVolume = WholeOfField(conditions.maxPromotion);
  }
  if (conditions.locationIndex > 0) p["itemloc"] = Utf8FromGbk(LocationValue(conditions.locationIndex));
  if (conditions.mall) p["is_tmall"] = "true";
  if (conditions.overseas) p["is_overseas"] = "true";
  if (conditions.cash) p["has_coupon"] = "true";
  if (!materialId.empty()) p["material_id"] = materialId;

  // Named as the control centre names them, in English by their config.ini keys.
  const bool english = CurrentMessageLanguage() == MessageLanguage::English;
  if (CreditRangeChosen(conditions)) {
    plan.notApplied.emplace_back(Wording("卖家信用范围（最低信用/最高信用）", "m_sc/m_ec (the seller credit range)"));
  }
  // Flags are compared by member pointer with the three that became parameters above. A flag that
  // is given a parameter has to be added to this test too, or the start warning would still say
  // that it is not used.
  for (const ServiceFlag& flag : ServiceFlags()) {
    const bool expressed =
        flag.member == &Conditions::mall || flag.member == &Conditions::overseas || flag.member == &Conditions::cash;
    if (conditions.*flag.member && !expressed) {
      plan.notApplied.push_back(english ? std::string(flag.name) : Utf8FromGbk(flag.caption));
    }
  }
  return plan;
}

ApiParams SearchRequestParams(const SearchPlan& plan, const std::string& adZone, int page, int pageSize) {
  // Works on a copy, so one plan serves all pages of a run.
  ApiParams params = plan.params;
  params["adzone_id"] = adZone;
  params["page_no"] = std::to_string(page);
  params["page_size"] = std::to_string(pageSize);
  return params;
}

ApiSearchSetup MakeSearchSetup(const OpenPlatformSettings& settings, const Conditions& conditions,
                               std::vector<ColumnHeader> columns, std::string gateway, std::string secret) {
  // The gateway and the secret come from the caller, not from the settings. The first page and the
  // options keep their defaults here; ContinueApiRun later sets the page, the material id and,
  // when one was recorded, the method.
  ApiSearchSetup setup;
  setup.conditions = conditions;
  setup.columns = std::move(columns);
  setup.credentials.gateway = std::move(gateway);
  setup.credentials.appKey = settings.appKey;
  setup.credentials.secret = std::move(secret);
  setup.credentials.signMethod = settings.signMethod;
  setup.method = settings.method;
  setup.materialId = settings.materialId;
  return setup;
}

Paging PlanPaging(int pages) {
  Paging paging;
  // At least one page is planned, so the divisor below is not zero. The division rounds up: a
  // total of 250 in pages of 100 would give 349 / 100 = 3 requests. The page size depends on the
  // total, which is why ContinueApiRun compares it before going on.
  paging.total = std::max(1, pages) * kItemsPerPage;
  paging.pageSize = std::min(paging.total, kMaxApiPageSize);
  paging.requests = (paging.total + paging.pageSize - 1) / paging.pageSize;
  return paging;
}

bool CheckApiSetup(const ApiSearchSetup& setup, std::string* error) {
  // Ends at the first problem and writes *error only then, so error must not be null.
  // RunApiCollection relies on this PID test when it parses the PID again without looking at the
  // outcome.
  std::string pidError;
  if (!ParsePid(setup.conditions.pid, &pidError)) {
    *error = pidError;
    return false;
  }
  if (setup.credentials.appKey.empty()) {
    *error = Gbk(
        "没有 App Key：请填写开放平台控制台里应用的 App Key（桌面程序在“数据来源”里填写，命令行在 config.ini 的 "
        "[OpenPlatform] 一节写 app_key）。",
        "No App Key: give the App Key of the application in the open platform's console (in the desktop program "
        "in the group of the data source, for the command line as app_key in section [OpenPlatform] of config.ini).");
    return false;
  }
  if (setup.credentials.secret.empty()) {
    *error =
        Gbk("没有 App Secret：请填写开放平台控制台里应用的 App Secret（桌面程序在“数据来源”里填写，命令行用环境变量 "
            "QUELLIX_APP_SECRET 或 --app-secret-file 指定的文件）。",
            "No App Secret: give the App Secret of the application in the open platform's console (in the desktop "
            "program in the group of the data source, for the command line in the variable QUELLIX_APP_SECRET or the "
            "file named "
            "by --app-secret-file).");
    return false;
  }
  if (!IsSearchMethod(setup.method)) {
    *error = Gbk("未知的搜索接口“", "Unknown search method \"") + GbkFromUtf8(setup.method) +
             Gbk("”：请用 ", "\": use ") + std::string(kUpgradeMethod) + Gbk(" 或 ", " or ") +
             std::string(kOlderMethod) + Gbk("。", ".");
    return false;
  }
  if (setup.credentials.gateway.rfind("http://", 0) != 0 && setup.credentials.gateway.rfind("https://", 0) != 0) {
    *error = Gbk("网关地址必须以 https:// 开头（本地测试网关可用 http://）。",
                 "The gateway's address must begin with https:// (http:// for a local test gateway).");
    return false;
  }
  return true;
}

std::string StartWarning(const ApiSearchSetup& setup) {
  std::string warning;
  // The plan is built only for its list of conditions left out; nothing is sent. The two parts of
  // the warning are independent, and with neither the text stays empty, which RunApiCollection
  // tests before it gives notice.
  const SearchPlan plan = PlanSearch(setup.conditions, setup.materialId);
  if (!plan.notApplied.empty()) {
    warning = Gbk("开放平台 API 不能按这些条件搜索，本次采集不使用它们：",
                  "The open platform's API cannot search by these conditions; this run leaves them out: ") +
              JoinedNames(plan.notApplied) + Gbk("。", ".");
  }
  const std::vector<std::string> empty = FieldsWithoutApiValue(setup.columns);
  if (!empty.empty()) {
    if (!warning.empty()) warning += "\n";
    warning += Gbk("开放平台的回答里没有这些数据，这些列将是空的：",
                   "The open platform's answers do not hold these fields; their columns stay empty: ") +
               JoinedNames(empty) + Gbk("。", ".");
  }
  return warning;
}

bool IsRateLimit(const PlatformError& error) {
  // RunApiCollection and ExplainPlatformError ask this before IsPassingFault, so an error that
  // meets both tests is treated as a limit.
  return error.code == "7" || error.code == "50002" || error.subCode == "50002" ||
         StartsWith(error.subCode, "accesscontrol.");
}

bool IsPassingFault(const PlatformError& error) {
  return StartsWith(error.subCode, "isp.");
}

long long BanSeconds(const PlatformError& error) {
  static constexpr std::string_view kLead = "last for ";
  // Reads the digits right after the first "last for ": "last for 30 more seconds" gives 30. The
  // result -1 means that no length is known, which callers must tell apart from 0.
  const std::size_t at = error.subMessage.find(kLead);
  if (at == std::string::npos) return -1;
  long long seconds = 0;
  bool digits = false;
  for (std::size_t i = at + kLead.size(); i < error.subMessage.size(); ++i) {
    const char c = error.subMessage[i];
    if (c < '0' || c > '9') break;
    // Tested before the multiplication, so the value stays near 10^10 at most, and neither it nor
    // its milliseconds overflow 64 bits.
    if (seconds > 1'000'000'000LL) return -1;
    seconds = seconds * 10 + (c - '0');
    digits = true;
  }
  return digits ? seconds : -1;
}

std::string ExplainPlatformError(const PlatformError& error, const std::string& method) {
  std::string meaning;
  // The order decides when an error fits several cases: limits and passing faults come first, as
  // in RunApiCollection, and sub code -4003 goes before the general codes. The platform's own
  // words are added in each case, so they can be looked up even where the advice does not fit.
  if (IsRateLimit(error)) {
    const long long seconds = BanSeconds(error);
    meaning = Gbk("开放平台限制了这个 App Key 的调用次数", "The open platform limits the calls of this App Key");
    // A length of 0 is still told, while -1 leaves it out. The rough form follows from 120 seconds
    // on, where RoughDuration gives a text.
    if (seconds >= 0) {
      meaning +=
          Gbk("，限制还要持续 ", "; the limit lasts another ") + std::to_string(seconds) + Gbk(" 秒", " seconds");
      if (const std::string rough = RoughDuration(seconds); !rough.empty())
        meaning += Gbk("（", " (") + rough + Gbk("）", ")");
    }
    meaning +=
        Gbk("。请过一会儿再采集，或者一次少采集几页，或者向开放平台申请更高的调用量。",
            ". Collect again later, or fewer pages at a time, or ask the open platform for a higher call limit.");
  } else if (IsPassingFault(error)) {
    meaning =
        Gbk("开放平台暂时出了故障，重试几次后仍未恢复。请过几分钟再试。",
            "The open platform has a passing fault that did not end after a few retries. Try again in a few minutes.");
  } else if (error.subCode == "-4003") {
    meaning = Gbk("开放平台要求使用新的商品 ID：请把接口改为 ",
                  "The open platform wants the new item IDs: change the method to ") +
              std::string(kUpgradeMethod) + Gbk("。", ".");
  } else if (error.code == "11" || StartsWith(error.subCode, "isv.permission")) {
    meaning = Gbk("这个应用没有调用 ", "This application may not call ") + GbkFromUtf8(method) +
              Gbk(" 的权限：请在开放平台控制台为应用添加淘宝客 API 权限包，或者换用有这个权限的应用的 App Key。",
                  ": add the Taoke API permission package to the application in the open platform's console, or use "
                  "the App Key of an application that has it.");
  } else if (error.code == "25") {
    meaning = Gbk("签名被拒绝：请检查 App Secret 是否属于这个 App Key，以及签名方法（md5、hmac 或 hmac-sha256）。",
                  "The signature was refused: check that the App Secret belongs to this App Key, and the sign method "
                  "(md5, hmac or hmac-sha256).");
  } else if (error.code == "29") {
    meaning = Gbk("开放平台不认识这个 App Key：请对照开放平台控制台里应用的页面检查 App Key。",
                  "The open platform does not know this App Key: check it against the application's page in the open "
                  "platform's console.");
  } else if (error.subMessage.find("pid不正确") != std::string::npos) {
    // This case is recognised by the message text, not by a code; the literal and subMessage are
    // both UTF-8 and compare without conversion.
    meaning =
        Gbk("PID 的网站和推广位不属于这个 App Key：请在淘宝联盟后台“推广管理 > 推广位管理”里，复制这个应用所属"
            "网站下的推广位的 PID（mm_账户_网站_推广位）。",
            "The PID's site and ad zone do not belong to this App Key: copy the PID (mm_account_site_adzone) of "
            "an ad zone of the application's site from \"推广管理 > 推广位管理\" in the affiliate console.");
  } else if (error.code == "31" || error.code == "32" || error.code == "33") {
    meaning = Gbk("网关拒绝了请求的时间：请校准这台电脑的时钟（网关只允许相差十分钟）。",
                  "The gateway refused the time of the request: set this computer's clock right (the gateway allows "
                  "ten minutes).");
  } else {
    meaning =
        Gbk("开放平台拒绝了这次请求：请检查 PID（mm_账户_网站_推广位）和筛选条件，并在开放平台的错误码列表里查找这个"
            "错误码。",
            "The open platform refused the request: check the PID (mm_account_site_adzone) and the conditions, and "
            "look the code up in the open platform's list of error codes.");
  }
  return meaning + Gbk("\n平台的回答：", "\nThe platform's answer: ") + PlatformText(error);
}

ConnectionTest ConnectionTestOf(const GatewayReply& reply, const std::string& method) {
  if (!reply.Answered()) {
    return {false, Gbk("连接失败：网关没有回答，请检查网络连接和网关地址。",
                       "The connection failed: the gateway did not answer; check the network connection and the "
                       "gateway's address.") +
                       DetailText(reply.problem)};
  }
  const ApiAnswer answer = ReadSearchAnswer(reply.fetch.body);
  switch (answer.kind) {
    case AnswerKind::Items:
      // An answer without items is a success too: the test is whether the key and the signature
      // were accepted, not what the search finds.
      return {
          true,
          Gbk("连接成功：开放平台接受了 App Key 和签名，试搜索",
              "The connection works: the open platform accepted the App Key and the signature, and a test search ") +
              (answer.items.empty() ? Gbk("没有找到商品", "found no item") : Gbk("找到了商品", "found items")) +
              Gbk("。", ".")};
    case AnswerKind::Error:
      return {false, Gbk("连接失败。", "The connection failed. ") + ExplainPlatformError(answer.error, method)};
    case AnswerKind::Malformed:
      break;
  }
  return {false, Gbk("连接失败：网关的回答无法读取，请检查网关地址。",
                     "The connection failed: the gateway's answer cannot be read; check the gateway's address.") +
                     DetailText(answer.problem)};
}

ApiRunResult RunApiCollection(const ApiSearchSetup& setup, ApiTransport transport, CollectionSink& sink,
                              RunControl& control, const std::function<void(const std::string&)>& notice) {
  ApiRunResult result;
  std::string detail;  // what went wrong with the setup or the gateway's answer
  const Paging paging = PlanPaging(setup.conditions.Pages());
  RunProgress progress;
  try {
    // Comes before the setup check, so the sink gets a start as well as an end when the setup is
    // refused. The wording and EndRun stand after the try block, where each of its breaks and a
    // caught exception lead.
    progress = StartRun(sink, paging.total);
    std::string error;
    if (!CheckApiSetup(setup, &error)) {
      result.stop = ApiStop::BadSetup;
      detail = error;
    } else {
      if (!setup.startWarningShown && notice) {
        if (const std::string warning = StartWarning(setup); !warning.empty()) notice(warning);
      }
      // CheckApiSetup has just parsed the same text with success, so the value is there and no
      // error text is needed.
      const PidParts pid = *ParsePid(setup.conditions.pid, nullptr);
      const SearchPlan plan = PlanSearch(setup.conditions, setup.materialId);
      // One client serves the whole run. The pause callback given to it holds a reference to
      // control, which therefore has to outlive the client, as it does here.
      GatewayClient client(setup.credentials, std::move(transport));
      // A ban seen by any call holds back the share passwords and the pages alike.
      client.SetBanWait(setup.options.longestBanWait,
                        [&control](std::chrono::milliseconds pause) { return PauseUnlessStopped(pause, control); });
      bool passwordProblemTold = false;
      const int firstPage = std::max(1, setup.firstPage);
      // Items read from the answers, kept or filtered out (a continued run:
      // those of the pages it finished before).
      int taken = std::min(paging.total, (firstPage - 1) * paging.pageSize);
      // Progress begins at the same figure: a run continued at page 3 with pages of 100 starts at
      // 200, capped by the total.
      progress.done = taken;
      for (int page = firstPage; page <= paging.requests && result.stop == ApiStop::None; ++page) {
        const ApiParams params = SearchRequestParams(plan, pid.adZone, page, paging.pageSize);

        ApiAnswer answer;
        std::chrono::milliseconds pause = setup.options.firstRetryPause;
        // Counts the retries of this page: with faultRetries at 3, up to four calls are made.
        // Limits and passing faults draw on the same count, and the pause between them doubles and
        // begins anew with the next page.
        for (int attempt = 0;; ++attempt) {
          control.WaitWhilePaused();
          // Asked after the pause has ended, since a stop can come while the run is paused.
          if (control.StopRequested()) {
            result.stop = ApiStop::Stopped;
            break;
          }
          // Retries count as well, the calls for share passwords do not.
          ++result.requests;
          const GatewayReply reply = client.Call(setup.method, params);
          // Asked again before the reply is looked at: a stop may have cut short a wait within the
          // call, and the run should then end as Stopped, not as NoAnswer.
          if (control.StopRequested()) {
            result.stop = ApiStop::Stopped;
            break;
          }
          if (!reply.Answered()) {
            result.stop = ApiStop::NoAnswer;
            detail = reply.problem;
            break;
          }
          answer = ReadSearchAnswer(reply.fetch.body);
          if (answer.kind == AnswerKind::Malformed) {
            result.stop = ApiStop::BadAnswer;
            detail = answer.problem;
            break;
          }
          if (answer.kind == AnswerKind::Items) break;

          const PlatformError& platform = answer.error;
          const bool retriesLeft = attempt < setup.options.faultRetries;
          if (IsRateLimit(platform)) {
            const long long seconds = BanSeconds(platform);
            // An unknown length is -1, which is below a limit of 0 or more, so the growing pause
            // is used. A known one is waited in full, 30 as 30000 ms, or ends the run at once when
            // it exceeds the limit.
            if (retriesLeft && seconds <= setup.options.longestBanWait.count()) {
              const auto wait = seconds >= 0 ? std::chrono::milliseconds(seconds * 1000) : pause;
              if (!PauseUnlessStopped(wait, control)) continue;  // the stop is seen at the loop's top
              pause *= 2;
              continue;
            }
            result.stop = ApiStop::RateLimited;
          } else if (IsPassingFault(platform)) {
            if (retriesLeft) {
              // The result can be ignored, because a stop is seen at the loop's top before another
              // call is made.
              PauseUnlessStopped(pause, control);
              pause *= 2;
              continue;
            }
            result.stop = ApiStop::Fault;
          } else {
            // Taken as final without a retry, whatever number of retries is left.
            result.stop = ApiStop::Refused;
          }
          result.platform = platform;
          break;
        }
        // The breaks above leave only the retry loop. This one leaves the page loop, before
        // PageEnded could report a page that was not read.
        if (result.stop != ApiStop::None) break;

        // Told only for page 1: on a later page a missing list does not mean that the search found
        // nothing.
        if (!answer.hasResultList && page == 1 && notice) {
          notice(Gbk(
              "开放平台没有找到符合这些条件的商品：请放宽筛选条件或换一个关键词再试。",
              "The open platform found no item for these conditions: widen the conditions or try another keyword."));
        }
        for (const ApiItem& item : answer.items) {
          if (taken >= paging.total) break;
          control.WaitWhilePaused();
          if (control.StopRequested()) {
            result.stop = ApiStop::Stopped;
            break;
          }
          // Counted before the filter, so the total limits the items read and not the rows kept. A
          // strict filter gives fewer rows; it does not lead to more pages.
          ++taken;
          if (!plan.filter.Accepts(item)) continue;
          ItemRow row = RowOfItem(item, setup.columns);
          if (IsFieldOn(setup.columns, ItemField::SharePassword)) {
            // One extra call per row, only when the field is on; a refusal leaves the cell empty.
            const std::string& link = item.couponUrl.empty() ? item.clickUrl : item.couponUrl;
            std::string problem;
            if (!link.empty()) {
              row.cells[ItemField::SharePassword] =
                  GbkFromUtf8(CreateSharePassword(client, link, item.title, &problem));
            }
            // Only the first problem of a run is told, so a lasting one does not bring a message
            // for each row.
            if (!problem.empty() && notice && !passwordProblemTold) {
              notice(Gbk("有些行没有生成淘口令，这些行的淘口令一栏是空的。详情：",
                         "Some rows got no Taobao password; their column of it is empty. Details: ") +
                     GbkFromUtf8(problem));
              passwordProblemTold = true;
            }
          }
          // Updated with each row, so EndRun gets the right count even when an exception ends the
          // run later.
          result.rows = HandOverRow(sink, std::move(row), progress);
        }
        if (result.stop != ApiStop::None) break;
        // Not reached when a stop came within the page, so a page handed over in part is not
        // reported as ended.
        sink.PageEnded();
        // Skipped rows count as read: 98 items and 2 skipped rows make a full page of 100 and the
        // run goes on. Without them the page would look short and be taken for the last one.
        const std::size_t read = answer.items.size() + answer.skippedRows;
        if (read < static_cast<std::size_t>(paging.pageSize) || taken >= paging.total) break;
      }
    }
  } catch (...) {
    // A programming error, not an answer of the platform: the run failed.
    result.stop = ApiStop::Failed;
    result.error = CurrentExceptionText();
  }
  // Worded only now, because the text names the number of rows kept. For Failed it stays empty,
  // and result.error holds the reason.
  result.message = StopText(result, detail, setup.method);
  result.outcome = EndRun(sink, result.rows, nullptr, result.stop == ApiStop::Failed);
  return result;
}

}  // namespace quellix::api
