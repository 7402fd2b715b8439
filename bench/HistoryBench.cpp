// The item history: how long "only new" takes to decide a run's rows against
// a large history, and what recording a run's rows adds to the run itself.
// README.md beside this file has the commands and the figures.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BenchPages.h"
#include "core/collect/CollectionRun.h"
#include "core/collect/Conditions.h"
#include "core/collect/SearchQuery.h"
#include "core/history/HistoryRecorder.h"
#include "core/history/HistoryStore.h"

namespace quellix::bench {
namespace {

constexpr long long kStart = 1'800'000'000;
constexpr int kItemsInHistory = 250'000;  // seen on four days each: 1,000,000 observations
constexpr int kDays = 4;
constexpr int kRowsOfARun = 4000;

// A scratch folder under /tmp, removed when the program ends.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quellix-bench-history-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

std::string ScratchFolder() {
  static const Scratch scratch;
  return scratch.Path().empty() ? std::string("/tmp") : scratch.Path();
}

HistoryOptions KeepAll() {
  HistoryOptions options;
  options.keepDays = 0;
  return options;
}

// A history of 1,000,000 observations, made once and kept for every benchmark.
const std::string& LargeHistory() {
  static const std::string path = [] {
    const std::string file = ScratchFolder() + "/large.sqlite";
    HistoryStore store(file, KeepAll(), kStart);
    std::vector<Observation> batch;
    for (int day = 0; day < kDays; ++day) {
      for (int item = 0; item < kItemsInHistory; ++item) {
        Observation o;
        o.itemId = std::to_string(100'000'000 + item);
        o.price = 1000 + (item + day) % 500;
        o.commissionRate = 500 + item % 300;
        o.commission = 50;
        o.promotions30 = item % 1000;
        batch.push_back(std::move(o));
        if (batch.size() == 50'000) {
          store.Record(batch, kStart + day * 86400);
          batch.clear();
        }
      }
    }
    if (!batch.empty()) store.Record(batch, kStart + (kDays - 1) * 86400);
    return file;
  }();
  return path;
}

// 4,000 ids of a run: every other one known to the history.
std::vector<std::string> RunIds() {
  std::vector<std::string> ids;
  for (int i = 0; i < kRowsOfARun; ++i) {
    ids.push_back(std::to_string(i % 2 == 0 ? 100'000'000 + i * 53 : 900'000'000 + i));
  }
  return ids;
}

// "Only new" for the 4,000 rows of a run, looked up in one batch.
void BM_OnlyNew_4000RowsIn1MObservations_Batch(benchmark::State& state) {
  HistoryStore store(LargeHistory(), KeepAll(), kStart);
  const std::vector<std::string> ids = RunIds();
  int known = 0;
  for (auto _ : state) {
    const auto past = store.Lookup(ids);
    known = 0;
    for (const PastItem& item : past) known += item.known ? 1 : 0;
    benchmark::DoNotOptimize(known);
  }
  state.counters["known"] = known;
  state.counters["observations"] = static_cast<double>(store.Stats().observations);
}
BENCHMARK(BM_OnlyNew_4000RowsIn1MObservations_Batch)->Unit(benchmark::kMillisecond);

// The same decision one row at a time, as the recorder makes it during a run.
void BM_OnlyNew_4000RowsIn1MObservations_RowByRow(benchmark::State& state) {
  HistoryStore store(LargeHistory(), KeepAll(), kStart);
  const std::vector<std::string> ids = RunIds();
  for (auto _ : state) {
    int known = 0;
    for (const std::string& id : ids) known += store.Lookup({id}).front().known ? 1 : 0;
    benchmark::DoNotOptimize(known);
  }
}
BENCHMARK(BM_OnlyNew_4000RowsIn1MObservations_RowByRow)->Unit(benchmark::kMillisecond);

// Recording the 4,000 observations of a run, a page (40) per transaction.
void BM_Record_4000RowsByPage(benchmark::State& state) {
  const std::string file = ScratchFolder() + "/record.sqlite";
  HistoryStore store(file, KeepAll(), kStart);
  long long time = kStart;
  for (auto _ : state) {
    ++time;
    for (int page = 0; page < kRowsOfARun / kItemsPerPage; ++page) {
      std::vector<Observation> rows;
      for (int i = 0; i < kItemsPerPage; ++i) {
        Observation o;
        o.itemId = std::to_string(page * kItemsPerPage + i);
        o.price = 1000 + i;
        o.commissionRate = 500;
        rows.push_back(std::move(o));
      }
      store.Record(rows, time);
    }
  }
}
BENCHMARK(BM_Record_4000RowsByPage)->Unit(benchmark::kMillisecond);

// Keeping the ticks of a run's rows as the desktop program does after the
// list's ticks changed: a store opened on the file, then the changed
// positions in one transaction. The run keeps range(0) rows of about 1.7 KB
// (every cell 60 bytes); range(1) of them change their tick each time (a
// few clicks, or "全选"/"反选" over the whole list).
void BM_SetRunTicks(benchmark::State& state) {
  const auto rows = static_cast<long long>(state.range(0));
  const auto changed = static_cast<long long>(state.range(1));
  const std::string file = ScratchFolder() + "/ticks-" + std::to_string(rows) + ".sqlite";
  long long runId = 0;
  {
    HistoryStore store(file, KeepAll(), kStart);
    runId = store.BeginRun({{"Condition.m_pagesize", "99"}}, 1000, kStart);
    std::vector<std::string> packed;
    ItemRow row;
    for (ItemField field : AllFields()) row.cells[field] = std::string(60, 'x');
    for (long long i = 0; i < rows; ++i) {
      row.cells[ItemField::ItemUrl] = "http://item.example/item.htm?id=" + std::to_string(i);
      packed.push_back(PackRow(row));
    }
    store.PageFinished(runId, 1, packed, {}, kStart);
  }
  bool ticked = false;
  for (auto _ : state) {
    std::vector<RunRowTick> ticks;
    for (long long p = 0; p < changed; ++p) ticks.push_back({p * (rows / changed), ticked});
    HistoryStore store(file, KeepAll(), kStart);
    benchmark::DoNotOptimize(store.SetRunTicks(runId, ticks));
    ticked = !ticked;
  }
}
BENCHMARK(BM_SetRunTicks)->Args({4000, 40})->Args({4000, 4000})->Args({20000, 20000})->Unit(benchmark::kMillisecond);

// The canned pages plus the 100 search-result pages of the canned catalogue.
class RunFetcher final : public PageFetcher {
 public:
  std::string FetchPage(const std::string& url) override {
    const std::size_t at = url.find("&toPage=");
    if (at == std::string::npos) return canned_.FetchPage(url);
    const int page = std::atoi(url.c_str() + at + 8);
    auto it = searchPages_.find(page);
    if (it == searchPages_.end()) it = searchPages_.emplace(page, SearchPage(page)).first;
    return it->second;
  }

