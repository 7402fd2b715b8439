#include "core/api/ApiSearch.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "core/api/Pid.h"
#include "core/collect/SearchQuery.h"
#include "core/text/Gbk.h"
#include "core/text/Trim.h"

namespace quellix::api {
namespace {

// Sort index of the control centre to the gateway's sort value.
std::string SortValue(int index) {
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

std::optional<long long> HundredthsOfField(const std::string& text) {
  if (Trimmed(text).empty()) return std::nullopt;
  return Hundredths(Trimmed(text));
}

std::optional<long long> WholeOfField(const std::string& text) {
  const auto value = HundredthsOfField(text);
  if (!value) return std::nullopt;
  return *value / 100;
}

// The page source's default credit range (five hearts to five golden crowns)
// or the full range: no choice of the user's that the gateway would miss.
bool CreditRangeChosen(const Conditions& c) {
  const Conditions defaults = DefaultConditions();
  const bool isDefault = c.minCreditIndex == defaults.minCreditIndex && c.maxCreditIndex == defaults.maxCreditIndex;
  const bool isFull = c.minCreditIndex == 0 && c.maxCreditIndex == kCreditLevelCount - 1;
  return !isDefault && !isFull;
}

std::string Join(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += ", ";
    out += part;
  }
  return out;
}

std::string Duration(long long seconds) {
  if (seconds < 120) return std::to_string(seconds) + " s";
  if (seconds < 7200) return "about " + std::to_string((seconds + 59) / 60) + " min";
  const long long minutes = (seconds + 59) / 60;
  return "about " + std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
}

std::string PlatformText(const PlatformError& error) {
  std::string text = "code " + error.code;
  if (!error.message.empty()) text += " " + error.message;
  if (!error.subCode.empty() || !error.subMessage.empty()) {
    text += " (" + error.subCode;
    if (!error.subCode.empty() && !error.subMessage.empty()) text += ": ";
    text += error.subMessage + ")";
  }
  return text;
}

bool StartsWith(const std::string& text, std::string_view head) {
  return text.compare(0, head.size(), head) == 0;
}

// Sleeps for `pause` in short slices; false when a stop came meanwhile.
bool PauseUnlessStopped(std::chrono::milliseconds pause, RunControl& control) {
  const auto until = std::chrono::steady_clock::now() + pause;
  while (std::chrono::steady_clock::now() < until) {
    if (control.StopRequested()) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(50)));
  }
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
  if (!keyword.empty()) {
    p["q"] = Utf8FromGbk(keyword);
  } else if (conditions.categoryIndex == 0) {
    p["q"] = "包邮";  // as the page source asks without keyword and category
  }
  if (conditions.categoryIndex > 0 && conditions.categoryIndex < kCategoryCount) {
    p["cat"] = Categories()[static_cast<std::size_t>(conditions.categoryIndex)].id;
  }
  if (std::string sort = SortValue(conditions.sortIndex); !sort.empty()) p["sort"] = sort;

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

  if (CreditRangeChosen(conditions)) plan.notApplied.push_back("seller credit range (最低信用/最高信用)");
  for (const ServiceFlag& flag : ServiceFlags()) {
    const bool expressed =
        flag.member == &Conditions::mall || flag.member == &Conditions::overseas || flag.member == &Conditions::cash;
    if (conditions.*flag.member && !expressed) plan.notApplied.push_back(Utf8FromGbk(flag.caption));
  }
  return plan;
}

Paging PlanPaging(int pages) {
  Paging paging;
  paging.total = std::max(1, pages) * kItemsPerPage;
  paging.pageSize = std::min(paging.total, kMaxApiPageSize);
  paging.requests = (paging.total + paging.pageSize - 1) / paging.pageSize;
  return paging;
}

bool CheckApiSetup(const ApiSearchSetup& setup, std::string* error) {
  std::string pidError;
  if (!ParsePid(setup.conditions.pid, &pidError)) {
    *error = pidError;
    return false;
  }
  if (setup.credentials.appKey.empty()) {
    *error =
        "no app key: set app_key in section [OpenPlatform] of config.ini (the app's key from the open platform "
        "console)";
    return false;
  }
  if (setup.credentials.secret.empty()) {
    *error =
        "no app secret: give it in the environment variable QUELLIX_APP_SECRET or in a file named with "
        "--app-secret-file (the app's secret from the open platform console)";
    return false;
  }
  if (!IsSearchMethod(setup.method)) {
    *error = "unknown search method \"" + setup.method + "\": use " + std::string(kUpgradeMethod) + " or " +
             std::string(kOlderMethod);
    return false;
  }
  if (setup.credentials.gateway.rfind("http://", 0) != 0 && setup.credentials.gateway.rfind("https://", 0) != 0) {
    *error = "the gateway address must begin with https:// (or http:// for a local test gateway)";
    return false;
  }
  return true;
}

