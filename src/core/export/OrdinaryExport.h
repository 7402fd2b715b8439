#pragma once

// Export of all rows to ordinary files: the built-in XML, CSV and JSON
// formats and the user's custom formats, split over one or more files.
//
// Splitting: with N rows and a file count k, b = N div k rows go into each of
// k files and the N mod k rows left over into one more file. One file is
// named base + extension; several are base1 + extension, base2 + ...
// The base is the chosen name without its extension.
//
// XML files are written by libxml2 in gb2312 (characters gb2312 cannot hold
// become character references); every other file is GBK text whose lines
// end with CR LF.

#include <cstddef>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/export/ExportFile.h"
#include "core/export/FormatStore.h"
#include "core/fields/ItemFields.h"
#include "core/text/CsvWriter.h"

namespace quellix {

enum class OrdinaryKind { Xml, Csv, Json, Custom };

// The kind of the ordinary format at a list position: 0 XML, 1 CSV, 2 JSON,
// 3 and on custom.
OrdinaryKind KindOfFormat(std::size_t position);

// ".xml", ".csv", ".js", or "." + the custom format's name.
std::string ExtensionOfFormat(std::size_t position, const ExportFormat& format);

// The chosen name without its extension: the part of the file name (after
// the last '/') from its last dot on is removed. "dir/goods.txt" gives
// "dir/goods"; a name without a dot stays as it is.
std::string BaseName(std::string_view chosenName);

// One output file of a split: the first row and the number of rows.
struct FilePart {
  std::size_t first = 0;
  std::size_t count = 0;
};
// The files of a split of rowCount rows with the file count k (below 1 counts as 1).
std::vector<FilePart> SplitRows(std::size_t rowCount, int fileCount);
// The name of part `number` (1-based) of `partCount` parts.
std::string PartFileName(std::string_view base, std::string_view extension, std::size_t number, std::size_t partCount);

// Called after each row with the rows done so far and the total.
using RowProgress = std::function<void(std::size_t done, std::size_t total)>;
// Called after each row written by a file writer.
using RowDone = std::function<void()>;

// The writers of one file. The stream gets the whole file.
// XML: totalResults is the number of rows of the whole export. Returns false
// with *reason when libxml2 cannot build or encode the document.
bool WriteXmlFile(std::ostream& out, std::span<const ItemRow> rows, std::size_t totalResults, const RowDone& rowDone,
                  std::string* reason);
// CSV: the header of the labels of fields 0-10 and of the optional fields that
// are on under `columns` (the 25 list columns), then one line per row with
// exactly the header's cells.
void WriteCsvFile(std::ostream& out, std::span<const ItemRow> rows, const std::vector<ColumnHeader>& columns,
                  const RowDone& rowDone);
void WriteJsonFile(std::ostream& out, std::span<const ItemRow> rows, std::size_t totalResults, const RowDone& rowDone);
// Custom: each row filled in Plain mode, blocks joined by CR LF, CR LF after the last.
void WriteCustomFile(std::ostream& out, std::span<const ItemRow> rows, std::string_view templateText,
                     const RowDone& rowDone);

// Pieces of the CSV and JSON files. The CSV lines are written by CsvWriter,
// every cell quoted; a cell that would open as a formula gets a "'" in front
// (IsCsvFormulaText).
std::string CsvHeaderLine(const std::vector<ColumnHeader>& columns);                   // with CR LF
std::string CsvRowLine(const ItemRow& row, const std::vector<ColumnHeader>& columns);  // with CR LF
// A JSON string body: "\" as "\\", "'" as "\'", CR as "\r", LF as "\n",
// other control characters as "\u00XX"; every other byte (GBK characters
// included) stays as it is.
std::string JsonEscape(std::string_view text);
std::string JsonItem(const ItemRow& row);  // "{'title':'...',...}"

// The files an export of rowCount rows in the format at `position` of
// `formats`, split over `fileCount` files, writes for `chosenName`, in the
// order written (the one function that names them, for the export and for
// the question before it). Empty when the position is not in the list.
std::vector<std::string> OrdinaryFileNames(std::size_t rowCount, const std::vector<ExportFormat>& formats,
                                           std::size_t position, std::string_view chosenName, int fileCount);

// The whole export: every row, in order, in the ordinary format at
// `position` of `formats`, split over `fileCount` files, named by
// OrdinaryFileNames. Files are written one after another; the first failure ends
// the export (the files written before stay) and is returned. progress, when
// set, is called with (0, N) first and after each row.
ExportOutcome ExportOrdinaryFiles(std::span<const ItemRow> rows, const std::vector<ColumnHeader>& columns,
                                  const std::vector<ExportFormat>& formats, std::size_t position,
                                  std::string_view chosenName, int fileCount, const RowProgress& progress = {});

// "o~_~o 导出完毕！！！" (GBK).
const std::string& OrdinaryDoneMessage();

}  // namespace quellix
