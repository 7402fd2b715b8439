/*
 * Fetches one item from the API tool page and cuts its XML out of the HTML answer. FetchItemXml
 * drives the steps: the id from the address, the request, the fragment between the markers, the
 * text that fragment displays, and last the encoding name in the XML declaration. The page is read
 * as UTF-8 and its fragment converted to GBK; HtmlFragmentToText goes back to UTF-8 for libxml2
 * and returns GBK. A step that finds nothing yields empty text, which ends up as the result.
 */
#include "core/taobao/TaobaoItem.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <climits>
#include <thread>
#include <vector>

#include "core/fetch/PageFetcher.h"
#include "core/settings/Hosts.h"
#include "core/text/Gbk.h"
#include "core/text/LibXml.h"
#include "core/text/Trim.h"

namespace quellix {
namespace {

constexpr std::string_view kMarker = "^|^";

// Goes into the request address unescaped, so it may hold only characters that are valid there, as
// the letters, underscores and commas here are.
constexpr std::string_view kItemFields =
    "title,cid,stuff_status,location,type,price,increment,num,valid_thru,freight_payer,post_fee,express_fee,"
    "has_invoice,has_warranty,has_showcase,desc,pic_url,props,has_discount,auction_point,input_pids,input_str,"
    "property_alias,auto_fill";

// The placeholder credential 系统分配, percent-encoded as UTF-8 in upper-case hexadecimal.
std::string PercentEncoded(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : utf8) {
    // Without the cast, a byte from 0x80 up could be negative where char is signed, and the shift
    // below would index kHex out of range. The byte 0xE7 gives "%E7".
    const auto c = static_cast<unsigned char>(ch);
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
  }
  return out;
}

const std::string& CredentialPlaceholder() {
  static const std::string value = PercentEncoded("系统分配");
  return value;
}

bool IsNamed(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && node->name != nullptr &&
         xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// The displayed text below node, walked without recursion so that deep
// documents cannot exhaust the stack.
std::string DisplayedText(const xmlNode* top) {
  std::string out;
  std::vector<const xmlNode*> stack;
  // Children are pushed last to first so that they are popped in document order: for "a<b>x</b>c"
  // the stack yields "a", then the b element, whose "x" is pushed on top, and then "c".
  for (const xmlNode* child = top->last; child != nullptr; child = child->prev) stack.push_back(child);
  while (!stack.empty()) {
    const xmlNode* node = stack.back();
    stack.pop_back();
    switch (node->type) {
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
        if (node->content != nullptr) out += reinterpret_cast<const char*>(node->content);
        break;
      case XML_ELEMENT_NODE:
        if (IsNamed(node, "br")) {
          out += '\n';
        } else if (!IsNamed(node, "script") && !IsNamed(node, "style")) {
          for (const xmlNode* child = node->last; child != nullptr; child = child->prev) stack.push_back(child);
        }
        break;
      default:
        break;
    }
  }
  return out;
}

// Length of the GBK/GB18030 character that starts at text[i].
std::size_t CharLength(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  // A lead byte with nothing after it counts as one byte, so that the length never reaches past
  // the end of the text.
  if (lead < 0x81 || lead == 0xFF || i + 1 >= text.size()) return 1;
  const auto second = static_cast<unsigned char>(text[i + 1]);
  // A second byte from 0x30 to 0x39 marks a four-byte GB18030 character; if fewer than four bytes
  // are left, the lead byte is stepped over alone.
  if (second >= 0x30 && second <= 0x39) return i + 3 < text.size() ? 4 : 1;
  return 2;
}

}  // namespace

std::string ItemIdFromAddress(std::string_view address) {
  // The letters match inside a longer name too, so "num_iid=12&x=3" gives "12".
  const std::size_t at = address.find("id=");
  if (at == std::string_view::npos) return {};
  std::size_t end = at + 3;
  while (end < address.size() && address[end] >= '0' && address[end] <= '9') ++end;
  return std::string(address.substr(at + 3, end - at - 3));
}

std::string ItemRequestUrl(std::string_view apiHost, std::string_view itemId) {
  std::string url = "http://";
  url += apiHost;
  url += "/apitools/getResult.htm?format=xml&method=taobao.item.get&restId=2&api_soure=0&app_key=";
  url += CredentialPlaceholder();
  url += "&app_secret=";
  url += CredentialPlaceholder();
  url += "&sip_http_method=GET&codeType=PHP&fields=";
  url += kItemFields;
  url += "&num_iid=";
  url += itemId;
  return url;
}

std::string AnswerFragment(std::string_view page) {
  const std::size_t first = page.find(kMarker);
  if (first == std::string_view::npos) return {};
  const std::size_t begin = first + kMarker.size();
  const std::size_t end = page.find(kMarker, begin);
  if (end == std::string_view::npos) return {};
  return std::string(page.substr(begin, end - begin));
}

std::string HtmlFragmentToText(std::string_view fragment) {
  if (fragment.empty()) return {};
  const std::string utf8 = Utf8FromGbk(fragment);
  // htmlReadMemory takes the length as an int, so a longer text is refused before the cast below
  // could change its value.
  if (utf8.size() > static_cast<std::size_t>(INT_MAX)) return {};
  libxml::EnsureInitialised();
  // The parser supplies the html and body elements that a bare fragment lacks, which is why the
  // text is looked for under body below. The options bar network access and keep the parser's
  // messages quiet.
  const libxml::DocPtr doc(htmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                                          HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING));
  if (!doc) return {};
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (root == nullptr) return {};
  const xmlNode* body = nullptr;
  for (const xmlNode* child = root->children; child != nullptr && body == nullptr; child = child->next) {
    if (IsNamed(child, "body")) body = child;
  }
  if (body == nullptr) return {};
  return GbkFromUtf8(TrimmedView(DisplayedText(body)));
}