 private:
  CannedFetcher canned_;
  std::map<int, std::string> searchPages_;
};

class CountingSink final : public CollectionSink {
 public:
  void RunStarted(int) override { rows_ = 0; }
  int RowFinished(ItemRow) override { return ++rows_; }
  void Progressed(const RunProgress&) override {}
  void RunEnded(RunOutcome, const RunLog*) override {}
  int Rows() const { return rows_; }

 private:
  int rows_ = 0;
};

// A whole run of 100 pages (4,000 rows) over the canned pages (no network, so
// no latency), with the history recording every row (range 1) or without (0);
// range 2 also fills the columns "首次采集" and "变化", which asks the history
// about each row before it is passed on.
void BM_Run_100Pages(benchmark::State& state) {
  const bool withHistory = state.range(0) != 0;
  const bool withColumns = state.range(0) == 2;
  Conditions conditions = DefaultConditions();
  conditions.pageSizeIndex = 99;
  conditions.pid = kBenchPid;
  const SearchQuery query = BuildSearchQuery(conditions);
  const CollectionSetup setup = MakeCollectionSetup(conditions, query.query, StartColumns(), BenchHosts());
  RunFetcher fetcher;
  StopFlags flags;
  RunControl control(flags);
  const std::string file = ScratchFolder() + "/run.sqlite";
  HistoryStore store(file, KeepAll(), kStart);
  int rows = 0;
  for (auto _ : state) {
    CountingSink sink;
    control.ResetForRun();
    if (withHistory) {
      RecorderOptions options;
      options.fillFirstSeen = withColumns;
      options.fillChange = withColumns;
      options.runId = store.BeginRun({{"Condition.m_pagesize", "99"}}, 100, HistoryStore::NowSeconds());
      HistoryRecorder recorder(sink, store, control, options);
      RunCollection(setup, fetcher, recorder, control);
    } else {
      RunCollection(setup, fetcher, sink, control);
    }
    rows = sink.Rows();
  }
  state.counters["rows"] = rows;
  state.counters["history"] = store.Available() ? 1 : 0;
}
BENCHMARK(BM_Run_100Pages)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace quellix::bench

BENCHMARK_MAIN();
