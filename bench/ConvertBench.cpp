// Link conversion: how fast the material finder reads share text, and what
// converting 100 links of 100 different items costs against the sample site
// at 20 ms latency a request: the requests of the conversion method, and the
// wall time of the search route with requests in flight against one at a
// time.
//
//   quellix_bench_convert

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "core/convert/Converter.h"
#include "core/convert/MaterialFinder.h"
#include "core/fetch/HttpFetcher.h"
#include "samplesite/SampleData.h"
#include "samplesite/SampleSite.h"

namespace quellix {
namespace {

using Clock = std::chrono::steady_clock;
using samplesite::SampleSite;
using samplesite::SampleSiteOptions;

// About 64 MiB of share texts of every form, with chat around them.
std::string ShareTexts() {
  // The unit joins two lone tokens, two web links, a price that is only chat and a line of plain
  // chat, so the finder is timed on text it must pass over as well as on matches.
  const std::string unit =
      "【淘宝】https://m.tb.cn/h.5Ab3XyZ?tk=AbCdEf12GhI CZ0001 「夏季新款纯棉T恤男短袖宽松潮流上衣」\r\n"
      "点击链接直接打开 或者 淘宝搜索直接打开\r\n"
      "今天的好价 👉 9￥AbCdEfGh123￥/ 华为 Mate 60 Pro 手机 券后 5999 元，速度！\r\n"
      "https://item.taobao.com/item.htm?spm=a1z10.1-c.w4004-1.2&id=684123456789&ns=1#detail\r\n"
      "群友问：这个还有吗？有的，链接在上面，记得领券再下单，满 199 减 20。\r\n"
      "NbKBdpOC5tnKr8bSZG7uRtB-rZ9xkXF2QOndGQgHv\r\n";
  // Whole units are appended until the size reaches 67,108,864 bytes, so the text may run slightly
  // past 64 MiB but never ends inside a link or a UTF-8 character.
  std::string text;
  while (text.size() < (std::size_t{64} << 20)) text += unit;
  return text;
}

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void FinderSpeed() {
  const std::string text = ShareTexts();
  std::size_t found = 0;
  const auto start = Clock::now();
  constexpr int kRounds = 3;
  // The count adds up over three passes and is divided by kRounds when printed, while the byte
  // total is multiplied by it; MB here means 1e6 bytes.
  for (int i = 0; i < kRounds; ++i) found += convert::FindMaterials(text).size();
  const double seconds = Seconds(Clock::now() - start);
  std::printf("finder: %.1f MB/s of share text on one core (%zu materials in %zu bytes)\n",
              static_cast<double>(text.size()) * kRounds / seconds / 1e6, found / kRounds, text.size());
}

struct Run {
  double seconds = 0;
  int requests = 0;
  std::size_t converted = 0;
};

// Runs one conversion with fetchers of its own. flags is declared before both fetchers and so is
// destroyed after them.
Run Convert(const SampleSite& site, const std::string& text, bool searchRoute, int connections) {
  StopFlags flags;
  HttpFetcherOptions options;
  options.connections = connections;
  options.connectionsPerHost = connections;
  HttpFetcher gateway(flags, options);
  // The order matters: gateway is built with the default redirect limit, and only links is built
  // with it set to 0.
  options.maxRedirects = 0;
  HttpFetcher links(flags, options);
  convert::ConvertSetup setup;
  setup.credentials.gateway = "http://" + site.HostPort() + "/router/rest";
  setup.credentials.appKey = samplesite::kDemoAppKey;
  setup.credentials.secret = samplesite::kDemoAppSecret;
  setup.pid = "mm_1_2_3";
  setup.shortLinkHost = site.HostPort();
  // Marking the conversion method as refused from the start is what sends the run down the search
  // route.
  setup.conversionRefused = searchRoute;
  setup.connections = connections;
  // Finding the materials happens before the clock starts, so only ConvertMaterials is timed.
  const std::vector<convert::Material> materials = convert::FindMaterials(text);
  const auto start = Clock::now();
  const convert::ConvertResult result = convert::ConvertMaterials(
      materials, setup, [&gateway](const std::string& url) { return gateway.Fetch(url); },
      [&links](const std::string& url) { return links.Fetch(url); });
  Run run;
  run.seconds = Seconds(Clock::now() - start);
  run.requests = result.requests;
  // Each comparison adds 0 or 1, so links that ended in another status show as a gap between links
  // and converted.
  for (const convert::Conversion& c : result.conversions) run.converted += c.status == convert::ConvertStatus::Ok;
  return run;
}

void ConversionCost() {
  SampleSiteOptions options;
  options.items = 200;
  options.latencyMs = 20;
  SampleSite site(options);
  if (!site.Start()) {
    std::fprintf(stderr, "quellix_bench_convert: the sample site did not start\n");
    return;
  }
  // Built from the same seed and item count as the site, so that the ids in the links are ones it
  // serves.
  const samplesite::Catalogue catalogue(options.seed, options.items);
  std::string text;
  int links = 0;
  for (const samplesite::SampleItem& item : catalogue.Items()) {
    // Placeholder items are skipped, which is why 200 items are made for at most 100 links.
    if (item.codePlaceholder || links == 100) continue;
    text += "https://item.taobao.com/item.htm?id=" + std::to_string(item.id) + "\n";
    ++links;
  }
  const Run convert = Convert(site, text, false, 4);
  std::printf("conversion method: %d links, %zu converted, %d requests, %.2f s\n", links, convert.converted,
              convert.requests, convert.seconds);
  const Run serial = Convert(site, text, true, 1);
  // Differs from the serial run only in its connections, so the printed ratio shows their effect:
  // 0.5 s against 2 s gives 0.25.
  const Run parallel = Convert(site, text, true, 4);
  std::printf("search route, one at a time: %zu converted, %d requests, %.2f s\n", serial.converted, serial.requests,
              serial.seconds);
  std::printf("search route, 4 in flight: %zu converted, %d requests, %.2f s (%.2f of one at a time)\n",
              parallel.converted, parallel.requests, parallel.seconds, parallel.seconds / serial.seconds);
}

}  // namespace
}  // namespace quellix

int main() {
  // libcurl's global setup must come before any fetcher exists, and its cleanup after the last one
  // is destroyed; the fetchers are locals of Convert, so both hold.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  quellix::FinderSpeed();
  quellix::ConversionCost();
  curl_global_cleanup();
  return 0;
}
