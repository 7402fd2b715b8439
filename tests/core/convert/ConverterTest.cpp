// Conversions over the sample site's gateway and short links: both routes,
// the switches, mixed texts rewritten byte for byte.

#include "core/convert/Converter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/fetch/HttpFetcher.h"
#include "core/text/Gbk.h"
#include "core/text/MessageLanguage.h"
#include "samplesite/SampleConvert.h"
#include "samplesite/SampleSite.h"

namespace quellix::convert {
namespace {

using samplesite::Base62;
using samplesite::Catalogue;
using samplesite::SampleItem;
using samplesite::SampleSite;
using samplesite::SampleSiteOptions;

// The sample's 口令 for a seed text: its bytes as letters, the last eleven.
std::string SamplePasswordCode(const std::string& seed) {
  // Each byte gives one letter, the text is doubled until it has at least eleven, and the last
  // eleven are kept. Seed "cX3" gives VKZ, then twelve letters after two doublings, and so
  // KZVKZVKZVKZ. The seed must not be empty, because doubling nothing never reaches eleven.
  std::string code;
  // Without the unsigned cast, a byte above 127 could give a negative remainder and a character
  // outside A to Z.
  for (char c : seed) code += static_cast<char>('A' + static_cast<unsigned char>(c) % 26);
  while (code.size() < 11) code += code;
  return code.substr(code.size() > 11 ? code.size() - 11 : 0);
}

// Points into the items of a Catalogue, which must therefore outlive it. A member stays null when
// no item fits.
struct Picked {
  const SampleItem* withCoupon = nullptr;
  const SampleItem* withoutCoupon = nullptr;
  const SampleItem* notPromoted = nullptr;
  const SampleItem* other = nullptr;
};

// Takes the first item that fits each role; other becomes the second item without a coupon, so
// that it differs from withoutCoupon.
Picked Pick(const Catalogue& catalogue) {
  Picked p;
  for (const SampleItem& item : catalogue.Items()) {
    // The coupon flag alone is not enough: an item under 200 cents counts as one without a coupon.
    const bool coupon = item.cashCoupon && item.priceCents >= 200;
    // Tested before the coupon, so that an item the tests expect to be NotPromoted never fills one
    // of the other roles.
    if (item.codePlaceholder) {
      if (!p.notPromoted) p.notPromoted = &item;
    } else if (coupon && !p.withCoupon) {
      p.withCoupon = &item;
    } else if (!coupon && !p.withoutCoupon) {
      p.withoutCoupon = &item;
    } else if (!coupon && p.withoutCoupon && !p.other) {
      p.other = &item;
    }
  }
  return p;
}

// Runs a sample site for each test and points both the gateway and the short-link host at it. A
// test calls StartSite first, because SiteSetup, Convert with that setup, and Calls all rely on
// the running site.
class ConverterTest : public testing::Test {
 protected:
  void StartSite(SampleSiteOptions options = {}) {
    options_ = options;
    site_ = std::make_unique<SampleSite>(options);
    ASSERT_TRUE(site_->Start());
    // Built from the same seed and item count as the site, so that ids, prices and titles read
    // here match what the site answers.
    catalogue_ = std::make_unique<Catalogue>(options.seed, options.items);
    picked_ = Pick(*catalogue_);
    // Stops at a missing role here, before a test reads through a null pointer.
    ASSERT_TRUE(picked_.withCoupon && picked_.withoutCoupon && picked_.notPromoted && picked_.other);
  }

  ConvertSetup SiteSetup() const {
    ConvertSetup setup;
    setup.credentials.gateway = "http://" + site_->HostPort() + "/router/rest";
    setup.credentials.appKey = samplesite::kDemoAppKey;
    setup.credentials.secret = samplesite::kDemoAppSecret;
    setup.pid = "mm_1_2_3";
    setup.shortLinkHost = site_->HostPort();
    // A short pause keeps tests that meet a retry quick.
    setup.firstRetryPause = std::chrono::milliseconds(10);
    return setup;
  }

