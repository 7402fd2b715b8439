#pragma once

// The open platform as a second source of rows: the control centre's
// conditions become the parameters of a search method, the answers become
// rows of the result list, and the run reports to the same CollectionSink and
// RunControl as the page run, so every caller can use either source.
//
// The messages of this module that a user reads (the start warning, the
// notices of a run, why a run stopped, what a platform error means, what a
// connection test found) are Chinese, in GBK like every text of the core, and
// say what to do; the platform's own code and message are kept beside them
// (PlatformError) and quoted in them. The setup check's errors name the
// command line's settings and stay plain text (ASCII). The rows are GBK.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/api/ApiAnswer.h"
#include "core/api/ApiRows.h"
#include "core/api/GatewayClient.h"
#include "core/api/OpenPlatformSettings.h"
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

// The parameters of one search request: the plan's, the ad zone (the PID's
// last part), the page number and the page size.
ApiParams SearchRequestParams(const SearchPlan& plan, const std::string& adZone, int page, int pageSize);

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
  // Why the run stopped and what the user can do (GBK), with the rows kept;
  // empty when it ended normally, was stopped by the user or failed.
  std::string message;
  // ApiStop::Failed: the text of the programming error (GBK); the caller
  // tells it as it tells a failed page run.
  std::string error;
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
  // The caller has shown StartWarning before the run: the run does not pass
  // it to its notices again.
  bool startWarningShown = false;
  // The first page_no asked for: 1, or when a stopped run is continued the
  // page after the last one it finished (ContinueApiRun).
  int firstPage = 1;
};

// The setup of a run with the settings of section "OpenPlatform" (search
// method, sign method, material id, app key), to this gateway with this
// secret. Conditions and columns as given; the run options the defaults.
ApiSearchSetup MakeSearchSetup(const OpenPlatformSettings& settings, const Conditions& conditions,
                               std::vector<ColumnHeader> columns, std::string gateway, std::string secret);

// Checks what a run needs before any request: the PID, the app key, the
// secret and the method. False with *error set (UTF-8) when one is unusable.
bool CheckApiSetup(const ApiSearchSetup& setup, std::string* error);

// The warning shown once at the start of a run (GBK): the conditions applied
// nowhere and the fields that stay empty with this source, one line each.
// Empty when there is nothing to say.
std::string StartWarning(const ApiSearchSetup& setup);

// The whole run: RunStarted (40 per page), then page after page of the plan
// from setup.firstPage, each item through the filter into a row (RowFinished,
// then Progressed), waiting while paused; PageEnded after each answer whose
// items were all taken. Code 7 and 50002
// are waited out when the announced ban is short (else the run stops),
// isp.* faults are retried with growing pauses, every other platform error
// stops the run at once. The rows collected so far are always kept; RunEnded
// is always called. `notice` (may be empty) receives the notices of the run
// (GBK): the start warning unless setup.startWarningShown, no items found, no
// share password for some rows.
ApiRunResult RunApiCollection(const ApiSearchSetup& setup, ApiTransport transport, CollectionSink& sink,
                              RunControl& control, const std::function<void(const std::string&)>& notice = {});

// The message for a platform error: what it means and what the user can do
// (GBK), then the platform's own code and texts.
std::string ExplainPlatformError(const PlatformError& error, const std::string& method);

// What one signed search call of a connection test found: whether the
// platform took the app key and the signature, and the text to show (GBK).
struct ConnectionTest {
  bool ok = false;
  std::string text;
};
ConnectionTest ConnectionTestOf(const GatewayReply& reply, const std::string& method);

// The seconds of "This ban will last for N more seconds", or -1.
long long BanSeconds(const PlatformError& error);
bool IsRateLimit(const PlatformError& error);
bool IsPassingFault(const PlatformError& error);

}  // namespace quellix::api
