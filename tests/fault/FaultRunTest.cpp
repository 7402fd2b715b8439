// Both runs against a sample site that misbehaves: connections dropped, pages
// dripped slower than the read time-out, megabytes of garbage, endless
// redirects, a compressed bomb, and a site that never answers while the
// program closes. Every run ends, keeps the rows it had and reports its end.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "FaultSupport.h"
#include "core/collect/Conditions.h"
#include "core/collect/SearchQuery.h"
#include "core/fetch/HttpFetcher.h"
#include "core/taobao/AssistantCsv.h"
#include "core/taobao/TaobaoItem.h"
#include "core/text/Gbk.h"
#include "samplesite/SampleData.h"
#include "samplesite/SampleSite.h"

namespace quellix {
namespace {

using samplesite::SampleSite;
using samplesite::SampleSiteOptions;

constexpr const char* kPid = "mm_27182818_0_0";
constexpr int kItems = 4;  // one short result page
// Against a dripping site: short enough that a dripped page fails fast, long
// enough for every other page to begin, also in a sanitizer build on a busy
// machine. Other sites keep the usual read time-out.
constexpr std::chrono::milliseconds kDripReadTimeout{1000};
constexpr int kDripMs = 4000;

HttpFetcherOptions FaultOptions(const SampleSite& site) {
  HttpFetcherOptions options;
  if (site.Options().dripMs > 0) options.readTimeout = kDripReadTimeout;
  // Above every page of the site and its 5 MiB of garbage, below the 80 MiB
  // of the bomb: each bomb is refused after 8 MiB instead of the usual 64.
  options.maxBodyBytes = std::size_t{8} << 20;
  // A search page that fails is tried three times: without the pauses.
  options.retryPause = std::chrono::milliseconds(0);
  return options;
}

// A site with the fault switches set by `fault`, started on a free port.
std::unique_ptr<SampleSite> StartSite(const std::function<void(SampleSiteOptions&)>& fault) {
  SampleSiteOptions options;
  options.items = kItems;
  if (fault) fault(options);
  auto site = std::make_unique<SampleSite>(options);
  if (!site->Start(0)) return nullptr;
  return site;
}

// Volume (item page), description (script), evaluation (rating page), shop
// name and shop link (shop page, shop code): every kind of page is fetched.
std::vector<ColumnHeader> DetailColumns() {
  FieldChoices choices;
  for (ItemField f : {ItemField::SoldIn30Days, ItemField::Description, ItemField::ReviewDetails, ItemField::ShopName,
                      ItemField::ShopPromotionLink})
    choices.Set(f, true);
  return ColumnsForChoices(choices);
}

CollectionSetup AffiliateSetup(const Hosts& hosts) {
  Conditions conditions;
  conditions.pid = kPid;
  const SearchQuery query = BuildSearchQuery(conditions);
  EXPECT_TRUE(query.ok());
  return MakeCollectionSetup(conditions, query.query, DetailColumns(), hosts);
}

struct AffiliateCase {
  const char* name;
  std::function<void(SampleSiteOptions&)> fault;
  int rows;  // rows the run keeps
  // Checks a kept row (cells GBK).
  std::function<void(const ItemRow&, const std::string& host)> check;
  // The search page failed in a way that may pass, every try: the run is
  // incomplete rather than over.
  bool incomplete = false;
};

TEST(FaultRunTest, AffiliateRunEndsAndKeepsItsRows) {
  const AffiliateCase cases[] = {
      {"every fifth request dropped", [](SampleSiteOptions& o) { o.dropEveryNth = 5; }, kItems,
       [](const ItemRow& row, const std::string&) { EXPECT_FALSE(row.cells[ItemField::PromotionLink].empty()); }},
      {"every request dropped", [](SampleSiteOptions& o) { o.dropEveryNth = 1; }, 0, nullptr, true},
      {"item pages dripped past the read time-out",
       [](SampleSiteOptions& o) {
         o.items = 2;  // each costs a read time-out
         o.dripMs = kDripMs;
         o.faultPath = "/item.htm";
       },
       2, [](const ItemRow& row, const std::string&) { EXPECT_EQ(row.cells[ItemField::SoldIn30Days], ""); }},
      {"search page dripped past the read time-out", [](SampleSiteOptions& o) { o.dripMs = kDripMs; }, 0, nullptr,
       true},
      {"item pages of 5 MiB garbage",
       [](SampleSiteOptions& o) {
         o.garbage = true;
         o.faultPath = "/item.htm";
       },
       kItems, [](const ItemRow& row, const std::string&) { EXPECT_EQ(row.cells[ItemField::SoldIn30Days], ""); }},
      {"every page 5 MiB of garbage", [](SampleSiteOptions& o) { o.garbage = true; }, 0, nullptr},
      {"promotion codes redirect forever",
       [](SampleSiteOptions& o) {
         o.redirectLoop = true;
         o.faultPath = "/spreader/gen_auction_code.htm";
       },
       kItems,
       [](const ItemRow& row, const std::string& host) {
         EXPECT_EQ(row.cells[ItemField::PromotionLink].rfind("http://" + host + "/search?q=", 0), 0u)
             << row.cells[ItemField::PromotionLink];
       }},
      {"every page redirects forever", [](SampleSiteOptions& o) { o.redirectLoop = true; }, 0, nullptr},
      {"item pages are compressed bombs",
       [](SampleSiteOptions& o) {
         o.compressedBomb = true;
         o.faultPath = "/item.htm";
       },
       kItems, [](const ItemRow& row, const std::string&) { EXPECT_EQ(row.cells[ItemField::SoldIn30Days], ""); }},
      {"every page a compressed bomb", [](SampleSiteOptions& o) { o.compressedBomb = true; }, 0, nullptr},
  };
  for (const AffiliateCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<SampleSite> site = StartSite(c.fault);
    ASSERT_TRUE(site);
    Hosts hosts;
    hosts.SetAll(site->HostPort());
    StopFlags flags;
    RunControl control(flags);
    test::RecordingSink sink;
    RunOutcome outcome;
    {
      HttpFetcher fetcher(flags, FaultOptions(*site));
      control.ResetForRun();
      outcome = RunCollection(AffiliateSetup(hosts), fetcher, sink, control);
    }
    const std::vector<ItemRow> rows = sink.Rows();
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.rows));
    EXPECT_EQ(outcome, c.incomplete ? RunOutcome::Incomplete : c.rows > 0 ? RunOutcome::Finished : RunOutcome::NoData);
    EXPECT_EQ(sink.Ends(), std::vector<RunOutcome>{outcome});
    for (const ItemRow& row : rows) {
      for (ItemField f = ItemField::Title; f <= ItemField::PromotionLink; f = Next(f)) {
        EXPECT_FALSE(row.cells[f].empty()) << f;
      }
      if (c.check) c.check(row, site->HostPort());
    }
    // The fault was met: the run asked for more than the search page, or for
    // the search page only when that was the fault.
    EXPECT_GE(site->RequestLog().size(), c.rows > 0 ? 5u : 1u);
  }
}

