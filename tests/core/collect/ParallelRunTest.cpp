// The run with several requests in flight against the sample site: the same
// rows, cells, order and exports as the one-at-a-time run, also when the site
// answers out of order, drops connections, redirects forever or stalls; pause
// and stop keep their meaning.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "RunTestSupport.h"
#include "core/collect/Conditions.h"
#include "core/collect/SearchQuery.h"
#include "core/export/FormatStore.h"
#include "core/export/OrdinaryExport.h"
#include "core/fetch/HttpFetcher.h"
#include "core/text/Gbk.h"
#include "samplesite/SampleSite.h"

namespace quellix {
namespace {

using samplesite::SampleSite;
using samplesite::SampleSiteOptions;
using test::RecordingSink;

constexpr const char* kPid = "mm_27182818_0_0";

std::unique_ptr<SampleSite> StartSite(int items, const std::function<void(SampleSiteOptions&)>& fault = {}) {
  SampleSiteOptions options;
  options.items = items;
  if (fault) fault(options);
  auto site = std::make_unique<SampleSite>(options);
  if (!site->Start(0)) return nullptr;
  return site;
}

CollectionSetup AllFieldsSetup(const SampleSite& site, int pages) {
  Conditions conditions;
  conditions.pid = kPid;
  conditions.pageSizeIndex = pages - 1;
  const SearchQuery query = BuildSearchQuery(conditions);
  EXPECT_TRUE(query.ok());
  FieldChoices choices;
  choices.on.fill(true);
  Hosts hosts;
  hosts.SetAll(site.HostPort());
  return MakeCollectionSetup(conditions, query.query, ColumnsForChoices(choices), hosts);
}

HttpFetcherOptions Connections(int n) {
  HttpFetcherOptions options;
  options.connections = n;
  return options;
}

struct RunRecord {
  std::vector<ItemRow> rows;
  std::vector<std::string> events;
  RunOutcome outcome = RunOutcome::NoData;
};

RunRecord Collect(const CollectionSetup& setup, const HttpFetcherOptions& options) {
  StopFlags flags;
  RunControl control(flags);
  RecordingSink sink;
  HttpFetcher fetcher(flags, options);
  control.ResetForRun();
  RunRecord record;
  record.outcome = RunCollection(setup, fetcher, sink, control);
  record.rows = sink.Rows();
  record.events = sink.Events();
  return record;
}

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quellix-parallel-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The bytes of the three built-in exports (XML, CSV, JSON) of rows.
std::vector<std::string> Exports(const std::vector<ItemRow>& rows, const std::vector<ColumnHeader>& columns) {
  ScratchFolder dir;
  const FormatStore store;
  std::vector<std::string> files;
  for (std::size_t position = 0; position < 3; ++position) {
    const std::string name = dir / ("rows" + std::to_string(position));
    const ExportOutcome outcome = ExportOrdinaryFiles(rows, columns, store.OrdinaryFormats(), position, name, 1);
    EXPECT_TRUE(outcome.Ok()) << outcome.fileError;
    EXPECT_EQ(outcome.files.size(), 1u);
    files.push_back(outcome.files.empty() ? std::string() : FileBytes(outcome.files[0]));
  }
  return files;
}

// The item addresses (cell 8) of rows, in order.
std::vector<std::string> ItemAddresses(const std::vector<ItemRow>& rows) {
  std::vector<std::string> out;
  for (const ItemRow& row : rows) out.push_back(row.cells[ItemField::ItemUrl]);
  return out;
}

TEST(ParallelRunTest, FourConnectionsGiveTheExportsOfOne) {
  // Three full pages and a short fourth: the run ends on the short page.
  const std::unique_ptr<SampleSite> site = StartSite(3 * kItemsPerPage + 11);
  ASSERT_TRUE(site);
  const CollectionSetup setup = AllFieldsSetup(*site, 5);
  const RunRecord one = Collect(setup, Connections(1));
  const RunRecord four = Collect(setup, Connections(4));

  ASSERT_EQ(one.rows.size(), 3u * kItemsPerPage + 11);
  EXPECT_EQ(four.outcome, one.outcome);
  // Every report in the same order: rows, progress, end.
  EXPECT_EQ(four.events, one.events);
  ASSERT_EQ(four.rows.size(), one.rows.size());
  for (std::size_t i = 0; i < one.rows.size(); ++i) {
    EXPECT_EQ(four.rows[i].cells, one.rows[i].cells) << "row " << i;
  }
  const std::vector<std::string> exportsOne = Exports(one.rows, setup.columns);
  const std::vector<std::string> exportsFour = Exports(four.rows, setup.columns);
  for (std::size_t k = 0; k < exportsOne.size(); ++k) {
    EXPECT_FALSE(exportsOne[k].empty());
    EXPECT_TRUE(exportsFour[k] == exportsOne[k]) << "export " << k << " differs";
  }
}

// Passes every request on and allows three at once, without a request queue
// of its own: the run makes each request when it is asked for.
class ThreeAtOnce final : public PageFetcher {
 public:
  explicit ThreeAtOnce(PageFetcher& inner) : inner_(inner) {}
  std::string FetchPage(const std::string& url) override { return inner_.FetchPage(url); }
  FetchResult Fetch(const std::string& url) override { return inner_.Fetch(url); }
  int Concurrency() const override { return 3; }

