// Parsing speed: cutting a 40-item search page into blocks with ParseItemBlock
// on each, the thirteen extractors on a full item page, the whole per-item
// detail work, a plain memchr scan over the same bytes as the floor, and
// pages of near misses for every pattern that can repeat without bound, at
// three sizes, to show that the time grows linearly with the page.

#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BenchPages.h"
#include "core/collect/CollectionEngine.h"
#include "core/collect/Conditions.h"
#include "core/collect/ReviewRecords.h"
#include "core/text/Gbk.h"
#include "core/text/Matcher.h"

namespace quellix::bench {
namespace {

constexpr std::string_view kBlockPattern = R"re(<div class="zck_list1">[\s\S]*?clearing)re";

std::vector<ColumnHeader> AllFieldsOn() {
  FieldChoices all;
  all.on.fill(true);
  return ColumnsForChoices(all);
}

// Lines counted with memchr: the least any scan of the bytes costs.
std::size_t CountLines(const std::string& text) {
  std::size_t lines = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr) {
    ++lines;
    ++p;
  }
  return lines;
}

void SetPageCounters(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["MB/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * bytes) / 1e6, benchmark::Counter::kIsRate);
}

// The blocks of a result page, as the run cuts them.
std::vector<std::string> CutBlocks(const std::string& page) {
  Matcher matcher(kBlockPattern);
  matcher.SetSubject(page);
  std::vector<std::string> blocks;
  while (matcher.MatchNext()) blocks.push_back(matcher.Group(0));
  return blocks;
}

// --- Search page -----------------------------------------------------------

void BM_SearchPage_CutAndParse(benchmark::State& state) {
  const std::string page = SearchPage(1);
  CannedFetcher fetcher;
  CollectionEngine engine(BenchHosts(), kBenchPid, StartColumns(), fetcher);
  Matcher pageMatcher(kBlockPattern);
  int parsed = 0;
  for (auto _ : state) {
    pageMatcher.SetSubject(page);
    parsed = 0;
    while (pageMatcher.MatchNext()) {
      engine.ClearRowBuffer();
      if (!engine.ParseItemBlock(pageMatcher.Group(0), kBenchPid)) break;
      ++parsed;
    }
    benchmark::DoNotOptimize(engine.Cells());
  }
  if (parsed != 40) state.SkipWithError("the page did not give 40 rows");
  SetPageCounters(state, page.size());
  state.counters["page_KB"] = static_cast<double>(page.size()) / 1024.0;
}
BENCHMARK(BM_SearchPage_CutAndParse);

void BM_SearchPage_CutOnly(benchmark::State& state) {
  const std::string page = SearchPage(1);
  Matcher pageMatcher(kBlockPattern);
  for (auto _ : state) {
    pageMatcher.SetSubject(page);
    int blocks = 0;
    while (pageMatcher.MatchNext()) ++blocks;
    benchmark::DoNotOptimize(blocks);
  }
  SetPageCounters(state, page.size());
}
BENCHMARK(BM_SearchPage_CutOnly);

void BM_SearchPage_MemchrFloor(benchmark::State& state) {
  const std::string page = SearchPage(1);
  for (auto _ : state) benchmark::DoNotOptimize(CountLines(page));
  SetPageCounters(state, page.size());
}
BENCHMARK(BM_SearchPage_MemchrFloor);

// --- Item page -------------------------------------------------------------

// An item with every variant on its item page: shop-ensure, a services
// block, volume, type, attributes, payment, comparison list, good rate, rank
// icon, location (form 1) and eight reviews.
constexpr std::uint64_t kFullItemId = 520000000004ULL;

struct ItemSetup {
  CannedFetcher fetcher;
  CollectionEngine engine{BenchHosts(), kBenchPid, AllFieldsOn(), fetcher};
  std::string itemPage;

  ItemSetup() {
    for (const std::string& block : CutBlocks(SearchPage(1))) {
      engine.ClearRowBuffer();
      if (engine.ParseItemBlock(block, kBenchPid) &&
          engine.Cells()[ItemField::ItemUrl].find(std::to_string(kFullItemId)) != std::string::npos) {
        break;
      }
    }
    itemPage = fetcher.FetchPage(engine.Cells()[ItemField::ItemUrl]);
  }
};

void BM_ItemPage_ThirteenExtractors(benchmark::State& state) {
  ItemSetup setup;
  CollectionEngine& engine = setup.engine;
  engine.SetGroupPage(setup.itemPage);
  static constexpr FieldExtractor kExtractors[13] = {
      &CollectionEngine::ExtractVolume,       &CollectionEngine::ExtractType,
      &CollectionEngine::ExtractService,      &CollectionEngine::ExtractDesc,
      &CollectionEngine::ExtractPropsStr,     &CollectionEngine::ExtractPayment,
      &CollectionEngine::ExtractShopScore,    &CollectionEngine::ExtractEvaluation,
      &CollectionEngine::ExtractGoods,        &CollectionEngine::ExtractShopCredit,
      &CollectionEngine::ExtractItemLocation, &CollectionEngine::ExtractShopName,
      &CollectionEngine::ExtractShopClickUrl,
  };
  for (auto _ : state) {
    for (ItemField f : OptionalFields()) engine.Cells()[f].clear();
    for (FieldExtractor extractor : kExtractors) RunToEnd((engine.*extractor)());
    benchmark::DoNotOptimize(engine.Cells());
  }
  if (engine.Cells()[ItemField::Properties].empty() || engine.Cells()[ItemField::ShopRating].empty() ||
      engine.Cells()[ItemField::Location].empty()) {
    state.SkipWithError("the item page did not give its fields");
  }
  SetPageCounters(state, setup.itemPage.size());
  state.counters["page_KB"] = static_cast<double>(setup.itemPage.size()) / 1024.0;
}
BENCHMARK(BM_ItemPage_ThirteenExtractors);

void BM_ItemPage_MemchrFloor(benchmark::State& state) {
  ItemSetup setup;
  for (auto _ : state) benchmark::DoNotOptimize(CountLines(setup.itemPage));
  SetPageCounters(state, setup.itemPage.size());
}
BENCHMARK(BM_ItemPage_MemchrFloor);

// All 40 items of a page with every optional field on: the block, the
// promotion code, the item page group and the shop page group with their
// second pages, all from memory. Per item: the CPU a run spends on parsing.
void BM_SearchPage_AllFieldsPerItem(benchmark::State& state) {
  CannedFetcher fetcher;
  CollectionEngine engine(BenchHosts(), kBenchPid, AllFieldsOn(), fetcher);
  const std::vector<std::string> blocks = CutBlocks(SearchPage(1));
  for (const std::string& block : blocks) {  // makes every page once
    engine.ClearRowBuffer();
    engine.ParseItemBlock(block, kBenchPid);
    engine.RunDetailGroups();
  }
  const std::uint64_t before = fetcher.Requests();
  for (auto _ : state) {
    for (const std::string& block : blocks) {
      engine.ClearRowBuffer();
      engine.ParseItemBlock(block, kBenchPid);
      engine.RunDetailGroups();
    }
    benchmark::DoNotOptimize(engine.Cells());
  }
  const double items = static_cast<double>(state.iterations() * blocks.size());
  state.counters["items/s"] = benchmark::Counter(items, benchmark::Counter::kIsRate);
  state.counters["pages_per_item"] = static_cast<double>(fetcher.Requests() - before) / items;
}
BENCHMARK(BM_SearchPage_AllFieldsPerItem)->Unit(benchmark::kMillisecond);

// --- Near misses -----------------------------------------------------------

// unit repeated to about `size` bytes on one line (the worst case for the
// patterns that stay within a line), after `prefix`.
std::string NearMissPage(const std::string& prefix, const std::string& unit, std::size_t size) {
  std::string text = prefix;
  text.reserve(size + unit.size());
  while (text.size() < size) text += unit;
  return text;
}

// Gives the same page for every address: the second page of an extractor.
class StaticFetcher final : public PageFetcher {
 public:
  std::string page;
  std::string FetchPage(const std::string&) override { return page; }
};

struct NearMissCase {
  const char* name;
  std::string prefix;  // GBK
  std::string unit;    // GBK
  // Runs the pattern over the page; true when it found something (a near
  // miss never should). The fetcher serves the page as well.
  std::function<bool(CollectionEngine&, const std::string&)> run;
};

std::vector<NearMissCase> NearMissCases() {
  const std::string host = kBenchHost;
  const std::string title = "<p class=\"blue_14\"><a href=\"http://h/item.htm?id=1\">t</a></p>\n";
  const std::string picture = title + "img src=\"p_sum.jpg\n";
  const std::string price = picture + "preprice\" 1\n";
  const std::string shop = price + "<p class=\"grey\"><a href=\"http://h/s?id=2\">n</a></p>\n";
  const std::string commission = shop + "\"yj\" \">1\n";
  const std::string rate = commission + "yjbl\" \">1\n";
  const std::string promotion = rate + "lscj\" 1\n";
  auto parse = [](CollectionEngine& engine, const std::string& page) { return engine.ParseItemBlock(page, kBenchPid); };
  // groupPage empty: the near-miss page is the group page; otherwise the
  // group page leads to the near-miss page as its second page.
  auto extractor = [](FieldExtractor f, ItemField field, std::string noMatch, std::string groupPage = std::string()) {
    return [f, field, noMatch, groupPage](CollectionEngine& engine, const std::string& page) {
      engine.ClearRowBuffer();
      engine.Cells()[ItemField::Title] = "t";
      engine.Cells()[ItemField::ItemUrl] = "http://h/item.htm?id=1";
      engine.Cells()[ItemField::ShopUrl] = "http://h/shop?id=2";
      engine.SetGroupPage(groupPage.empty() ? page : groupPage);
      RunToEnd((engine.*f)());
      return engine.Cells()[field] != noMatch;
    };
  };
  return {
      {"block_cut", "", "<div class=\"zck_list1\">clearin",
       [](CollectionEngine&, const std::string& page) {
         Matcher m(kBlockPattern);
         m.SetSubject(page);
         return m.MatchNext();
       }},
      {"title", "", "blue_14 href=\"x\">y", parse},
      {"picture", title, "img src=\"x_sum", parse},
      {"price", picture, "preprice\" x ", parse},
      {"shop", price, "grey href=\"x\" >y", parse},
      {"commission", shop, "\"yj\" \"> x ", parse},
      {"rate", commission, "yjbl\" \"> x ", parse},
      {"promotions", rate, "lscj\" x ", parse},
      {"paid", promotion, "zzcyj\" \"> x ", parse},
      {"volume", "", Gbk("30天售出 <em>1 "),
       extractor(&CollectionEngine::ExtractVolume, ItemField::SoldIn30Days, Gbk("0 件"))},
      {"type", "", Gbk("宝贝类型<em>x"), extractor(&CollectionEngine::ExtractType, ItemField::ItemType, Gbk("全新"))},
      {"service", "", Gbk("<span>特色服务<a>正品</a>"),
       extractor(&CollectionEngine::ExtractService, ItemField::OtherServices, "")},
      {"desc_address", "", "http://" + host + "/x.js ",
       extractor(&CollectionEngine::ExtractDesc, ItemField::Description, "")},
      {"props", "", "\"attributes-list<li>x</li>",
       extractor(&CollectionEngine::ExtractPropsStr, ItemField::Properties, "")},
      {"payment", "", "J_PayMethods<a>x</a>",
       extractor(&CollectionEngine::ExtractPayment, ItemField::PaymentMethods, "")},
      {"shop_score", "", Gbk("class=\"compare<li>x：<a title=\"1\"><b>y</b>>"),
       extractor(&CollectionEngine::ExtractShopScore, ItemField::ShopRating, "")},
      {"rating_records", "", "{\"rateContent\":\"x\",\"displayUserNick\":\"y\",\"dispalyRateLevel2\":1,",
       extractor(&CollectionEngine::ExtractEvaluation, ItemField::ReviewDetails, ReviewTableHead("t") + "</table>",
                 "-")},
      {"goods", "", "goodrate</span>1%</l", extractor(&CollectionEngine::ExtractGoods, ItemField::PositiveRate, "")},
      {"shop_credit", "", "http://" + host + "/newrank/s_x.gi",
       extractor(&CollectionEngine::ExtractShopCredit, ItemField::ShopCredit, "")},
      {"location", "", Gbk("所在地区<emx掌柜地址>y</l class=\"locus\"</labe"),
       extractor(&CollectionEngine::ExtractItemLocation, ItemField::Location, "")},
      {"shop_name", "", "shop_bg_top\">>x</", extractor(&CollectionEngine::ExtractShopName, ItemField::ShopName, "")},
      {"shop_code_address", "", "http://" + host + "/spreader/gen_shop_prom_code.htm?pi",
       extractor(&CollectionEngine::ExtractShopClickUrl, ItemField::ShopPromotionLink, "")},
      {"shop_code_page", "", "var click ",
       extractor(&CollectionEngine::ExtractShopClickUrl, ItemField::ShopPromotionLink, "",
                 "http://" + host + "/spreader/gen_shop_prom_code.htm?pid=1")},
  };
}

void RegisterNearMisses() {
  static const std::vector<NearMissCase> cases = NearMissCases();
  for (const NearMissCase& c : cases) {
    benchmark::RegisterBenchmark(
        ("BM_NearMiss/" + std::string(c.name)).c_str(),
        [&c](benchmark::State& state) {
          StaticFetcher fetcher;
          fetcher.page = NearMissPage(c.prefix, c.unit, static_cast<std::size_t>(state.range(0)));
          const std::string& page = fetcher.page;
          CollectionEngine engine(BenchHosts(), kBenchPid, StartColumns(), fetcher);
          bool found = false;
          for (auto _ : state) found = c.run(engine, page);
          if (found) state.SkipWithError("a near miss matched");
          state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
          state.counters["MB/s"] = benchmark::Counter(static_cast<double>(state.iterations() * page.size()) / 1e6,
                                                      benchmark::Counter::kIsRate);
          state.SetComplexityN(state.range(0));
        })
        ->Arg(5 << 18)
        ->Arg(5 << 19)
        ->Arg(5 << 20)
        ->Complexity(benchmark::oN)
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace
}  // namespace quellix::bench

int main(int argc, char** argv) {
  quellix::bench::RegisterNearMisses();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
