#pragma once

// Asking the API test-tool page for one item: the item number of an address,
// the request, the answer fragment and its displayed text. Texts are GBK.

#include <chrono>
#include <string>
#include <string_view>

namespace quellix {

class Hosts;
class PageFetcher;

// The digits "0" to "9" that follow the first "id=" in the address, up to the
// first other character. Empty when there is no "id=" or a non-digit follows.
std::string ItemIdFromAddress(std::string_view address);

// The request address for item number itemId on the API tool host:
// "http://" host "/apitools/getResult.htm?format=xml&method=taobao.item.get&..."
// with the pairs in their fixed order and "num_iid=" itemId last.
std::string ItemRequestUrl(std::string_view apiHost, std::string_view itemId);

// The text between the first "^|^" of the page and the next "^|^" after it;
// empty when the page holds fewer than two markers.
std::string AnswerFragment(std::string_view page);

// The text a browser shows for an HTML fragment (GBK in, GBK out): character
// references decoded, markup removed (a <br> shows as a line feed, scripts and
// style sheets show nothing), white space and control characters removed from
// both ends. Empty input gives empty output.
std::string HtmlFragmentToText(std::string_view fragment);

// Every "utf-8" (exact case) in the XML declaration at the start of the GBK
// text replaced by "gb2312"; the rest of the text, titles and descriptions
// included, stays as it is. Only whole characters match: the second byte of a
// double-byte character never starts a match.
std::string NameGbkEncoding(std::string_view text);

inline constexpr int kItemFetchTries = 4;
inline constexpr std::chrono::milliseconds kItemFetchWait{10};

// The item's XML text (GBK, its declaration naming gb2312), or empty text when
// the address has no item number (nothing is fetched), four fetches came back
// empty, or the answer has no fragment. The page is fetched at most
// kItemFetchTries times; after each empty answer the caller's thread waits
// kItemFetchWait. The host is the API tool host of hosts.
std::string FetchItemXml(std::string_view address, PageFetcher& fetcher, const Hosts& hosts);

}  // namespace quellix
