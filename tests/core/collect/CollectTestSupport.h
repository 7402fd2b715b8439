#pragma once

// Test helpers of the collection tests: a fetcher that serves canned pages by
// address and logs every request, search-result blocks built from parts, and
// fixture files.

#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "core/fetch/PageFetcher.h"
#include "core/settings/Hosts.h"
#include "core/text/Gbk.h"
#include "support/TestPaths.h"

namespace quellix::test {

// Serves pages by exact address; unknown addresses give empty text, and so
// does every request while the stop flag is set, as the real fetcher does.
class FakeFetcher : public PageFetcher {
 public:
  explicit FakeFetcher(StopFlags* flags = nullptr) : flags_(flags) {}

  void Serve(const std::string& url, std::string page) { pages_[url] = std::move(page); }

  std::string FetchPage(const std::string& url) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      log_.push_back(url);
    }
    if (onFetch) onFetch(url);
    if (flags_ != nullptr && flags_->stopRequested) return {};
    const auto it = pages_.find(url);
    return it == pages_.end() ? std::string() : it->second;
  }

  std::vector<std::string> Log() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
  }

  // Called with each address before it is served.
  std::function<void(const std::string&)> onFetch;

 private:
  StopFlags* flags_;
  std::map<std::string, std::string> pages_;
  mutable std::mutex mutex_;
  std::vector<std::string> log_;
};

// Hosts with a different name per kind, so that a test sees which host an
// address or pattern used.
inline Hosts TestHosts() {
  Hosts hosts;
  hosts.Set(HostKind::Affiliate, "aff.test");
  hosts.Set(HostKind::Search, "search.test");
  hosts.Set(HostKind::Rating, "rate.test");
  hosts.Set(HostKind::Description, "desc.test");
  hosts.Set(HostKind::RankIcon, "rank.test");
  hosts.Set(HostKind::Asset, "asset.test");
  hosts.Set(HostKind::Image, "img.test");
  hosts.Set(HostKind::ApiTool, "api.test");
  hosts.Set(HostKind::Notice, "notice.test");
  return hosts;
}

// The parts of one search-result item block (UTF-8; the block is GBK).
struct BlockParts {
  std::string itemUrl = "http://item.test/item.htm?id=1001";
  std::string title = "<span class=\"H\">连衣裙</span>夏季新款";
  std::string picture = "http://img.test/bao/i1/T1abc.jpg";
  std::string price = "39.00";
  std::string shopUrl = "http://shop.test/shop/view_shop.htm?user_number_id=777";
  std::string nick = "小店主";
  std::string commission = "1.95";
  std::string rate = "5.50";
  std::string promotion = "120";
  std::string paid = "234.50";
  bool withTitle = true;
  bool withPaid = true;
};

inline std::string MakeBlock(const BlockParts& s) {
  std::string b;
  b += "<div class=\"zck_list1\">\r\n";
  b += "  <div class=\"pic\"><a href=\"" + s.itemUrl + "\" target=\"_blank\"><img src=\"" + s.picture +
       "_sum.jpg\" /></a></div>\r\n";
  if (s.withTitle) {
    b += "  <p class=\"blue_14\"><a target=\"_blank\" href=\"" + s.itemUrl + "\">" + s.title + "</a></p>\r\n";
  }
  b += "  <p class=\"grey\">卖家：<a target=\"_blank\" href=\"" + s.shopUrl + "\">" + s.nick + "</a></p>\r\n";
  b += "  <ul>\r\n";
  b += "    <li class=\"preprice\">价格：<span>" + s.price + "</span> 元</li>\r\n";
  b += "    <li class=\"yj\">佣金：<span class=\"red\">" + s.commission + "</span> 元</li>\r\n";
  b += "    <li class=\"yjbl\">佣金比率：<span class=\"red\">" + s.rate + "</span>%</li>\r\n";
  b += "    <li class=\"lscj\">推广量：<span>" + s.promotion + "</span> 件</li>\r\n";
  if (s.withPaid) b += "    <li class=\"zzcyj\">30天支出佣金：<span class=\"red\">" + s.paid + "</span> 元</li>\r\n";
  b += "  </ul>\r\n";
  b += "  <div class=\"clearing\"></div>\r\n";
  b += "</div>\r\n";
  return GbkFromUtf8(b);
}

// A result page holding the blocks.
inline std::string MakeResultPage(const std::vector<std::string>& blocks) {
  std::string page = GbkFromUtf8("<html><head><title>推广商品</title></head><body>\r\n<div id=\"list\">\r\n");
  for (const std::string& b : blocks) page += b;
  page += "</div>\r\n</body></html>\r\n";
  return page;
}

// A fixture file of tests/data/collect (UTF-8 on disk), as GBK.
inline std::string Fixture(const std::string& name) {
  std::ifstream in(quellix::testing::TestDataDir() + "/collect/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return GbkFromUtf8(text.str());
}

// G: a UTF-8 literal as the GBK text of the core; AsUtf8: GBK text back to UTF-8 for readable failures.
inline std::string G(const std::string& utf8) {
  return GbkFromUtf8(utf8);
}
inline std::string AsUtf8(const std::string& gbk) {
  return Utf8FromGbk(gbk);
}

}  // namespace quellix::test
