/*
 * Builds search queries from first-start conditions, changed case by case, and compares them
 * whole, as UTF-8, with the expected text. Further tests look at the steps behind a query:
 * NormaliseRanges puts the bounds of a range in order and writes them back into the conditions,
 * and ShortestDecimal turns a double into text. Input that is not a number gives an error naming
 * its control, in the message language last set. The last tests follow --set arguments through a
 * ProfileFile into loaded Conditions.
 */
#include "core/collect/SearchQuery.h"

#include <gtest/gtest.h>

#include <functional>

#include "CollectTestSupport.h"
#include "core/collect/ConditionOverrides.h"
#include "core/text/Gbk.h"
#include "core/text/MessageLanguage.h"
#include "core/text/ProfileFile.h"

namespace quellix {
namespace {

using test::AsUtf8;
using test::G;

// Only pid is set, so the other fields keep the defaults of Conditions; the first case below shows
// what these give.
Conditions FirstStart() {
  Conditions c;
  c.pid = "mm_1_2_3";
  return c;
}

struct QueryCase {
  const char* name;
  std::function<void(Conditions&)> set;
  const char* query;  // UTF-8
};

// The order of the parts counts too. A blank keyword becomes 包邮 while the category is the default
// one; with categoryIndex 3 the q part stays empty instead.
TEST(BuildSearchQuery, Examples) {
  const QueryCase cases[] = {
      {"first start", [](Conditions&) {}, "q=包邮&cat=0&advsort=advtaobao&rs=5&re=20"},
      {"keyword trimmed", [](Conditions& c) { c.keyword = G("  连衣裙 "); },
       "q=连衣裙&cat=0&advsort=advtaobao&rs=5&re=20"},
      {"keyword with address characters", [](Conditions& c) { c.keyword = G("T恤 100\x01%&纯棉#+"); },
       "q=T恤%20100%01%25%26纯棉%23%2B&cat=0&advsort=advtaobao&rs=5&re=20"},
      {"blank keyword, all categories", [](Conditions& c) { c.keyword = "   "; },
       "q=包邮&cat=0&advsort=advtaobao&rs=5&re=20"},
      {"no keyword, other category", [](Conditions& c) { c.categoryIndex = 3; },
       "q=&cat=33&advsort=advtaobao&rs=5&re=20"},
      {"sort code", [](Conditions& c) { c.sortIndex = 3; }, "q=包邮&cat=0&od=3&rs=5&re=20"},
      {"credit exchanged",
       [](Conditions& c) {
         // Indexes 9 and 2 change places and each is sent one higher: rs=3 and re=10.
         c.minCreditIndex = 9;
         c.maxCreditIndex = 2;
       },
       "q=包邮&cat=0&advsort=advtaobao&rs=3&re=10"},
      {"commission 20-5",
       [](Conditions& c) {
         c.minCommissionRate = "20";
         c.maxCommissionRate = "5";
       },
       "q=包邮&cat=0&advsort=advtaobao&rs=5&re=20&conts=5&conte=20"},
      {"commission 5-empty", [](Conditions& c) { c.minCommissionRate = "5"; },
       "q=包邮&cat=0&advsort=advtaobao&rs=5&re=20&conts=0&conte=5"},
      {"commission empty-7", [](Conditions& c) { c.maxCommissionRate = "7"; },
       "q=包邮&cat=0&advsort=advtaobao&rs=5&re=20&conts=&conte=7"},
      {"commission as typed",
       [](Conditions& c) {
         // In order by value, so both stay as typed, zeros included. Compared as text, "2.50"
         // would come after "10" and the two would be exchanged.
         c.minCommissionRate = "2.50";
         c.maxCommissionRate = "10";
       },
       "q=包邮&cat=0&advsort=advtaobao&rs=5&re=20&conts=2.50&conte=10"},
      {"promotion exchanged",
       [](Conditions& c) {
         c.minPromotion = "300";
         c.maxPromotion = "10";
       },
       "q=包邮&cat=0&advsort=advtaobao&rs=5&re=20&hs=10&he=300"},
      {"price exchanged",
       [](Conditions& c) {
         // An exchange also rewrites the numbers: 99.50 goes out as 99.5.
         c.minPrice = "99.50";
         c.maxPrice = "2.25";
       },
       "q=包邮&cat=0&advsort=advtaobao&rs=5&re=20&cs=2.25&ce=99.5"},
      {"location 珠三角", [](Conditions& c) { c.locationIndex = 1; },
       "q=包邮&cat=0&advsort=advtaobao&rs=5&re=20&loc=广州,深圳,中山,珠海,佛山,东莞,惠州"},
      {"location 江浙沪", [](Conditions& c) { c.locationIndex = 2; },
       "q=包邮&cat=0&advsort=advtaobao&rs=5&re=20&loc=江苏,浙江,上海"},
      {"location 北京", [](Conditions& c) { c.locationIndex = 3; },
       "q=包邮&cat=0&advsort=advtaobao&rs=5&re=20&loc=北京"},
      {"location 海外", [](Conditions& c) { c.locationIndex = 63; },
       "q=包邮&cat=0&advsort=advtaobao&rs=5&re=20&loc=美国,英国,法国,瑞士,澳洲,新西兰,加拿大,奥地利,韩国,日本,德国,"
       "意大利,西班牙,俄罗斯,泰国,印度,荷兰,新加坡,其它国家"},
      {"every service flag",
       [](Conditions& c) { c.cash = c.thirtyDay = c.real = c.vip = c.mall = c.overseas = c.sevenDays = true; },
       "q=包邮&cat=0&advsort=advtaobao&rs=5&re=20&p4=1&pt=1&user_type=1&vip=1&isp=1&p16=1&bs=1"},
      {"two service flags", [](Conditions& c) { c.cash = c.overseas = true; },
       "q=包邮&cat=0&advsort=advtaobao&rs=5&re=20&pt=1&bs=1"},
      {"all parts in order",
       [](Conditions& c) {
         // The category index is not the code that is sent: 93 gives cat=14, whereas sort index 8
         // gives od=8.
         c.keyword = G("包");
         c.categoryIndex = 93;
         c.sortIndex = 8;
         c.minCommissionRate = "1";
         c.maxCommissionRate = "2";
         c.minPromotion = "3";
         c.maxPromotion = "4";
         c.minPrice = "5";
         c.maxPrice = "6";
         c.locationIndex = 62;
         c.sevenDays = true;
       },
       "q=包&cat=14&od=8&rs=5&re=20&conts=1&conte=2&hs=3&he=4&cs=5&ce=6&loc=台湾&p4=1"},
  };
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.name);
    Conditions conditions = FirstStart();
    c.set(conditions);
    const SearchQuery q = BuildSearchQuery(conditions);
    ASSERT_TRUE(q.ok()) << q.error->message;
    EXPECT_EQ(AsUtf8(q.query), c.query);
  }
}

