// The shop pages of a run are fetched once; everything else passes through.

#include "core/collect/ShopPageCache.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace quellix {
namespace {

// Answers every address with its own text (empty for addresses holding
// "fail"), counting the requests.
class CountingFetcher : public PageFetcher {
 public:
  std::string FetchPage(const std::string& url) override {
    ++requests_[url];
    return url.find("fail") == std::string::npos ? "page of " + url : std::string();
  }
  int Requests(const std::string& url) { return requests_[url]; }
  int Concurrency() const override { return 3; }

 private:
  std::map<std::string, int> requests_;
};

const std::string kShopList = "http://aff.test/spreader/adShopHotList.htm?oid=777";
const std::string kShopCode = "http://aff.test/spreader/gen_shop_prom_code.htm?pid=12345&oid=777";

TEST(ShopPageCacheTest, ShopPagesOnceOtherPagesEveryTime) {
  struct Case {
    std::string url;
    int requestsForThree;
  };
  const Case cases[] = {
      {kShopList, 1},
      {kShopCode, 1},
      {"http://aff.test/spreader/adShopHotList.htm?oid=fail", 3},  // a failed page is asked again
      {"http://aff.test/item.htm?id=1", 3},
      {"http://aff.test/spreader/gen_auction_code.htm?auction_id=1", 3},
      {"http://aff.test/x?next=/spreader/adShopHotList.htm?oid=1", 3},  // the path decides, not the query
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    CountingFetcher inner;
    ShopPageCache cache(inner);
    EXPECT_EQ(cache.Concurrency(), 3);
    const std::string expected = inner.FetchPage(c.url);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(cache.FetchPage(c.url), expected);
    EXPECT_EQ(inner.Requests(c.url), 1 + c.requestsForThree);
  }
}

TEST(ShopPageCacheTest, OldestPagesGoPastTheBound) {
  CountingFetcher inner;
  ShopPageCache cache(inner);
  const auto shop = [](std::size_t n) { return kShopList.substr(0, kShopList.find('=') + 1) + std::to_string(n); };
  for (std::size_t n = 0; n <= ShopPageCache::kMaxEntries; ++n) cache.FetchPage(shop(n));
  cache.FetchPage(shop(ShopPageCache::kMaxEntries));  // the newest stays
  cache.FetchPage(shop(0));                           // the oldest went
  EXPECT_EQ(inner.Requests(shop(ShopPageCache::kMaxEntries)), 1);
  EXPECT_EQ(inner.Requests(shop(0)), 2);
}

}  // namespace
}  // namespace quellix