  // Keeps the materials in materials_, because RewriteText later needs them together with the
  // conversions, in the same order.
  ConvertResult Convert(const std::string& text, const ConvertSetup& setup) {
    materials_ = FindMaterials(text);
    HttpFetcherOptions noRedirects;
    // Short links are fetched without following redirects, so each target comes back to the
    // converter, which can turn down a loop or a foreign host before anything is fetched from it.
    noRedirects.maxRedirects = 0;
    HttpFetcher gateway(flags_);
    HttpFetcher links(flags_, noRedirects);
    return ConvertMaterials(
        materials_, setup, [&gateway](const std::string& url) { return gateway.Fetch(url); },
        [&links](const std::string& url) { return links.Fetch(url); });
  }

  // Counts the requests logged since the start or the last ClearRequestLog. The "&" after the name
  // keeps a longer method name with the same beginning from being counted.
  std::size_t Calls(const std::string& method) const {
    const std::vector<std::string> log = site_->RequestLog();
    return static_cast<std::size_t>(std::count_if(log.begin(), log.end(), [&](const std::string& target) {
      return target.find("method=" + method + "&") != std::string::npos;
    }));
  }

  std::string Id(const SampleItem* item) const { return std::to_string(item->id); }
  std::string Code(const SampleItem* item) const { return Base62(item->id); }

  SampleSiteOptions options_;
  StopFlags flags_;
  std::unique_ptr<SampleSite> site_;
  std::unique_ptr<Catalogue> catalogue_;
  // Points into catalogue_, so it has to be picked again whenever that is replaced, as StartSite
  // does.
  Picked picked_;
  std::vector<Material> materials_;
};

// Two items appear in five spellings: a as a Taobao link, a Tmall link and a bare new-style id, b
// as a short link and a 口令. The sixth material is an item that is not promoted, and the
// example.com link is no material at all.
TEST_F(ConverterTest, ConversionMethodRewritesAMixedTextInFewCalls) {
  StartSite();
  const SampleItem* a = picked_.withCoupon;
  const SampleItem* b = picked_.withoutCoupon;
  const std::string text = "🔥限时 " + std::string("https://item.taobao.com/item.htm?id=") + Id(a) +
                           "\r\n【淘宝】https://m.tb.cn/h." + Code(b) + "?tk=AbCdEf12GhI 「杯子」\r\n" +
                           "  同一件： https://detail.tmall.com/item.htm?id=" + Id(a) + " 完\n" + "2" +
                           samplesite::SamplePassword(b->id) + "/ 再看\n" + samplesite::NewItemId(a->id, 9) + "\n" +
                           "没推广 https://item.taobao.com/item.htm?id=" + Id(picked_.notPromoted) +
                           " 别家 https://www.example.com/item?id=1\n";
  const ConvertResult result = Convert(text, SiteSetup());
  ASSERT_EQ(materials_.size(), 6u);
  ASSERT_EQ(result.conversions.size(), 6u);
  // One call for six materials shows that they are sent together, and that short links and 口令 go
  // to this method without being resolved first.
  EXPECT_EQ(Calls("taobao.tbk.dg.general.link.convert"), 1u);
  EXPECT_EQ(result.requests, 1);
  EXPECT_FALSE(result.conversionRefused);

  const std::vector<ConvertStatus> statuses = {ConvertStatus::Ok, ConvertStatus::Ok, ConvertStatus::Ok,
                                               ConvertStatus::Ok, ConvertStatus::Ok, ConvertStatus::NotPromoted};
  // Conversions stand in the order of the materials, one for each, with repeated items included.
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    EXPECT_EQ(result.conversions[i].status, statuses[i]) << i << " " << Utf8FromGbk(result.conversions[i].message);
    EXPECT_EQ(result.conversions[i].route, ConvertRoute::Convert) << i;
  }
  const Conversion& first = result.conversions[0];
  // The id in the answer is not the plain number: it holds a hyphen, as the next check shows.
  // SameItem therefore compares the items, not the strings.
  EXPECT_TRUE(SameItem(first.itemId, samplesite::NewItemId(a->id, 0))) << first.itemId;
  EXPECT_NE(first.itemId.find('-'), std::string::npos);
  EXPECT_FALSE(first.couponAmount.empty());
  EXPECT_EQ(first.commissionRate, a->Rate());
  EXPECT_EQ(first.price, a->Price());
  // The title comes from the 「杯子」 beside the link in the text, since this method's answer has
  // none.
  EXPECT_EQ(result.conversions[1].title, "杯子");
  EXPECT_TRUE(result.conversions[1].couponUrl.empty());

