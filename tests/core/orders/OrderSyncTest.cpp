// The sync over the sample gateway's order book (in process): windows,
// pages, splitting in a big sale, the look-back, going on after an
// interrupted sync, refusals and bans.

#include <gtest/gtest.h>

#include <set>

#include "OrderTestSupport.h"
#include "core/orders/OrderSync.h"
#include "core/text/Gbk.h"

namespace quellix::orders {
namespace {

using samplesite::OrderSwitches;
using samplesite::SampleOrderBook;
using test::SecondsOf;

// Runs SyncOrders against an order book kept in process and compares what reaches the store with
// what the book holds. PlanWindows, SyncStart and IsTooLong are tried alone first; the fixture
// then joins a gateway, a store file and a sync with four connections. The state saved in the
// store links one sync to the next: it decides where the next one starts and which windows it can
// leave out, so tests of a following sync pass the same store again.
const auto kBookStart = *api::ParseChinaTimestamp("2026-12-01 12:00:00");
// The same moment as kBookStart, in seconds for the sync; the two must be changed together.
const long long kNow = SecondsOf("2026-12-01 12:00:00");

TEST(OrderWindows, PlanWindowsCutsTheSpanIntoWindows) {
  struct Case {
    long long from, to, length;
    std::size_t count;
    long long lastLength;
  };
  // The longest window is 3 hours, so 30 days make 30 * 24 / 3 = 240 of them, and a span one
  // second longer than a window leaves a second window of 1 second. A span that is empty or runs
  // backwards gives no window at all.
  const Case cases[] = {
      {0, 30LL * 86400, kLongestWindow, 240, kLongestWindow},  // 30 days
      {0, kLongestWindow, kLongestWindow, 1, kLongestWindow},
      {0, kLongestWindow + 1, kLongestWindow, 2, 1},
      {0, kLongestWindow, kSaleWindow, 9, kSaleWindow},
      {100, 100, kLongestWindow, 0, 0},
      {100, 50, kLongestWindow, 0, 0},
  };
  for (const Case& c : cases) {
    const auto windows = PlanWindows(c.from, c.to, c.length);
    ASSERT_EQ(windows.size(), c.count) << c.to;
    if (windows.empty()) continue;
    EXPECT_EQ(windows.front().start, c.from);
    EXPECT_EQ(windows.back().end, c.to);
    EXPECT_EQ(windows.back().end - windows.back().start, c.lastLength);
    for (std::size_t i = 1; i < windows.size(); ++i) EXPECT_EQ(windows[i].start, windows[i - 1].end);
  }
}

TEST(OrderWindows, WhereASyncStarts) {
  struct Case {
    const char* name;
    SyncState state;
    std::optional<long long> since;
    long long start;
  };
  const long long now = 1'800'000'000;
  // A state holds the end of the last sync, then the start of an unfinished one (0 when there is
  // none). With an end of now - 3600, the look-back of 10800 seconds gives now - 14400; a pending
  // start is taken as it is.
  const Case cases[] = {
      {"first sync", {}, std::nullopt, now - 30LL * 86400},
      {"first sync with since", {}, now - 5LL * 86400, now - 5LL * 86400},
      {"later sync looks back three hours", {now - 3600, 0, {}}, std::nullopt, now - 3600 - 3LL * 3600},
      {"since wins over the look-back", {now - 3600, 0, {}}, now - 86400, now - 86400},
      {"an unfinished sync goes on from its start",
       {now - 3600, now - 7LL * 86400, {}},
       std::nullopt,
       now - 7LL * 86400},
  };
  for (const Case& c : cases) EXPECT_EQ(SyncStart(c.state, now, c.since), c.start) << c.name;
}

TEST(OrderWindows, WhatCountsAsAWindowTooLong) {
  const OrderWindow hour{0, 3600};
  const OrderWindow twenty{0, kSaleWindow};
  struct Case {
    api::PlatformError error;
    OrderWindow window;
    bool tooLong;
  };
  // The code alone doesn't settle it: 15 with an invalid parameter counts as too long, 15 with a
  // timeout does not. The same refusal of a 20 minute window must be false, as the window already
  // has the length that splitting would give.
  const Case cases[] = {
      {{"15", "Remote service error", "isv.invalid-parameter", "", ""}, hour, true},
      {{"50", "Remote service error", "", "非法参数", ""}, hour, true},
      {{"15", "Remote service error", "isv.invalid-parameter", "", ""}, twenty, false},
      {{"11", "Insufficient isv permissions", "isv.permission-api-package-limit", "", ""}, hour, false},
      {{"25", "Invalid Signature", "", "", ""}, hour, false},
      {{"7", "App Call Limited", "accesscontrol.limited-by-app-access-count", "", ""}, hour, false},
      {{"15", "Remote service error", "isp.remote-service-timeout", "", ""}, hour, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsTooLong(c.error, c.window), c.tooLong) << c.error.code << c.error.subCode;
}

class OrderSyncTest : public testing::ScratchDirTest {
 protected:
  // Books built in separate calls get the same arguments, so they can stand for one set of orders
  // at different moments; only `now` moves on.
  test::BookGateway Gateway(OrderSwitches switches, std::chrono::system_clock::time_point now = kBookStart) {
    return {std::make_shared<SampleOrderBook>(1, switches, kBookStart), now};
  }

  OrderSyncResult Sync(const test::BookGateway& gateway, OrderStore& store, long long now, int pageSize = 20,
                       std::optional<long long> since = std::nullopt) {
    OrderSyncSetup setup;
    setup.since = since;
    setup.now = now;
    setup.pageSize = pageSize;
    setup.connections = 4;
    setup.options.firstRetryPause = std::chrono::milliseconds(5);
    StopFlags flags;
    // The factory holds the gateway by reference, so the gateway must outlive this call; a
    // temporary passed to Sync does.
    return SyncOrders(
        setup, [&gateway] { return gateway.Transport(); }, store, flags);
  }

  // The trade ids the book holds modified since `from` at `now`, and their states.
  static std::map<std::string, int> BookStates(const test::BookGateway& gateway, long long from, long long to) {
    std::map<std::string, int> states;
    for (const auto& line : gateway.book->LinesAt(gateway.now)) {
      // The start is included and the end left out, so a line modified exactly at `to` isn't
      // expected in the store.
      if (line.modified >= from && line.modified < to) states[line.tradeId] = line.status;
    }
    return states;
  }

  static std::map<std::string, int> StoredStates(OrderStore& store) {
    std::map<std::string, int> states;
    store.ForEachLine("2000-01-01 00:00:00", "2100-01-01 00:00:00",
                      [&](const OrderLine& line) { states[line.tradeId] = line.status; });
    return states;
  }
};

TEST_F(OrderSyncTest, FirstSyncReadsEveryPageOfEveryWindowAndASecondChangesNothing) {
  const auto gateway = Gateway({});
  OrderStore store(PathOf("history.sqlite"));
  const OrderSyncResult first = Sync(gateway, store, kNow, 5);
  ASSERT_TRUE(first.Complete()) << Utf8FromGbk(first.message);
  EXPECT_EQ(first.windowsPlanned, 240);
  EXPECT_EQ(first.windows, 240);
  EXPECT_GT(first.pages, first.windows);  // windows of more than one page
  EXPECT_EQ(StoredStates(store), BookStates(gateway, kNow - 30LL * 86400, kNow));
  EXPECT_EQ(first.newLines, static_cast<int>(store.LineCount()));

  // The next sync looks back three hours past the end of this one.
  const OrderSyncResult second = Sync(gateway, store, kNow);
  ASSERT_TRUE(second.Complete());
  EXPECT_EQ(second.from, kNow - kLookBack);
  // Three hours fit in one longest window, and its lines are already stored, so nothing counts as
  // new or changed.
  EXPECT_EQ(second.windowsPlanned, 1);
  EXPECT_EQ(second.newLines + second.changedLines, 0);
}

TEST_F(OrderSyncTest, ALaterSyncSeesOrdersChangeAndKeepsEachStatusChange) {
  const auto start = Gateway({});
  OrderStore store(PathOf("history.sqlite"));
  ASSERT_TRUE(Sync(start, store, kNow).Complete());
  // Six days on, synced every day as a promoter would.
  OrderSyncResult later;
  // Kept outside the loop, as the comparison after it needs the last day's book.
  test::BookGateway gateway;
  int changed = 0;
  for (int day = 1; day <= 6; ++day) {
    gateway = Gateway({}, kBookStart + std::chrono::hours(24 * day));
    // Each of these covers 27 hours: the day since the last end and the 3 hours before it.
    later = Sync(gateway, store, kNow + day * 86400LL);
    ASSERT_TRUE(later.Complete()) << day;
    changed += later.changedLines;
  }
  EXPECT_GT(changed, 0);
  // Every line the book holds modified since the first sync's start, in its latest state.
  const auto book = BookStates(gateway, kNow - 30LL * 86400, kNow + 6LL * 86400);
  const auto stored = StoredStates(store);
  for (const auto& [id, status] : book) {
    ASSERT_TRUE(stored.count(id)) << id;
    EXPECT_EQ(stored.at(id), status) << id;
  }
  // A line that settled in those days has its earlier states kept.
  int withHistory = 0;
  for (const auto& [id, status] : book) {
    // A line first read when already settled may have a single entry, so it is enough that some
    // have more.
    if (status == kStatusSettled && store.StatusChanges(id).size() > 1) ++withHistory;
  }
  EXPECT_GT(withHistory, 0);
}

TEST_F(OrderSyncTest, ABigSaleSplitsWindowsIntoTwentyMinutes) {
  OrderSwitches sale;
  sale.bigSale = true;
  const auto gateway = Gateway(sale);
  OrderStore store(PathOf("history.sqlite"));
  const OrderSyncResult result = Sync(gateway, store, kNow, 100, kNow - 86400);
  ASSERT_TRUE(result.Complete()) << Utf8FromGbk(result.message);
  EXPECT_EQ(result.windowsPlanned, 8);
  // A day is 8 windows of 3 hours and each is split into 10800 / 1200 = 9, so 72 are read.
  EXPECT_EQ(result.windows, 8 * 9);
  EXPECT_EQ(result.windowsSplit, 8);
  // One refused call at most per connection before the rule was learnt.
  EXPECT_LE(*gateway.calls, result.pages + 4);
  EXPECT_EQ(StoredStates(store), BookStates(gateway, kNow - 86400, kNow));
}

TEST_F(OrderSyncTest, RejectedPagesLeaveWindowsMissingAndTheNextSyncGoesOnWithThem) {
  OrderSwitches rejecting;
  rejecting.rejectPosition = true;
  OrderStore store(PathOf("history.sqlite"));
  // Pages of 5 make some windows ask for a further page, and those go missing here while others
  // succeed. Two days are 16 windows of 3 hours.
  const OrderSyncResult broken = Sync(Gateway(rejecting), store, kNow, 5, kNow - 2LL * 86400);
  EXPECT_FALSE(broken.Complete());
  EXPECT_EQ(broken.stop, api::ApiStop::None);
  EXPECT_GT(broken.windowsMissing, 0);
  EXPECT_LT(broken.windowsMissing, broken.windowsPlanned);
  EXPECT_FALSE(broken.message.empty());
  // The start is kept as pending and the end isn't moved, so the next sync returns to the whole
  // span instead of looking back 3 hours.
  EXPECT_EQ(store.State().pendingFrom, kNow - 2LL * 86400);
  EXPECT_EQ(store.State().lastEnd, 0);

  const auto gateway = Gateway({});
  const OrderSyncResult resumed = Sync(gateway, store, kNow, 5);
  ASSERT_TRUE(resumed.Complete()) << Utf8FromGbk(resumed.message);
  EXPECT_EQ(resumed.from, kNow - 2LL * 86400);
  // Windows done the first time are left out: had 6 of the 16 gone missing, 10 would be skipped
  // and 6 read.
  EXPECT_EQ(resumed.windowsSkipped, broken.windowsPlanned - broken.windowsMissing);
  EXPECT_EQ(resumed.windows, broken.windowsMissing);
  EXPECT_EQ(StoredStates(store), BookStates(gateway, kNow - 2LL * 86400, kNow));
  EXPECT_EQ(store.State().lastEnd, kNow);
}

TEST_F(OrderSyncTest, RefusalsAndBansStopTheSyncAndShortBansAreWaitedOut) {
  struct Case {
    const char* name;
    OrderSwitches switches;
    api::ApiStop stop;
    const char* says;  // part of the message (UTF-8)
  };
  OrderSwitches refused;
  refused.noPermission = true;
  OrderSwitches longBan;
  // A day needs at least 8 calls, one per window, so a limit after 3 is met before the sync can
  // finish.
  longBan.limitAfter = 3;
  longBan.banSeconds = 3600;
  const Case cases[] = {
      {"no permission", refused, api::ApiStop::Refused, "所有订单查询"},
      {"long ban", longBan, api::ApiStop::RateLimited, "3600"},
  };
  for (const Case& c : cases) {
    OrderStore store(PathOf(std::string(c.name) + ".sqlite"));
    const OrderSyncResult result = Sync(Gateway(c.switches), store, kNow, 100, kNow - 86400);
    EXPECT_EQ(result.stop, c.stop) << c.name;
    // Refused() covers a ban too long to wait out as well as a missing permission.
    EXPECT_TRUE(result.Refused()) << c.name;
    EXPECT_NE(Utf8FromGbk(result.message).find(c.says), std::string::npos) << Utf8FromGbk(result.message);
    // A stopped sync must not move the end, or the next one could start after orders that were
    // never read.
    EXPECT_EQ(store.State().lastEnd, 0) << c.name;
  }

  OrderSwitches shortBan;
  shortBan.limitAfter = 5;
  // One second is waited out, where the 3600 above ends the sync.
  shortBan.banSeconds = 1;
  const auto gateway = Gateway(shortBan);
  OrderStore store(PathOf("short.sqlite"));
  const OrderSyncResult result = Sync(gateway, store, kNow, 100, kNow - 86400);
  ASSERT_TRUE(result.Complete()) << Utf8FromGbk(result.message);
  EXPECT_GT(result.requests, result.pages);  // the banned calls were asked again
  EXPECT_EQ(StoredStates(store), BookStates(gateway, kNow - 86400, kNow));
}

}  // namespace
}  // namespace quellix::orders