TEST(NormaliseRanges, WritesExchangedRangesBack) {
  Conditions c = FirstStart();
  c.minCreditIndex = 9;
  c.maxCreditIndex = 2;
  c.minCommissionRate = "20";
  c.maxCommissionRate = "5";
  c.minPromotion = "300";
  // An empty upper bound counts as 0, which is less than 300, so the range is exchanged and the 0
  // is written out as the lower bound.
  c.maxPromotion = "";
  // Exchanged by value, although as text "10.0" sorts before "2.50".
  c.minPrice = "10.0";
  c.maxPrice = "2.50";
  ASSERT_FALSE(NormaliseRanges(c).has_value());
  EXPECT_EQ(c.minCreditIndex, 2);
  EXPECT_EQ(c.maxCreditIndex, 9);
  EXPECT_EQ(c.minCommissionRate, "5");
  EXPECT_EQ(c.maxCommissionRate, "20");
  EXPECT_EQ(c.minPromotion, "0");
  EXPECT_EQ(c.maxPromotion, "300");
  EXPECT_EQ(c.minPrice, "2.5");
  EXPECT_EQ(c.maxPrice, "10");

  Conditions ordered = FirstStart();
  ordered.minPrice = "05";
  ordered.maxPrice = "7.50";
  ASSERT_FALSE(NormaliseRanges(ordered).has_value());
  EXPECT_EQ(ordered.minPrice, "05");  // in order: left as typed
  EXPECT_EQ(ordered.maxPrice, "7.50");
}

