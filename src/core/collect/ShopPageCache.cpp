/*
 * Answers repeated requests for two kinds of shop page from memory and passes everything else to
 * the wrapped fetcher. Fetch looks in pages_ first and on a miss offers the inner fetcher's answer
 * to Store; FetchPage goes through Fetch and gives back only the body. Store makes room before it
 * inserts, following order_.
 */
#include "core/collect/ShopPageCache.h"

#include <string_view>
#include <utility>

namespace quellix {
namespace {

// Each prefix ends in "?", so the same path without a query does not match.
constexpr std::string_view kShopPagePaths[] = {
    "/spreader/adShopHotList.htm?",
    "/spreader/gen_shop_prom_code.htm?",
};

}  // namespace

bool ShopPageCache::IsShopPage(const std::string& url) {
  const std::size_t slashes = url.find("//");
  if (slashes == std::string::npos) return false;
  const std::size_t path = url.find('/', slashes + 2);
  if (path == std::string::npos) return false;
  const std::string_view rest = std::string_view(url).substr(path);
  for (std::string_view prefix : kShopPagePaths) {
    if (rest.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

std::string ShopPageCache::FetchPage(const std::string& url) {
  FetchResult result = Fetch(url);
  return result.Ok() ? std::move(result.body) : std::string();
}

FetchResult ShopPageCache::Fetch(const std::string& url) {
  if (!IsShopPage(url)) return inner_.Fetch(url);
  FetchResult result;
  if (Find(url, &result.body)) return result;
  result = inner_.Fetch(url);
  Store(url, result);
  return result;
}

bool ShopPageCache::Find(const std::string& url, std::string* body) const {
  const auto found = pages_.find(url);
  if (found == pages_.end()) return false;
  *body = found->second;
  return true;
}

void ShopPageCache::Store(const std::string& url, const FetchResult& result) {
  const std::string& body = result.body;
  if (!result.Ok() || body.empty() || body.size() > kMaxBytes) return;
  try {
    // The size check above lets this loop end: at worst every entry goes, and one page fits alone.
    while (!order_.empty() && (order_.size() >= kMaxEntries || bytes_ + body.size() > kMaxBytes)) {
      const auto oldest = pages_.find(order_.front());
      if (oldest != pages_.end()) {
        bytes_ -= oldest->second.size();
        pages_.erase(oldest);
      }
      order_.pop_front();
    }
    // A url still kept at this point holds on to its first answer and is not counted twice.
    if (pages_.emplace(url, body).second) {
      order_.push_back(url);
      bytes_ += body.size();
    }
  } catch (...) {
    // Out of memory: the page is simply not kept.
  }
}

}  // namespace quellix
