#pragma once

// The sync of the promoter's orders: taobao.tbk.order.details.get by update
// time (query_type 4) in windows of at most three hours, every page of each
// window (page_no, position_index, jump_type, has_next), several windows in
// flight at once, one connection each. A window the platform refuses as too
// long is split into windows of twenty minutes (the limit in big sales), and
// so is every window not yet asked for. Bans and passing faults are waited
// out and retried as the search does; a refusal of the work (permission,
// key, signature) or a long ban stops the sync.
//
// The first sync goes back `since` (default 30 days); every later one starts
// three hours before the end of the last one, because orders change status
// for weeks. Each window's lines are merged into the order table as soon as
// its pages are read, and each finished window is noted, so an interrupted
// sync goes on where it stopped: the next sync starts where it started and
// leaves out its finished windows.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/api/ApiSearch.h"
#include "core/api/GatewayClient.h"
#include "core/fetch/PageFetcher.h"
#include "core/orders/OrderStore.h"

namespace quellix::orders {

inline constexpr long long kLongestWindow = 3LL * 3600;
inline constexpr long long kSaleWindow = 20LL * 60;
inline constexpr long long kLookBack = 3LL * 3600;
inline constexpr long long kFirstSyncDays = 30;
inline constexpr int kLastPage = 100;

// [from, to) cut into consecutive windows of `length` seconds, the last one shorter.
std::vector<OrderWindow> PlanWindows(long long from, long long to, long long length);

// Where a sync ending `now` starts: `since` when given; else where an
// unfinished sync started; else three hours before the end of the last
// sync; else 30 days before now.
long long SyncStart(const SyncState& state, long long now, std::optional<long long> since);

// Refusals that no shorter window mends: permission, key, signature, time
// stamp, the user's sign-in.
bool IsRefusalOfTheWork(const api::PlatformError& error);
// A refusal of a window longer than twenty minutes that is not a refusal of
// the work, a ban or a passing fault: the window was too long.
bool IsTooLong(const api::PlatformError& error, const OrderWindow& window);

struct OrderSyncSetup {
  api::ApiCredentials credentials;
  std::optional<long long> since;  // seconds since 1970
  long long now = 0;               // the end of the sync (0: the clock's now)
  int connections = 4;             // windows in flight
  int pageSize = 100;
  api::ApiRunOptions options;
  api::ApiClock clock;  // for the requests' time stamps; empty: the system's
};

struct OrderSyncResult {
  api::ApiStop stop = api::ApiStop::None;
  api::PlatformError platform;  // when the platform refused
  // Why the sync stopped or what is missing, and what the user can do (GBK);
  // empty when it finished.
  std::string message;
  long long from = 0;
  long long to = 0;
  int windowsPlanned = 0;  // windows of three hours (or twenty minutes) this sync had to read
  int windowsSkipped = 0;  // finished by the interrupted sync before
  int windows = 0;         // windows read whole, the parts of split windows each counted
  int windowsSplit = 0;
  int windowsMissing = 0;  // planned windows with pages that could not be read
  int pages = 0;
  int requests = 0;
  long long lines = 0;  // order lines received, duplicates across windows included
  int newLines = 0;
  int changedLines = 0;
  bool Complete() const { return stop == api::ApiStop::None && windowsMissing == 0; }
  bool Refused() const { return stop == api::ApiStop::Refused || stop == api::ApiStop::RateLimited; }
};

// One transport per connection.
using TransportFactory = std::function<api::ApiTransport()>;
// Every connection through one fetcher (which takes as many threads as it has connections).
TransportFactory FetcherTransports(PageFetcher& fetcher);
// Windows finished so far and in all.
using SyncProgress = std::function<void(int done, int total)>;

OrderSyncResult SyncOrders(const OrderSyncSetup& setup, const TransportFactory& transports, OrderStore& store,
                           StopFlags& flags, const SyncProgress& progress = {});

// The explanation of a refusal of the order method (GBK): where the
// permission comes from when it was refused, else as for the search.
std::string ExplainOrderRefusal(const api::PlatformError& error);

}  // namespace quellix::orders
