// 100 posters of the tall layout, their 480×480 pictures fetched from the
// sample site at 20 ms latency a request (no cache), with one connection
// ([Network] connections=1: one picture and one poster at a time) against
// several in flight.
//
//   quellix_bench_poster_batch --benchmark_repetitions=3

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/fetch/HttpFetcher.h"
#include "core/poster/PosterLayout.h"
#include "core/poster/PosterPictures.h"
#include "render/PosterBatch.h"
#include "render/RenderApplication.h"
#include "samplesite/SampleData.h"
#include "samplesite/SampleSite.h"

namespace {

namespace fs = std::filesystem;
using quellix::poster::PosterContent;
using quellix::samplesite::SampleSite;

// Sizes the site's items, the list of posters and the final check alike, so the three have to
// change together.
constexpr int kPosters = 100;

quellix::samplesite::SampleSiteOptions SiteOptions() {
  quellix::samplesite::SampleSiteOptions options;
  options.latencyMs = 20;
  options.items = kPosters;
  return options;
}

// The first call starts the site and later calls return the same one, so the picture addresses in
// Contents and the host list in the setup name the same port.
SampleSite& Site() {
  static SampleSite site(SiteOptions());
  static const bool started = site.Start(0);
  if (!started) std::abort();
  return site;
}

std::vector<PosterContent> Contents() {
  const quellix::samplesite::Catalogue catalogue(1, kPosters);
  std::vector<PosterContent> contents;
  for (const auto& item : catalogue.Items()) {
    PosterContent c;
    c.itemId = std::to_string(item.id);
    c.title = item.title;
    c.price = item.Price();
    c.link = "https://s.click.taobao.com/t?e=" + c.itemId + "&pid=mm_1_2_3";
    c.pictureUrl = "http://" + Site().HostPort() + item.PosterPicturePath();
    contents.push_back(std::move(c));
  }
  return contents;
}

void BM_HundredPostersFetchedAt20Ms(benchmark::State& state) {
  const std::vector<PosterContent> contents = Contents();
  quellix::render::PosterBatchSetup setup;
  setup.layout = quellix::poster::BuiltInLayouts().front();
  setup.folder = fs::temp_directory_path() / "quellix-bench-poster-batch";
  setup.pictures.hosts = {Site().HostPort()};  // no cache folder: every picture is fetched
  quellix::HttpFetcherOptions network;
  network.connections = static_cast<int>(state.range(0));
  int written = 0;
  for (auto _ : state) {
    // A new fetcher for each iteration carries no connection over from the one before, so opening
    // the connections is part of the measured time.
    quellix::StopFlags flags;
    quellix::HttpFetcher fetcher(flags, network);
    written = quellix::render::MakePosters(contents, setup, fetcher).written;
  }
  // Each iteration writes into the same folder, so it is removed once, after the timed loop has
  // ended.
  fs::remove_all(setup.folder);
  if (written != kPosters) state.SkipWithError("not every poster was written");
  // Counts posters and not batches: 3 iterations make 300 items, and the rate reads as posters a
  // second.
  state.SetItemsProcessed(state.iterations() * kPosters);
  state.SetLabel("connections=" + std::to_string(state.range(0)));
}
// Measured by wall time, because waiting for the site's 20 ms answers does not show in processor
// time.
BENCHMARK(BM_HundredPostersFetchedAt20Ms)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  // Made before the first benchmark and kept until main returns, so the drawing has it throughout.
  const quellix::render::RenderApplication app;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  curl_global_cleanup();
  return 0;
}