struct TaobaoCase {
  const char* name;
  std::function<void(SampleSiteOptions&)> fault;
  int rows;
  std::uint64_t addresses = 2;
};

TEST(FaultRunTest, TaobaoRunEndsKeepsItsRowsAndWritesItsFile) {
  const TaobaoCase cases[] = {
      {"every fifth request dropped", [](SampleSiteOptions& o) { o.dropEveryNth = 5; }, 2},
      {"tool page dripped past the read time-out",
       [](SampleSiteOptions& o) {
         o.dripMs = kDripMs;
         o.faultPath = "/apitools/";
       },
       0, 1},  // four tries, each costs a read time-out
      {"every page 5 MiB of garbage", [](SampleSiteOptions& o) { o.garbage = true; }, 0},
      {"pictures are 5 MiB of garbage",
       [](SampleSiteOptions& o) {
         o.garbage = true;
         o.faultPath = "/bao/";
       },
       2},
      {"every page redirects forever", [](SampleSiteOptions& o) { o.redirectLoop = true; }, 0},
      {"tool page a compressed bomb",
       [](SampleSiteOptions& o) {
         o.compressedBomb = true;
         o.faultPath = "/apitools/";
       },
       0},
  };
  for (const TaobaoCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchFolder dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::unique_ptr<SampleSite> site = StartSite(c.fault);
    ASSERT_TRUE(site);
    Hosts hosts;
    hosts.SetAll(site->HostPort());
    TaobaoRunInput input;
    for (std::uint64_t k = 0; k < c.addresses; ++k) {
      input.addresses.push_back("http://" + site->HostPort() +
                                "/item.htm?id=" + std::to_string(samplesite::kFirstItemId + k));
    }
    input.basePath = dir / "items";
    StopFlags flags;
    test::CountingTaobaoSink sink;
    TaobaoRunResult result;
    {
      HttpFetcher fetcher(flags, FaultOptions(*site));
      result = RunTaobaoCollection(input, fetcher, hosts, flags, sink);
    }
    EXPECT_EQ(result.rows.size(), static_cast<std::size_t>(c.rows));
    EXPECT_EQ(sink.rowsAdded, c.rows);
    EXPECT_EQ(result.linesWritten, c.rows);
    EXPECT_EQ(sink.finished, 1);
    ASSERT_FALSE(result.fileError.has_value()) << result.fileError->reason;
    // The file was written: the mark and the header at least (UTF-16LE).
    const std::string file = test::ReadAll(result.csvPath);
    const std::string header = Utf16LeFromGbk(AssistantCsvHeader());
    ASSERT_GE(file.size(), 2 + header.size());
    EXPECT_EQ(file.substr(0, 2 + header.size()), "\xFF\xFE" + header);
    EXPECT_EQ(file.size() > 2 + header.size(), c.rows > 0);
  }
}

