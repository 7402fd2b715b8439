// The kind of a row's promotion link and the form of the search link that
// stands in for a promotion link.

#include <gtest/gtest.h>

#include "core/collect/LinkKind.h"
#include "core/text/Gbk.h"

namespace quellix {
namespace {

TEST(SearchFallbackLinkTest, CarriesThePidAsTheValueOfPid) {
  // The space becomes %20 and the "&" becomes %26; left as it is, the "&" would end the value of q
  // and cut the search short.
  EXPECT_EQ(SearchFallbackLink("s.test", "a b&c", "mm_1_2_3"), "http://s.test/search?q=a%20b%26c&pid=mm_1_2_3");
  // A PID given with its key is not keyed twice.
  EXPECT_EQ(SearchFallbackLink("s.test", "x", "pid=mm_1_2_3"), "http://s.test/search?q=x&pid=mm_1_2_3");
}

TEST(LinkKindTest, KindOfTheRowsLink) {
  struct Case {
    const char* name;
    std::string link;
    std::string couponUrl;
    LinkKind kind;
  };
  // A link counts as Coupon when it equals a filled coupon cell; two empty cells do not count.
  // Search needs a host, then /search directly after it, and a PID:
  // "/go?to=/search?q=x&pid=mm_1_2_3" has the right text in the wrong place. Whatever fits neither
  // is Promotion, even an empty link.
  const Case cases[] = {
      {"click link", "http://s.click.test/click?e=7&pid=mm_1_2_3", "", LinkKind::Promotion},
      {"search fallback", SearchFallbackLink("search.test:8080", Gbk("商品"), "mm_1_2_3"), "", LinkKind::Search},
      {"coupon link in place of a click link", "https://uland.test/coupon?id=4", "https://uland.test/coupon?id=4",
       LinkKind::Coupon},
      {"click link beside a coupon", "http://s.click.test/click?e=7", "https://uland.test/coupon?id=4",
       LinkKind::Promotion},
      {"no link", "", "", LinkKind::Promotion},
      {"search path without a PID", "http://search.test/search?q=x", "", LinkKind::Promotion},
      {"search path inside a query", "http://click.test/go?to=/search?q=x&pid=mm_1_2_3", "", LinkKind::Promotion},
      {"no host", "http:///search?q=x&pid=mm_1_2_3", "", LinkKind::Promotion},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemRow row;
    row.cells[ItemField::PromotionLink] = c.link;
    row.cells[ItemField::CouponUrl] = c.couponUrl;
    EXPECT_EQ(LinkKindOf(row), c.kind);
  }
}

TEST(LinkKindTest, Captions) {
  // Captions are GBK bytes, not UTF-8, so code that shows them has to convert or expect GBK.
  EXPECT_EQ(LinkKindCaption(LinkKind::Promotion), Gbk("推广链接"));
  EXPECT_EQ(LinkKindCaption(LinkKind::Search), Gbk("搜索链接"));
  EXPECT_EQ(LinkKindCaption(LinkKind::Coupon), Gbk("券链接"));
}

}  // namespace
}  // namespace quellix
