#pragma once

// The 45 columns of the Taobao Assistant listing file, in file order. One
// table gives, for each column, the list caption, the list width, the element
// of the item XML that fills it and whether the file writes it between double
// quotes. The file header, the row filling, the conversion and the panel's
// list all read it. (The panel's list also has an empty column 0 of width 0
// before these; it is not part of the file.)

#include <array>
#include <string>
#include <string_view>

namespace quellix {

inline constexpr int kAssistantColumnCount = 45;
// A list width meaning "the list's standard width".
inline constexpr int kDefaultColumnWidth = -1;

struct AssistantColumn {
  int number;                // 1 to 45: the list column and the position in the file
  std::string caption;       // GBK, exact
  int width;                 // list width in pixels; 0 hidden; kDefaultColumnWidth: the standard width
  std::string_view element;  // the child of `item` that fills the cell; empty: the cell starts empty
  std::string_view parent;   // the element's parent below `item` ("location"), or empty for `item` itself
  bool quoted;               // written as `"%s"` in the file
};

// The 45 columns; entry i is column i + 1.
const std::array<AssistantColumn, kAssistantColumnCount>& AssistantColumns();
inline const AssistantColumn& AssistantColumnAt(int number) {
  return AssistantColumns()[static_cast<std::size_t>(number - 1)];
}

// Column numbers the conversion refers to.
enum AssistantColumnNumber : int {
  kColTitle = 1,
  kColCategory = 2,
  kColStuffStatus = 4,
  kColProvince = 5,
  kColCity = 6,
  kColSaleType = 7,
  kColPrice = 8,
  kColFreightPayer = 12,
  kColInvoice = 18,
  kColWarranty = 19,
  kColShowcase = 22,
  kColDescription = 25,
  kColDiscount = 31,
  kColPicture = 36,
  kColAutoFill = 43,
};

// One row of the Taobao list: the GBK cells of columns 1 to 45.
struct AssistantRow {
  std::array<std::string, kAssistantColumnCount> cells;

  std::string& Cell(int number) { return cells[static_cast<std::size_t>(number - 1)]; }
  const std::string& Cell(int number) const { return cells[static_cast<std::size_t>(number - 1)]; }
  bool operator==(const AssistantRow&) const = default;
};

}  // namespace quellix
