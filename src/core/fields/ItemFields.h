#pragma once

// The catalogue of the item fields: for each field its export key, list
// column (caption, width, alignment), template variable and control-centre
// box, plus the result list's context-menu entries. Texts are GBK.

#include <array>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quellix {

// The item fields in list order; a field's list column is its index + 1.
enum class ItemField : int {
  Title,              // 商品标题
  PictureUrl,         // 图片地址
  Price,              // 商品价格
  SellerNick,         // 卖家昵称
  Commission,         // 商品佣金
  CommissionRate,     // 佣金比率
  PromotionCount,     // 推广量
  CommissionPaid,     // 已支佣金
  ItemUrl,            // 商品网址
  ShopUrl,            // 店铺网址
  PromotionLink,      // 推广链接
  SoldIn30Days,       // 30天售出, the first optional field
  ItemType,           // 宝贝类型
  OtherServices,      // 其他服务
  Description,        // 商品描述
  Properties,         // 商品属性
  PaymentMethods,     // 付款方式
  ShopRating,         // 店铺评分
  ReviewDetails,      // 评价详情
  PositiveRate,       // 好评率
  ShopCredit,         // 掌柜信用
  Location,           // 所在地区
  ShopName,           // 店铺名称
  ShopPromotionLink,  // 店铺推广链接
  // Filled by the open platform's API only; the page source leaves them empty.
  CouponText,        // 优惠券
  CouponUrl,         // 优惠券链接
  PriceAfterCoupon,  // 券后价
  SharePassword,     // 淘口令: one extra call per row
  // Filled from the item history as the row is recorded; empty without one.
  FirstSeen,  // 首次采集
  Change,     // 变化: new, or the price and commission rate against the last sighting
};

inline constexpr int kFieldCount = 30;
inline constexpr int kColumnCount = kFieldCount + 1;  // the tick column and one column per field
inline constexpr ItemField kFirstOptionalField = ItemField::SoldIn30Days;
inline constexpr int kOptionalFieldCount = kFieldCount - static_cast<int>(kFirstOptionalField);
inline constexpr int kWholeRowMenuNumber = 44;

// The field's position in a row's cells (0 to kFieldCount - 1).
constexpr std::size_t Index(ItemField f) {
  return static_cast<std::size_t>(f);
}
// The field at this position; i below kFieldCount.
constexpr ItemField FieldAt(std::size_t i) {
  return static_cast<ItemField>(i);
}
// The field's list column (1 to kFieldCount); column 0 is the tick column.
constexpr int ColumnOf(ItemField f) {
  return static_cast<int>(f) + 1;
}
// The field after f, for walking a stretch of fields in order.
constexpr ItemField Next(ItemField f) {
  return FieldAt(Index(f) + 1);
}
// Fields before the first optional one are always collected.
constexpr bool IsOptional(ItemField f) {
  return f >= kFirstOptionalField;
}

namespace detail {
template <std::size_t First, std::size_t... I>
constexpr std::array<ItemField, sizeof...(I)> FieldsFrom(std::index_sequence<I...>) {
  return {FieldAt(First + I)...};
}
}  // namespace detail

// Every field in order, and the optional ones in order.
inline constexpr std::array<ItemField, kFieldCount> kAllFields =
    detail::FieldsFrom<0>(std::make_index_sequence<kFieldCount>());
inline constexpr std::array<ItemField, kOptionalFieldCount> kOptionalFields =
    detail::FieldsFrom<Index(kFirstOptionalField)>(std::make_index_sequence<kOptionalFieldCount>());
constexpr const std::array<ItemField, kFieldCount>& AllFields() {
  return kAllFields;
}
constexpr const std::array<ItemField, kOptionalFieldCount>& OptionalFields() {
  return kOptionalFields;
}

// One text per field, indexed by field.
struct FieldCells {
  std::array<std::string, kFieldCount> values;

  std::string& operator[](ItemField f) { return values[Index(f)]; }
  const std::string& operator[](ItemField f) const { return values[Index(f)]; }
  auto begin() { return values.begin(); }
  auto end() { return values.end(); }
  auto begin() const { return values.begin(); }
  auto end() const { return values.end(); }
  static constexpr std::size_t size() { return kFieldCount; }
  bool operator==(const FieldCells&) const = default;
};

enum class Align { Left, Centre };

struct FieldInfo {
  ItemField index;
  std::string key;      // export key: XML element, JSON property
  std::string caption;  // list column caption at start, exact, with its blanks
  int width;            // list column width at start, in pixels
  Align align;
  std::string variable;    // template variable, e.g. "$(商品标题)"
  std::string boxName;     // control-centre check box object name
  std::string boxCaption;  // its caption
  bool fixed;              // fields before SoldIn30Days: always collected, box ticked and disabled
  bool numeric;            // ordered by number in the result list
};

// The entries in field order.
const std::array<FieldInfo, kFieldCount>& FieldCatalogue();
inline const FieldInfo& Field(ItemField f) {
  return FieldCatalogue()[Index(f)];
}

// Writes the field's export key, e.g. in test messages.
std::ostream& operator<<(std::ostream& out, ItemField f);

// One cell per field, GBK text. Whether a row is ticked or highlighted in a
// list is the list's affair, not the row's.
struct ItemRow {
  FieldCells cells;
};

struct ColumnHeader {
  std::string caption;
  int width = 0;
  Align align = Align::Left;
};

// The list columns at start: " √" (26 px) and the fields' start captions.
std::vector<ColumnHeader> StartColumns();

// "(√)" and "( )" in GBK.
const std::string& OnMark();
const std::string& OffMark();

// The label of a caption: every "(√)" removed, blanks kept.
std::string FieldLabel(std::string_view caption);

// Whether field f is collected under these column captions: fields 0-10
// always, optional fields when the caption of their column contains "(√)".
bool IsFieldOn(const std::vector<ColumnHeader>& columns, ItemField f);

// The effect of ticking or unticking a control-centre box: every column from
// the shop address's on whose caption contains the box caption (the API-only
// columns from CouponText on: whose caption is the box caption and a mark)
// gets box caption + "(√)" and the width 80 (the shop promotion link's: 103),
// or box caption + "( )" and the width 0.
void ApplyFieldBox(std::vector<ColumnHeader>& columns, std::string_view boxCaption, bool checked);

// Context-menu entries of the result list.
enum class MenuGroup { Open, Copy, Operate };
struct MenuEntry {
  MenuGroup group;
  std::string caption;
  int number;  // field index, 44 for the whole row, or the operation 0-3
  std::string hint;
};
const std::vector<MenuEntry>& ContextMenuEntries();

// Columns 3, 5, 6, 7, 8, 12 and 20 sort by number.
bool IsNumericColumn(int column);

// The sort key of a numeric cell: the text up to its first blank read as a
// decimal number, times 100, cut toward zero. False when it is not a number.
bool NumericSortKey(std::string_view cell, long long* key);

// Orders row a against row b by list column c (1-24): negative, zero or
// positive. Numeric columns compare their keys; rows whose cell is not a
// number sort together below every number. Other columns compare bytes with
// a-z taken as A-Z, a prefix first. `ascending` false reverses the order.
int CompareRows(const ItemRow& a, const ItemRow& b, int column, bool ascending);

// Whole-row copy text: "label: cell\r\n" for each field with a non-empty cell.
std::string WholeRowText(const ItemRow& row, const std::vector<ColumnHeader>& columns);

}  // namespace quellix
