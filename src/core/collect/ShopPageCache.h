#pragma once

// The pages of a run that depend on the shop alone: the shop promotion list
// (adShopHotList.htm) and the shop promotion-code page (gen_shop_prom_code.htm).
// A run asks for them once per item, and items of one shop follow each other
// on the result pages; this fetcher passes every request on and keeps the
// answers of those two kinds, so that later items of the same shop read them
// from memory. It lives for one run.
//
// Only non-empty answers are kept (a failed fetch is tried again by the next
// item, as without the cache). Two threads asking for the same page at once
// make one request: the second waits for the first. Bounded in entries and
// bytes; the oldest answers go first.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <set>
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

  // For a run that makes its requests itself (several in flight on one
  // thread): the fetcher behind the cache, the answer kept for url, and
  // keeping a successful answer.
  PageFetcher& Inner() { return inner_; }
  bool Find(const std::string& url, std::string* body);
  void Store(const std::string& url, const FetchResult& result);

 private:
  // Keeps a successful answer (mutex_ held), dropping the oldest pages to
  // stay within the limits.
  void Keep(const std::string& url, const FetchResult& result);

  PageFetcher& inner_;
  std::mutex mutex_;
  std::condition_variable fetched_;
  std::unordered_map<std::string, std::string> pages_;
  std::deque<std::string> order_;  // keys of pages_, oldest first
  std::size_t bytes_ = 0;
  std::set<std::string> inFlight_;
};

}  // namespace quellix