TEST(NormaliseRanges, TextThatIsNotANumberGivesAnError) {
  struct Case {
    std::function<void(Conditions&)> set;
    const char* control;
    const char* message;  // English
    const char* chinese;  // the desktop program's
  };
  // Promotion bounds are whole numbers of 32 bits, so 1.5 and 2147483648, one past the largest,
  // are refused. Price and commission bounds are read as floating point; refused here are letters,
  // a second point, a point without digits, and 1e999, which is too large for a double.
  const Case cases[] = {
      {[](Conditions& c) { c.minCommissionRate = "abc"; }, "m_scom", "'abc' is not a valid floating point value",
       "“abc”不是有效的数值，请填写数字"},
      {[](Conditions& c) { c.maxCommissionRate = "1.2.3"; }, "m_ecom", "'1.2.3' is not a valid floating point value",
       "“1.2.3”不是有效的数值，请填写数字"},
      {[](Conditions& c) { c.minPromotion = "1.5"; }, "m_st", "'1.5' is not a valid integer value",
       "“1.5”不是有效的整数，请填写整数"},
      {[](Conditions& c) { c.maxPromotion = "2147483648"; }, "m_et", "'2147483648' is not a valid integer value",
       "“2147483648”不是有效的整数，请填写整数"},
      {[](Conditions& c) { c.maxPrice = "1e999"; }, "m_ep", "'1e999' is not a valid floating point value",
       "“1e999”不是有效的数值，请填写数字"},
      {[](Conditions& c) { c.minPrice = "."; }, "m_sp", "'.' is not a valid floating point value",
       "“.”不是有效的数值，请填写数字"},
  };
  // Chinese unless a program asks for English, as quellix-cli does outside a Chinese locale.
  for (const MessageLanguage language : {MessageLanguage::Chinese, MessageLanguage::English}) {
    SetMessageLanguage(language);
    for (const Case& k : cases) {
      SCOPED_TRACE(k.control);
      Conditions c = FirstStart();
      k.set(c);
      const SearchQuery q = BuildSearchQuery(c);
      ASSERT_FALSE(q.ok());
      EXPECT_EQ(q.error->control, k.control);
      // The Chinese message is held in GBK, so the expected text is converted first; the English
      // one is compared as it stands.
      EXPECT_EQ(q.error->message, language == MessageLanguage::English ? std::string(k.message) : Gbk(k.chinese));
      EXPECT_TRUE(q.query.empty());
    }
  }
  // The loop ends in English; left so, the setting would reach tests that run later in the same
  // program.
  SetMessageLanguage(MessageLanguage::Chinese);

  // The two ends of the 32-bit range are still accepted.
  Conditions limits = FirstStart();
  limits.minPromotion = "-2147483648";
  limits.maxPromotion = "2147483647";
  EXPECT_TRUE(BuildSearchQuery(limits).ok());
}

TEST(ShortestDecimal, GeneralForm) {
  // Fifteen significant digits are kept: 1/3 ends after fifteen threes, and 123456789012345678 is
  // rounded to 1.23456789012346E17. Small numbers stay plain down to 0.00001 and take an exponent
  // at 0.000001; the exponent has no plus sign and no leading zeros.
  const std::pair<double, const char*> cases[] = {
      {2.5, "2.5"},
      {10, "10"},
      {0.1, "0.1"},
      {-3.25, "-3.25"},
      {1.0 / 3, "0.333333333333333"},
      {1e20, "1E20"},
      {0.00001, "0.00001"},
      {0.000001, "1E-6"},
      {123456789012345678.0, "1.23456789012346E17"},
      {999999999999999.0, "999999999999999"},
      {0, "0"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(ShortestDecimal(value), text) << value;
}

TEST(ConditionOverrides, SetArgumentsGoIntoTheProfileInMemory) {
  ProfileFile profile;
  // Covers both spellings, "--set" followed by "key=value" and the single "--set=key=value". What
  // is taken is removed from args, so --other alone remains.
  std::vector<std::string> args = {"--set", "m_key=连衣裙", "--other", "--set=m_cid=3", "--set", "volume=1"};
  std::string error;
  ASSERT_TRUE(TakeSetArguments(args, profile, &error)) << error;
  EXPECT_EQ(args, std::vector<std::string>{"--other"});
  const Conditions c = LoadConditions(profile);
  EXPECT_EQ(c.keyword, G("连衣裙"));
  EXPECT_EQ(c.categoryIndex, 3);
  EXPECT_TRUE(LoadFieldChoices(profile).IsOn(ItemField::SoldIn30Days));
}

TEST(ConditionOverrides, BadArgumentsAreRefused) {
  // Index 94 is one past 93, which the Examples test uses as a category. The rest are names that
  // are not accepted, a missing equals sign, and values that are empty, negative or not a number.
  const char* bad[] = {"nokey=1", "m_key", "m_cid=94", "m_cid=x", "m_sc=-1", "volume=yes", "m_vip=", "Hosts=1"};
  for (const char* keyValue : bad) {
    ProfileFile profile;
    std::vector<std::string> args = {"--set", keyValue};
    std::string error;
    EXPECT_FALSE(TakeSetArguments(args, profile, &error)) << keyValue;
    EXPECT_FALSE(error.empty());
  }
  // A --set that ends the arguments has no key and value after it.
  ProfileFile profile;
  std::vector<std::string> args = {"--set"};
  std::string error;
  EXPECT_FALSE(TakeSetArguments(args, profile, &error));
}

}  // namespace
}  // namespace quellix