  // The sample's rules: coupon short link q<code>a<zone>, promotion short
  // link c<code>a<zone>, 口令 from "q"/"c" + code + zone in the marks given.
  const std::string aLink = "https://s.click.taobao.com/q" + Code(a) + "a3";
  // Item b has no coupon, so its replacement is the promotion link with c, not the coupon link
  // with q.
  const std::string bLink = "https://s.click.taobao.com/c" + Code(b) + "a3";
  // Only the materials change. The ?tk= part belongs to the short link and goes with it, a 口令 is
  // replaced by a 口令, and the line ends, the leading spaces, the link that is not promoted and the
  // foreign link stay as they were.
  const std::string expected = "🔥限时 " + aLink + "\r\n【淘宝】" + bLink + " 「杯子」\r\n" + "  同一件： " + aLink +
                               " 完\n" + "2￥" + SamplePasswordCode("c" + Code(b) + "3") + "￥/ 再看\n" + aLink + "\n" +
                               "没推广 https://item.taobao.com/item.htm?id=" + Id(picked_.notPromoted) +
                               " 别家 https://www.example.com/item?id=1\n";
  EXPECT_EQ(RewriteText(text, materials_, result.conversions), expected);
}

// The gateway refuses the conversion method here, so each material has to be resolved to an item
// and looked up by search. The last three cannot be: a short link that loops, one that leads
// elsewhere, and the 口令 of a shop.
TEST_F(ConverterTest, SearchRouteWhenTheConversionIsRefused) {
  SampleSiteOptions options;
  options.gateway.conversionRefused = true;
  StartSite(options);
  const SampleItem* a = picked_.withCoupon;
  const SampleItem* b = picked_.withoutCoupon;
  const std::string text = "https://m.tb.cn/h." + Code(a) + " 和 https://e.tb.cn/e." + Code(b) + "\n" +
                           samplesite::SamplePassword(picked_.other->id) + "\n" + Id(picked_.notPromoted) + "\n" +
                           "https://m.tb.cn/h.loop https://m.tb.cn/h.away ￥ShopAbc123￥\n";
  const ConvertResult result = Convert(text, SiteSetup());
  ASSERT_EQ(materials_.size(), 7u);
  EXPECT_TRUE(result.conversionRefused);
  EXPECT_EQ(result.refusal.code, "11");
  ASSERT_FALSE(result.notices.empty());
  // The notice tells the user that the search route is taken instead.
  EXPECT_NE(Utf8FromGbk(result.notices[0]).find("改走搜索路线"), std::string::npos);
  // The refusal holds for the whole run: seven materials, yet the method is asked once.
  EXPECT_EQ(Calls("taobao.tbk.dg.general.link.convert"), 1u);

  struct Want {
    ConvertStatus status;
    const SampleItem* item;
  };
  // In the order of the materials in the text. The failed ones have no item to compare with.
  const std::vector<Want> wants = {{ConvertStatus::Ok, a},
                                   {ConvertStatus::Ok, b},
                                   {ConvertStatus::Ok, picked_.other},
                                   {ConvertStatus::NotPromoted, picked_.notPromoted},
                                   {ConvertStatus::Failed, nullptr},
                                   {ConvertStatus::Failed, nullptr},
                                   {ConvertStatus::Failed, nullptr}};
  for (std::size_t i = 0; i < wants.size(); ++i) {
    const Conversion& c = result.conversions[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(c.status, wants[i].status) << Utf8FromGbk(c.message);
    EXPECT_EQ(c.route, ConvertRoute::Search);
    // What did not convert needs a message, and the loop must go on here because the item of a
    // failed entry is null.
    if (wants[i].status != ConvertStatus::Ok) {
      EXPECT_FALSE(c.message.empty());
      continue;
    }
    EXPECT_TRUE(SameItem(c.itemId, samplesite::NewItemId(wants[i].item->id, 0))) << c.itemId;
    EXPECT_EQ(c.title, wants[i].item->title);
    EXPECT_EQ(c.price, wants[i].item->Price());
    EXPECT_EQ(c.commissionRate, wants[i].item->Rate());
    // rfind with position 0 tests the beginning only. Links of this route start with s, where
    // those of the conversion method start with q or c.
    EXPECT_EQ(c.shortUrl.rfind("https://s.click.taobao.com/s", 0), 0u) << c.shortUrl;
    EXPECT_EQ(c.tpwd.rfind("￥", 0), 0u) << c.tpwd;
    EXPECT_EQ(c.pictureUrl, "http://" + site_->HostPort() + wants[i].item->PosterPicturePath());
  }
  EXPECT_FALSE(result.conversions[0].couponShortUrl.empty());
  EXPECT_TRUE(result.conversions[1].couponUrl.empty());
  // Three failures, three reasons: the redirects go round in a circle, the link leads off Taobao,
  // and the 口令 belongs to a shop.
  EXPECT_NE(Utf8FromGbk(result.conversions[4].message).find("绕成了圈"), std::string::npos);
  EXPECT_NE(Utf8FromGbk(result.conversions[5].message).find("淘宝以外"), std::string::npos);
  EXPECT_NE(Utf8FromGbk(result.conversions[6].message).find("店铺"), std::string::npos);
  // Each message is kept in Chinese and also composed in English, which
  // quellix-cli tells under a locale that is not Chinese.
  for (std::size_t i = 3; i < wants.size(); ++i) {
    const Conversion& c = result.conversions[i];
    SCOPED_TRACE(i);
    EXPECT_FALSE(c.englishMessage.empty());
    // A clear high bit in each byte means plain ASCII, so no Chinese has slipped into the English
    // message.
    EXPECT_TRUE(std::all_of(c.englishMessage.begin(), c.englishMessage.end(), [](char ch) { return (ch & 0x80) == 0; }))
        << c.englishMessage;
    // Comparing addresses shows which of the two stored messages is chosen, even if their texts
    // were equal.
    EXPECT_EQ(&MessageInLanguage(c), &c.message);
    // The scope ends with each turn of the loop, so the next turn starts in Chinese again, as the
    // check above needs.
    const MessageLanguageScope english(MessageLanguage::English);
    EXPECT_EQ(&MessageInLanguage(c), &c.englishMessage);
  }
  EXPECT_NE(result.conversions[4].englishMessage.find("redirects in a loop"), std::string::npos);
  EXPECT_NE(result.conversions[5].englishMessage.find("leads off Taobao"), std::string::npos);

  // Nothing was asked of a host other than the site (standing for the
  // platform and the short-link host): the off-platform target was not fetched.
  for (const std::string& target : site_->RequestLog()) EXPECT_EQ(target.find("landing"), std::string::npos);

  // A remembered refusal goes by the search route at once.
  site_->ClearRequestLog();
  ConvertSetup remembered = SiteSetup();
  // Set by the caller from an earlier refusal. The log was cleared just before, so the count of 0
  // below covers this run alone.
  remembered.conversionRefused = true;
  const ConvertResult again = Convert("https://item.taobao.com/item.htm?id=" + Id(b), remembered);
  EXPECT_EQ(again.conversions[0].status, ConvertStatus::Ok);
  EXPECT_EQ(Calls("taobao.tbk.dg.general.link.convert"), 0u);
}

// With both conversion and parsing refused, the title in the text is the only way from a 口令 to its
// item. The first 口令 has its title in 「」 and is found by searching for it; the second has none and
// fails.
TEST_F(ConverterTest, PasswordsFallBackToTheTitleWhenParsingIsRefusedToo) {
  SampleSiteOptions options;
  options.gateway.conversionRefused = true;
  options.gateway.parseRefused = true;
  StartSite(options);
  const SampleItem* b = picked_.withoutCoupon;
  const std::string text = "【淘宝】" + samplesite::SamplePassword(b->id) + " 「" + b->title + "」\n￥ZzZz1234Yy￥\n";
  ConvertSetup setup = SiteSetup();
  setup.connections = 1;  // one after the other: the refusal is known before the second 口令
  const ConvertResult result = Convert(text, setup);
  ASSERT_EQ(result.conversions.size(), 2u);
  EXPECT_EQ(result.conversions[0].status, ConvertStatus::Ok) << Utf8FromGbk(result.conversions[0].message);
  EXPECT_TRUE(SameItem(result.conversions[0].itemId, samplesite::NewItemId(b->id, 0)));
  EXPECT_EQ(result.conversions[1].status, ConvertStatus::Failed);
  EXPECT_EQ(Calls("taobao.tbk.dg.general.link.parse"), 1u);  // refused once, then not asked again
  // Asked once for two 口令 as well, like the parsing method.
  EXPECT_EQ(Calls("taobao.tbk.tpwd.convert"), 1u);
}

// After three calls the gateway answers with a ban, which must end the run: the remaining
// materials get the Refused status without a request of their own.
TEST_F(ConverterTest, BanStopsEveryMethod) {
  SampleSiteOptions options;
  options.gateway.conversionRefused = true;
  options.gateway.limitAfter = 3;
  options.gateway.banSeconds = 3600;
  StartSite(options);
  std::string text;
  for (const SampleItem& item : catalogue_->Items()) {
    if (!item.codePlaceholder) text += "https://item.taobao.com/item.htm?id=" + std::to_string(item.id) + "\n";
  }
  ConvertSetup setup = SiteSetup();
  // With one connection no second request can be under way when the ban arrives, which makes the
  // count of four calls below exact.
  setup.connections = 1;
  const ConvertResult result = Convert(text, setup);
  std::size_t refused = 0;
  for (const Conversion& c : result.conversions) {
    if (c.status == ConvertStatus::Refused) {
      ++refused;
      EXPECT_NE(Utf8FromGbk(c.message).find("限制还要持续"), std::string::npos) << Utf8FromGbk(c.message);
    }
  }
  // Holds for all the conversions, even though one search passed before the ban.
  EXPECT_EQ(refused, result.conversions.size());
  // convert (refused), item details (passed), one search (passed), then the ban answer: no more calls.
  EXPECT_EQ(site_->RequestLog().size(), 4u);
}

TEST(ConvertDecisions, PermissionRefusalsTakeTheSearchRoute) {
  struct Case {
    const char* code;
    const char* subCode;
    bool permission;
  };
  // Code 11 is a permission refusal even without a sub code. Code 15 is decided by its sub code:
  // one that begins with isv.permission is, -4003 is not. A limit on the number of calls, code 7
  // here, is not one either.
  const std::vector<Case> cases = {{"11", "isv.permission-api-package-limit", true},
                                   {"11", "", true},
                                   {"15", "isv.permission-ip-whitelist-limit", true},
                                   {"7", "accesscontrol.limited-by-app-access-count", false},
                                   {"25", "", false},
                                   {"15", "-4003", false}};
  for (const Case& c : cases) {
    api::PlatformError error;
    error.code = c.code;
    error.subCode = c.subCode;
    EXPECT_EQ(IsPermissionRefusal(error), c.permission) << c.code << " " << c.subCode;
  }
}

// Fills in the links from the least to the most preferred, so each step must change the answer. A
// long coupon link wins over a short link without the coupon.
TEST(ConvertDecisions, ReplacementPrefersTheShortCouponLink) {
  Conversion c;
  c.url = "L";
  EXPECT_EQ(ReplacementLink(c), "L");
  c.shortUrl = "S";
  EXPECT_EQ(ReplacementLink(c), "S");
  c.couponUrl = "CL";
  EXPECT_EQ(ReplacementLink(c), "CL");
  c.couponShortUrl = "CS";
  EXPECT_EQ(ReplacementLink(c), "CS");
}

}  // namespace
}  // namespace quellix::convert

