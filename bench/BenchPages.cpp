/*
 * Builds sample-site pages in memory and runs the collection engine over them to produce rows for
 * benchmarks. Search pages supply the item blocks. Addresses passed to the fetcher are matched by
 * substring to a page function, and the GBK result is cached by full address. The shared catalogue
 * and its seed keep items and shops consistent between pages.
 */
#include "BenchPages.h"

#include <cstdlib>

#include "core/collect/CollectionEngine.h"
#include "core/collect/Conditions.h"
#include "core/text/Matcher.h"
#include "samplesite/SamplePages.h"
#include "samplesite/SampleText.h"

namespace quellix::bench {
namespace {

using samplesite::GbkFromUtf8;

// The number after `key` in url, or 0.
std::uint64_t NumberAfter(const std::string& url, const std::string& key) {
  // Uses the first occurrence of key and stops at the first non-digit: "id=52&x=1" with key "id="
  // gives 52. A missing key and a literal 0 look the same to the caller.
  const std::size_t at = url.find(key);
  if (at == std::string::npos) return 0;
  return std::strtoull(url.c_str() + at + key.size(), nullptr, 10);
}

bool Has(const std::string& url, const char* what) {
  return url.find(what) != std::string::npos;
}

}  // namespace

Hosts BenchHosts() {
  Hosts hosts;
  hosts.SetAll(kBenchHost);
  return hosts;
}

const samplesite::Catalogue& BenchCatalogue() {
  // Built on the first call, then shared by later ones.
  static const samplesite::Catalogue catalogue(1, 4000);
  return catalogue;
}

std::string SearchPage(int page) {
  samplesite::SearchQuery query;
  query.keyword = "包邮";
  query.creditMin = 5;
  query.page = page;
  query.perPage = 40;
  return GbkFromUtf8(samplesite::SearchResultsPage(BenchCatalogue(), query, kBenchHost, ""));
}

std::string CannedFetcher::FetchPage(const std::string& url) {
  ++requests_;
  auto it = pages_.find(url);
  // Empty text for an unknown address is cached too; repeated requests still count in requests_.
  if (it == pages_.end()) it = pages_.emplace(url, Make(url)).first;
  return it->second;
}

std::string CannedFetcher::Make(const std::string& url) const {
  using namespace samplesite;
  const unsigned seed = BenchCatalogue().Seed();
  const std::string host = kBenchHost;
  // An id outside the catalogue still gets an item, made from the catalogue's seed.
  auto item = [&](std::uint64_t id) {
    const SampleItem* known = BenchCatalogue().Find(id);
    return known ? *known : MakeItem(seed, id);
  };
  if (Has(url, "/spreader/gen_auction_code.htm?auction_id=")) {
    const SampleItem found = item(NumberAfter(url, "auction_id="));
    return GbkFromUtf8(PromotionCodePage(&found, host, seed));
  }
  if (Has(url, "/item.htm?id=")) return GbkFromUtf8(ItemPage(item(NumberAfter(url, "id=")), host));
  if (Has(url, "/desc/")) return GbkFromUtf8(DescriptionScript(item(NumberAfter(url, "/desc/")), host));
  if (Has(url, "/detail_rate.htm")) {
    const SampleItem found = item(NumberAfter(url, "auctionNumId="));
    return GbkFromUtf8(RatingPage(&found, host));
  }
  if (Has(url, "/spreader/adShopHotList.htm?oid=")) {
    return GbkFromUtf8(ShopPromotionListPage(MakeShop(seed, NumberAfter(url, "oid=")), BenchCatalogue(), host));
  }
  if (Has(url, "/spreader/gen_shop_prom_code.htm?pid=")) {
    return GbkFromUtf8(ShopPromotionCodePage(MakeShop(seed, NumberAfter(url, "pid=")), host, seed));
  }
  return std::string();
}

std::vector<ColumnHeader> AllFieldsOn() {
  FieldChoices all;
  all.on.fill(true);
  return ColumnsForChoices(all);
}

std::vector<ItemRow> FirstPageRows() {
  CannedFetcher fetcher;
  CollectionEngine engine(BenchHosts(), kBenchPid, AllFieldsOn(), fetcher);
  // The lazy quantifier ends each block at the nearest "clearing"; a greedy one would swallow the
  // following items.
  Matcher blocks(R"re(<div class="zck_list1">[\s\S]*?clearing)re");
  blocks.SetSubject(SearchPage(1));
  std::vector<ItemRow> rows;
  while (blocks.MatchNext()) {
    engine.ClearRowBuffer();
    // The first block that fails to parse ends the loop, keeping the rows gathered so far.
    if (!engine.ParseItemBlock(blocks.Group(0), kBenchPid)) break;
    engine.RunDetailGroups();
    ItemRow row;
    // Taken after the detail groups have run and before the next pass clears the buffer.
    row.cells = engine.Cells();
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace quellix::bench
