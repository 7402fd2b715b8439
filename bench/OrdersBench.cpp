// The orders: the wall time of a 30-day sync (240 windows, 20,000 order
// lines) from the sample site's gateway at 20 ms latency with several
// windows in flight against one window at a time, and the time of a report
// by day over 1,000,000 order lines. Prints the figures; README.md beside
// this file has them.
//
//   quellix_bench_orders [CONNECTIONS]   (default 8)

#include <curl/curl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/fetch/HttpFetcher.h"
#include "core/orders/OrderReport.h"
#include "core/orders/OrderSync.h"
#include "samplesite/SampleSite.h"

namespace quellix {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

std::string Scratch() {
  // mkdtemp writes the real name over the six X in place, so the pattern has to end in them and be
  // a writable string.
  std::string pattern = (std::filesystem::temp_directory_path() / "quellix-bench-orders-XXXXXX").string();
  return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

struct SyncFigures {
  double wall = 0;
  orders::OrderSyncResult result;
};

// Runs one whole sync into a store of its own. The file is removed first, since lines already in
// it would not count as new and the two runs could not be compared.
SyncFigures SyncOnce(const samplesite::SampleSite& site, int connections, const std::string& file) {
  std::filesystem::remove(file);
  orders::OrderStore store(file);
  StopFlags flags;
  HttpFetcherOptions network;
  network.connections = connections;
  // Every request goes to the one gateway, so the limit per host has to rise with the total or it
  // would hold the transfers back. setup.connections below gives the sync the same number.
  network.connectionsPerHost = connections;
  HttpFetcher fetcher(flags, network);
  orders::OrderSyncSetup setup;
  setup.credentials.gateway = "http://" + site.HostPort() + "/router/rest";
  setup.credentials.appKey = samplesite::kDemoAppKey;
  setup.credentials.secret = samplesite::kDemoAppSecret;
  setup.connections = connections;
  // Opening the store and building the fetcher stay outside the measured time.
  const auto start = Clock::now();
  SyncFigures figures;
  figures.result = orders::SyncOrders(setup, orders::FetcherTransports(fetcher), store, flags);
  figures.wall = Seconds(Clock::now() - start);
  return figures;
}

void BenchSync(int connections, const std::string& folder) {
  samplesite::SampleSiteOptions options;
  options.latencyMs = 20;
  options.gateway.orders.lines = 20000;
  options.gateway.orders.days = 30;
  samplesite::SampleSite site(options);
  if (!site.Start(0)) {
    std::fprintf(stderr, "cannot start the sample site\n");
    return;
  }
  const SyncFigures one = SyncOnce(site, 1, folder + "/one.sqlite");
  const SyncFigures many = SyncOnce(site, connections, folder + "/many.sqlite");
  for (const auto* f : {&one, &many}) {
    std::printf("sync: %d windows, %d pages, %d requests, %d new lines, complete %s: %.2f s\n", f->result.windows,
                f->result.pages, f->result.requests, f->result.newLines, f->result.Complete() ? "yes" : "no", f->wall);
  }
  // A ratio, smaller being better: 2 s against 10 s prints 0.200.
  std::printf("sync with %d windows in flight: %.3f of the wall of one window at a time\n", connections,
              many.wall / one.wall);
}

void BenchReport(const std::string& folder) {
  constexpr int kLines = 1'000'000;
  const std::string file = folder + "/report.sqlite";
  orders::OrderStore store(file);
  const long long start = 1'800'000'000;
  std::vector<orders::OrderLine> batch;
  const auto fillStart = Clock::now();
  for (int k = 0; k < kLines; ++k) {
    orders::OrderLine line;
    // Each k gives its own trade id, so no line repeats another, while the item ids wrap after
    // 5000 and leave 200 lines to each item.
    line.tradeId = std::to_string(3000000000000000000LL + k);
    line.itemId = std::to_string(520000000001LL + k % 5000);
    line.status = (k % 10 == 0) ? orders::kStatusInvalid : (k % 3 == 0 ? orders::kStatusSettled : orders::kStatusPaid);
    line.paidTime =
        orders::NormalTime(orders::ChinaDate(start + k * 3LL) + " 12:00:00");  // 1,000,000 lines over about 35 days
    line.createTime = line.paidTime;
    line.modifiedTime = line.paidTime;
    line.paidAmount = 1000 + k % 50000;
    line.preFee = 100 + k % 5000;
    line.fee = line.preFee;
    line.adzoneId = std::to_string(1000000001 + k % 3);
    batch.push_back(std::move(line));
    if (batch.size() == 50000) {
      store.Merge(batch, nullptr);
      batch.clear();
    }
  }
  // 50,000 divides 1,000,000 evenly, so the twentieth merge in the loop takes the last lines and
  // this one gets an empty batch. With a kLines that leaves a remainder, this call stores it.
  store.Merge(batch, nullptr);
  std::printf("report: %lld order lines stored in %.1f s\n", store.LineCount(), Seconds(Clock::now() - fillStart));
  for (const auto& [name, key] :
       {std::pair{"day", orders::ReportKey::Day}, std::pair{"item", orders::ReportKey::Item}}) {
    // Starts far above a real time, so the first run replaces it; the shortest of the three is the
    // one least disturbed by other work.
    double best = 1e9;
    std::size_t rows = 0;
    for (int run = 0; run < 3; ++run) {
      const auto t = Clock::now();
      const auto report = store.Report(key, "2000-01-01 00:00:00", "2100-12-31 23:59:59");
      const std::string csv = orders::ReportCsv(report.value_or(std::vector<orders::ReportRow>{}));
      best = std::min(best, Seconds(Clock::now() - t));
      rows = report ? report->size() : 0;
    }
    std::printf("report by %s over %d lines: %zu keys in %.3f s (best of 3)\n", name, kLines, rows, best);
  }
}

}  // namespace
}  // namespace quellix

int main(int argc, char** argv) {
  const int connections = argc > 1 ? std::atoi(argv[1]) : 8;
  // curl's global setup has to come before the first fetcher is built, and the cleanup after the
  // last one is gone.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const std::string folder = quellix::Scratch();
  quellix::BenchSync(connections, folder);
  quellix::BenchReport(folder);
  std::error_code ec;
  // The stores were locals of the calls above and are closed by now. The error code keeps a failed
  // removal from throwing.
  std::filesystem::remove_all(folder, ec);
  curl_global_cleanup();
  return 0;
}