namespace quellix::convert {
namespace {

// Answers of the conversion method that lack what they should hold: every
// material gets a status and a message, none is lost, nothing else is asked.
TEST(ConvertAnswers, BrokenAnswersGiveAStatusForEveryMaterial) {
  struct Case {
    const char* name;
    std::string body;
    ConvertStatus status;
    // A part of the Chinese message expected for the first material.
    const char* says;
  };
  const std::vector<Case> cases = {
      {"no data", R"({"tbk_dg_general_link_convert_response":{"request_id":"x"}})", ConvertStatus::Failed,
       "回答里没有这个链接"},
      {"lists of another shape", R"({"tbk_dg_general_link_convert_response":{"data":{"material_url_list":7}}})",
       ConvertStatus::Failed, "回答里没有这个链接"},
      {"entry without links",
       R"({"tbk_dg_general_link_convert_response":{"data":{"material_url_list":[{"input_material_url":"https://item.taobao.com/item.htm?id=612345678901"}]}}})",
       ConvertStatus::NotPromoted, "没有参加淘宝客推广"},
      {"unknown app key", R"({"error_response":{"code":29,"msg":"Invalid app Key"}})", ConvertStatus::Refused,
       "不认识这个 App Key"},
      {"cut short", R"({"tbk_dg_general_link_convert_response":{"data":{"mat)", ConvertStatus::Failed, "无法使用"},
      {"a web page", "<html>proxy</html>", ConvertStatus::Failed, "网页"},
  };
  // A link and a 口令. None of the answers mentions the 口令, so the second material shows what
  // becomes of one that is left out.
  const std::vector<Material> materials =
      FindMaterials("https://item.taobao.com/item.htm?id=612345678901\n￥AbCdEfGh12￥");
  ASSERT_EQ(materials.size(), 2u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConvertSetup setup;
    setup.credentials.appKey = "12345678";
    setup.credentials.secret = "s";
    setup.pid = "mm_1_2_3";
    int calls = 0;
    const ConvertResult result = ConvertMaterials(
        materials, setup,
        [&](const std::string&) {
          ++calls;
          FetchResult answer;
          // The request itself succeeds, so what goes wrong lies in the body alone.
          answer.status = 200;
          answer.body = c.body;
          return answer;
        },
        [](const std::string&) { return FetchResult{}; });
    // One call for both materials: a broken answer is neither asked for again nor followed by the
    // search route.
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(result.conversions.size(), 2u);
    EXPECT_EQ(result.conversions[0].status, c.status) << Utf8FromGbk(result.conversions[0].message);
    EXPECT_NE(Utf8FromGbk(result.conversions[0].message).find(c.says), std::string::npos)
        << Utf8FromGbk(result.conversions[0].message);
    // The exact status is left open; what counts is that the material is not reported as converted
    // and says why.
    EXPECT_NE(result.conversions[1].status, ConvertStatus::Ok);
    EXPECT_FALSE(result.conversions[1].message.empty());
  }
}

// The conversion method's answer has no pictures: they are asked for by id,
// twenty a call, and only for the converted items that lack one.
TEST_F(ConverterTest, PicturesOfConvertedItemsAreFilledInByIdTwentyACall) {
  StartSite();
  std::string text;
  std::vector<const SampleItem*> items;
  for (const SampleItem& item : catalogue_->Items()) {
    // Stops at 23 items. One of them is given its picture below, which leaves 22 to ask for,
    // enough to need a second call.
    if (item.codePlaceholder || items.size() == 23) continue;
    items.push_back(&item);
    text += "https://item.taobao.com/item.htm?id=" + Id(&item) + "\n";
  }
  text += "https://item.taobao.com/item.htm?id=" + Id(picked_.notPromoted) + "\n";
  ConvertResult result = Convert(text, SiteSetup());
  ASSERT_EQ(result.conversions.size(), items.size() + 1);
  for (const Conversion& c : result.conversions) EXPECT_TRUE(c.pictureUrl.empty());
  // One that has its picture already keeps it and is not asked for.
  result.conversions[1].pictureUrl = "http://img.example/kept.png";

  // Convert keeps its fetchers to itself, so the filling step gets one of its own.
  HttpFetcher gateway(flags_);
  FillItemDetails(result.conversions, SiteSetup(), [&gateway](const std::string& url) { return gateway.Fetch(url); });
  EXPECT_EQ(Calls(std::string(kItemInfoMethod)), 2u) << "22 ids, 20 a call";
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string want =
        i == 1 ? "http://img.example/kept.png" : "http://" + site_->HostPort() + items[i]->PosterPicturePath();
    EXPECT_EQ(result.conversions[i].pictureUrl, want) << i;
    // The conversion method gives no title: one is filled in with the picture.
    EXPECT_EQ(result.conversions[i].title, i == 1 ? std::string() : items[i]->title) << i;
  }
  EXPECT_TRUE(result.conversions.back().pictureUrl.empty()) << "not converted, not asked for";

  // A refused call leaves the pictures empty and nothing else changes.
  std::vector<Conversion> again = result.conversions;
  for (Conversion& c : again) c.pictureUrl.clear();
  ConvertSetup wrongKey = SiteSetup();
  // A wrong secret makes the gateway refuse the call.
  wrongKey.credentials.secret = "not-the-secret";
  FillItemDetails(again, wrongKey, [&gateway](const std::string& url) { return gateway.Fetch(url); });
  for (const Conversion& c : again) EXPECT_TRUE(c.pictureUrl.empty());
  // The links from the conversion must survive a failed attempt to fill in the details.
  EXPECT_EQ(again.front().url, result.conversions.front().url);
}

}  // namespace
}  // namespace quellix::convert
