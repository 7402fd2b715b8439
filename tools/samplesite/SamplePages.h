#pragma once

// The markup of every page of the sample site. Each function returns the page
// in UTF-8; the site sends the GBK pages converted to GBK (GB18030) and the API
// tool page as it is. `host` is the request's Host header ("127.0.0.1:8765"):
// every absolute address in a page is "http://" + host + path.
//
// The markup is exactly what the program's patterns read; README.md beside
// this file lists the formats.

#include <string>
#include <string_view>

#include "samplesite/SampleData.h"

namespace quellix::samplesite {

// /spreader/auction_list.htm: one page of results (query.page, query.perPage).
// `queryUtf8` is the request's query text, for the pager links.
std::string SearchResultsPage(const Catalogue& catalogue, const SearchQuery& query, const std::string& host,
                              const std::string& queryUtf8);
// One result block, from <div class="zck_list1"> to its "clearing" element.
std::string SearchResultBlock(const SampleItem& item, const std::string& host, const SearchQuery& query);
// The title with every word of the keyword wrapped in <span class="H">...</span>.
std::string HighlightTitle(const std::string& title, const std::string& keyword);

// /spreader/gen_auction_code.htm?auction_id=ID. item is null for an unknown id.
// `padding` more characters in the link's query (a link too long for a QR code).
std::string PromotionCodePage(const SampleItem* item, const std::string& host, unsigned seed, std::size_t padding = 0);
// The code in the page's txt_htmlcode element.
std::string PromotionCode(const SampleItem& item, const std::string& host, unsigned seed);

// /item.htm?id=ID
std::string ItemPage(const SampleItem& item, const std::string& host);
// /desc/ID.js: "var desc='...';" over several lines.
std::string DescriptionScript(const SampleItem& item, const std::string& host);
// The description HTML as the program makes it of the script (line feeds and
// the script wrapping removed).
std::string DescriptionHtml(const SampleItem& item, const std::string& host);
// /detail_rate.htm?userNumId=SID&auctionNumId=ID&showContent=1&currentPage=1.
// item is null for an unknown id: no records.
std::string RatingPage(const SampleItem* item, const std::string& host);

// /spreader/adShopHotList.htm?oid=SID
std::string ShopPromotionListPage(const SampleShop& shop, const Catalogue& catalogue, const std::string& host);
// /spreader/gen_shop_prom_code.htm?pid=SID
std::string ShopPromotionCodePage(const SampleShop& shop, const std::string& host, unsigned seed);
// The link that page's script holds.
std::string ShopPromotionLink(const SampleShop& shop, const std::string& host, unsigned seed);
// /shop/view_shop.htm?user_number_id=SID
std::string ShopPage(const SampleShop& shop, const Catalogue& catalogue, const std::string& host);

// /apitools/getResult.htm: the tool page (UTF-8) with the HTML-escaped XML
// answer between two "^|^" markers.
std::string ApiToolPage(const std::string& answerXml);
// The taobao.item.get answer for an item (UTF-8 XML on one line).
std::string ApiItemXml(const SampleItem& item, const std::string& host);
// The answer for an unknown item or method: an error response without item.
std::string ApiErrorXml(std::string_view code, std::string_view message);
// The title the API gives: some titles carry a quote and an ampersand, some
// characters outside GBK (see README.md).
std::string ApiTitle(const SampleItem& item);

// /soft/?t=..&c=RRGGBB&b=RRGGBB: the notice strip's page.
std::string NoticePage(const std::string& textColour, const std::string& backColour);
// /search?q=...&pid=...: the search host's page, the fallback promotion link.
// The PID comes as the value of the key "pid"; the page names the ad zone it
// credits ("推广位：mm_1_2_3"), or says that none is credited.
std::string FallbackSearchPage(const Catalogue& catalogue, const std::string& keyword, const std::string& pid,
                               const std::string& host);
// /: what the site serves.
std::string IndexPage(const std::string& host, const Catalogue& catalogue);
// /demo/addresses.txt: item addresses for the Taobao tab, one a line (CR LF).
std::string DemoAddresses(const Catalogue& catalogue, const std::string& host);
std::string NotFoundPage(const std::string& path);
std::string ErrorPage(int status);

// Bodies of the /test/ paths.
std::string NulTestBody();      // /test/nul: every byte value, NUL bytes included
std::string DeflateTestText();  // /test/deflate and /test/gzip send this text compressed

}  // namespace quellix::samplesite
