#include "core/taobao/TaobaoItem.h"

#include <gtest/gtest.h>

#include "TaobaoTestSupport.h"
#include "core/settings/Hosts.h"
#include "core/taobao/TaobaoAddress.h"
#include "core/text/Gbk.h"

namespace quellix {
namespace {

using test::FakeFetcher;
using test::Fixture;
using test::ToolPage;

TEST(ItemIdFromAddress, TakesTheDigitsAfterTheFirstIdMark) {
  struct Case {
    std::string address;
    std::string id;
  };
  // The mark is case-sensitive and reading stops at the first character that is no digit. The
  // number stays text, so id=0042x9 keeps its leading zeros.
  const Case cases[] = {
      {"http://item.taobao.com/item.htm?id=12345&spm=1", "12345"},
      {"http://item.taobao.com/item.htm?id=12345", "12345"},
      {"http://item.taobao.com/item.htm?id=abc", ""},
      {"http://item.taobao.com/item.htm?id=", ""},
      {"http://item.taobao.com/item.htm?item=5", ""},
      {"http://item.taobao.com/item.htm?ID=5", ""},
      {"?uid=77&id=5", "77"},  // the first "id=", wherever it stands
      {"id=0042x9", "0042"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ItemIdFromAddress(c.address), c.id) << c.address;
}

// The lines of the address list read through the material finder: each asks
// the tool page for the item it names, or stays as it was when it names none
// the tool page can take.
TEST(TaobaoItemAddress, ListLinesReadLikePastedTexts) {
  struct Case {
    const char* line;  // UTF-8
    const char* asked;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/item.htm?id=520000000009&spm=a1z10",
       "http://127.0.0.1:8080/item.htm?id=520000000009&spm=a1z10"},
      {"520000000009", "https://item.taobao.com/item.htm?id=520000000009"},
      {"  520000000009\t", "https://item.taobao.com/item.htm?id=520000000009"},
      {"https://a.m.taobao.com/i520000000020.htm", "https://item.taobao.com/item.htm?id=520000000020"},
      {"【淘宝】限时抢 https://a.m.taobao.com/i520000000020.htm?sku=1 「好物」 点击链接直接打开",
       "https://item.taobao.com/item.htm?id=520000000020"},
      {"买它 https://detail.tmall.com/item.htm?spm=a1&id=520000000021 😀",
       "买它 https://detail.tmall.com/item.htm?spm=a1&id=520000000021 😀"},
      // A new id, a short link and a 口令 name no id the tool page takes.
      {"Vg2kx7CQ4tMn-Ogb3aHrA9ceF", "Vg2kx7CQ4tMn-Ogb3aHrA9ceF"},
      {"https://m.tb.cn/h.5a0Bc9d", "https://m.tb.cn/h.5a0Bc9d"},
      {"￥AbCdEfGh123￥", "￥AbCdEfGh123￥"},
      {"https://www.example.com/i520000000020.htm", "https://www.example.com/i520000000020.htm"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8FromGbk(TaobaoItemAddress(GbkFromUtf8(c.line))), c.asked) << c.line;
  }
}

TEST(ItemIdFromAddress, MegabyteAddresses) {
  // Three long inputs: 4 MiB without a mark, 4 MiB of letters after the mark, and a number of 2
  // MiB that must come back whole.
  const std::string noMark(4 << 20, 'a');
  EXPECT_EQ(ItemIdFromAddress(noMark), "");
  const std::string letters = "http://x/?id=" + std::string(4 << 20, 'z');
  EXPECT_EQ(ItemIdFromAddress(letters), "");
  const std::string digits = "http://x/?id=" + std::string(2 << 20, '7') + "&a=1";
  EXPECT_EQ(ItemIdFromAddress(digits), std::string(2 << 20, '7'));
}

TEST(ItemRequestUrl, PairsInTheirOrderWithTheEncodedPlaceholder) {
  // The address is compared as one string, which fixes the order of the pairs and the spelling of
  // each name, api_soure included.
  EXPECT_EQ(ItemRequestUrl("api.example:81", "12345"),
            "http://api.example:81/apitools/getResult.htm?format=xml&method=taobao.item.get&restId=2&api_soure=0"
            "&app_key=%E7%B3%BB%E7%BB%9F%E5%88%86%E9%85%8D&app_secret=%E7%B3%BB%E7%BB%9F%E5%88%86%E9%85%8D"
            "&sip_http_method=GET&codeType=PHP&fields=title,cid,stuff_status,location,type,price,increment,num,"
            "valid_thru,freight_payer,post_fee,express_fee,has_invoice,has_warranty,has_showcase,desc,pic_url,props,"
            "has_discount,auction_point,input_pids,input_str,property_alias,auto_fill&num_iid=12345");
}

TEST(AnswerFragment, TextBetweenTheFirstTwoMarkers) {
  struct Case {
    std::string page;
    std::string fragment;
  };
  // In ^|^^|^ two whole markers stand back to back around an empty fragment. In ^|^|^ they would
  // have to share the middle ^, so only one is found. Text after the second marker is ignored.
  const Case cases[] = {
      {"head^|^body^|^tail", "body"},
      {"^|^one^|^two^|^three^|^", "one"},
      {"^|^^|^", ""},
      {"only one ^|^ marker", ""},
      {"no marker", ""},
      {"^|", ""},
      {"^|^|^", ""},  // the second marker must start after the first one
  };
  for (const Case& c : cases) EXPECT_EQ(AnswerFragment(c.page), c.fragment) << c.page;
}

TEST(HtmlFragmentToText, TheTextABrowserShows) {
  struct Case {
    std::string fragmentUtf8;
    std::string textUtf8;
  };
  // References are decoded once, so &amp;amp; becomes &amp; and XML carried in the fragment keeps
  // its own escapes. Blanks and control characters are trimmed at the ends, but a no-break space
  // stays.
  const Case cases[] = {
      {"", ""},
      {"&lt;a x=&quot;1&quot;&gt;b &amp;amp; c&lt;/a&gt;", "<a x=\"1\">b &amp; c</a>"},
      {"&#20013;&#x6587; &apos;&nbsp;", "中文 '\xC2\xA0"},
      {"<b>bold</b> <i>and</i> <a href=\"x\">link</a>", "bold and link"},
      {" \t\r\n\x01 trimmed \x02\r\n ", "trimmed"},
      {"one<br>two", "one\ntwo"},
      {"<script>var a = 1;</script><style>p{}</style>shown", "shown"},
      {"line one\nline two", "line one\nline two"},
      {"<title>head only</title>", ""},
      {"<p>unclosed <b>markup", "unclosed markup"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8FromGbk(HtmlFragmentToText(GbkFromUtf8(c.fragmentUtf8))), c.textUtf8) << c.fragmentUtf8;
  }
}

TEST(HtmlFragmentToText, KeepsCharactersOutsideGbk) {
  // The raw bytes and &#128512; are the same character, U+1F600, so both must end as the four
  // bytes 94 39 FC 36.
  const std::string text = HtmlFragmentToText(GbkFromUtf8("\xF0\x9F\x98\x80 &#x1F338; &#128512;"));
  EXPECT_EQ(text, "\x94\x39\xFC\x36 " + GbkFromUtf8("\xF0\x9F\x8C\xB8") + " \x94\x39\xFC\x36");
  EXPECT_EQ(Utf8FromGbk(text), "\xF0\x9F\x98\x80 \xF0\x9F\x8C\xB8 \xF0\x9F\x98\x80");
}

TEST(HtmlFragmentToText, DeepMarkup) {
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += "<span>";
  EXPECT_EQ(HtmlFragmentToText(deep + "inside"), "inside");
  // Past the parser's depth limit the rest of the fragment is dropped.
  for (int i = 0; i < 100000; ++i) deep += "<span>";
  // The string still holds the first 200 spans, so 100,200 are open here.
  EXPECT_EQ(HtmlFragmentToText(deep + "inside"), "");
}

TEST(NameGbkEncoding, ReplacesExactUtf8OnlyInTheDeclaration) {
  EXPECT_EQ(NameGbkEncoding("<?xml encoding=\"utf-8\"?>utf-8 UTF-8 utf-8"),
            "<?xml encoding=\"gb2312\"?>utf-8 UTF-8 utf-8");
  EXPECT_EQ(NameGbkEncoding(" \r\n<?xml version=\"1.0\" encoding=\"utf-8\" ?><t>utf-8</t>"),
            " \r\n<?xml version=\"1.0\" encoding=\"gb2312\" ?><t>utf-8</t>");
  // The item's own text keeps its words.
  const std::string title =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><item><title>" + Gbk("支持utf-8的读卡器") + "</title></item>";
  EXPECT_NE(NameGbkEncoding(title).find(Gbk("支持utf-8的读卡器")), std::string::npos);
  EXPECT_EQ(NameGbkEncoding("<item>utf-8</item>"), "<item>utf-8</item>");
  // Without a closing ?> there is no complete declaration, so nothing is replaced.
  EXPECT_EQ(NameGbkEncoding("<?xml encoding=\"utf-8\""), "<?xml encoding=\"utf-8\"");
  EXPECT_EQ(NameGbkEncoding(""), "");
  // 0x81 0x75 is one character whose second byte is "u": "tf-8" after it is no match.
  const std::string tricky = "<?xml \x81utf-8?>";
  // Confirms that 81 75 is one valid character; otherwise the next check would prove nothing about
  // character borders.
  ASSERT_TRUE(IsValidGbk("\x81u"));
  EXPECT_EQ(NameGbkEncoding(tricky), tricky);
  // A four-byte character and a lone lead byte pass through.
  EXPECT_EQ(NameGbkEncoding("<?xml \x94\x39\xFC\x36utf-8\x81?>"), "<?xml \x94\x39\xFC\x36gb2312\x81?>");
}

// UrlFor builds the very address that FetchItemXml has to request, because the fake fetcher's
// pages are keyed by the full address.
class FetchItemXmlTest : public ::testing::Test {
 protected:
  void SetUp() override { hosts_.Set(HostKind::ApiTool, "api.test:8080"); }
  std::string UrlFor(const std::string& id) const { return ItemRequestUrl("api.test:8080", id); }

