#pragma once

// The catalogue of the 24 item fields: for each field its export key, list
// column (caption, width, alignment), template variable and control-centre
// box, plus the result list's context-menu entries. Texts are GBK.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace quellix {

using ItemField = int;  // 0 to 23; the field's list column is ItemField + 1

inline constexpr int kFieldCount = 24;
inline constexpr int kColumnCount = 25;  // the tick column and one column per field
inline constexpr int kFirstOptionalField = 11;
inline constexpr int kWholeRowMenuNumber = 44;

enum class Align { Left, Centre };

struct FieldInfo {
  ItemField index;
  std::string key;           // export key: XML element, JSON property
  std::string caption;       // list column caption at start, exact, with its blanks
  int width;                 // list column width at start, in pixels
  Align align;
  std::string variable;      // template variable, e.g. "$(商品标题)"
  std::string boxName;       // control-centre check box object name
  std::string boxCaption;    // its caption
  bool fixed;                // fields 0-10: always collected, box ticked and disabled
  bool numeric;              // ordered by number in the result list
};

// The 24 entries in field order.
const std::array<FieldInfo, kFieldCount>& FieldCatalogue();
inline const FieldInfo& Field(ItemField f) { return FieldCatalogue()[static_cast<std::size_t>(f)]; }

// One cell per field, GBK text, plus the tick and highlight flags.
struct ItemRow {
  bool ticked = false;
  bool highlighted = false;
  std::array<std::string, kFieldCount> cells;
};

struct ColumnHeader {
  std::string caption;
  int width = 0;
  Align align = Align::Left;
};

// The 25 list columns at start: " √" (26 px) and the fields' start captions.
std::vector<ColumnHeader> StartColumns();

// "(√)" and "( )" in GBK.
const std::string& OnMark();
const std::string& OffMark();

// The label of a caption: every "(√)" removed, blanks kept.
std::string FieldLabel(std::string_view caption);

// Whether field f is collected under these column captions: fields 0-10
// always, optional fields when the caption of their column contains "(√)".
bool IsFieldOn(const std::vector<ColumnHeader>& columns, ItemField f);

// The effect of ticking or unticking a control-centre box: every column 10 to
// 24 whose caption contains the box caption gets box caption + "(√)" and the
// width 80 (column 24: 103), or box caption + "( )" and the width 0.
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
