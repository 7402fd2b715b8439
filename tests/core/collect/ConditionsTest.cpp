#include "core/collect/Conditions.h"

#include <gtest/gtest.h>

#include "CollectTestSupport.h"
#include "core/collect/KeyFilter.h"
#include "core/settings/AppPaths.h"
#include "core/text/ProfileFile.h"

namespace quellix {
namespace {

using test::AsUtf8;
using test::G;

TEST(ConditionTables, CategoriesHoldTheirIdsByIndex) {
  const auto& categories = Categories();
  ASSERT_EQ(categories.size(), 94u);
  struct Case {
    int index;
    const char* caption;
    const char* id;
  };
  const Case cases[] = {
      {0, "所有分类", "0"},
      {1, "女装/女士精品", "16"},
      {46, "电脑硬件/显示器/电脑周边", "11"},
      {47, "男包", "50072686"},
      {56, "ZIPPO/瑞士军刀/眼镜", "28"},
      {84, "MP3/MP4/iPod/录音笔", "1201"},
      {93, "数码相机/摄像机/摄影器材", "14"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const Category& category = categories[static_cast<std::size_t>(c.index)];
    EXPECT_EQ(AsUtf8(category.caption), c.caption);
    EXPECT_EQ(category.id, c.id);
  }
  for (const Category& c : categories) EXPECT_FALSE(c.id.empty());
}

// Page captions show the index plus one with a leading space, so 0 reads " 1 页" and 99 reads " 100
// 页". The two symbol counts fit level % 5 + 1: level 4 gives five hearts, level 15 one golden
// crown.
TEST(ConditionTables, SortsLocationsPagesAndCredit) {
  EXPECT_EQ(AsUtf8(SortOrders()[0]), "默认排序");
  EXPECT_EQ(AsUtf8(SortOrders()[8]), "30天推广量低到高");
  ASSERT_EQ(Locations().size(), 64u);
  EXPECT_EQ(AsUtf8(Locations()[31]), "石家庄");
  EXPECT_EQ(AsUtf8(Locations()[63]), "海外");
  EXPECT_EQ(AsUtf8(PageCountCaption(0)), " 1 页");
  EXPECT_EQ(AsUtf8(PageCountCaption(99)), " 100 页");
  EXPECT_EQ(CreditLevelSymbol(4), CreditSymbol::Heart);
  EXPECT_EQ(CreditLevelSymbolCount(4), 5);
  EXPECT_EQ(CreditLevelSymbol(9), CreditSymbol::Diamond);
  EXPECT_EQ(CreditLevelSymbol(15), CreditSymbol::GoldenCrown);
  EXPECT_EQ(CreditLevelSymbolCount(15), 1);
}

// An index can stand for several places: entry 63, whose caption is 海外, expands to a
// comma-separated list of countries. Index 0 gives an empty string.
TEST(ConditionTables, LocationValues) {
  EXPECT_EQ(LocationValue(0), "");
  EXPECT_EQ(AsUtf8(LocationValue(1)), "广州,深圳,中山,珠海,佛山,东莞,惠州");
  EXPECT_EQ(AsUtf8(LocationValue(2)), "江苏,浙江,上海");
  EXPECT_EQ(AsUtf8(LocationValue(3)), "北京");
  EXPECT_EQ(AsUtf8(LocationValue(63)),
            "美国,英国,法国,瑞士,澳洲,新西兰,加拿大,奥地利,韩国,日本,德国,意大利,西班牙,俄罗斯,泰国,印度,荷兰,新加坡,"
            "其它国家");
}

TEST(Conditions, MissingFileGivesTheDefaults) {
  ProfileFile profile;
  const Conditions c = LoadConditions(profile);
  EXPECT_EQ(c, DefaultConditions());
  EXPECT_EQ(c.minCreditIndex, 4);
  EXPECT_EQ(c.maxCreditIndex, 19);
  EXPECT_EQ(c.pid, BuildDefaultPid());
  // Pages() is a count, not an index: the default pageSizeIndex of 0 means one page.
  EXPECT_EQ(c.Pages(), 1);
  EXPECT_EQ(LoadFieldChoices(profile), FieldChoices{});
}

TEST(Conditions, SaveWritesEveryKeyInOrderAndLoadReadsItBack) {
  Conditions c;
  // The blanks around the keyword must survive Serialise and Parse; trimming values would break
  // the comparison at the end.
  c.keyword = G(" 连衣裙 ");
  c.categoryIndex = 3;
  c.sortIndex = 7;
  c.minCreditIndex = 2;
  c.maxCreditIndex = 9;
  c.minCommissionRate = "5";
  c.maxCommissionRate = "20.5";
  c.minPromotion = "10";
  c.maxPromotion = "300";
  c.minPrice = "1.5";
  c.maxPrice = "99";
  c.pid = "mm_1_2_3";
  c.sevenDays = true;
  // 63 and 99 are the highest indices that load accepts; the next test shows 64 and 100 being
  // turned down.
  c.locationIndex = 63;
  c.pageSizeIndex = 99;
  c.vip = true;
  c.cash = true;
  ProfileFile profile;
  SaveConditions(profile, c);
  std::vector<std::string> expected(ConditionKeys().begin(), ConditionKeys().end());
  EXPECT_EQ(profile.Keys(kConditionSection), expected);
  EXPECT_EQ(*profile.Find(kConditionSection, "m_7days"), "1");
  EXPECT_EQ(*profile.Find(kConditionSection, "m_mall"), "0");
  EXPECT_EQ(*profile.Find(kConditionSection, "m_pagesize"), "99");

  // Reloads from the serialised text instead of the same object, so the text format is covered
  // too.
  ProfileFile reread;
  reread.Parse(profile.Serialise());
  EXPECT_EQ(LoadConditions(reread), c);
}

// Out-of-range numbers are replaced by the field's default, not clamped to the nearest bound:
// m_sc=-1 gives 4, not 0. One bad value does not disturb the others, as m_vip=2 still loads as
// true.
TEST(Conditions, BadValuesGiveTheDefaults) {
  ProfileFile profile;
  profile.Parse(
      "[Condition]\r\nm_cid=abc\r\nm_sort=9\r\nm_sc=-1\r\nm_ec=20\r\nm_loc=64\r\nm_pagesize=100\r\n"
      "m_vip=2\r\nm_mall=yes\r\nm_7days=0\r\n");
  const Conditions c = LoadConditions(profile);
  EXPECT_EQ(c.categoryIndex, 0);
  EXPECT_EQ(c.sortIndex, 0);
  EXPECT_EQ(c.minCreditIndex, 4);
  EXPECT_EQ(c.maxCreditIndex, 19);
  EXPECT_EQ(c.locationIndex, 0);
  EXPECT_EQ(c.pageSizeIndex, 0);
  EXPECT_TRUE(c.vip);  // any whole number other than 0
  EXPECT_FALSE(c.mall);
  EXPECT_FALSE(c.sevenDays);
}

// Choices that are off are written as "0" instead of being left out, and the key order differs
// from the column order: loc comes first here but is column 22.
TEST(FieldChoices, SaveWritesTheKeysInOrder) {
  FieldChoices choices;
  choices.Set(ItemField::SoldIn30Days, true);
  choices.Set(ItemField::ShopPromotionLink, true);
  ProfileFile profile;
  SaveFieldChoices(profile, choices);
  const std::vector<std::string> expected = {"loc",         "pay",        "desc",          "goods",    "level",
                                             "volume",      "special",    "shopclick",     "itemtype", "shopname",
                                             "shopgrade",   "evaluation", "itemattribute", "coupon",   "coupon_url",
                                             "final_price", "tpwd",       "first_seen",    "change"};
  EXPECT_EQ(profile.Keys(kCollectionSection), expected);
  EXPECT_EQ(*profile.Find(kCollectionSection, "volume"), "1");
  EXPECT_EQ(*profile.Find(kCollectionSection, "shopclick"), "1");
  EXPECT_EQ(*profile.Find(kCollectionSection, "loc"), "0");
  EXPECT_EQ(LoadFieldChoices(profile), choices);
}

TEST(FieldChoices, LoadedChoicesSwitchTheColumns) {
  ProfileFile profile;
  profile.Parse("[Collection]\r\nvolume=1\r\nshopclick=1\r\nloc=0\r\n");
  const std::vector<ColumnHeader> columns = ColumnsForChoices(LoadFieldChoices(profile));
  EXPECT_EQ(AsUtf8(columns[12].caption), "30天售出(√)");
  EXPECT_EQ(columns[12].width, 80);
  EXPECT_EQ(AsUtf8(columns[24].caption), "店铺推广(√)");
  EXPECT_EQ(columns[24].width, 103);
  // An unticked box that never changed leaves its start caption.
  EXPECT_EQ(AsUtf8(columns[22].caption), "所在地区( )");
  EXPECT_EQ(columns[22].width, 0);

  std::vector<ColumnHeader> switched = columns;
  // ApplyFieldChoices gets the old and the new choices and edits the columns in place. Just
  // ShopPromotionLink differs, so column 24 loses its tick and its width while column 12 keeps its
  // caption.
  FieldChoices to = LoadFieldChoices(profile);
  to.Set(ItemField::ShopPromotionLink, false);
  ApplyFieldChoices(switched, LoadFieldChoices(profile), to);
  EXPECT_EQ(AsUtf8(switched[24].caption), "店铺推广( )");
  EXPECT_EQ(switched[24].width, 0);
  EXPECT_EQ(switched[12].caption, columns[12].caption);
}

// The text is the box content before the key press. A decimal point is refused silently by the
// edit filter when the box is empty or already has one, while the total filter beeps at it even
// after "15". The full-width digit ５ is not taken for a digit.
TEST(KeyFilters, DecimalAndWholeNumberFields) {
  struct Case {
    const char* text;
    char32_t key;
    KeyDecision edit;
    KeyDecision total;
  };
  const Case cases[] = {
      {"", U'5', KeyDecision::Accept, KeyDecision::Accept},
      {"12", kBackspaceKey, KeyDecision::Accept, KeyDecision::Accept},
      {"", U'.', KeyDecision::Refuse, KeyDecision::RefuseWithBeep},
      {"1.5", U'.', KeyDecision::Refuse, KeyDecision::RefuseWithBeep},
      {"15", U'.', KeyDecision::Accept, KeyDecision::RefuseWithBeep},
      {"15", U'a', KeyDecision::RefuseWithBeep, KeyDecision::RefuseWithBeep},
      {"", U'-', KeyDecision::RefuseWithBeep, KeyDecision::RefuseWithBeep},
      {"", U'５', KeyDecision::RefuseWithBeep, KeyDecision::RefuseWithBeep},
  };
  for (const Case& c : cases) {
    // The cast prints the key as its code, so a failing '.' case shows 46.
    SCOPED_TRACE(std::string(c.text) + " key " + std::to_string(static_cast<int>(c.key)));
    EXPECT_EQ(EditPressDecision(c.text, c.key), c.edit);
    EXPECT_EQ(TotalPressDecision(c.text, c.key), c.total);
  }
}

}  // namespace
}  // namespace quellix
