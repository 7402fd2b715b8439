#pragma once

// The open platform as a second source of rows: the control centre's
// conditions become the parameters of a search method, the answers become
// rows of the result list, and the run reports to the same CollectionSink and
// RunControl as the page run, so every caller can use either source.
//
// Messages of this module (warnings, reasons a run stopped) are UTF-8 texts
// for the user; the rows are GBK like every row.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/api/ApiAnswer.h"
#include "core/api/ApiRows.h"
#include "core/api/GatewayClient.h"
#include "core/collect/CollectionRun.h"
#include "core/collect/Conditions.h"

namespace quellix::api {

inline constexpr std::string_view kUpgradeMethod = "taobao.tbk.dg.material.optional.upgrade";
inline constexpr std::string_view kOlderMethod = "taobao.tbk.dg.material.optional";
inline constexpr std::string_view kPasswordMethod = "taobao.tbk.tpwd.create";
inline constexpr int kMaxApiPageSize = 100;

bool IsSearchMethod(std::string_view method);

// The search parameters of these (normalised) conditions, the row filter for
// what the gateway cannot ask for, and the conditions applied nowhere.
struct SearchPlan {
  ApiParams params;  // business parameters without page_no/page_size/adzone_id
  RowFilter filter;
  std::vector<std::string> notApplied;  // names of conditions applied nowhere (UTF-8)
};
SearchPlan PlanSearch(const Conditions& conditions, const std::string& materialId);

// How the rows of `pages` result pages (40 rows each) are asked for: the page
// size (up to 100, so that fewer requests are needed) and the number of
// requests at most.
struct Paging {
  int total = 0;     // rows wanted: pages × 40
  int pageSize = 0;  // page_size of every request
  int requests = 0;  // page_no 1 .. requests
};
Paging PlanPaging(int pages);

// How a run ended beside its outcome.
enum class ApiStop {
  None,         // the pages were done or the results ran out
  Stopped,      // the user stopped the run
  BadSetup,     // PID, app key or secret unusable: no request was made
  Refused,      // the platform refused (permission, signature, key, ids, ...)
  RateLimited,  // a ban longer than the run waits
  Fault,        // passing platform faults that did not pass in time
  BadAnswer,    // an answer that is not a readable search answer
  NoAnswer,     // no answer from the gateway
  Failed,       // a programming error (an exception out of the run) ended it
};

struct ApiRunResult {
  RunOutcome outcome = RunOutcome::NoData;
  ApiStop stop = ApiStop::None;
  PlatformError platform;  // the platform's own code and message, when it refused
  std::string message;     // why the run stopped and what the user can do (UTF-8); empty when it ended normally
  std::string error;       // ApiStop::Failed: the exception's text
  int rows = 0;
  int requests = 0;
  // The platform refused the work (exit status 4 of quellix-cli).
  bool Refused() const { return stop == ApiStop::Refused || stop == ApiStop::RateLimited; }
};

struct ApiRunOptions {
  int faultRetries = 3;                             // isp.* faults and short bans, per request
  std::chrono::milliseconds firstRetryPause{1000};  // doubled after each retry
  std::chrono::seconds longestBanWait{60};          // a longer ban stops the run
};

struct ApiSearchSetup {
  Conditions conditions;              // normalised
  std::vector<ColumnHeader> columns;  // which optional fields are on
  ApiCredentials credentials;
  std::string method = std::string(kUpgradeMethod);
  std::string materialId;
  ApiRunOptions options;
};

// Checks what a run needs before any request: the PID, the app key, the
// secret and the method. False with *error set (UTF-8) when one is unusable.
bool CheckApiSetup(const ApiSearchSetup& setup, std::string* error);

// The warning shown once at the start of a run: the conditions applied
// nowhere and the fields that stay empty with this source. Empty when there
// is nothing to say.
std::string StartWarning(const ApiSearchSetup& setup);

// The whole run: RunStarted (40 per page), then page after page of the plan,
// each item through the filter into a row (RowFinished, CounterChanged,
// TrayHintChanged, ProgressStepped), waiting while paused. Code 7 and 50002
// are waited out when the announced ban is short (else the run stops),
// isp.* faults are retried with growing pauses, every other platform error
// stops the run at once. The rows collected so far are always kept; RunEnded
// is always called. `notice` (may be empty) receives the start warning.
ApiRunResult RunApiCollection(const ApiSearchSetup& setup, ApiTransport transport, CollectionSink& sink,
                              RunControl& control, const std::function<void(const std::string&)>& notice = {});

// The message for a platform error: what it means and what the user can do
// (UTF-8), with the platform's own code and texts.
std::string ExplainPlatformError(const PlatformError& error, const std::string& method);

// The seconds of "This ban will last for N more seconds", or -1.
long long BanSeconds(const PlatformError& error);
bool IsRateLimit(const PlatformError& error);
bool IsPassingFault(const PlatformError& error);

}  // namespace quellix::api