  Hosts hosts_;
  FakeFetcher fetcher_;
};

TEST_F(FetchItemXmlTest, DecodesTheFragmentAndNamesGb2312) {
  fetcher_.pages[UrlFor("12345")] = Fixture("tool-page.htm");
  // Only the HTML layer is decoded, so the title's &amp; is still escaped for the XML parser.
  const std::string xml = FetchItemXml("http://item.taobao.com/item.htm?id=12345&spm=1", fetcher_, hosts_);
  EXPECT_EQ(fetcher_.requests, std::vector<std::string>{UrlFor("12345")});
  EXPECT_EQ(Utf8FromGbk(xml),
            "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n\n"  // the <br> and the line feed after it
            "<item_get_response><item><title>连衣裙 &amp; 🌸 中</title><location><state>浙江</state><city></city>"
            "</location></item></item_get_response>");
}

TEST_F(FetchItemXmlTest, NoItemNumberNoRequest) {
  for (const char* address : {"http://item.taobao.com/item.htm?id=abc", "http://item.taobao.com/", ""}) {
    EXPECT_EQ(FetchItemXml(address, fetcher_, hosts_), "") << address;
  }
  // One fetcher serves all three addresses, so a request for any of them would show here.
  EXPECT_TRUE(fetcher_.requests.empty());
}

TEST_F(FetchItemXmlTest, FourFetchesAtMost) {
  // No page is set for this address, so each fetch comes back empty until the attempts run out.
  EXPECT_EQ(FetchItemXml("?id=1", fetcher_, hosts_), "");
  EXPECT_EQ(fetcher_.CountOf(UrlFor("1")), 4);
  EXPECT_EQ(fetcher_.requests.size(), 4u);
}

TEST_F(FetchItemXmlTest, TheFirstNonEmptyAnswerIsTaken) {
  // Two empty answers and one page make three fetches; the fourth entry would be used up if the
  // loop went on after a success.
  fetcher_.sequences[UrlFor("2")] = {"", "", ToolPage("<r><item><title>third</title></item></r>"), "fourth"};
  EXPECT_EQ(FetchItemXml("?id=2", fetcher_, hosts_), "<r><item><title>third</title></item></r>");
  EXPECT_EQ(fetcher_.CountOf(UrlFor("2")), 3);
}

TEST_F(FetchItemXmlTest, AnswersWithoutAFragment) {
  // The last page has both markers but only blanks between them, which trimming reduces to
  // nothing.
  const std::string pages[] = {"<html>no marker</html>", "<html>one ^|^ marker</html>", "^|^   ^|^"};
  for (const std::string& page : pages) {
    fetcher_.pages[UrlFor("3")] = page;
    EXPECT_EQ(FetchItemXml("?id=3", fetcher_, hosts_), "") << page;
  }
  // A non-empty answer is taken even without markers: one fetch per call.
  EXPECT_EQ(fetcher_.CountOf(UrlFor("3")), 3);
}

}  // namespace
}  // namespace quellix
