#pragma once

// Exports for other programs: UTF-8 JSON (one array of objects), JSON Lines,
// CSV for spreadsheets (UTF-8 with a byte-order mark) and XLSX workbooks.
// Unlike the ordinary formats these carry numbers as numbers: a price, a
// commission, a rate in per cent or a count is read from its cell ("568.00
// 元", "10.50 %", "1,234.50 元", "12.3万 件") and written without its unit; a
// cell that holds no number ("--") becomes an empty value (null in JSON) and
// the outcome's notice names it. Empty cells are empty values.
//
// The fields written are those of the list: fields 0-10 always, the optional
// ones that are on under the columns. JSON keys are the export keys; the CSV
// header and the XLSX header row are the column labels without blanks.
//
// Splitting follows the ordinary export (SplitRows): JSON, JSON Lines and
// CSV write one file per part, base + extension or base1 + extension, ...;
// an XLSX workbook holds one sheet per part in one file.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/export/ExportFile.h"
#include "core/export/OrdinaryExport.h"
#include "core/fields/ItemFields.h"

namespace quellix {

enum class DataFormat { Json, JsonLines, Csv, Xlsx };

// "json8", "jsonl", "csv8" and "xlsx" (ASCII letters in any case).
std::optional<DataFormat> DataFormatFromName(std::string_view name);
// ".json", ".jsonl", ".csv" or ".xlsx".
std::string DataExtension(DataFormat format);
// Whether XLSX workbooks can be written by this build.
bool XlsxAvailable();
// The formats this build writes, in the order the save dialog offers them.
std::vector<DataFormat> AvailableDataFormats();
// The type name in the desktop program's save dialog (GBK), e.g.
// "JSON（UTF-8，供其他程序读取）".
std::string DataFormatCaption(DataFormat format);

// Whether the field's cells hold a number with a unit.
bool IsNumberField(ItemField f);

// The number in a GBK cell of a number field: blanks and one unit at the end
// (元, %, 件, 笔) left out, thousands separators ("1,234.5") taken out, a
// final 万 read as ten thousand. Nothing for a cell that is empty or holds
// no number.
std::optional<double> ReadNumberCell(std::string_view gbkCell);

// The shortest decimal text that reads back as the same number ("568",
// "10.5", "-3.25").
std::string NumberText(double value);

// UTF-8 text with every byte sequence that is not UTF-8 (a lone surrogate
// among them) replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

// The fields written under these columns, in order.
std::vector<ItemField> DataFields(const std::vector<ColumnHeader>& columns);
// A field's header in the CSV and XLSX files: its column label without the
// blanks and the mark, UTF-8.
std::string DataHeader(const std::vector<ColumnHeader>& columns, ItemField f);

// One cell as the new formats see it: empty, a number or UTF-8 text.
struct DataCell {
  enum class Type { Empty, Number, Text } type = Type::Empty;
  double number = 0;
  std::string text;  // UTF-8, valid
};

// Reads the cells of the rows for the new formats and collects the cells of
// number fields that hold no number, for the notice.
class DataCells {
 public:
  explicit DataCells(std::vector<ItemField> fields) : fields_(std::move(fields)) {}

  const std::vector<ItemField>& Fields() const { return fields_; }
  // The cell of field f of the row numbered rowNumber (1-based, of the whole
  // export).
  DataCell Read(const ItemRow& row, ItemField f, std::size_t rowNumber);
  // GBK: what was not a number, or empty when every number was read.
  std::string Notice(const std::vector<ColumnHeader>& columns) const;

 private:
  struct Unread {
    std::size_t row;
    ItemField field;
    std::string cell;
  };
  std::vector<ItemField> fields_;
  std::vector<Unread> unread_;
  std::size_t unreadCount_ = 0;
};

// The writers of one file; `firstRow` is the number (1-based) of the slice's
// first row in the whole export.
void WriteJson8File(std::ostream& out, std::span<const ItemRow> rows, DataCells& cells, std::size_t firstRow,
                    const RowDone& rowDone);
void WriteJsonLinesFile(std::ostream& out, std::span<const ItemRow> rows, DataCells& cells, std::size_t firstRow,
                        const RowDone& rowDone);
void WriteCsv8File(std::ostream& out, std::span<const ItemRow> rows, DataCells& cells,
                   const std::vector<ColumnHeader>& columns, std::size_t firstRow, const RowDone& rowDone);

// The whole export of the rows in `format` for `chosenName`, split over
// fileCount parts. The files written are in outcome.files, the notice names
// the cells that held no number.
ExportOutcome ExportDataFiles(std::span<const ItemRow> rows, const std::vector<ColumnHeader>& columns,
                              DataFormat format, std::string_view chosenName, int fileCount,
                              const RowProgress& progress = {});

// The file names such an export writes, in order.
std::vector<std::string> DataFileNames(std::size_t rowCount, DataFormat format, std::string_view chosenName,
                                       int fileCount);

// The XLSX workbook of the parts of a split: one sheet per part, the header
// row frozen, number cells as numbers, addresses as links. False with
// *reason when the workbook cannot be written.
bool WriteXlsxWorkbook(std::ostream& out, std::span<const ItemRow> rows, const std::vector<FilePart>& parts,
                       DataCells& cells, const std::vector<ColumnHeader>& columns, const RowDone& rowDone,
                       std::string* reason);

}  // namespace quellix