std::string StartWarning(const ApiSearchSetup& setup) {
  std::string warning;
  const SearchPlan plan = PlanSearch(setup.conditions, setup.materialId);
  if (!plan.notApplied.empty()) {
    warning = "The platform's API cannot search by " + Join(plan.notApplied) +
              "; these conditions are not applied in this run.";
  }
  const std::vector<std::string> empty = FieldsWithoutApiValue(setup.columns);
  if (!empty.empty()) {
    if (!warning.empty()) warning += " ";
    warning += "The API's answers hold no value for " + Join(empty) + "; these columns stay empty.";
  }
  return warning;
}

bool IsRateLimit(const PlatformError& error) {
  return error.code == "7" || error.code == "50002" || error.subCode == "50002" ||
         StartsWith(error.subCode, "accesscontrol.");
}

bool IsPassingFault(const PlatformError& error) {
  return StartsWith(error.subCode, "isp.");
}

long long BanSeconds(const PlatformError& error) {
  static constexpr std::string_view kLead = "last for ";
  const std::size_t at = error.subMessage.find(kLead);
  if (at == std::string::npos) return -1;
  long long seconds = 0;
  bool digits = false;
  for (std::size_t i = at + kLead.size(); i < error.subMessage.size(); ++i) {
    const char c = error.subMessage[i];
    if (c < '0' || c > '9') break;
    if (seconds > 1'000'000'000LL) return -1;
    seconds = seconds * 10 + (c - '0');
    digits = true;
  }
  return digits ? seconds : -1;
}

std::string ExplainPlatformError(const PlatformError& error, const std::string& method) {
  const std::string platform = "The platform answered " + PlatformText(error) + ". ";
  if (IsRateLimit(error)) {
    const long long seconds = BanSeconds(error);
    std::string text = platform + "It limits the calls of this app key";
    if (seconds >= 0)
      text += ": the ban lasts " + std::to_string(seconds) + " more seconds (" + Duration(seconds) + ")";
    return text + ". Run again after that, collect fewer pages at a time, or ask the platform for a higher call limit.";
  }
  if (IsPassingFault(error)) {
    return platform +
           "This is a passing fault of the platform that did not pass after several tries. Try again in a "
           "few minutes.";
  }
  if (error.subCode == "-4003") {
    return platform + "The platform wants the new item ids: choose the method " + std::string(kUpgradeMethod) +
           " (method= in section [OpenPlatform] of config.ini).";
  }
  if (error.code == "11" || StartsWith(error.subCode, "isv.permission")) {
    return platform + "The app has no permission for " + method +
           ": add the affiliate API package to the app in the open platform console, or use the key of an app "
           "that has it.";
  }
  if (error.code == "25") {
    return platform +
           "The signature was refused: check the app secret (it must belong to this app key) and "
           "sign_method in section [OpenPlatform] (md5, hmac or hmac-sha256).";
  }
  if (error.code == "29") {
    return platform +
           "The platform does not know this app key: check app_key in section [OpenPlatform] of "
           "config.ini against the app's page in the open platform console.";
  }
  if (error.code == "31" || error.code == "32" || error.code == "33") {
    return platform +
           "The gateway refused the request's time: set this computer's clock right (the gateway "
           "allows ten minutes of difference).";
  }
  return platform +
         "Check the PID (mm_account_site_adzone) and the conditions, and look up the code in the "
         "platform's error list.";
}

ApiRunResult RunApiCollection(const ApiSearchSetup& setup, ApiTransport transport, CollectionSink& sink,
                              RunControl& control, const std::function<void(const std::string&)>& notice) {
  ApiRunResult result;
  const Paging paging = PlanPaging(setup.conditions.Pages());
  try {
    sink.RunStarted(paging.total);
    std::string error;
    if (!CheckApiSetup(setup, &error)) {
      result.stop = ApiStop::BadSetup;
      result.message = error;
    } else {
      if (const std::string warning = StartWarning(setup); !warning.empty() && notice) notice(warning);
      const PidParts pid = *ParsePid(setup.conditions.pid, nullptr);
      const SearchPlan plan = PlanSearch(setup.conditions, setup.materialId);
      GatewayClient client(setup.credentials, std::move(transport));
      bool passwordProblemTold = false;
      int taken = 0;  // items read from the answers, kept or filtered out
      for (int page = 1; page <= paging.requests && result.stop == ApiStop::None; ++page) {
        ApiParams params = plan.params;
        params["adzone_id"] = pid.adZone;
        params["page_no"] = std::to_string(page);
        params["page_size"] = std::to_string(paging.pageSize);

        ApiAnswer answer;
        std::chrono::milliseconds pause = setup.options.firstRetryPause;
        for (int attempt = 0;; ++attempt) {
          control.WaitWhilePaused();
          if (control.StopRequested()) {
            result.stop = ApiStop::Stopped;
            break;
          }
          ++result.requests;
          const GatewayReply reply = client.Call(setup.method, params);
          if (control.StopRequested()) {
            result.stop = ApiStop::Stopped;
            break;
          }
          if (!reply.Answered()) {
            result.stop = ApiStop::NoAnswer;
            result.message = "The gateway gave no answer: " + reply.problem + ".";
            break;
          }
          answer = ReadSearchAnswer(reply.fetch.body);
          if (answer.kind == AnswerKind::Malformed) {
            result.stop = ApiStop::BadAnswer;
            result.message = "The gateway's answer could not be used: " + answer.problem + ".";
            break;
          }
          if (answer.kind == AnswerKind::Items) break;

          const PlatformError& platform = answer.error;
          const bool retriesLeft = attempt < setup.options.faultRetries;
          if (IsRateLimit(platform)) {
            const long long seconds = BanSeconds(platform);
            if (retriesLeft && seconds <= setup.options.longestBanWait.count()) {
              const auto wait = seconds >= 0 ? std::chrono::milliseconds(seconds * 1000) : pause;
              if (!PauseUnlessStopped(wait, control)) continue;  // the stop is seen at the loop's top
              pause *= 2;
              continue;
            }
            result.stop = ApiStop::RateLimited;
          } else if (IsPassingFault(platform)) {
            if (retriesLeft) {
              PauseUnlessStopped(pause, control);
              pause *= 2;
              continue;
            }
            result.stop = ApiStop::Fault;
          } else {
            result.stop = ApiStop::Refused;
          }
          result.platform = platform;
          result.message = ExplainPlatformError(platform, setup.method);
          break;
        }
        if (result.stop != ApiStop::None) break;

        if (!answer.hasResultList && page == 1 && notice) {
          notice("The platform found no items for these conditions.");
        }
        for (const ApiItem& item : answer.items) {
          if (taken >= paging.total) break;
          control.WaitWhilePaused();
          if (control.StopRequested()) {
            result.stop = ApiStop::Stopped;
            break;
          }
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
            if (!problem.empty() && notice && !passwordProblemTold) {
              notice("No share password for some rows: " + problem);
              passwordProblemTold = true;
            }
          }
          result.rows = HandOverRow(sink, std::move(row));
        }
        const std::size_t read = answer.items.size() + answer.skippedRows;
        if (read < static_cast<std::size_t>(paging.pageSize) || taken >= paging.total) break;
      }
    }
  } catch (const std::exception& e) {
    // A programming error, not an answer of the platform: the run failed.
    result.stop = ApiStop::Failed;
    result.error = e.what();
    result.message = "The run was ended by a programming error: " + result.error + ".";
  } catch (...) {
    result.stop = ApiStop::Failed;
    result.error = "未知的程序错误";
    result.message = "The run was ended by a programming error.";
  }
  if (!result.message.empty() && result.stop != ApiStop::BadSetup) {
    result.message += result.rows > 0 ? " The " + std::to_string(result.rows) + " rows collected before are kept."
                                      : " No row was collected.";
  }
  result.outcome = EndRun(sink, result.rows, result.stop == ApiStop::Failed);
  return result;
}

}  // namespace quellix::api
