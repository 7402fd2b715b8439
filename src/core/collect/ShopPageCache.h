#pragma once

// The pages of a run that depend on the shop alone: the shop promotion list
// (adShopHotList.htm) and the shop promotion-code page (gen_shop_prom_code.htm).
// A run asks for them once per item, and items of one shop follow each other
// on the result pages; this fetcher passes every request on and keeps the
// answers of those two kinds, so that later items of the same shop read them
// from memory. It lives for one run.
//
// Only non-empty answers are kept (a failed fetch is tried again by the next
// item, as without the cache). Bounded in entries and bytes; the oldest
// answers go first. Used by one thread (the run's); the run itself makes the
// later requests for a page that is on its way wait for it.

#include <cstddef>
#include <deque>
#include <string>
#include <unordered_map>

#include "core/fetch/PageFetcher.h"

namespace quellix {

class ShopPageCache final : public PageFetcher {
 public:
  static constexpr std::size_t kMaxEntries = 512;
  static constexpr std::size_t kMaxBytes = std::size_t{16} << 20;

  explicit ShopPageCache(PageFetcher& inner) : inner_(inner) {}

  std::string FetchPage(const std::string& url) override;
  FetchResult Fetch(const std::string& url) override;
  int Concurrency() const override { return inner_.Concurrency(); }

  // Whether url is one of the pages kept (its path, after the host).
  static bool IsShopPage(const std::string& url);

  // For a run that makes its requests itself (several in flight): the answer
  // kept for url, and keeping a successful answer, dropping the oldest pages
  // to stay within the limits.
  bool Find(const std::string& url, std::string* body) const;
  void Store(const std::string& url, const FetchResult& result);

 private:
  PageFetcher& inner_;
  std::unordered_map<std::string, std::string> pages_;
  std::deque<std::string> order_;  // keys of pages_, oldest first
  std::size_t bytes_ = 0;
};

}  // namespace quellix
