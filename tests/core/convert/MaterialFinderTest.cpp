/*
 * Checks how item links, share passwords and bare ids are found in pasted text. A table of texts
 * goes through FindMaterials, and one parameterised test compares kind, text, span and id with the
 * expected list; single tests then cover password marks, companion passwords, GBK input and a bulk
 * text. The later tests call the helpers for ids and addresses directly, without the finder. Spans
 * are byte offsets into the very string given to FindMaterials, so GBK input has to go through
 * ConversionText first and the result be kept for cutting spans.
 */
#include "core/convert/MaterialFinder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/Gbk.h"

namespace quellix::convert {
namespace {

// What one material of a text should be; empty fields are not checked.
struct Expected {
  MaterialKind kind;
  std::string text;
  // Compared even when empty, so a case that leaves it out asserts that no id was read, as for the
  // short links.
  std::string itemId{};
  // Empty means unchecked, so a case cannot use this field to assert that a material has no code;
  // the same holds for the title.
  std::string code{};
  std::string title{};
  // Compared for links only. The default therefore asserts that an item page is not taken for a
  // short link.
  bool shortLink = false;
};

struct FinderCase {
  // Becomes the last part of the test's name, so it must be unique and hold only ASCII letters,
  // digits and underscores, or GoogleTest rejects the suite.
  const char* name;
  std::string text;
  // In the order they stand in the text, since the test pairs them with the results by index. An
  // empty list asserts that nothing is found.
  std::vector<Expected> materials;
};

// An id of two parts joined by a hyphen. The part after the hyphen, rZ9xkXF2QOndGQgHv, is what the
// id tests further down expect as the suffix that identifies the item.
const std::string kNewId = "NbKBdpOC5tnKr8bSZG7uRtB-rZ9xkXF2QOndGQgHv";

// The rows also fix where a material ends: a full-width comma or a sentence's closing full stop
// does not belong to the address, and the slash after 9￥AbCdEfGh123￥ is not part of the password.
// An address may lack its scheme or be written in capitals, and its text is still returned exactly
// as typed.
std::vector<FinderCase> FinderCases() {
  using K = MaterialKind;
  // The bounds row accepts codes of 8 and 13 characters and refuses those of 6 and 14. The row
  // that finds nothing holds near misses: a platform address inside another site's query, an
  // opening mark closed by a different one, a code of digits only, and slashes that belong to a
  // path. A bare id counts only when it fills its line apart from blanks, so the same number
  // between 价格 and 元 is ignored.
  return {
      {"AppShareTextWithTitleInCornerBrackets",
       "【淘宝】https://m.tb.cn/h.5Ab3XyZ?tk=AbCdEf12GhI CZ0001 「夏季新款纯棉T恤男短袖」\r\n点击链接直接打开 或者 "
       "淘宝搜索直接打开",
       {{K::Link, "https://m.tb.cn/h.5Ab3XyZ?tk=AbCdEf12GhI", "", "AbCdEf12GhI", "夏季新款纯棉T恤男短袖", true}}},
      {"PasswordWithLeadingDigitAndTitleAround",
       "9￥AbCdEfGh123￥/ 华为 Mate 60 Pro 手机",
       {{K::Password, "9￥AbCdEfGh123￥", "", "AbCdEfGh123", "华为 Mate 60 Pro 手机"}}},
      {"ShareTextNamingItsPasswordTwiceIsOneMaterial",
       "【淘宝】https://m.tb.cn/h.gAbC?tk=XyZ12345AbC 「保温杯」 ￥XyZ12345AbC￥ 复制打开淘宝",
       {{K::Link, "https://m.tb.cn/h.gAbC?tk=XyZ12345AbC", "", "XyZ12345AbC", "保温杯", true}}},
      {"TitleInSquareBracketsBesideAShortLink",
       "【小米手环8 NFC版】https://m.tb.cn/h.Q1w2E3?tk=Qw12Er34Ty 点击链接直接打开",
       {{K::Link, "https://m.tb.cn/h.Q1w2E3?tk=Qw12Er34Ty", "", "Qw12Er34Ty", "小米手环8 NFC版", true}}},
      {"ItemPageWithNumericId",
       "看这个 https://item.taobao.com/item.htm?spm=a1z10.1&id=684123456789&ns=1，很便宜",
       {{K::Link, "https://item.taobao.com/item.htm?spm=a1z10.1&id=684123456789&ns=1", "684123456789"}}},
      {"MallPageWithNewId",
       "https://detail.tmall.com/item.htm?id=" + kNewId,
       {{K::Link, "https://detail.tmall.com/item.htm?id=" + kNewId, kNewId}}},
      {"EveryItemPageHost",
       "https://chaoshi.detail.tmall.com/item.htm?id=600000000001\n"
       "https://detail.tmall.hk/hk/item.htm?id=600000000002\n"
       "https://h5.m.taobao.com/awp/core/detail.htm?id=600000000003\n"
       "https://a.m.taobao.com/i600000000004.htm?price=1\n"
       "item.taobao.com/item.htm?id=600000000005",
       {{K::Link, "https://chaoshi.detail.tmall.com/item.htm?id=600000000001", "600000000001"},
        {K::Link, "https://detail.tmall.hk/hk/item.htm?id=600000000002", "600000000002"},
        {K::Link, "https://h5.m.taobao.com/awp/core/detail.htm?id=600000000003", "600000000003"},
        {K::Link, "https://a.m.taobao.com/i600000000004.htm?price=1", "600000000004"},
        {K::Link, "item.taobao.com/item.htm?id=600000000005", "600000000005"}}},
      {"EveryPromotionHost",
       "https://s.click.taobao.com/t?e=m%3D2%26s%3Dabc 和 https://uland.taobao.com/coupon/edetail?e=xyz "
       "https://e.tb.cn/h.Zz9 https://ai.taobao.com/search?pid=mm_1_2_3 HTTPS://TEMAI.TAOBAO.COM/event.htm. ",
       {{K::Link, "https://s.click.taobao.com/t?e=m%3D2%26s%3Dabc", "", "", "", true},
        {K::Link, "https://uland.taobao.com/coupon/edetail?e=xyz", "", "", "", true},
        {K::Link, "https://e.tb.cn/h.Zz9", "", "", "", true},
        {K::Link, "https://ai.taobao.com/search?pid=mm_1_2_3", "", "", "", true},
        {K::Link, "HTTPS://TEMAI.TAOBAO.COM/event.htm", "", "", "", true}}},
      {"EveryPasswordMark",
       "$AbCdEfGh12$ €AbCdEfGh13€ ₤AbCdEfGh14₤ ¢AbCdEfGh15¢ ₳AbCdEfGh16₳ ₴AbCdEfGh17₴ ₰AbCdEfGh18₰ "
       "₵AbCdEfGh19₵ (AbCdEfGh20) /AbCdEfGh21/ ))AbCdEfGh22)",
       {{K::Password, "$AbCdEfGh12$", "", "AbCdEfGh12"},
        {K::Password, "€AbCdEfGh13€", "", "AbCdEfGh13"},
        {K::Password, "₤AbCdEfGh14₤", "", "AbCdEfGh14"},
        {K::Password, "¢AbCdEfGh15¢", "", "AbCdEfGh15"},
        {K::Password, "₳AbCdEfGh16₳", "", "AbCdEfGh16"},
        {K::Password, "₴AbCdEfGh17₴", "", "AbCdEfGh17"},
        {K::Password, "₰AbCdEfGh18₰", "", "AbCdEfGh18"},
        {K::Password, "₵AbCdEfGh19₵", "", "AbCdEfGh19"},
        {K::Password, "(AbCdEfGh20)", "", "AbCdEfGh20"},
        {K::Password, "/AbCdEfGh21/", "", "AbCdEfGh21"},
        {K::Password, ")AbCdEfGh22)", "", "AbCdEfGh22"}}},
      {"PasswordLengthsAtTheBounds",
       "￥Ab345678￥ ￥Ab34567890123￥ ￥Ab3456￥ ￥Ab345678901234￥",
       {{K::Password, "￥Ab345678￥", "", "Ab345678"}, {K::Password, "￥Ab34567890123￥", "", "Ab34567890123"}}},
      {"LinesThatAreOnlyAnId",
       "  612345678901  \r\n" + kNewId + "\n价格 612345678901 元\n12345\n",
       {{K::ItemId, "612345678901", "612345678901"}, {K::ItemId, kNewId, kNewId}}},
      {"NothingOfThePlatform",
       "https://www.jd.com/item?id=123456789 https://evil.example/?u=https://item.taobao.com/item.htm?id=1234567 "
       "￥AbCdEfGh12$ ￥12345678￥ path/AbCdEfGh12/x mail@m.tb.cn.example",
       {}},
      {"BrokenBytesAroundALink",
       "\xff\xfe https://item.taobao.com/item.htm?id=123456789 \xc3",
       {{K::Link, "https://item.taobao.com/item.htm?id=123456789", "123456789"}}},
  };
}

class FinderTable : public testing::TestWithParam<FinderCase> {};

TEST_P(FinderTable, FindsEachMaterialInItsPlace) {
  const FinderCase& c = GetParam();
  const std::vector<Material> found = FindMaterials(c.text);
  // Must stop the test here on a mismatch: the loop runs over the found materials and uses the
  // same index in the expected list, which could otherwise be read past its end.
  ASSERT_EQ(found.size(), c.materials.size());
  std::size_t previousEnd = 0;
  for (std::size_t i = 0; i < found.size(); ++i) {
    SCOPED_TRACE(i);
    const Material& m = found[i];
    const Expected& e = c.materials[i];
    EXPECT_EQ(m.kind, e.kind);
    EXPECT_EQ(m.text, e.text);
    // The end is exclusive and offsets count bytes, not characters. For 9￥AbCdEfGh123￥ at the
    // start of a text the span is 0 to 18: one byte for the digit, three for each mark and eleven
    // for the code.
    EXPECT_EQ(c.text.substr(m.span.begin, m.span.end - m.span.begin), m.text);
    // Equality is allowed because a material may start right where the one before it ended; a
    // smaller value would mean overlapping or unordered results.
    EXPECT_GE(m.span.begin, previousEnd);
    previousEnd = m.span.end;
    EXPECT_EQ(m.itemId, e.itemId);
    if (!e.code.empty()) {
      EXPECT_EQ(m.code, e.code);
    }
    if (!e.title.empty()) {
      EXPECT_EQ(m.title, e.title);
    }
    if (m.kind == MaterialKind::Link) {
      EXPECT_EQ(m.shortLink, e.shortLink);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ShareTexts, FinderTable, testing::ValuesIn(FinderCases()),
                         [](const testing::TestParamInfo<FinderCase>& param) { return std::string(param.param.name); });

// The digit before the opening mark is kept as the lead, apart from the mark and the code, so
// 8(Qw12Er34Ty)/ splits into 8, the two brackets and the code.
TEST(MaterialFinder, LeadingDigitAndMarksAreKeptApart) {
  const std::vector<Material> found = FindMaterials("复制 8(Qw12Er34Ty)/ 打开");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].lead, "8");
  EXPECT_EQ(found[0].open, "(");
  EXPECT_EQ(found[0].close, ")");
  EXPECT_EQ(found[0].code, "Qw12Er34Ty");
}

// A password that repeats the tk code of its link adds no second material but is recorded on the
// link by its place. Here the link and the blank take 35 bytes, so the companion's span is 35 to
// 52.
TEST(MaterialFinder, CompanionPasswordIsPlacedBesideItsLink) {
  const std::string text = "https://m.tb.cn/h.x?tk=XyZ12345AbC ￥XyZ12345AbC￥";
  const std::vector<Material> found = FindMaterials(text);
  ASSERT_EQ(found.size(), 1u);
  ASSERT_EQ(found[0].companions.size(), 1u);
  const Span s = found[0].companions[0];
  EXPECT_EQ(text.substr(s.begin, s.end - s.begin), "￥XyZ12345AbC￥");
}

// The finder's marks and brackets are UTF-8 here, so GBK bytes are converted before the search;
// the spans then refer to the converted text, not to the original bytes.
TEST(MaterialFinder, GbkTextIsReadAsGbk) {
  const std::string gbk = GbkFromUtf8("【淘宝】https://m.tb.cn/h.abc?tk=AbCdEf12GhI 「羽绒服」");
  const std::string text = ConversionText(gbk);
  EXPECT_EQ(text, "【淘宝】https://m.tb.cn/h.abc?tk=AbCdEf12GhI 「羽绒服」");
  const std::vector<Material> found = FindMaterials(text);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].title, "羽绒服");
  // Valid UTF-8 stays as it is, and so do bytes that are neither.
  EXPECT_EQ(ConversionText("「羽绒服」"), "「羽绒服」");
  EXPECT_EQ(ConversionText("a\xff\xfe"), "a\xff\xfe");
}

