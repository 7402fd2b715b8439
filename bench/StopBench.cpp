// How long a run takes to end after a stop or an abort, against a site that
// accepts every connection and never answers: every page silent (the run
// waits for its first result page) or only the item pages (the run waits
// for several item pages at once). The run is RunCollection with the real
// HttpFetcher on a worker thread, as the desktop program runs it; the stop
// is RunControl::RequestStop (the stop button) and the abort
// RunControl::RequestAbort (closing the program), asked for 100 ms after the
// silent request reached the site. Prints the median and the worst time
// from the request to the end of the run, in milliseconds.
//
//   quellix_bench_stop [RUNS]   (default 15 runs of each case)

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/collect/CollectionRun.h"
#include "core/collect/Conditions.h"
#include "core/collect/SearchQuery.h"
#include "core/fetch/HttpFetcher.h"
#include "samplesite/SampleSite.h"

namespace quellix {
namespace {

using Clock = std::chrono::steady_clock;
using samplesite::SampleSite;
using samplesite::SampleSiteOptions;

class QuietSink final : public CollectionSink {
 public:
  void RunStarted(int) override {}
  int RowFinished(ItemRow) override { return ++rows_; }
  void Progressed(const RunProgress&) override {}
  void RunEnded(RunOutcome, const RunLog*) override {}

 private:
  int rows_ = 0;
};

struct Case {
  const char* name;
  const char* silentPath;  // "" for every page
  int connections;
  bool abort;
};

bool SilentRequestArrived(const SampleSite& site, const std::string& silentPath) {
  for (const std::string& line : site.RequestLog()) {
    if (silentPath.empty() || line.find(silentPath) != std::string::npos) return true;
  }
  return false;
}

// One run: milliseconds from the stop (or abort) to the end of the run; a
// negative value when the silent request never came.
double MeasureOnce(const Case& c) {
  SampleSiteOptions options;
  options.items = 400;
  options.silent = true;
  options.faultPath = c.silentPath;
  SampleSite site(options);
  if (!site.Start()) return -1;

  Hosts hosts;
  hosts.SetAll(site.HostPort());
  Conditions conditions;
  conditions.pid = "mm_10101010_0_0";
  FieldChoices choices;
  choices.Set(ItemField::SoldIn30Days, true);  // every item asks for its item page
  CollectionSetup setup =
      MakeCollectionSetup(conditions, BuildSearchQuery(conditions).query, ColumnsForChoices(choices), hosts);

  StopFlags flags;
  RunControl control(flags);
  control.ResetForRun();
  HttpFetcherOptions network;
  network.connections = c.connections;
  HttpFetcher fetcher(flags, network);
  QuietSink sink;
  std::thread worker([&] { RunCollection(setup, fetcher, sink, control); });

  const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(10);
  while (!SilentRequestArrived(site, c.silentPath) && Clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const bool arrived = SilentRequestArrived(site, c.silentPath);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const Clock::time_point asked = Clock::now();
  if (c.abort) {
    control.RequestAbort();
  } else {
    control.RequestStop();
  }
  worker.join();
  const Clock::time_point ended = Clock::now();
  site.Stop();
  if (!arrived) return -1;
  return std::chrono::duration<double, std::milli>(ended - asked).count();
}

}  // namespace
}  // namespace quellix

int main(int argc, char** argv) {
  using quellix::Case;
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const Case cases[] = {
      {"abort, every page silent, connections=1", "", 1, true},
      {"abort, every page silent, connections=4", "", 4, true},
      {"abort, item pages silent, connections=1", "/item.htm", 1, true},
      {"abort, item pages silent, connections=4", "/item.htm", 4, true},
      {"stop, item pages silent, connections=1", "/item.htm", 1, false},
      {"stop, item pages silent, connections=4", "/item.htm", 4, false},
  };
  std::printf("%-42s %10s %10s  (%d runs each)\n", "case", "median ms", "worst ms", runs);
  for (const Case& c : cases) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
      const double ms = quellix::MeasureOnce(c);
      if (ms < 0) {
        std::fprintf(stderr, "quellix_bench_stop: %s: the silent request never came\n", c.name);
        return 1;
      }
      times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    std::printf("%-42s %10.2f %10.2f\n", c.name, times[times.size() / 2], times.back());
  }
  curl_global_cleanup();
  return 0;
}