std::string NameGbkEncoding(std::string_view text) {
  static constexpr std::string_view kFrom = "utf-8";
  static constexpr std::string_view kTo = "gb2312";
  // Only the XML declaration names the encoding; the same letters in a title
  // or a description are the item's own text.
  std::size_t start = 0;
  while (start < text.size() && static_cast<unsigned char>(text[start]) <= ' ') ++start;
  // Text that does not open with a declaration, leading white space aside, is returned unchanged,
  // as is one whose declaration is never closed.
  if (text.compare(start, 5, "<?xml") != 0) return std::string(text);
  const std::size_t close = text.find("?>", start);
  if (close == std::string_view::npos) return std::string(text);
  std::string out(text.substr(0, start));
  std::size_t i = start;
  while (i < close) {
    // The match must also end before the "?>", so encoding="utf-8" becomes encoding="gb2312" and
    // nothing beyond the declaration is touched.
    if (text.compare(i, kFrom.size(), kFrom) == 0 && i + kFrom.size() <= close) {
      out += kTo;
      i += kFrom.size();
      continue;
    }
    // Steps by whole characters because the second byte of a GBK character can have the value of
    // an ASCII letter, such as 0x75 for "u".
    const std::size_t n = CharLength(text, i);
    out.append(text.substr(i, n));
    i += n;
  }
  // A multi-byte character may have carried i past close, but not past the end of the text, so
  // this substr stays valid and copies the remainder once.
  out.append(text.substr(i));
  return out;
}

std::string FetchItemXml(std::string_view address, PageFetcher& fetcher, const Hosts& hosts) {
  const std::string id = ItemIdFromAddress(address);
  if (id.empty()) return {};
  const std::string url = ItemRequestUrl(hosts.Get(HostKind::ApiTool), id);
  std::string page;
  // Stops at the first page that is not empty. If all four tries fail, the wait follows the last
  // one too, so the waits add up to 40 ms.
  for (int attempt = 0; attempt < kItemFetchTries && page.empty(); ++attempt) {
    page = fetcher.FetchPage(url);
    if (page.empty()) std::this_thread::sleep_for(kItemFetchWait);
  }
  const std::string fragment = AnswerFragment(page);
  if (fragment.empty()) return {};
  // The encoding name is changed last, because the "<?xml" it looks for appears as plain text only
  // after the HTML references are decoded.
  return NameGbkEncoding(HtmlFragmentToText(GbkFromUtf8(fragment)));
}

}  // namespace quellix