struct IdCase {
  std::string a;
  std::string b;
  std::string suffixOfA;
  bool same;
};

// Two ids match when their suffixes are equal and not empty. A numeric id is its own suffix, while
// Ab- and Cd- both have an empty one and must not match, or broken ids would all name the same
// item.
TEST(ItemIds, SuffixDecidesWhetherTwoIdsNameOneItem) {
  const std::vector<IdCase> cases = {
      {kNewId, "Xy12AbCdEfGhIjKlMnOpQrS-rZ9xkXF2QOndGQgHv", "rZ9xkXF2QOndGQgHv", true},   // new prefix, same item
      {kNewId, "NbKBdpOC5tnKr8bSZG7uRtB-aaaaaaaaaaaaaaaaa", "rZ9xkXF2QOndGQgHv", false},  // same prefix, other item
      {"612345678901", "612345678901", "612345678901", true},
      {"612345678901", "612345678902", "612345678901", false},
      {"Ab-", "Cd-", "", false},  // no suffix names nothing
  };
  for (const IdCase& c : cases) {
    SCOPED_TRACE(c.a + " " + c.b);
    EXPECT_EQ(IdSuffix(c.a), c.suffixOfA);
    EXPECT_EQ(SameItem(c.a, c.b), c.same);
  }
}

