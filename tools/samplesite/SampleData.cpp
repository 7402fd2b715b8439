/*
 * Builds a synthetic catalogue of items with their shops and reviews, and filters and sorts it for
 * searches. Values come from two sources: remainders of the id, which fix the page variants, and
 * seeded Dice streams, which supply texts, prices and counts. The Catalogue constructor calls
 * MakeItem for consecutive ids, and MakeItem calls MakeShop with the id from ShopIdOfItem, so
 * items of one shop get equal copies of it. Within a stream the order of throws matters: adding,
 * removing or moving one changes what the later throws give. Search and Find hand out pointers
 * into the catalogue's own vector, so the catalogue must outlive them.
 */
#include "samplesite/SampleData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "samplesite/SampleText.h"

namespace quellix::samplesite {
namespace {

// splitmix64: the one source of every generated value.
std::uint64_t Mix(std::uint64_t x) {
  // Unsigned arithmetic wraps modulo 2^64, which the mixing relies on; a signed type would
  // overflow here.
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// A repeatable stream of pseudo-random numbers. Two Dice built from the same seed, id and salt
// give the same sequence, and no state is shared between objects.
class Dice {
 public:
  // Seed and salt are mixed before the id is folded in, then the whole is mixed again, so
  // neighbouring ids start from unrelated states.
  Dice(unsigned seed, std::uint64_t id, std::uint64_t salt)
      : state_(Mix(Mix(static_cast<std::uint64_t>(seed) * 0x100000001B3ULL + salt) ^ id)) {}
  std::uint64_t Next() {
    state_ = Mix(state_);
    return state_;
  }
  // 0 .. n-1
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
  // Both ends are included, so Between(3, 80) has 78 outcomes. high must not be below low: with
  // high one less than low the divisor would be zero.
  long long Between(long long low, long long high) {
    return low + static_cast<long long>(Next() % static_cast<std::uint64_t>(high - low + 1));
  }
  template <typename T, std::size_t N>
  const T& Pick(const std::array<T, N>& list) {
    return list[static_cast<std::size_t>(Below(static_cast<int>(N)))];
  }

 private:
  std::uint64_t state_;
};

// One salt per kind of data keeps the streams apart, so a shop and an item with the same number do
// not draw the same values. Changing a salt regenerates that kind of data.
constexpr std::uint64_t kSaltItem = 1;
constexpr std::uint64_t kSaltShop = 2;
constexpr std::uint64_t kSaltReview = 3;
constexpr std::uint64_t kSaltPid = 4;

// One category and the word lists from which its titles are put together. The price bounds are
// whole yuan, both included; MakeItem adds the cents.
struct Category {
  std::string_view id;
  std::string_view name;
  std::array<std::string_view, 4> nouns;
  std::array<std::string_view, 3> styles;
  std::array<std::string_view, 3> extras;
  long long minYuan;
  long long maxYuan;
};

// Pick takes a throw modulo the table length, so adding, removing or reordering entries gives
// existing ids other categories under the same seed. The same holds for the other tables that Pick
// reads.
const std::array<Category, 10> kCategories = {{
    {"16",
     "女装/女士精品",
     {"连衣裙", "雪纺衫", "针织开衫", "牛仔裤"},
     {"韩版修身", "欧美风", "淑女"},
     {"雪纺", "纯棉", "显瘦"},
     59,
     399},
    {"30", "男装", {"T恤", "休闲裤", "夹克", "衬衫"}, {"商务", "修身", "潮流"}, {"纯棉", "免烫", "加厚"}, 39, 499},
    {"50006843",
     "女鞋",
     {"高跟鞋", "单鞋", "凉鞋", "短靴"},
     {"真皮", "尖头", "坡跟"},
     {"舒适", "百搭", "防滑"},
     79,
     599},
    {"1512",
     "手机",
     {"智能手机", "老人手机", "双卡手机", "商务手机"},
     {"正品行货", "大屏", "超薄"},
     {"全国联保", "送贴膜", "双待"},
     299,
     2999},
    {"50008090",
     "3C数码配件市场",
     {"移动电源", "手机壳", "蓝牙耳机", "数据线"},
     {"超薄", "大容量", "卡通"},
     {"通用", "快充", "正品"},
     9,
     199},
    {"1801",
     "美容护肤/美体/精油",
     {"补水面膜", "爽肤水", "精华液", "保湿乳"},
     {"专柜正品", "深层", "温和"},
     {"10片装", "清爽型", "滋润型"},
     19,
     299},
    {"50002766",
     "零食/坚果/茶叶/特产",
     {"碧螺春", "坚果礼盒", "牛肉干", "红枣"},
     {"特级", "新疆", "手工"},
     {"500克", "礼盒装", "散装"},
     15,
     198},
    {"50006842",
     "女包",
     {"单肩包", "手提包", "钱包", "双肩包"},
     {"真皮", "韩版", "复古"},
     {"大容量", "撞色", "新款"},
     49,
     699},
    {"50010788",
     "彩妆/香水/美妆工具",
     {"口红", "香水", "粉底液", "眼线笔"},
     {"持久", "防水", "滋润"},
     {"正品", "小样", "套装"},
     29,
     399},
    {"21",
     "居家日用/节日用品",
     {"收纳盒", "保温杯", "晾衣架", "拖鞋"},
     {"加厚", "日式", "不锈钢"},
     {"家用", "创意", "三件套"},
     9,
     129},
}};

const std::array<std::string_view, 7> kPrefixes = {"2011新款", "2011夏装", "热卖", "特价", "清仓", "原创", "正品"};
const std::array<std::string_view, 6> kBrands = {"清风", "木子", "优品", "蓝岸", "禾田", "星辰"};
const std::array<std::string_view, 5> kColours = {"红色", "黑色", "白色", "蓝色", "米色"};
const std::array<std::string_view, 8> kNickHeads = {"小雨", "阿飞", "茶香", "糖果", "晴天", "木槿", "蓝莓", "七彩"};
const std::array<std::string_view, 8> kNickTails = {"衣橱", "数码", "人家", "小铺", "优选", "家居", "美妆", "生活馆"};

struct Place {
  std::string_view province;
  std::string_view city;
};
// Provinces listed several times come up more often: 浙江 has 3 of the 15 entries. Entries whose two
// names are equal make LocationText show a single name.
const std::array<Place, 15> kPlaces = {{
    {"浙江", "杭州"},
    {"浙江", "宁波"},
    {"浙江", "温州"},
    {"广东", "广州"},
    {"广东", "深圳"},
    {"广东", "东莞"},
    {"上海", "上海"},
    {"北京", "北京"},
    {"江苏", "苏州"},
    {"江苏", "南京"},
    {"福建", "厦门"},
    {"湖北", "武汉"},
    {"四川", "成都"},
    {"山东", "青岛"},
    {"香港", "香港"},
}};

const std::array<std::string_view, 8> kReviewTexts = {
    "质量很好，和描述的一样",     "物流很快，包装也不错", "性价比高，推荐购买", "颜色有点色差，总体满意",
    "第二次购买了，一如既往的好", "卖家服务态度很好",     "还行吧，一般般",     "非常喜欢，好评！"};
const std::array<std::string_view, 6> kReviewerNicks = {"q***a", "小***子", "m***8", "淘***家", "z***y", "蓝***天"};

// Every item has a review count from this table, by id % 6.
const std::array<int, 6> kReviewCounts = {0, 3, 8, 12, 20, 5};

std::string Str(std::string_view s) {
  return std::string(s);
}

std::string Digits(std::uint64_t n) {
  return std::to_string(n);
}

}  // namespace

// The remainder is 0 to 89999999, so the number always has eight digits, 10000000 to 99999999. It
// depends on the seed alone because the id is fixed at 0.
std::string SitePid(unsigned seed) {
  Dice dice(seed, 0, kSaltPid);
  return "mm_" + Digits(10000000 + dice.Next() % 90000000) + "_0_0";
}

std::string SampleShop::LocationText() const {
  return province == city ? province : province + " " + city;
}

// Levels form four groups of five, with the picture number running 1 to 5 in each. Level 12 gives
// (12 - 1) / 5 = 2, "cap", and (12 - 1) % 5 + 1 = 2, so "s_cap_2.gif". The clamp keeps the group
// index inside the table.
std::string SampleShop::RankIconName() const {
  static const std::array<std::string_view, 4> kGroups = {"red", "blue", "cap", "crown"};
  const int level = std::clamp(creditLevel, 1, 20);
  return "s_" + Str(kGroups[static_cast<std::size_t>((level - 1) / 5)]) + "_" +
         Digits(static_cast<std::uint64_t>((level - 1) % 5 + 1)) + ".gif";
}

std::string SampleItem::PicturePath() const {
  return "/bao/uploaded/i1/T1" + Digits(id) + ".jpg";
}
std::string SampleItem::PosterPicturePath() const {
  return "/bao/uploaded/i3/T3" + Digits(id) + ".png";
}
std::string SampleItem::ItemPath() const {
  return "/item.htm?id=" + Digits(id);
}
std::string SampleItem::ShopPath() const {
  return "/shop/view_shop.htm?user_number_id=" + Digits(shop.id);
}
std::string SampleItem::Price() const {
  return CentsText(priceCents);
}
std::string SampleItem::Commission() const {
  return CentsText(commissionCents);
}
std::string SampleItem::Rate() const {
  return CentsText(rateCents);
}
std::string SampleItem::Paid() const {
  return CentsText(paidCents);
}

// Three consecutive ids share a shop: 520000000002 to 520000000004 all give 173333333334 after the
// division. The remainder keeps shop ids in 100000000 to 999999999, so items 2700000000 apart also
// fall into one shop.
std::uint64_t ShopIdOfItem(std::uint64_t itemId) {
  return 100000000ULL + (itemId / 3) % 900000000ULL;
}

// Agrees with MakeShop's shopId % 5 test because both constants in ShopIdOfItem are multiples of 5
// and leave that remainder unchanged. Changing either constant or either test alone would make the
// two disagree.
bool IsMallItem(std::uint64_t itemId) {
  return (itemId / 3) % 5 == 0;
}

// Derives the whole shop from seed and shop id. Mall shops skip the throws for the nick's head,
// tail and number, so their later throws come from earlier places in the stream.
SampleShop MakeShop(unsigned seed, std::uint64_t shopId) {
  Dice dice(seed, shopId, kSaltShop);
  SampleShop shop;
  shop.id = shopId;
  shop.mall = shopId % 5 == 0;
  const std::string brand = Str(dice.Pick(kBrands));
  if (shop.mall) {
    shop.nick = brand + "旗舰店";
    shop.name = shop.nick;
  } else {
    // One throw after the other, in the order the data have always had: the
    // order of the operands of + is the compiler's choice.
    const std::string tail = Str(dice.Pick(kNickTails));
    shop.nick = Str(dice.Pick(kNickHeads)) + tail;
    // About one shop in three gets a number from 2000 to 2011 after its nick.
    if (dice.Below(3) == 0) shop.nick += Digits(2000 + static_cast<std::uint64_t>(dice.Below(12)));
    shop.name = shop.nick + "精品店";
  }
  // Below(16) gives 0 to 15, hence levels 5 to 20.
  shop.creditLevel = 5 + dice.Below(16);
  const Place& place = dice.Pick(kPlaces);
  shop.province = Str(place.province);
  shop.city = Str(place.city);
  shop.pageLocationForm = static_cast<int>(shopId % 3) + 1;
  return shop;
}

// Fills in one item. The shop comes first because the mall flag decides the brand and several
// service flags, and the title and brand must be set before the attributes and description lines
// that quote them.
SampleItem MakeItem(unsigned seed, std::uint64_t itemId) {
  Dice dice(seed, itemId, kSaltItem);
  SampleItem item;
  item.id = itemId;
  item.shop = MakeShop(seed, ShopIdOfItem(itemId));
  const bool mall = item.shop.mall;

  const Category& category = dice.Pick(kCategories);
  item.categoryId = Str(category.id);
  item.categoryName = Str(category.name);
  // The throws in a fixed order (that of the data so far), not left to the
  // compiler's choice of operand order.
  const std::string extra = Str(dice.Pick(category.extras));
  const std::string noun = Str(dice.Pick(category.nouns));
  const std::string style = Str(dice.Pick(category.styles));
  const std::string prefix = Str(dice.Pick(kPrefixes));
  item.title = prefix + style + noun + " " + extra + " 包邮";

  static const std::array<long long, 5> kCents = {0, 90, 80, 50, 99};
  const long long yuan = dice.Between(category.minYuan, category.maxYuan);
  item.priceCents = yuan * 100 + dice.Pick(kCents);
  item.rateCents = dice.Between(3, 80) * 50;  // 1.50 .. 40.00
  // The rate is in hundredths of a percent, so the product is divided by 10000; adding 5000 first
  // rounds to the nearest cent. A price of 3990 at rate 550 gives 2194500, then 2199500 / 10000 =
  // 219, that is 2.19.
  item.commissionCents = (item.priceCents * item.rateCents + 5000) / 10000;
  // One item in ten has no promotions, which also makes its paid commission zero. The volume below
  // starts from this count, so it is never smaller than the promotions.
  item.promotions = dice.Below(10) == 0 ? 0 : dice.Between(1, 999);
  item.paidCents = item.commissionCents * item.promotions;
  item.volume = item.promotions + dice.Between(0, 300);
  // A mall shop's nick is the brand plus a fixed suffix, so cutting the suffix's bytes off the end
  // recovers the brand. The suffix must stay the same as the one MakeShop appends.
  item.brand = mall ? item.shop.nick.substr(0, item.shop.nick.size() - Str("旗舰店").size()) : Str(dice.Pick(kBrands));

  const std::uint64_t id = itemId;
  item.sevenDayReturn = mall || id % 2 == 0;
  item.overseas = id % 23 == 0;
  item.vip = id % 4 == 0;
  item.shopEnsure = !mall && id % 4 < 2;
  item.realDescription = mall || item.shopEnsure;
  item.repair30 = id % 7 == 0;
  item.cashCoupon = id % 9 == 0;

  // Ids with remainder 2 keep the list empty, which is the variant without the special-services
  // block.
  if (id % 3 == 0) {
    item.specialServices = {"七天退换", "假一赔三"};
  } else if (id % 3 == 1) {
    item.specialServices = {"正品保障", "闪电发货", "vip专享"};
  }
  item.hasVolume = id % 9 != 8;
  item.hasType = id % 11 != 10;
  item.type = id % 7 < 5 ? "全新" : (id % 7 == 5 ? "二手" : "闲置");
  if (id % 4 != 3) {
    char number[16];
    std::snprintf(number, sizeof number, "QX%05u", static_cast<unsigned>(id % 100000));
    const std::size_t colour = static_cast<std::size_t>(dice.Below(static_cast<int>(kColours.size())));
    // The offset is 1 to 4 among five colours, so the second never equals the first: colour 3 with
    // a throw of 2 gives (3 + 1 + 2) % 5 = 1.
    const std::size_t other = (colour + 1 + static_cast<std::size_t>(dice.Below(4))) % kColours.size();
    item.attributes = {"品牌:&nbsp;" + item.brand, Str("货号:&nbsp;") + number,
                       "颜色分类:&nbsp;" + Str(kColours[colour]) + "&nbsp;" + Str(kColours[other]),
                       "适用季节:&nbsp;四季"};
  }
  // The tests on 2 and 3 combine: an id divisible by 6 lists all four methods, one with remainder
  // 1 just the first two, and one with remainder 5 none.
  if (id % 6 != 5) {
    item.payMethods = {"支付宝", "快捷支付"};
    if (id % 2 == 0) item.payMethods.push_back("信用卡");
    if (id % 3 == 0) item.payMethods.push_back("货到付款");
  }
  if (id % 7 != 6) {
    static const std::array<std::string_view, 3> kScoreNames = {"宝贝与描述相符", "卖家的服务态度", "卖家发货的速度"};
    static const std::array<std::string_view, 3> kComparisons = {"高于", "低于", "持平"};
    for (std::string_view name : kScoreNames) {
      SampleScore score;
      score.name = Str(name);
      score.score = "4." + Digits(5 + static_cast<std::uint64_t>(dice.Below(5)));
      // Three throws in five give 高于; the rest are split evenly between 低于 and 持平 by a second
      // throw. 持平 takes no throw for its difference, which is fixed at zero.
      const int which = dice.Below(5) < 3 ? 0 : dice.Below(2) + 1;
      score.comparison = Str(kComparisons[static_cast<std::size_t>(which)]);
      score.difference = which == 2 ? "0.00%" : CentsText(dice.Between(1, 4000)) + "%";
      item.scores.push_back(std::move(score));
    }
  }
  item.hasGoodRate = !mall && id % 4 != 2;
  // Thrown even when hasGoodRate is false, so goodRate being filled in does not mean the page
  // variant shows it; test the flag.
  item.goodRate = CentsText(dice.Between(9700, 9999));
  item.hasRankIcon = !mall && id % 3 != 1;
  static const std::array<int, 4> kForms = {1, 2, 3, 0};
  item.itemLocationForm = kForms[id % 4];

  item.descriptionLines.push_back("<p>" + item.title + "</p>");
  item.descriptionLines.push_back("<p>品牌：" + item.brand + "，" + item.categoryName + "。</p>");
  if (id % 3 != 0) item.descriptionLines.push_back("<p>本页由样例站生成，仅供演示。</p>");

  // Reviews have a stream of their own, so changing their number or texts leaves the item's other
  // values as they are.
  Dice reviewDice(seed, itemId, kSaltReview);
  const int reviews = kReviewCounts[id % 6];
  for (int j = 0; j < reviews; ++j) {
    SampleReview review;
    review.content = Str(reviewDice.Pick(kReviewTexts));
    review.nick = Str(reviewDice.Pick(kReviewerNicks));
    const std::string user = Digits(30000000 + static_cast<std::uint64_t>(reviewDice.Below(9000000)));
    review.userRateLinkPath = "/rate/user-rate-" + user + ".htm";
    review.userLinkPath = "/user/" + user + ".htm";
    // Levels run on from the id and wrap after 6, so an item with seven or more reviews shows
    // every level, including 0 without a picture.
    review.level = static_cast<int>((id + static_cast<std::uint64_t>(j)) % 7);
    if (review.level >= 1 && review.level <= 5)
      review.ratePic = "b_red_" + Digits(static_cast<std::uint64_t>(review.level)) + ".gif";
    if (review.level == 6) review.ratePic = "b_blue_1.gif";
    char date[64];
    std::snprintf(date, sizeof date, "2011.%02d.%02d %02d:%02d:%02d", 1 + reviewDice.Below(6), 1 + reviewDice.Below(28),
                  reviewDice.Below(24), reviewDice.Below(60), reviewDice.Below(60));
    review.date = date;
    item.reviews.push_back(std::move(review));
  }

  item.codePlaceholder = id % 17 == 16;
  // The placeholder wins where both remainders match, so the two code variants never occur
  // together.
  item.codeTwoPids = !item.codePlaceholder && id % 19 == 5;
  return item;
}

// Splits at blanks and drops empty pieces, so leading, trailing and repeated blanks add no words.
// An empty or all-blank keyword gives an empty list, which Search takes as matching any title.
std::vector<std::string> KeywordWords(const std::string& keyword) {
  // Blanks: the ASCII space and the ideographic space (U+3000).
  std::string text = keyword;
  const std::string ideographicSpace = "\xE3\x80\x80";
  // The three-byte blank becomes one ASCII space. Searching on from the same position is enough,
  // since the replacement cannot form a new match.
  for (std::size_t at = text.find(ideographicSpace); at != std::string::npos; at = text.find(ideographicSpace, at)) {
    text.replace(at, ideographicSpace.size(), " ");
  }
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find(' ', start);
    const std::size_t stop = end == std::string::npos ? text.size() : end;
    if (stop > start) words.push_back(text.substr(start, stop - start));
    start = stop + 1;
  }
  return words;
}

// An item count outside 0 to kMaxItems is clamped rather than refused. Ids are consecutive and in
// vector order, which Find depends on.
Catalogue::Catalogue(unsigned seed, int items) : seed_(seed) {
  const int count = std::clamp(items, 0, kMaxItems);
  items_.reserve(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) items_.push_back(MakeItem(seed, kFirstItemId + static_cast<std::uint64_t>(k)));
}

const SampleItem* Catalogue::Find(std::uint64_t itemId) const {
  // The lower bound is tested first because the unsigned subtraction would wrap for smaller ids.
  // What is left is the item's index, so no search is needed.
  if (itemId < kFirstItemId || itemId - kFirstItemId >= items_.size()) return nullptr;
  return &items_[static_cast<std::size_t>(itemId - kFirstItemId)];
}

// Conditions are joined by "and", and a filter left at its default does not narrow the result.
// page and perPage are not applied here; the caller has to cut out its page.
std::vector<const SampleItem*> Catalogue::Search(const SearchQuery& query) const {
  const std::vector<std::string> words = KeywordWords(query.keyword);
  // Rounds instead of truncating, since a decimal bound may lie just under its value in binary:
  // 19.99 * 100 comes out slightly below 1999 and would be cut to 1998. It serves rates too, where
  // 5.5 becomes 550.
  auto cents = [](double value) { return std::llround(value * 100.0); };
  std::vector<const SampleItem*> found;
  for (const SampleItem& item : items_) {
    bool ok = true;
    for (const std::string& word : words) ok = ok && item.title.find(word) != std::string::npos;
    ok = ok && (query.category == "0" || query.category == item.categoryId);
    ok = ok && item.shop.creditLevel >= query.creditMin && item.shop.creditLevel <= query.creditMax;
    if (query.rateMin) ok = ok && item.rateCents >= cents(*query.rateMin);
    if (query.rateMax) ok = ok && item.rateCents <= cents(*query.rateMax);
    if (query.priceMin) ok = ok && item.priceCents >= cents(*query.priceMin);
    if (query.priceMax) ok = ok && item.priceCents <= cents(*query.priceMax);
    if (query.promotionsMin) ok = ok && item.promotions >= *query.promotionsMin;
    if (query.promotionsMax) ok = ok && item.promotions <= *query.promotionsMax;
    if (!query.locations.empty()) {
      ok = ok && std::any_of(query.locations.begin(), query.locations.end(), [&](const std::string& place) {
             return place == item.shop.province || place == item.shop.city;
           });
    }
    ok = ok && (!query.sevenDayReturn || item.sevenDayReturn) && (!query.overseas || item.overseas) &&
         (!query.mall || item.shop.mall) && (!query.vip || item.vip) &&
         (!query.realDescription || item.realDescription) && (!query.repair30 || item.repair30) &&
         (!query.cashCoupon || item.cashCoupon);
    if (ok) found.push_back(&item);
  }

  auto key = [&query](const SampleItem* item) -> long long {
    switch (query.sort) {
      case 1:
      case 2:
        return item->paidCents;
      case 3:
      case 4:
        return item->rateCents;
      case 5:
      case 6:
        return item->priceCents;
      case 7:
      case 8:
        return item->promotions;
      default:
        return 0;
    }
  };
  if (query.sort >= 1 && query.sort <= 8) {
    // Sort codes come in pairs on one key, the odd one descending and the even one ascending: 5 is
    // price from high to low, 6 from low to high. The stable sort leaves equal items in id order,
    // so pages cut from repeated searches fit together. Other codes keep id order throughout.
    const bool descending = query.sort % 2 == 1;
    std::stable_sort(found.begin(), found.end(), [&](const SampleItem* a, const SampleItem* b) {
      return descending ? key(a) > key(b) : key(a) < key(b);
    });
  }
  return found;
}

}  // namespace quellix::samplesite