 private:
  PageFetcher& inner_;
};

TEST(ParallelRunTest, AFetcherWithoutAQueueGivesTheRowsOfOne) {
  const std::unique_ptr<SampleSite> site = StartSite(kItemsPerPage + 7);
  ASSERT_TRUE(site);
  const CollectionSetup setup = AllFieldsSetup(*site, 3);
  const RunRecord one = Collect(setup, Connections(1));

  StopFlags flags;
  RunControl control(flags);
  RecordingSink sink;
  HttpFetcher fetcher(flags, Connections(1));
  ThreeAtOnce three(fetcher);
  control.ResetForRun();
  EXPECT_EQ(RunCollection(setup, three, sink, control), one.outcome);
  ASSERT_EQ(one.rows.size(), static_cast<std::size_t>(kItemsPerPage + 7));
  EXPECT_EQ(sink.Events(), one.events);
  ASSERT_EQ(sink.Rows().size(), one.rows.size());
  for (std::size_t i = 0; i < one.rows.size(); ++i) EXPECT_EQ(sink.Rows()[i].cells, one.rows[i].cells) << "row " << i;
}

struct FaultCase {
  const char* name;
  std::function<void(SampleSiteOptions&)> fault;
  HttpFetcherOptions options;
  // The faults hit the same pages whatever the order of requests: the rows
  // must equal those of the one-at-a-time run, fallbacks included.
  bool sameAsOneAtATime;
  int items = kItemsPerPage;
};

// Short enough that a stalled page fails fast, long enough for every other
// page, also in a sanitizer build on a busy machine.
HttpFetcherOptions ShortReadTimeout() {
  HttpFetcherOptions options;
  options.readTimeout = std::chrono::milliseconds(3000);
  return options;
}

TEST(ParallelRunTest, FaultySiteGivesCompleteRowsInOrder) {
  const FaultCase cases[] = {
      {"every third answer late, so later ones overtake it",
       [](SampleSiteOptions& o) {
         o.delayEveryNth = 3;
         o.delayMs = 60;
       },
       {},
       true},
      {"promotion codes redirect forever",
       [](SampleSiteOptions& o) {
         o.redirectLoop = true;
         o.faultPath = "/spreader/gen_auction_code.htm";
       },
       {},
       true},
      {"rating pages stall past the read time-out",
       [](SampleSiteOptions& o) {
         o.dripMs = 10000;
         o.faultPath = "/detail_rate.htm";
       },
       ShortReadTimeout(), false, 8},  // each stall costs a read time-out
      {"every seventh connection dropped", [](SampleSiteOptions& o) { o.dropEveryNth = 7; }, {}, false},
  };
  const std::unique_ptr<SampleSite> clean = StartSite(kItemsPerPage);
  ASSERT_TRUE(clean);
  const std::vector<std::string> order = ItemAddresses(Collect(AllFieldsSetup(*clean, 1), Connections(1)).rows);
  ASSERT_EQ(order.size(), static_cast<std::size_t>(kItemsPerPage));

  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<SampleSite> site = StartSite(c.items, c.fault);
    ASSERT_TRUE(site);
    const CollectionSetup setup = AllFieldsSetup(*site, 1);
    HttpFetcherOptions options = c.options;
    options.connections = 4;
    const RunRecord four = Collect(setup, options);
    ASSERT_EQ(four.rows.size(), static_cast<std::size_t>(c.items));
    EXPECT_EQ(four.outcome, RunOutcome::Finished);
    // The site's host differs from the clean one's: compare the item ids.
    for (std::size_t i = 0; i < four.rows.size(); ++i) {
      const std::string& cell = four.rows[i].cells[ItemField::ItemUrl];
      EXPECT_EQ(cell.substr(cell.find('=')), order[i].substr(order[i].find('='))) << "row " << i;
      for (ItemField f : AllFields()) {
        if (Field(f).fixed) {
          EXPECT_FALSE(four.rows[i].cells[f].empty()) << Field(f).key;
        }
      }
    }
    if (c.sameAsOneAtATime) {
      options.connections = 1;
      const RunRecord one = Collect(setup, options);
      ASSERT_EQ(one.rows.size(), four.rows.size());
      for (std::size_t i = 0; i < one.rows.size(); ++i) EXPECT_EQ(four.rows[i].cells, one.rows[i].cells) << i;
    }
  }
}

// The promotion code falls back to the search link when its page fails: the
// same fallback with four connections as with one.
TEST(ParallelRunTest, FailedCodePageGivesTheSearchFallback) {
  const std::unique_ptr<SampleSite> site = StartSite(5, [](SampleSiteOptions& o) {
    o.errorStatus = 500;
    o.faultPath = "/spreader/gen_auction_code.htm";
  });
  ASSERT_TRUE(site);
  const RunRecord four = Collect(AllFieldsSetup(*site, 1), Connections(4));
  ASSERT_EQ(four.rows.size(), 5u);
  for (const ItemRow& row : four.rows) {
    EXPECT_EQ(row.cells[ItemField::PromotionLink], "http://" + site->HostPort() + "/search?q=" +
                                                       EncodeQueryValue(row.cells[ItemField::Title]) + "&pid=" + kPid);
  }
}

// Pause: once the run holds, no request starts until it resumes.
TEST(ParallelRunTest, PauseStartsNoRequest) {
  const std::unique_ptr<SampleSite> site = StartSite(kItemsPerPage);
  ASSERT_TRUE(site);
  const CollectionSetup setup = AllFieldsSetup(*site, 1);
  StopFlags flags;
  RunControl control(flags);
  RecordingSink sink;
  HttpFetcher fetcher(flags, Connections(4));
  sink.onRow = [&control](int n) {
    if (n == 3) control.Pause();
  };
  control.ResetForRun();
  std::thread worker([&] { RunCollection(setup, fetcher, sink, control); });
  ASSERT_TRUE(test::WaitUntil([&] { return control.IsWorkerWaiting(); }));
  // Transfers begun before the pause may still end; then nothing more.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::size_t requests = site->RequestLog().size();
  const std::size_t rows = sink.Rows().size();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(site->RequestLog().size(), requests);
  EXPECT_EQ(sink.Rows().size(), rows);
  EXPECT_LT(rows, static_cast<std::size_t>(kItemsPerPage));
  control.Resume();
  worker.join();
  EXPECT_EQ(sink.Rows().size(), static_cast<std::size_t>(kItemsPerPage));
  EXPECT_EQ(sink.Events().back(), "finished");
}

// Stop against item pages that never answer: the transfers in flight are
// abandoned, the item in progress is kept as the one-at-a-time run keeps it,
// and the run ends at once instead of after the 24 s read time-out. The
// bound is generous for a busy or instrumented build; bench/README.md has the
// measured time.
TEST(ParallelRunTest, StopEndsARunAgainstASilentSiteAtOnce) {
  for (int connections : {1, 4}) {
    SCOPED_TRACE(connections);
    const std::unique_ptr<SampleSite> site = StartSite(kItemsPerPage, [](SampleSiteOptions& o) {
      o.silent = true;
      o.faultPath = "/item.htm";
    });
    ASSERT_TRUE(site);
    const CollectionSetup setup = AllFieldsSetup(*site, 1);
    StopFlags flags;
    RunControl control(flags);
    RecordingSink sink;
    HttpFetcher fetcher(flags, Connections(connections));
    std::atomic<bool> ended{false};
    control.ResetForRun();
    std::thread worker([&] {
      RunCollection(setup, fetcher, sink, control);
      ended = true;
    });
    const auto itemPages = [&site] {
      std::size_t n = 0;
      for (const std::string& target : site->RequestLog()) n += target.rfind("/item.htm", 0) == 0 ? 1 : 0;
      return n;
    };
    ASSERT_TRUE(test::WaitUntil([&] { return itemPages() >= static_cast<std::size_t>(connections); }));
    const auto stoppedAt = std::chrono::steady_clock::now();
    control.RequestStop();
    ASSERT_TRUE(test::WaitUntil([&] { return ended.load(); }));
    const auto took = std::chrono::steady_clock::now() - stoppedAt;
    worker.join();
    EXPECT_LT(took, std::chrono::seconds(5));
    // The first item was in progress: it is kept, with the cells of empty pages.
    ASSERT_EQ(sink.Rows().size(), 1u);
    EXPECT_EQ(sink.Rows()[0].cells[ItemField::SoldIn30Days], "");
    EXPECT_EQ(sink.Events().back(), "finished");
  }
}

}  // namespace
}  // namespace quellix