// Six digits are enough and five are not. With a hyphen, Qx3f-sample passes, but a missing prefix,
// a short suffix as in abcd-ef, a blank, an exclamation mark or a date-like 2024-0101 is refused.
TEST(ItemIds, WhatCountsAsAnId) {
  for (const char* id : {"612345678901", "123456", "NbKBdpOC5tnKr8bSZG7uRtB-rZ9xkXF2QOndGQgHv", "Qx3f-sample"}) {
    EXPECT_TRUE(IsItemId(id)) << id;
  }
  for (const char* id : {"12345", "abc", "2024-0101", "abcd-ef", "Nb KB-rZ9xkXF2", "-abcdef", "", "abcd-efgh!"}) {
    EXPECT_FALSE(IsItemId(id)) << id;
  }
}

TEST(Addresses, HostAndQuery) {
  // The user name and port are cut off and the host is lowered, so it can be compared with plain
  // host names.
  EXPECT_EQ(HostOfAddress("HTTPS://User@Item.TAOBAO.com:443/x?id=1"), "item.taobao.com");
  EXPECT_EQ(HostOfAddress("ftp://item.taobao.com/"), "");
  // Without a scheme no host is given, although the finder's table expects such an address to be
  // found within a text.
  EXPECT_EQ(HostOfAddress("item.taobao.com/x"), "");
  // The query ends at the hash sign, so id=4 in the fragment is not considered. The next check
  // needs the key matched as a whole: uid must not answer for id.
  EXPECT_EQ(QueryValue("https://a/b?x=1&id=22&y=3#id=4", "id"), "22");
  EXPECT_EQ(QueryValue("https://a/b?uid=1", "id"), "");
  // A value that does not have the form of an id counts as no id, even on an item page.
  EXPECT_EQ(ItemIdOfAddress("https://item.taobao.com/item.htm?id=abc"), "");
}

}  // namespace
}  // namespace quellix::convert

