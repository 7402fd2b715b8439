#pragma once

// Canned pages of the sample site for the micro-benchmarks: a fetcher that
// serves every page the collection reads (promotion codes, item, description,
// rating and shop pages) from memory, made once by the sample site's page
// functions, so that a benchmark measures parsing and never the network.

#include <cstdint>
#include <map>
#include <string>

#include <vector>

#include "core/fetch/PageFetcher.h"
#include "core/fields/ItemFields.h"
#include "core/settings/Hosts.h"
#include "samplesite/SampleData.h"

namespace quellix::bench {

// The host every kind of page is served from, as the sample site would be.
inline constexpr const char* kBenchHost = "127.0.0.1:8765";
inline constexpr const char* kBenchPid = "mm_10101010_0_0";

Hosts BenchHosts();

// The catalogue of the canned site (seed 1).
const samplesite::Catalogue& BenchCatalogue();

// Search-result page `page` (40 items a page) of the first-start query, GBK.
std::string SearchPage(int page);

// Serves the pages of the sample site by address. A page is made the first
// time it is asked for and kept; unknown addresses give empty text.
class CannedFetcher final : public PageFetcher {
 public:
  std::string FetchPage(const std::string& url) override;
  std::uint64_t Requests() const { return requests_; }

 private:
  std::string Make(const std::string& url) const;

  std::map<std::string, std::string> pages_;
  std::uint64_t requests_ = 0;
};

// The 25 list columns with every optional field on.
std::vector<ColumnHeader> AllFieldsOn();

// The 40 rows of search page 1 with every field, collected by the real
// parser and extractors over the canned pages (not ticked).
std::vector<ItemRow> FirstPageRows();

}  // namespace quellix::bench
