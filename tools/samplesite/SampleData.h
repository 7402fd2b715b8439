#pragma once

// The data behind the sample site: items, shops, reviews and searches, all
// computed from the seed and the id alone, so that any page can be rebuilt at
// any time and every page of one item agrees with the others. Texts here are
// UTF-8; the GBK pages carry them converted.
//
// Which item shows which variant of the item page depends on its id only (not
// on the seed); the rules are the functions below and tools/samplesite/README.md
// lists them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quellix::samplesite {

// Item k (0-based) of a search that matches everything has the id
// kFirstItemId + k.
inline constexpr std::uint64_t kFirstItemId = 520000000001ULL;
// Ids below this are unknown to the site: the item page answers 404 and the
// API tool page answers without an item element.
inline constexpr std::uint64_t kSmallestItemId = 1000000;
// The documented id whose API answer holds no item element.
inline constexpr std::uint64_t kItemIdWithoutApiItem = 404;
// Largest --items value.
inline constexpr int kMaxItems = 50000;

// The PID that the site's promotion codes carry (the program replaces it).
std::string SitePid(unsigned seed);

struct SampleShop {
  std::uint64_t id = 0;
  std::string nick;
  std::string name;
  bool mall = false;    // a mall shop: "mlogo" on its item pages, "order_mall" on its promotion page
  int creditLevel = 5;  // 1..20 as in the control centre's credit lists; the site uses 5..20
  std::string province;
  std::string city;
  int pageLocationForm = 1;  // 1, 2 or 3: how the shop promotion page shows the location

  // "浙江 杭州", or "上海" where province and city are the same.
  std::string LocationText() const;
  // "s_red_3.gif" and so on: the seller's credit-rank picture.
  std::string RankIconName() const;
};

struct SampleReview {
  std::string content;
  std::string nick;
  std::string userRateLinkPath;  // path on the site; the page puts the host in front
  std::string userLinkPath;
  int level = 0;        // 0: no rank picture
  std::string ratePic;  // "b_red_3.gif", empty for level 0
  std::string date;
};

// One entry of the shop's comparison list ("class=\"compare...").
struct SampleScore {
  std::string name;        // 宝贝与描述相符, 卖家的服务态度, 卖家发货的速度
  std::string score;       // "4.8"
  std::string comparison;  // 高于, 低于 or 持平
  std::string difference;  // "12.34%"
};

struct SampleItem {
  std::uint64_t id = 0;
  SampleShop shop;
  std::string title;       // always holds "包邮"
  std::string categoryId;  // the "cat" value of the control centre's list
  std::string categoryName;
  long long priceCents = 0;
  long long rateCents = 0;  // commission rate in hundredths of a percent
  long long commissionCents = 0;
  long long promotions = 0;  // 30-day promotion count
  long long paidCents = 0;   // commission paid in 30 days
  long long volume = 0;      // sold in 30 days
  std::string brand;
  // Service flags the search can ask for.
  bool sevenDayReturn = false;
  bool overseas = false;
  bool vip = false;
  bool realDescription = false;
  bool repair30 = false;
  bool cashCoupon = false;

  // Item page variants (see the rules in the README).
  bool shopEnsure = false;
  std::vector<std::string> specialServices;  // empty: no special-services block
  bool hasVolume = true;
  bool hasType = true;
  std::string type;                     // 全新, 二手 or 闲置
  std::vector<std::string> attributes;  // "品牌:&nbsp;清风" ...; empty: no list
  std::vector<std::string> payMethods;  // empty: no list
  std::vector<SampleScore> scores;      // empty: no comparison list
  bool hasGoodRate = false;
  std::string goodRate;      // "99.87"
  bool hasRankIcon = false;  // the credit-rank picture on the item page
  int itemLocationForm = 0;  // 0: none on the item page; 1, 2, 3 as on the shop page
  std::vector<std::string> descriptionLines;
  std::vector<SampleReview> reviews;
  // Promotion code variants.
  bool codePlaceholder = false;  // the code is "$clickUrl" (not promoted)
  bool codeTwoPids = false;      // the code holds two PID-like texts

  std::string PicturePath() const;  // "/bao/uploaded/i1/T1<id>.jpg"
  std::string ItemPath() const;     // "/item.htm?id=<id>"
  std::string ShopPath() const;     // "/shop/view_shop.htm?user_number_id=<shop id>"
  std::string Price() const;        // "39.00"
  std::string Commission() const;
  std::string Rate() const;  // "5.50"
  std::string Paid() const;
  // "/bao/uploaded/i3/T3<id>.png": the 480 x 480 picture for posters.
  std::string PosterPicturePath() const;
};

// The shop of an item: items id, id+1, id+2 with the same id / 3 share one.
std::uint64_t ShopIdOfItem(std::uint64_t itemId);
SampleShop MakeShop(unsigned seed, std::uint64_t shopId);
SampleItem MakeItem(unsigned seed, std::uint64_t itemId);

// The item rules, by id.
bool IsMallItem(std::uint64_t itemId);

// What the affiliate search was asked for.
struct SearchQuery {
  std::string keyword;  // UTF-8; words separated by blanks must all occur
  std::string category = "0";
  int sort = 0;  // od 1..8; 0 for the default order
  int creditMin = 1;
  int creditMax = 20;
  std::optional<double> rateMin, rateMax, priceMin, priceMax;
  std::optional<long long> promotionsMin, promotionsMax;
  std::vector<std::string> locations;  // UTF-8 names; province or city must be one of them
  bool sevenDayReturn = false, overseas = false, mall = false, vip = false, realDescription = false, repair30 = false,
       cashCoupon = false;
  int page = 1;
  int perPage = 40;
};

// The catalogue of one site: the first `items` ids, each item made once.
class Catalogue {
 public:
  Catalogue(unsigned seed, int items);
  unsigned Seed() const { return seed_; }
  const std::vector<SampleItem>& Items() const { return items_; }
  // Every item the query matches, in the order asked for (all pages).
  std::vector<const SampleItem*> Search(const SearchQuery& query) const;
  const SampleItem* Find(std::uint64_t itemId) const;

 private:
  unsigned seed_;
  std::vector<SampleItem> items_;
};

// The keyword's words in order, blanks removed.
std::vector<std::string> KeywordWords(const std::string& keyword);

}  // namespace quellix::samplesite
