/*
 * Builds the response bodies of the sample site, each by appending text to a local string, with no
 * state kept between calls. An HTML page goes through HeadStart, anything extra for the head,
 * HeadEnd, the body and then kPageEnd, and that order keeps its tags balanced. The scripts, review
 * records, XML answers, address list and test bodies do without this frame. HeadStart and Element
 * insert their text as given, so escaping is left to the caller. The smaller builders feed the
 * larger ones: SearchResultBlock fills the result list, PromotionCode the code page and ApiTitle
 * the XML answer.
 */
#include "samplesite/SamplePages.h"

#include <algorithm>
#include <cstdio>

#include "samplesite/SampleText.h"

namespace quellix::samplesite {
namespace {

// The style sheet of every page. It names none of the classes that the
// program looks for, so that a marker is on a page only where the page means it.
const char* const kStyle =
    "body{font:12px/1.6 Arial,sans-serif;color:#333;margin:8px}"
    ".sim{background:#fff4d6;border:1px solid #f0c36d;padding:4px 8px;margin-bottom:8px;color:#8a6d3b}"
    "a{color:#2953a6;text-decoration:none}em{font-style:normal;color:#f60}ul{list-style:none;padding-left:0}";

// Sent by HeadEnd(), so a page that closes its head by hand, as NoticePage does, has to say for
// itself that its data is made up. The class must keep the name of the .sim rule in kStyle.
const char* const kBanner =
    "<div class=\"sim\">Quellix 样例站（本地模拟器）：本页由程序生成，所有数据均为虚构，仅供演示与测试。</div>\n";

// Takes an unsigned value, so signed counts are cast at the call and must not be negative: -1
// would come out as 18446744073709551615.
std::string Digits(std::uint64_t n) {
  return std::to_string(n);
}

// Everything up to and including <title>; the caller adds what else belongs
// in the head and closes it with HeadEnd().
std::string HeadStart(std::string_view title, std::string_view charset = "gbk") {
  // The charset is only declared here and nothing is converted: the returned string stays UTF-8
  // even where it says gbk. Whoever sends the page has to make the bytes match the declaration.
  std::string out = "<!DOCTYPE html>\n<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=";
  out += charset;
  out += "\" />\n<title>";
  out += title;
  out += "</title>\n";
  return out;
}

// Closes the head that HeadStart() left open and opens the body. Scripts or styles meant for the
// head must be appended before this call.
std::string HeadEnd() {
  return std::string("<style type=\"text/css\">") + kStyle + "</style>\n</head>\n<body>\n" + kBanner;
}

const char* const kPageEnd = "</body>\n</html>\n";

// The path must bring its own leading slash. The result is not escaped, so an address with an
// ampersand in its query still needs HtmlEscape wherever it goes into text that decodes entities.
std::string Url(const std::string& host, std::string_view path) {
  return "http://" + host + std::string(path);
}

// The three ways a page shows a location; the program tries them in this order.
std::string LocationMarkup(int form, const std::string& location) {
  switch (form) {
    case 1:
      return "<div class=\"loc\">所在地区：<em>" + location + "</em></div>\n";
    case 2:
      return "<div class=\"locus\"><label>所在地：</label>\n" + location + "\n</div>\n";
    case 3:
      return "<ul class=\"addr\"><li><span>掌柜地址：</span>" + location + "</li></ul>\n";
    default:
      // Any other form means that the place shows no location, so callers can pass their form
      // without testing it first.
      return std::string();
  }
}

std::string XmlEscape(std::string_view text) {
  return HtmlEscape(text);
}

// The value goes in as it is, which lets elements nest: ApiItemXml passes two finished elements as
// the value of location. Plain text must therefore go through XmlEscape before it comes here.
std::string Element(std::string_view name, std::string_view value) {
  std::string out = "<";
  out += name;
  out += ">";
  out += value;
  out += "</";
  out += name;
  out += ">";
  return out;
}

}  // namespace

// Scans the title from left to right, and at each position either wraps a matching word and jumps
// past it or copies one byte. Matches never overlap, and the comparison is exact, so case matters.
// With the words "ab" and "abc", the title "ababc" gives "ab" wrapped, then "abc" wrapped.
std::string HighlightTitle(const std::string& title, const std::string& keyword) {
  std::vector<std::string> words = KeywordWords(keyword);
  // Longest first, so that where two words start at the same position the longer one is wrapped
  // whole; otherwise "ab" would win over "abc" and leave the "c" outside. The order among words of
  // equal length does not matter, since two different ones cannot match at the same place.
  std::sort(words.begin(), words.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  if (words.empty()) return title;
  std::string out;
  std::size_t at = 0;
  while (at < title.size()) {
    const std::string* hit = nullptr;
    for (const std::string& word : words) {
      // Near the end of the title compare() takes only the bytes that are left, so a word that is
      // too long simply does not match.
      if (title.compare(at, word.size(), word) == 0) {
        hit = &word;
        break;
      }
    }
    if (hit) {
      out += "<span class=\"H\">" + *hit + "</span>";
      // The scan moves on by the length of the match, so it relies on KeywordWords() giving no
      // empty word: one would match everywhere and the loop would never end.
      at += hit->size();
    } else {
      // Copying single bytes leaves multi-byte UTF-8 characters intact, because all their bytes
      // are appended in order. A word in valid UTF-8 cannot begin to match in the middle of a
      // character.
      out += title[at];
      ++at;
    }
  }
  return out;
}

std::string SearchResultBlock(const SampleItem& item, const std::string& host, const SearchQuery& query) {
  const std::string itemUrl = Url(host, item.ItemPath());
  std::string out;
  out += "<div class=\"zck_list1\">\n";
  out += "<div class=\"zck_pic\"><a target=\"_blank\" href=\"" + itemUrl + "\"><img src=\"" +
         Url(host, item.PicturePath()) + "_sum.jpg\" width=\"80\" height=\"80\" alt=\"\" /></a></div>\n";
  out += "<div class=\"zck_info\">\n";
  // The title is escaped before it is highlighted. The other way round, the span tags that
  // HighlightTitle adds would be escaped too and show up as text.
  out += "<p class=\"blue_14\"><a target=\"_blank\" href=\"" + itemUrl + "\">" +
         HighlightTitle(HtmlEscape(item.title), query.keyword) + "</a></p>\n";
  out += "<p class=\"grey\">掌柜：<a target=\"_blank\" href=\"" + Url(host, item.ShopPath()) + "\">" +
         HtmlEscape(item.shop.nick) + "</a></p>\n";
  out += "<p class=\"preprice\">单价：<em>" + item.Price() + "</em> 元</p>\n";
  out += "</div>\n";
  out += "<ul class=\"zck_money\">\n";
  out += "<li class=\"yj\">单件佣金：<span class=\"orange\">" + item.Commission() + "</span> 元</li>\n";
  out += "<li class=\"yjbl\">佣金比率：<span class=\"orange\">" + item.Rate() + "</span> %</li>\n";
  out +=
      "<li class=\"lscj\">推广量：<span>" + Digits(static_cast<std::uint64_t>(item.promotions)) + "</span> 件</li>\n";
  out += "<li class=\"zzcyj\">支出佣金：<span class=\"orange\">" + item.Paid() + "</span> 元</li>\n";
  out += "</ul>\n";
  out += "<div class=\"zck_btn\"><a target=\"_blank\" href=\"/spreader/gen_auction_code.htm?auction_id=" +
         Digits(item.id) + "\">立即推广</a></div>\n";
  out += "<div class=\"clearing\"></div>\n";
  out += "</div>\n";
  return out;
}

std::string SearchResultsPage(const Catalogue& catalogue, const SearchQuery& query, const std::string& host,
                              const std::string& queryUtf8) {
  // The whole list of matches is taken here and the page is cut from it below, since the head line
  // and the pager need the total.
  const std::vector<const SampleItem*> found = catalogue.Search(query);
  // At least 1, as the next line divides by it.
  const std::size_t perPage = static_cast<std::size_t>(std::max(1, query.perPage));
  // Rounds up: 41 matches at 20 a page give (41 + 19) / 20 = 3 pages. No matches give 0 pages, so
  // the head line then reads 1/0.
  const std::size_t pages = (found.size() + perPage - 1) / perPage;
  // Pages count from 1. A page of 0 or less becomes 1, which also keeps the unsigned page - 1
  // below from wrapping round.
  const std::size_t page = static_cast<std::size_t>(std::max(1, query.page));

  std::string out = HeadStart("淘宝客推广 - 搜索结果 - Quellix 样例站") + HeadEnd();
  out += "<div class=\"zck_head\">共找到 <b>" + Digits(found.size()) + "</b> 件宝贝，第 " + Digits(page) + "/" +
         Digits(pages) + " 页</div>\n";
  out += "<div class=\"zck_list\">\n";
  const std::size_t first = (page - 1) * perPage;
  // False both when nothing matched and when the page lies past the end: with 41 matches at 20 a
  // page, page 4 starts at 60. Such a page shows the message and still gets its link back.
  if (first < found.size()) {
    const std::size_t last = std::min(found.size(), first + perPage);
    for (std::size_t i = first; i < last; ++i) out += SearchResultBlock(*found[i], host, query);
  } else {
    out += "<div class=\"zck_none\">没有找到符合条件的宝贝，请换个条件试试。</div>\n";
  }
  out += "</div>\n";

  // Pager links: the same query with another toPage.
  std::string base;
  std::size_t start = 0;
  // Splits the query at each ampersand and joins it again without toPage, so that a link does not
  // carry two of them: "q=a&toPage=2&cat=0" becomes "q=a&cat=0". Empty parts are dropped as well.
  // After the last part, end is the size and start becomes one more, which ends the loop.
  while (start <= queryUtf8.size()) {
    const std::size_t end = std::min(queryUtf8.find('&', start), queryUtf8.size());
    const std::string part = queryUtf8.substr(start, end - start);
    // rfind with position 0 looks only at the start of the part, so it is a prefix test; a key
    // that merely ends in toPage is kept.
    if (!part.empty() && part.rfind("toPage=", 0) != 0) base += (base.empty() ? "" : "&") + part;
    start = end + 1;
  }
  out += "<div class=\"zck_page\">";
  if (page > 1) {
    out += "<a href=\"/spreader/auction_list.htm?" + HtmlEscape(base) + "&amp;toPage=" + Digits(page - 1) +
           "\">上一页</a> ";
  }
  if (page < pages) {
    out += "<a href=\"/spreader/auction_list.htm?" + HtmlEscape(base) + "&amp;toPage=" + Digits(page + 1) +
           "\">下一页</a>";
  }
  out += "</div>\n";
  out += kPageEnd;
  return out;
}

std::string PromotionCode(const SampleItem& item, const std::string& host, unsigned seed) {
  // An item with the placeholder gives this text in place of a link, and codeTwoPids then has no
  // effect.
  if (item.codePlaceholder) return "$clickUrl";
  std::string code = Url(host, "/click?e=" + Digits(item.id) + "&pid=" + SitePid(seed));
  // Appended after the site's own pid, so a reader that looks for pids in the link finds the
  // site's first.
  if (item.codeTwoPids) code += "&from=mm_20110101_1_2";
  return code;
}

std::string PromotionCodePage(const SampleItem* item, const std::string& host, unsigned seed, std::size_t padding) {
  std::string out = HeadStart("获取推广代码 - Quellix 样例站") + HeadEnd();
  out += "<h3>宝贝推广代码</h3>\n";
  if (item) out += "<p class=\"code-title\">" + HtmlEscape(item->title) + "</p>\n";
  out += "<div class=\"code-box\">\n<label>推广链接：</label>\n";
  // An unknown item shows the same $clickUrl text as an item with codePlaceholder; only the
  // missing title line tells them apart. The padding is added in both cases: 500 makes the link
  // 505 characters longer once the entity is decoded, "&pad=" and 500 times x, while 0 adds
  // nothing.
  out += "<textarea rows=\"3\" cols=\"80\" readonly=\"readonly\" class=\"txt_htmlcode\">" +
         (item ? PromotionCode(*item, host, seed) : std::string("$clickUrl")) +
         (padding > 0 ? "&amp;pad=" + std::string(padding, 'x') : std::string()) + "</textarea>\n";
  out += "</div>\n";
  out += kPageEnd;
  return out;
}

std::string ItemPage(const SampleItem& item, const std::string& host) {
  const std::string sid = Digits(item.shop.id);
  const std::string location = item.shop.LocationText();
  // The head stays open after this call so that the script with the item's ids and description
  // address can go into it, ahead of every link in the body.
  std::string out = HeadStart(HtmlEscape(item.title) + " - Quellix 样例站");
  // The description script's address is the first address of the page.
  out += "<script type=\"text/javascript\">var g_config = {itemId:\"" + Digits(item.id) + "\", shopId:\"" + sid +
         "\", descUrl:\"" + Url(host, "/desc/" + Digits(item.id) + ".js") + "\"};</script>\n";
  out += HeadEnd();

  out += "<div class=\"tb-shop\">\n";
  if (item.shop.mall) {
    out += "<a class=\"mlogo\" href=\"" + Url(host, "/mall.htm") + "\" target=\"_blank\">商城</a>\n";
  }
  out += "<div class=\"tb-shop-name\"><a href=\"" + Url(host, item.ShopPath()) + "\" target=\"_blank\">" +
         HtmlEscape(item.shop.name) + "</a></div>\n";
  // Optional details are left out together with their element instead of being shown empty, so a
  // page without a value also lacks its marker.
  if (item.hasRankIcon) {
    out += "<div class=\"tb-shop-rank\">卖家信用：<a href=\"" + Url(host, "/rate.htm?user_id=" + sid) +
           "\" target=\"_blank\"><img src=\"" + Url(host, "/newrank/" + item.shop.RankIconName()) +
           "\" alt=\"\" /></a></div>\n";
  }
  if (item.hasGoodRate) {
    out += "<ul class=\"tb-shop-info\"><li class=\"goodrate\"><span>好评率：</span>" + item.goodRate + "%</li></ul>\n";
  }
  // Form 3 puts the location in the shop block, while forms 1 and 2 put it in the detail list
  // further down. One item therefore shows it at one place at most.
  if (item.itemLocationForm == 3) out += LocationMarkup(3, location);
  if (!item.scores.empty()) {
    out += "<ul class=\"compare-list\">\n";
    for (const SampleScore& score : item.scores) {
      out += "<li>" + score.name + "：<a href=\"" + Url(host, "/rate.htm?user_id=" + sid) +
             "\" target=\"_blank\" title=\"" + score.score + "\">" + score.score + "</a>\n";
      out += "<span class=\"count\"><b class=\"cmp\">" + score.comparison + "</b>同行业平均<em>" + score.difference +
             "</em></span></li>\n";
    }
    out += "</ul>\n";
  }
  out += "</div>\n";

  out += "<div class=\"tb-detail\">\n<h3>" + HtmlEscape(item.title) + "</h3>\n";
  out += "<ul class=\"tb-meta\">\n";
  out += "<li class=\"tb-price\">一口价：<em>" + item.Price() + "</em> 元</li>\n";
  if (item.hasVolume) {
    out += "<li class=\"tb-sold\">30天售出：<em>" + Digits(static_cast<std::uint64_t>(item.volume)) + "</em> 件</li>\n";
  }
  if (item.hasType) out += "<li class=\"tb-stuff\">宝贝类型：<em>" + item.type + "</em></li>\n";
  if (item.itemLocationForm == 1 || item.itemLocationForm == 2) {
    out += "<li class=\"tb-location\">\n" + LocationMarkup(item.itemLocationForm, location) + "</li>\n";
  }
  if (item.shopEnsure) {
    out += "<li class=\"tb-ensure\"><div class=\"shop-ensure\"><a href=\"" + Url(host, "/baozhang.htm") +
           "\" target=\"_blank\">消费者保障</a></div></li>\n";
  }
  if (!item.specialServices.empty()) {
    out += "<li class=\"tb-service\"><span>特色服务</span>";
    // Numbers the service links from 1 in list order, as it is incremented before use.
    int n = 0;
    for (const std::string& service : item.specialServices) {
      out += " <a href=\"" + Url(host, "/service.htm?type=" + Digits(static_cast<std::uint64_t>(++n))) +
             "\" target=\"_blank\" title=\"" + service + "\">" + service + "</a>";
    }
    out += "</li>\n";
  }
  out += "</ul>\n";
  if (!item.payMethods.empty()) {
    out += "<ul id=\"J_PayMethods\" class=\"tb-pay\">\n";
    for (const std::string& method : item.payMethods) {
      out += "<li><a href=\"" + Url(host, "/pay.htm") + "\" target=\"_blank\" title=\"" + method + "\">" + method +
             "</a></li>\n";
    }
    out += "</ul>\n";
  }
  if (!item.attributes.empty()) {
    out += "<div class=\"tb-attributes\">\n<ul class=\"attributes-list\">\n";
    for (const std::string& attribute : item.attributes) {
      const std::size_t colon = attribute.find(':');
      // The title holds what follows the first colon, so "a:b:c" gives "b:c". Without a colon,
      // find() returns npos, npos + 1 wraps to 0 and the title is the whole attribute.
      out += "<li title=\"" + attribute.substr(colon + 1) + "\">" + attribute + "</li>\n";
    }
    out += "</ul>\n</div>\n";
  }
  // The page itself carries no description: the text comes from the script named by descUrl in the
  // head.
  out += "<div id=\"J_Desc\" class=\"tb-desc\">描述加载中……</div>\n";
  out += "</div>\n";
  out += kPageEnd;
  return out;
}

// DescriptionHtml builds the same picture tag and lines without the line feeds and the script
// wrapping. A change to the content of one has to be made in the other, or the two no longer
// agree.
std::string DescriptionScript(const SampleItem& item, const std::string& host) {
  std::string out =
      "var desc='<p><img src=\"" + Url(host, "/bao/uploaded/i2/T2" + Digits(item.id) + ".jpg") + "\" /></p>";
  for (const std::string& line : item.descriptionLines) out += "\n" + line;
  out += "';";
  return out;
}

std::string DescriptionHtml(const SampleItem& item, const std::string& host) {
  std::string out = "<p><img src=\"" + Url(host, "/bao/uploaded/i2/T2" + Digits(item.id) + ".jpg") + "\" /></p>";
  for (const std::string& line : item.descriptionLines) out += line;
  return out;
}

std::string RatingPage(const SampleItem* item, const std::string& host) {
  std::string out = "jsonp_reviews_list({\"qnaDisabled\":true,\"watershed\":100,\"currentPageNum\":1,\"maxPage\":1,";
  out += "\"comments\":[";
  if (item) {
    // Multiplies after the remainder, so each item has a block of 100 numbers: id 1234567 starts
    // at 23456700 and its first review gets 23456701. The same item thus gives the same ids on
    // every call, and up to 99 reviews stay clear of the next id's block.
    std::uint64_t rateId = item->id % 1000000 * 100;
    bool first = true;
    for (const SampleReview& review : item->reviews) {
      // The separator goes before a record, not after it, so no comma is left behind the last one.
      // An unknown item or one without reviews gives exactly "[]" for the list.
      out += first ? "\n" : ",\n";
      first = false;
      out += "{\"rateId\":" + Digits(++rateId) + ",\"rateContent\":\"" + review.content + "\",\"displayUserNick\":\"" +
             review.nick + "\",\"displayUserRateLink\":\"" + Url(host, review.userRateLinkPath) +
             "\",\"displayUserLink\":\"" + Url(host, review.userLinkPath) +
             "\",\"dispalyRateLevel2\":" + Digits(static_cast<std::uint64_t>(review.level)) + ",\"displayRatePic\":\"" +
             review.ratePic + "\",\"rateDate\":\"" + review.date + "\",\"useful\":0}";
    }
    if (!first) out += "\n";
  }
  out += "]})\n";
  return out;
}

std::string ShopPromotionListPage(const SampleShop& shop, const Catalogue& catalogue, const std::string& host) {
  const std::string sid = Digits(shop.id);
  const std::string shopUrl = Url(host, "/shop/view_shop.htm?user_number_id=" + sid);
  std::string out = HeadStart("店铺推广 - Quellix 样例站") + HeadEnd();
  out += "<div class=\"shop_bg_top\"><a href=\"" + shopUrl + "\" target=\"_blank\">店铺首页</a> <a href=\"" + shopUrl +
         "\" target=\"_blank\">" + HtmlEscape(shop.name) + "</a></div>\n";
  out += "<div class=\"shop-info\">\n<p>掌柜：" + HtmlEscape(shop.nick) + "</p>\n";
  // A shop shows either the mall icon or its credit rank here, whereas ItemPage decides on its
  // mall link and rank icon separately.
  if (shop.mall) {
    out += "<p class=\"shop-type\"><img src=\"" + Url(host, "/sys/common/icon/trade/order_mall.png") +
           "\" alt=\"\" /> 商城店铺</p>\n";
  } else {
    out += "<p class=\"shop-rank\">卖家信用：<img src=\"" + Url(host, "/newrank/" + shop.RankIconName()) +
           "\" alt=\"\" /></p>\n";
  }
  out += LocationMarkup(shop.pageLocationForm, shop.LocationText());
  out += "</div>\n";
  out += "<div class=\"shop-code\"><a href=\"" + Url(host, "/spreader/gen_shop_prom_code.htm?pid=" + sid) +
         "&amp;from=hotlist\" target=\"_blank\">获取店铺推广代码</a></div>\n";
  out += "<h4>热推宝贝</h4>\n<ul class=\"hot-list\">\n";
  for (const SampleItem& item : catalogue.Items()) {
    // The catalogue is walked in full and filtered by shop id, so the items keep their catalogue
    // order.
    if (item.shop.id != shop.id) continue;
    out += "<li><a href=\"" + Url(host, item.ItemPath()) + "\" target=\"_blank\">" + HtmlEscape(item.title) + "</a> " +
           item.Price() + " 元</li>\n";
  }
  out += "</ul>\n";
  out += kPageEnd;
  return out;
}

std::string ShopPromotionLink(const SampleShop& shop, const std::string& host, unsigned seed) {
  return Url(host, "/click/shop?sid=" + Digits(shop.id) + "&pid=" + SitePid(seed));
}

std::string ShopPromotionCodePage(const SampleShop& shop, const std::string& host, unsigned seed) {
  const std::string link = ShopPromotionLink(shop, host, seed);
  std::string out = HeadStart("店铺推广代码 - Quellix 样例站") + HeadEnd();
  out += "<h3>" + HtmlEscape(shop.name) + " 的推广代码</h3>\n";
  // The link stands raw here and escaped in the textarea below: a script's content is not
  // entity-decoded, so an escaped ampersand would become part of the address, while a textarea's
  // content is decoded.
  out += "<script type=\"text/javascript\">\nvar clickUrl = '" + link + "';\n</script>\n";
  out += "<textarea rows=\"3\" cols=\"80\" readonly=\"readonly\" class=\"shop-code\">" + HtmlEscape(link) +
         "</textarea>\n";
  out += kPageEnd;
  return out;
}

std::string ShopPage(const SampleShop& shop, const Catalogue& catalogue, const std::string& host) {
  std::string out = HeadStart(HtmlEscape(shop.name) + " - Quellix 样例站") + HeadEnd();
  out += "<h2>" + HtmlEscape(shop.name) + "</h2>\n<p>掌柜：" + HtmlEscape(shop.nick) + "，" +
         HtmlEscape(shop.LocationText()) + "</p>\n<ul>\n";
  for (const SampleItem& item : catalogue.Items()) {
    if (item.shop.id != shop.id) continue;
    out += "<li><a href=\"" + Url(host, item.ItemPath()) + "\">" + HtmlEscape(item.title) + "</a> " + item.Price() +
           " 元</li>\n";
  }
  out += "</ul>\n";
  out += kPageEnd;
  return out;
}

// The two additions are independent and keep this order: id 59 gets both, as 59 % 13 is 7 and 59 %
// 10 is 9. The result is not escaped yet; ApiItemXml does that.
std::string ApiTitle(const SampleItem& item) {
  std::string title = item.title;
  if (item.id % 13 == 7) title += " \"特惠\" & 热卖";
  if (item.id % 10 == 9) title += " 한국 직구 ♥";
  return title;
}

// Every variation follows from the id by remainders, so an item gives the same answer each time
// and tests can pick an id for the case they need.
std::string ApiItemXml(const SampleItem& item, const std::string& host) {
  const std::uint64_t id = item.id;
  // These two flags keep related fields in step: auction sets both type and increment, sellerPays
  // the payer and all three fees. Id 10 is an auction (10 % 7 is 3) with fees of 0.00 paid by the
  // seller.
  const bool auction = id % 7 == 3;
  const bool sellerPays = id % 2 == 0;
  std::string desc;
  for (std::size_t i = 0; i < item.descriptionLines.size(); ++i) {
    // Some descriptions keep their line breaks (as character references).
    if (i > 0 && id % 4 == 1) desc += "&#13;&#10;";
    desc += XmlEscape(item.descriptionLines[i]);
  }
  char created[32];
  // Days stop at 28, so the date exists in every month. Created falls in months 1 to 6 and
  // modified in 7 to 9, so modified is always the later one. Id 100 gives 2011-05-17 04:40:01 and
  // 2011-08-17 04:14:40.
  std::snprintf(created, sizeof created, "2011-%02u-%02u %02u:%02u:%02u", static_cast<unsigned>(1 + id % 6),
                static_cast<unsigned>(1 + id % 28), static_cast<unsigned>(id % 24), static_cast<unsigned>(id % 60),
                static_cast<unsigned>((id / 60) % 60));
  char modified[32];
  std::snprintf(modified, sizeof modified, "2011-%02u-%02u %02u:%02u:%02u", static_cast<unsigned>(7 + id % 3),
                static_cast<unsigned>(1 + id % 28), static_cast<unsigned>((id / 24) % 24),
                static_cast<unsigned>((id / 7) % 60), static_cast<unsigned>(id % 60));
  // The table is indexed with id % 5, so its length and that divisor must change together.
  static const char* const kStuff[] = {"new", "new", "new", "second", "unused"};
  const char* autoFill = id % 29 == 1 ? "time_card" : (id % 29 == 2 ? "fee_card" : "");
  // The empty value is tested first and wins: id 16 meets both conditions (16 % 11 is 5, 16 % 5 is
  // 1) and gets the empty one.
  const char* showcase = id % 11 == 5 ? "" : (id % 5 == 1 ? "true" : "false");

  std::string x = "<?xml version=\"1.0\" encoding=\"utf-8\" ?><item_get_response><item>";
  x += Element("approve_status", "onsale");
  x += Element("auction_point", item.shop.mall ? "5" : "0");
  x += Element("auto_fill", autoFill);
  x += Element("cid", item.categoryId);
  x += Element("created", created);
  x += Element("desc", desc);
  x += Element("detail_url", XmlEscape(Url(host, item.ItemPath())));
  x += Element("ems_fee", sellerPays ? "0.00" : "25.00");
  x += Element("express_fee", sellerPays ? "0.00" : "15.00");
  x += Element("freight_payer", sellerPays ? "seller" : "buyer");
  x += Element("has_discount", id % 2 == 1 ? "true" : "false");
  x += Element("has_invoice", id % 3 == 0 ? "true" : "false");
  x += Element("has_showcase", showcase);
  x += Element("has_warranty", id % 4 == 1 ? "true" : "false");
  x += Element("increment", auction ? "5.00" : "0.00");
  // Uses the same condition as input_str below, so that the two are filled or empty together.
  x += Element("input_pids", id % 3 == 0 ? "20000" : "");
  x += Element("input_str", id % 3 == 0 ? XmlEscape(item.brand) : "");
  x +=
      Element("location", Element("city", XmlEscape(item.shop.city)) + Element("state", XmlEscape(item.shop.province)));
  x += Element("modified", modified);
  x += Element("nick", XmlEscape(item.shop.nick));
  x += Element("num", Digits(1 + id % 500));
  x += Element("num_iid", Digits(id));
  x += Element("pic_url", XmlEscape(Url(host, item.PicturePath())));
  x += Element("post_fee", sellerPays ? "0.00" : "10.00");
  x += Element("postage_id", id % 3 == 2 ? "0" : Digits(5000000 + id % 1000));
  x += Element("price", item.Price());
  x += Element("property_alias", id % 5 == 2 ? "1627207:28320:酒红色" : "");
  x += Element("props", "20000:" + Digits(3275000 + id % 100) + ";1627207:28320");
  x += Element("stuff_status", kStuff[id % 5]);
  x += Element("title", XmlEscape(ApiTitle(item)));
  x += Element("type", auction ? "auction" : "fixed");
  x += Element("valid_thru", id % 2 == 1 ? "14" : "7");
  x += "</item></item_get_response>";
  return x;
}

std::string ApiErrorXml(std::string_view code, std::string_view message) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\" ?><error_response>" + Element("code", code) +
         Element("msg", XmlEscape(message)) + "</error_response>";
}

std::string ApiToolPage(const std::string& answerXml) {
  std::string out = HeadStart("API测试工具 - Quellix 样例站", "utf-8") + HeadEnd();
  out += "<h3>API 测试工具（模拟）</h3>\n";
  out += "<form action=\"/apitools/getResult.htm\" method=\"get\">\n";
  out += "<p>API 名称：<input type=\"text\" name=\"method\" value=\"taobao.item.get\" /></p>\n";
  out +=
      "<p>num_iid：<input type=\"text\" name=\"num_iid\" value=\"\" /> <input type=\"hidden\" name=\"format\" "
      "value=\"xml\" /><input type=\"submit\" value=\"提交测试\" /></p>\n";
  out += "</form>\n";
  out += "<h4>返回结果</h4>\n";
  // The answer is escaped as a whole, so text that was already escaped inside the XML is escaped
  // twice here, and a reader has to undo the HTML layer before parsing. The markers stay outside
  // it.
  out += "<div id=\"resultShow\" class=\"result\">^|^" + HtmlEscape(answerXml) + "^|^</div>\n";
  out += kPageEnd;
  return out;
}

std::string NoticePage(const std::string& textColour, const std::string& backColour) {
  std::string out = HeadStart("Quellix 通知");
  // The colours come without the hash sign, which is added here. This page closes its own head
  // instead of calling HeadEnd(), as the banner and the body margin of kStyle would not suit a
  // narrow strip.
  out += "<style type=\"text/css\">body{margin:0;padding:0 4px;background:#" + backColour + ";color:#" + textColour +
         ";font:12px/13px Arial,sans-serif;overflow:hidden;white-space:nowrap}</style>\n</head>\n<body>\n";
  // Still text: a scrolling line would keep the notice strip, and with it an
  // idle desktop program, drawing all the time.
  out += "<p style=\"margin:0\">Quellix 通知：当前连接的是本地样例站（模拟器），页面数据均为虚构。</p>\n";
  out += kPageEnd;
  return out;
}

std::string FallbackSearchPage(const Catalogue& catalogue, const std::string& keyword, const std::string& pid,
                               const std::string& host) {
  SearchQuery query;
  query.keyword = keyword;
  const std::vector<const SampleItem*> found = catalogue.Search(query);
  std::string out = HeadStart("淘宝搜索 - Quellix 样例站") + HeadEnd();
  out += "<p>搜索“" + HtmlEscape(keyword) + "”，共 " + Digits(found.size()) + " 件宝贝。</p>\n";
  out += pid.empty() ? std::string("<p>没有推广位：成交不计佣金。</p>\n") : "<p>推广位：" + HtmlEscape(pid) + "</p>\n";
  out += "<ul>\n";
  // Lists 40 items at most, while the count above is the total: with 55 matches the page says 55
  // and shows 40.
  for (std::size_t i = 0; i < found.size() && i < 40; ++i) {
    out += "<li><a href=\"" + Url(host, found[i]->ItemPath()) + "\">" + HtmlEscape(found[i]->title) + "</a> " +
           found[i]->Price() + " 元</li>\n";
  }
  out += "</ul>\n";
  out += kPageEnd;
  return out;
}

std::string IndexPage(const std::string& host, const Catalogue& catalogue) {
  std::string out = HeadStart("Quellix 样例站") + HeadEnd();
  out += "<h2>Quellix 样例站</h2>\n<p>本地模拟器，提供程序读取的各类页面（" + Digits(catalogue.Items().size()) +
         " 件虚构宝贝）：</p>\n<ul>\n";
  // Escapes the path for both the address and the visible text but does no percent-encoding, so
  // paths must arrive encoded, as the search word below does.
  auto link = [&](const std::string& path, std::string_view caption) {
    out += "<li><a href=\"" + HtmlEscape(path) + "\">" + std::string(caption) + "</a> <code>" + HtmlEscape(path) +
           "</code></li>\n";
  };
  link("/spreader/auction_list.htm?q=" + std::string("%B0%FC%D3%CA") +
           "&cat=0&advsort=advtaobao&rs=5&re=20&toPage=1&perPageSize=40",
       "淘宝客搜索结果");
  // front() needs at least one item, so an empty catalogue leaves out the links that depend on one
  // and keeps the rest.
  if (!catalogue.Items().empty()) {
    const SampleItem& item = catalogue.Items().front();
    link("/spreader/gen_auction_code.htm?auction_id=" + Digits(item.id), "宝贝推广代码");
    link(item.ItemPath(), "宝贝页面");
    link("/desc/" + Digits(item.id) + ".js", "宝贝描述脚本");
    link("/detail_rate.htm?userNumId=" + Digits(item.shop.id) + "&auctionNumId=" + Digits(item.id) +
             "&showContent=1&currentPage=1",
         "评价页面");
    link("/spreader/adShopHotList.htm?oid=" + Digits(item.shop.id), "店铺推广列表");
    link("/spreader/gen_shop_prom_code.htm?pid=" + Digits(item.shop.id), "店铺推广代码");
    link("/apitools/getResult.htm?format=xml&method=taobao.item.get&num_iid=" + Digits(item.id), "API 测试工具");
    link(item.PicturePath() + "_310x310.jpg", "宝贝图片");
  }
  link("/soft/?t=qelb&c=FF2020&b=E3EEFD", "通知页面");
  link("/demo/addresses.txt", "淘宝采集用的宝贝地址");
  out += "</ul>\n<p>地址中的主机名均为 " + HtmlEscape(host) + "。</p>\n";
  out += kPageEnd;
  return out;
}

std::string DemoAddresses(const Catalogue& catalogue, const std::string& host) {
  std::string out;
  const std::size_t count = std::min<std::size_t>(catalogue.Items().size(), 10);
  // Each address ends with CR LF, the last one included; an empty catalogue gives an empty text.
  for (std::size_t i = 0; i < count; ++i) out += Url(host, catalogue.Items()[i].ItemPath()) + "\r\n";
  return out;
}

std::string NotFoundPage(const std::string& path) {
  std::string out = HeadStart("404 - Quellix 样例站") + HeadEnd();
  out += "<h2>404</h2>\n<p>样例站没有这个页面：" + HtmlEscape(path) + "</p>\n";
  out += kPageEnd;
  return out;
}

std::string ErrorPage(int status) {
  std::string out = HeadStart("错误 - Quellix 样例站") + HeadEnd();
  out += "<h2>" + Digits(static_cast<std::uint64_t>(status)) + "</h2>\n<p>样例站按设置返回了一个错误。</p>\n";
  out += kPageEnd;
  return out;
}

std::string NulTestBody() {
  // The length is given because a string made from a plain literal would stop at its first NUL.
  // The 12 counts the 11 visible characters and the NUL; with the 256 byte values and the 6 bytes
  // at the end, the body has 274 bytes.
  std::string body("QX NUL test\0", 12);
  for (int b = 0; b < 256; ++b) body += static_cast<char>(b);
  body += std::string("\0\0end\0", 6);
  return body;
}

std::string DeflateTestText() {
  std::string text = "<html><body><p>Quellix sample site: a compressed page.</p>\n";
  // The lines are nearly alike, so the text shrinks a good deal when compressed and the two sizes
  // clearly differ.
  for (int i = 0; i < 200; ++i)
    text += "<p>line " + Digits(static_cast<std::uint64_t>(i)) + " of the compressed page</p>\n";
  text += "</body></html>\n";
  return text;
}

}  // namespace quellix::samplesite
