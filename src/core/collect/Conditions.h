#pragma once

// The conditions of the affiliate collection as one value type: keyword,
// category, sort order, credit range, the three number ranges, PID, location,
// service flags and page count, plus the choice of the thirteen optional
// fields. Holds the fixed tables the control centre fills its lists from
// (categories with their ids, sort orders, credit levels, locations, page
// counts, service flags) and reads and writes sections "Condition" and
// "Collection" of config.ini. Every text is GBK.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/fields/ItemFields.h"

namespace quellix {

class ProfileFile;

inline constexpr std::string_view kConditionSection = "Condition";
inline constexpr std::string_view kCollectionSection = "Collection";

// ---- Tables ---------------------------------------------------------------

inline constexpr int kCategoryCount = 94;
inline constexpr int kSortOrderCount = 9;
inline constexpr int kCreditLevelCount = 20;
inline constexpr int kLocationCount = 64;
inline constexpr int kPageCountChoices = 100;  // " 1 页" to " 100 页"

struct Category {
  std::string caption;  // shown in m_cid
  std::string id;       // the same index of m_cid2, sent as "cat"
};
// The 94 categories by index; index 0 is "所有分类" with id "0".
const std::array<Category, kCategoryCount>& Categories();

// The 9 sort captions of m_sort; index 0 "默认排序" sends no sort code.
const std::array<std::string, kSortOrderCount>& SortOrders();

// Seller credit levels of m_sc and m_ec: entry i stands for level i + 1. The
// entries have blank texts and show an icon of 120 by 16 pixels: entries 0-4
// one to five hearts, 5-9 diamonds, 10-14 crowns, 15-19 golden crowns.
enum class CreditSymbol { Heart, Diamond, Crown, GoldenCrown };
inline CreditSymbol CreditLevelSymbol(int index) {
  return static_cast<CreditSymbol>(index / 5);
}
inline int CreditLevelSymbolCount(int index) {
  return index % 5 + 1;
}

// The 64 location captions of m_loc.
const std::array<std::string, kLocationCount>& Locations();
// What location index sends as "loc": empty for 0 (no "loc" part), the city
// lists of 1 (珠三角) and 2 (江浙沪), the country list of 63 (海外), and the
// caption with blanks trimmed for every other entry.
std::string LocationValue(int index);

// " 1 页" ... " 100 页": entry index + 1 pages.
std::string PageCountCaption(int index);

// The seven service check boxes in query order.
struct Conditions;
struct ServiceFlag {
  std::string_view name;       // control name and config.ini key, e.g. "m_7days"
  std::string caption;         // check box caption, e.g. "7天退换"
  std::string_view queryPart;  // e.g. "&p4=1"
  bool Conditions::*member;
};
const std::array<ServiceFlag, 7>& ServiceFlags();

// ---- Conditions -------------------------------------------------------------

// Every condition of the control centre, by list index and by text. Range
// texts are kept exactly as typed; NormaliseRanges (SearchQuery.h) puts
// reversed ranges in order.
struct Conditions {
  std::string keyword;            // m_key
  int categoryIndex = 0;          // m_cid (0-93)
  int sortIndex = 0;              // m_sort (0-8)
  int minCreditIndex = 4;         // m_sc (0-19): five hearts
  int maxCreditIndex = 19;        // m_ec (0-19): five golden crowns
  std::string minCommissionRate;  // m_scom, decimal
  std::string maxCommissionRate;  // m_ecom, decimal
  std::string minPromotion;       // m_st, whole number
  std::string maxPromotion;       // m_et, whole number
  std::string minPrice;           // m_sp, decimal
  std::string maxPrice;           // m_ep, decimal
  std::string pid;                // m_pid
  bool sevenDays = false;         // m_7days "7天退换"
  int locationIndex = 0;          // m_loc (0-63)
  int pageSizeIndex = 0;          // m_pagesize (0-99): pages - 1
  bool overseas = false;          // m_overseas "海外商品"
  bool mall = false;              // m_mall "淘宝商城"
  bool vip = false;               // m_vip "V I P"
  bool real = false;              // m_real "如实描述"
  bool thirtyDay = false;         // m_30day "30天维修"
  bool cash = false;              // m_cash "抵价券"

  int Pages() const { return pageSizeIndex + 1; }
  bool operator==(const Conditions&) const = default;
};

// The conditions of a first start: no keyword, all categories, default sort,
// credit 4 to 19, empty ranges, the build's default PID, one page.
Conditions DefaultConditions();

// The keys of section "Condition" in the order they are written.
const std::vector<std::string_view>& ConditionKeys();

// Reads section "Condition". Missing keys, text that is not a number and
// list indexes outside their list give the defaults.
Conditions LoadConditions(const ProfileFile& profile);
// Writes section "Condition", every key, in the order of ConditionKeys().
void SaveConditions(ProfileFile& profile, const Conditions& conditions);

// ---- Optional fields ----------------------------------------------------------

// The ticked state of the optional-field boxes, by field (from SoldIn30Days on).
struct FieldChoices {
  std::array<bool, kOptionalFieldCount> on{};

  bool IsOn(ItemField f) const { return on[Index(f) - Index(kFirstOptionalField)]; }
  void Set(ItemField f, bool value) { on[Index(f) - Index(kFirstOptionalField)] = value; }
  bool operator==(const FieldChoices&) const = default;
};

// The keys of section "Collection" (the box names) in the order they are
// written: loc, pay, desc, goods, level, volume, special, shopclick, itemtype,
// shopname, shopgrade, evaluation, itemattribute, coupon, coupon_url, final_price, tpwd,
// first_seen, change.
const std::vector<std::string_view>& FieldChoiceKeys();
// The optional field whose box has this name (Field(f).boxName), if any.
std::optional<ItemField> FieldOfBox(std::string_view boxName);

// Reads section "Collection"; every missing key is unticked.
FieldChoices LoadFieldChoices(const ProfileFile& profile);
// Writes section "Collection", every key, in the order of FieldChoiceKeys().
void SaveFieldChoices(ProfileFile& profile, const FieldChoices& choices);

// Switches the list columns for every box whose state differs between `from`
// and `to`, as a click on that box does (ApplyFieldBox). Loading the choices
// at start is ApplyFieldChoices(columns, FieldChoices{}, loaded).
void ApplyFieldChoices(std::vector<ColumnHeader>& columns, const FieldChoices& from, const FieldChoices& to);
// StartColumns() with the given choices applied.
std::vector<ColumnHeader> ColumnsForChoices(const FieldChoices& choices);

}  // namespace quellix
