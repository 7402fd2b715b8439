/*
 * Builds the catalogue of item fields from a table of UTF-8 literals, converting its texts to GBK
 * once, and derives the list's columns, sort rules and copy text from it. The mark inside a column
 * caption is the on/off state of an optional field: StartColumns sets it, ApplyFieldBox rewrites
 * it and IsFieldOn reads it back. Fields, cells and columns are tied together by position alone,
 * with column = field index + 1 because column 0 holds the tick.
 */
#include "core/fields/ItemFields.h"

#include "core/text/Gbk.h"

#include <ostream>

namespace quellix {
namespace {

// One table row as literals. Rows are looked up by Index(f), so their order must be that of
// ItemField; a swapped pair would give two fields each other's key and captions.
struct RawField {
  const char* key;
  const char* caption;
  Align align;
  const char* variable;
  const char* boxName;
  const char* boxCaption;
};

constexpr Align L = Align::Left;
constexpr Align C = Align::Centre;

// Field order; captions, variables and box captions are UTF-8 here and GBK in the catalogue.
constexpr RawField kRawFields[kFieldCount] = {
    {"title", "商品标题(√)", L, "$(商品标题)", "title", "商品标题"},
    {"pic_url", "图片地址(√)", L, "$(图片地址)", "pic", "图片地址"},
    {"price", "商品价格(√)", C, "$(商品价格)", "price", "商品价格"},
    {"nick", "卖家昵称(√)", L, "$(卖家昵称)", "nice", "卖家昵称"},
    {"commission", "商品佣金(√)", C, "$(商品佣金)", "itemcom", "商品佣金"},
    {"commission_rate", "佣金比率(√)", C, "$(佣金比率)", "comrate", "佣金比率"},
    {"commission_num", " 推广量(√)", C, "$(推广量)", "amount", "  推广量"},
    {"commission_volume", "已支佣金(√)", C, "$(已支佣金)", "paycom", "已支佣金"},
    {"detail_url", "商品网址(√)", L, "$(商品网址)", "itemurl", "商品网址"},
    {"shop_url", "店铺网址(√)", L, "$(店铺网址)", "shopurl", "店铺网址"},
    {"click_url", "推广链接(√)", L, "$(推广链接)", "clickurl", "推广链接"},
    {"volume", "30天售出( )", C, "$(30天售出)", "volume", "30天售出"},
    {"type", "宝贝类型( )", C, "$(宝贝类型)", "itemtype", "宝贝类型"},
    {"service", "其他服务( )", L, "$(其他服务)", "special", "其他服务"},
    {"desc", "商品描述( )", L, "$(商品描述)", "desc", "商品描述"},
    {"props_str", "商品属性( )", L, "$(商品属性)", "itemattribute", "商品属性"},
    {"payment", "付款方式( )", L, "$(付款方式)", "pay", "付款方式"},
    {"shop_score", "店铺评分( )", C, "$(店铺评分)", "shopgrade", "店铺评分"},
    {"evaluation", "评价详情( )", C, "$(评价详情)", "evaluation", "评价详情"},
    {"goods", "  好评率( )", C, "$(好评率)", "goods", "  好评率"},
    {"shop_credit", "掌柜信用( )", C, "$(掌柜信用)", "level", "掌柜信用"},
    {"item_location", "所在地区( )", L, "$(所在地区)", "loc", "所在地区"},
    {"shop_name", "店铺名称( )", L, "$(店铺名称)", "shopname", "店铺名称"},
    {"shop_click_url", "店铺推广链接( )", L, "$(店铺推广)", "shopclick", "店铺推广"},
    {"coupon_info", "优惠券( )", L, "$(优惠券)", "coupon", "优惠券"},
    {"coupon_url", "优惠券链接( )", L, "$(优惠券链接)", "coupon_url", "优惠券链接"},
    {"final_price", "券后价( )", C, "$(券后价)", "final_price", "券后价"},
    {"tpwd", "淘口令( )", L, "$(淘口令)", "tpwd", "淘口令"},
    {"first_seen", "首次采集( )", C, "$(首次采集)", "first_seen", "首次采集"},
    {"change", "变化( )", C, "$(变化)", "change", "变化"},
};

// Indexes 2, 4, 5, 6, 7, 11 and 19. FieldCatalogue turns this list into the numeric flag that
// IsNumericColumn reads.
constexpr ItemField kNumericFields[] = {ItemField::Price,          ItemField::Commission,     ItemField::CommissionRate,
                                        ItemField::PromotionCount, ItemField::CommissionPaid, ItemField::SoldIn30Days,
                                        ItemField::PositiveRate};

constexpr int kOnWidth = 80;
constexpr int kLastColumnOnWidth = 103;
// Column 10. The loop in ApplyFieldBox starts here, so no box caption can alter columns 0 to 9.
constexpr auto kFirstSwitchableColumn = static_cast<std::size_t>(ColumnOf(ItemField::ShopUrl));
constexpr auto kLastColumn = static_cast<std::size_t>(ColumnOf(ItemField::ShopPromotionLink));
// Column 25, where ApplyFieldBox changes from a substring match to an exact one.
constexpr auto kFirstApiColumn = static_cast<std::size_t>(ColumnOf(ItemField::CouponText));

unsigned char FoldAscii(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
}

// Bytes are compared as unsigned, so GBK lead bytes sort after ASCII; as signed chars they would
// come first. "abc" against "ABD" folds to C < D and gives -1.
int CompareText(std::string_view x, std::string_view y) {
  const std::size_t n = x.size() < y.size() ? x.size() : y.size();
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char a = FoldAscii(static_cast<unsigned char>(x[i]));
    const unsigned char b = FoldAscii(static_cast<unsigned char>(y[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  if (x.size() == y.size()) return 0;
  return x.size() < y.size() ? -1 : 1;
}

}  // namespace

// Built on the first call and kept until the program ends, so references to its entries stay
// valid. Each entry is stored at its field's own index, which Field() relies on.
const std::array<FieldInfo, kFieldCount>& FieldCatalogue() {
  static const std::array<FieldInfo, kFieldCount> catalogue = [] {
    std::array<FieldInfo, kFieldCount> fields{};
    for (ItemField f : AllFields()) {
      const RawField& raw = kRawFields[Index(f)];
      // A fixed field starts 80 wide and an optional one 0, in step with the "( )" in its table
      // caption. IsFieldOn looks at that mark, not at the width.
      const bool fixed = !IsOptional(f);
      bool numeric = false;
      for (ItemField n : kNumericFields) numeric = numeric || n == f;
      fields[Index(f)] = FieldInfo{f,
                                   raw.key,
                                   Gbk(raw.caption),
                                   fixed ? kOnWidth : 0,
                                   raw.align,
                                   Gbk(raw.variable),
                                   raw.boxName,
                                   Gbk(raw.boxCaption),
                                   fixed,
                                   numeric};
    }
    return fields;
  }();
  return catalogue;
}

std::ostream& operator<<(std::ostream& out, ItemField f) {
  return out << Field(f).key;
}

// Converted by the same Gbk() as the captions, so that the byte searches in IsFieldOn and
// FieldLabel can match.
const std::string& OnMark() {
  static const std::string mark = Gbk("(√)");
  return mark;
}

const std::string& OffMark() {
  static const std::string mark = Gbk("( )");
  return mark;
}

std::vector<ColumnHeader> StartColumns() {
  std::vector<ColumnHeader> columns;
  columns.reserve(kColumnCount);
  // The tick column has to go in first: it takes index 0 and puts field 0 at column 1, as ColumnOf
  // expects.
  columns.push_back({Gbk(" √"), 26, Align::Left});
  for (const FieldInfo& f : FieldCatalogue()) columns.push_back({f.caption, f.width, f.align});
  return columns;
}

// Copies the stretches between the marks, so "商品标题(√)" gives "商品标题". An "( )" is not searched for
// and stays in the label.
std::string FieldLabel(std::string_view caption) {
  const std::string& mark = OnMark();
  std::string label;
  label.reserve(caption.size());
  std::size_t pos = 0;
  while (true) {
    const std::size_t hit = caption.find(mark, pos);
    if (hit == std::string_view::npos) break;
    label.append(caption.substr(pos, hit - pos));
    pos = hit + mark.size();
  }
  label.append(caption.substr(pos));
  return label;
}

bool IsFieldOn(const std::vector<ColumnHeader>& columns, ItemField f) {
  if (!IsOptional(f)) return true;
  const auto column = static_cast<std::size_t>(ColumnOf(f));
  // A list too short to hold the column counts as off; the size check has to come before the
  // indexing.
  return column < columns.size() && columns[column].caption.find(OnMark()) != std::string::npos;
}

// boxCaption has to be GBK, like the captions. The whole caption is replaced: ticking "店铺推广" turns
// "店铺推广链接( )" into "店铺推广(√)", 103 wide. The new caption still contains the box caption, so a later
// untick finds the column again.
void ApplyFieldBox(std::vector<ColumnHeader>& columns, std::string_view boxCaption, bool checked) {
  for (std::size_t c = kFirstSwitchableColumn; c < columns.size() && c < kColumnCount; ++c) {
    const std::string& caption = columns[c].caption;
    // In the exact match the second compare runs only once the caption is known to begin with
    // boxCaption, so its start position cannot lie past the end, which would throw.
    if (c < kFirstApiColumn) {
      if (caption.find(boxCaption) == std::string::npos) continue;
    } else if (caption.compare(0, boxCaption.size(), boxCaption) != 0 ||
               caption.compare(boxCaption.size(), 1, "(") != 0) {
      // The API-only columns take their own box only ("优惠券" is also the start of "优惠券链接").
      continue;
    }
    columns[c].caption = std::string(boxCaption) + (checked ? OnMark() : OffMark());
    if (checked) {
      columns[c].width = c == kLastColumn ? kLastColumnOnWidth : kOnWidth;
    } else {
      columns[c].width = 0;
    }
  }
}

// Numbers repeat across groups: 0 is the title under Copy but an operation under Operate, so an
// entry is identified by group and number together.
const std::vector<MenuEntry>& ContextMenuEntries() {
  static const std::vector<MenuEntry> entries = [] {
    struct Raw {
      MenuGroup group;
      const char* caption;
      int number;
      const char* hint;
    };
    // Gives the field index, not the column: ItemUrl is 8 here although its column is 9.
    constexpr auto N = [](ItemField f) { return static_cast<int>(Index(f)); };
    const Raw raw[] = {
        {MenuGroup::Open, "商品网址", N(ItemField::ItemUrl), ""},
        {MenuGroup::Open, "店铺网址", N(ItemField::ShopUrl), ""},
        {MenuGroup::Open, "商品推广链接", N(ItemField::PromotionLink), ""},
        {MenuGroup::Open, "店铺推广链接", N(ItemField::ShopPromotionLink), ""},
        {MenuGroup::Copy, "商品标题", N(ItemField::Title), ""},
        {MenuGroup::Copy, "图片地址", N(ItemField::PictureUrl), ""},
        {MenuGroup::Copy, "商品网址", N(ItemField::ItemUrl), ""},
        {MenuGroup::Copy, "店铺网址", N(ItemField::ShopUrl), ""},
        {MenuGroup::Copy, "推广链接", N(ItemField::PromotionLink), ""},
        {MenuGroup::Copy, "商品描述", N(ItemField::Description), ""},
        {MenuGroup::Copy, "商品属性", N(ItemField::Properties), ""},
        {MenuGroup::Copy, "评价详情", N(ItemField::ReviewDetails), ""},
        {MenuGroup::Copy, "掌柜信用", N(ItemField::ShopCredit), ""},
        {MenuGroup::Copy, "店铺推广", N(ItemField::ShopPromotionLink), ""},
        {MenuGroup::Copy, "终极复制", kWholeRowMenuNumber, "把整行复制下来，你满意了吧……"},
        {MenuGroup::Operate, "全选高亮", 0, ""},
        {MenuGroup::Operate, "反选高亮", 1, ""},
        {MenuGroup::Operate, "取消高亮", 2, ""},
        {MenuGroup::Operate, "删除高亮", 3, ""},
    };
    std::vector<MenuEntry> out;
    for (const Raw& r : raw) out.push_back({r.group, Gbk(r.caption), r.number, Gbk(r.hint)});
    return out;
  }();
  return entries;
}

bool IsNumericColumn(int column) {
  // The range is tested first because column 0 would become a huge index once column - 1 is cast
  // to std::size_t.
  return column >= 1 && column <= kFieldCount && Field(FieldAt(static_cast<std::size_t>(column - 1))).numeric;
}

// Works in integers, so no rounding can disturb the order. "12.345 元" is cut to "12.345", giving
// whole 12, hundredths 34 and key 1234. An empty cell, one that starts with a blank, or "1,200"
// returns false and leaves *key untouched.
bool NumericSortKey(std::string_view cell, long long* key) {
  std::string_view text = cell.substr(0, cell.find(' '));
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  long long whole = 0;
  long long hundredths = 0;
  bool anyDigit = false;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    anyDigit = true;
    // Tested before multiplying: whole then ends at 10^16 + 9 at most, and a hundred times that
    // still fits a long long.
    if (whole > 1'000'000'000'000'000LL) return false;  // beyond any sensible value
    whole = whole * 10 + (text[i] - '0');
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    int place = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++place) {
      anyDigit = true;
      // Digits after the second are walked over and accepted but add nothing, which is the cut
      // toward zero.
      if (place == 0) hundredths += 10LL * (text[i] - '0');
      if (place == 1) hundredths += text[i] - '0';
    }
  }
  // Needs a digit somewhere and nothing left over: ".5" (50) and "5." (500) pass, "." and "12%" do
  // not.
  if (!anyDigit || i != text.size()) return false;
  const long long value = whole * 100 + hundredths;
  *key = negative ? -value : value;
  return true;
}

int CompareRows(const ItemRow& a, const ItemRow& b, int column, bool ascending) {
  // The tick column and numbers out of range make all rows equal.
  if (column < 1 || column > kFieldCount) return 0;
  const ItemField field = FieldAt(static_cast<std::size_t>(column - 1));
  const std::string& x = a.cells[field];
  const std::string& y = b.cells[field];
  int result;
  if (IsNumericColumn(column)) {
    long long kx = 0;
    long long ky = 0;
    const bool okX = NumericSortKey(x, &kx);
    const bool okY = NumericSortKey(y, &ky);
    // The keys are compared only when both cells parsed; a failed parse leaves its key at 0, which
    // would otherwise pass for a real zero.
    if (okX != okY) {
      result = okX ? 1 : -1;  // not-a-number cells sort below every number
    } else if (!okX) {
      result = 0;
    } else {
      result = kx < ky ? -1 : (kx > ky ? 1 : 0);
    }
  } else {
    result = CompareText(x, y);
  }
  // The reversal covers cells that are not numbers too, so they come first in descending order.
  return ascending ? result : -result;
}

// Labels follow the current captions, including what ApplyFieldBox made of them; a list without
// the column falls back to the start caption. Neither mark nor width is consulted, so a
// switched-off field with text in its cell is copied as well.
std::string WholeRowText(const ItemRow& row, const std::vector<ColumnHeader>& columns) {
  std::string text;
  for (ItemField f : AllFields()) {
    const std::string& cell = row.cells[f];
    if (cell.empty()) continue;
    const auto column = static_cast<std::size_t>(ColumnOf(f));
    text += FieldLabel(column < columns.size() ? columns[column].caption : Field(f).caption);
    text += ": ";
    text += cell;
    text += "\r\n";
  }
  return text;
}

}  // namespace quellix