namespace quellix::convert {
namespace {

// Thousands of share texts in megabytes of text: each found once, in order.
TEST(MaterialFinder, ThousandsOfShareTextsInMegabytes) {
  // Yields three materials: a link whose password is its companion, a separate password and an id
  // alone on its line. Repeated 20000 times, that makes the 60000 expected below.
  const std::string unit =
      "【淘宝】https://m.tb.cn/h.5Ab3XyZ?tk=AbCdEf12GhI 「标题」 ￥AbCdEf12GhI￥\r\n"
      "9￥AbCdEfGh123￥/ 手机\n612345678901\n";
  std::string text;
  for (int i = 0; i < 20000; ++i) text += unit;
  const std::vector<Material> found = FindMaterials(text);
  ASSERT_EQ(found.size(), 60000u);
  for (std::size_t i = 0; i < found.size(); i += 3) {
    // The same code stands in all 20000 links and passwords, yet a link may claim only the
    // password beside it. More than one companion would mean that repeats are being merged across
    // share texts.
    EXPECT_EQ(found[i].companions.size(), 1u);
    EXPECT_EQ(found[i + 1].kind, MaterialKind::Password);
    EXPECT_EQ(found[i + 2].kind, MaterialKind::ItemId);
  }
}

}  // namespace
}  // namespace quellix::convert