// Closing the program while the site does not answer: the abort flag ends the
// transfer in progress, and the run ends and reports at once.
TEST(FaultRunTest, AbortAtCloseEndsBothRunsOnASilentSite) {
  const std::unique_ptr<SampleSite> site = StartSite([](SampleSiteOptions& o) { o.silent = true; });
  ASSERT_TRUE(site);
  Hosts hosts;
  hosts.SetAll(site->HostPort());
  HttpFetcherOptions patient;  // the default 24 s read time-out: only the abort can end the wait

  {
    StopFlags flags;
    RunControl control(flags);
    test::RecordingSink sink;
    std::atomic<bool> ended{false};
    HttpFetcher fetcher(flags, patient);
    control.ResetForRun();
    const CollectionSetup setup = AffiliateSetup(hosts);
    std::thread worker([&] {
      RunCollection(setup, fetcher, sink, control);
      ended = true;
    });
    test::WaitUntil([&] { return !site->RequestLog().empty(); });
    control.RequestAbort();
    test::WaitUntil([&] { return ended.load(); });
    worker.join();
    EXPECT_EQ(sink.Ends(), std::vector<RunOutcome>{RunOutcome::NoData});
  }
  site->ClearRequestLog();
  {
    test::ScratchFolder dir;
    StopFlags flags;
    test::CountingTaobaoSink sink;
    HttpFetcher fetcher(flags, patient);
    TaobaoRunInput input;
    input.addresses = {"http://" + site->HostPort() + "/item.htm?id=520000000001"};
    input.basePath = dir / "items";
    std::atomic<bool> ended{false};
    TaobaoRunResult result;
    std::thread worker([&] {
      result = RunTaobaoCollection(input, fetcher, hosts, flags, sink);
      ended = true;
    });
    test::WaitUntil([&] { return !site->RequestLog().empty(); });
    flags.abortRequested = true;
    flags.stopRequested = true;
    test::WaitUntil([&] { return ended.load(); });
    worker.join();
    EXPECT_TRUE(result.rows.empty());
    EXPECT_EQ(sink.finished, 1);
  }
}

}  // namespace
}  // namespace quellix
