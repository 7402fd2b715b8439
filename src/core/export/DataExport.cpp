/*
 * Turns result rows into JSON, JSON Lines, CSV or workbook files in which numeric cells are real
 * numbers. ExportDataFiles drives the work: it splits the rows into parts, names the files and
 * hands WriteFileSafely a body that writes the content of one file. The writers here get their
 * values from one DataCells object, whose Read turns a GBK cell into empty, number or UTF-8 text
 * and remembers the cells it could not parse. That object is shared by the whole export, so Notice
 * has to be called after the writing and then covers all the files.
 */
#include "core/export/DataExport.h"

#include <array>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <ostream>
#include <system_error>

#include "core/text/CsvWriter.h"
#include "core/text/Gbk.h"
#include "core/text/MessageLanguage.h"

namespace quellix {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::size_t kNoticeCells = 10;     // cells named in the notice; the rest are counted
constexpr std::size_t kNoticeCellText = 24;  // characters of a cell shown in the notice

void Write(std::ostream& out, std::string_view text) {
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// A fixed ASCII set, independent of the locale. The high bytes of GBK text never match it, whether
// char is signed or not.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The result is a view into the caller's text, so it must not outlive that text.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The UTF-8 text cut to at most `characters` characters, "…" after a cut.
std::string Shortened(const std::string& utf8, std::size_t characters) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    // Continuation bytes (10xxxxxx) are skipped, so only the first byte of each character is
    // counted and a cut never falls inside one.
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) continue;
    // With a limit of 24 the cut comes just before the 25th character; a text of exactly 24 is
    // returned unchanged, without the ellipsis.
    if (count++ == characters) return utf8.substr(0, i) + "\xE2\x80\xA6";
  }
  return utf8;
}

nlohmann::ordered_json JsonValue(const DataCell& cell) {
  switch (cell.type) {
    case DataCell::Type::Empty:
      return nullptr;
    case DataCell::Type::Number: {
      const double whole = std::trunc(cell.number);
      // A whole number goes out as an integer, 568 and not 568.0. Below 1e15 a double holds every
      // integer exactly and the cast to long long cannot overflow.
      if (whole == cell.number && std::fabs(whole) < 1e15) return static_cast<long long>(whole);
      return cell.number;
    }
    case DataCell::Type::Text:
      return cell.text;
  }
  return nullptr;
}

std::string JsonObject(const ItemRow& row, DataCells& cells, std::size_t rowNumber) {
  // The ordered variant keeps the keys in the order of Fields(); the plain json type would sort
  // them by name.
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (ItemField f : cells.Fields()) object[Field(f).key] = JsonValue(cells.Read(row, f, rowNumber));
  // Indent -1 keeps the object on one line, which the JSON Lines format depends on. The replace
  // handler puts U+FFFD for bad UTF-8 where the default handler would throw in the middle of a
  // file.
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

std::optional<DataFormat> DataFormatFromName(std::string_view name) {
  std::string lower(name);
  // Only A to Z are lowered, so the result does not depend on the locale: "JSON8" is accepted. The
  // names are not the extensions, and plain "json" gives nothing.
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower == "json8") return DataFormat::Json;
  if (lower == "jsonl") return DataFormat::JsonLines;
  if (lower == "csv8") return DataFormat::Csv;
  if (lower == "xlsx") return DataFormat::Xlsx;
  return std::nullopt;
}

std::string DataExtension(DataFormat format) {
  switch (format) {
    case DataFormat::Json:
      return ".json";
    case DataFormat::JsonLines:
      return ".jsonl";
    case DataFormat::Csv:
      return ".csv";
    case DataFormat::Xlsx:
      return ".xlsx";
  }
  return {};
}

std::vector<DataFormat> AvailableDataFormats() {
  std::vector<DataFormat> formats = {DataFormat::Json, DataFormat::JsonLines, DataFormat::Csv};
  // Appended last, so the positions of the three text formats are the same with and without
  // workbook support.
  if (XlsxAvailable()) formats.push_back(DataFormat::Xlsx);
  return formats;
}

std::string DataFormatCaption(DataFormat format) {
  switch (format) {
    case DataFormat::Json:
      return Gbk("JSON（UTF-8，供其他程序读取）");
    case DataFormat::JsonLines:
      return Gbk("JSON Lines（UTF-8，每行一件商品）");
    case DataFormat::Csv:
      return Gbk("CSV（UTF-8，供表格软件计算）");
    case DataFormat::Xlsx:
      return Gbk("Excel 工作簿");
  }
  return {};
}

// This list decides how DataCells::Read treats a cell. In a field listed here, text that does not
// parse is exported as empty and counted for the notice; in other fields it is kept as text.
bool IsNumberField(ItemField f) {
  switch (f) {
    case ItemField::Price:
    case ItemField::Commission:
    case ItemField::CommissionRate:
    case ItemField::PromotionCount:
    case ItemField::CommissionPaid:
    case ItemField::SoldIn30Days:
    case ItemField::PositiveRate:
    case ItemField::PriceAfterCoupon:
      return true;
    default:
      return false;
  }
}

std::optional<double> ReadNumberCell(std::string_view gbkCell) {
  // The cells are GBK, so the units are compared in GBK too; they are converted once, on the first
  // call.
  static const std::array<std::string, 4> units = {Gbk("元"), "%", Gbk("件"), Gbk("笔")};
  static const std::string tenThousand = Gbk("万");
  std::string_view text = Trimmed(gbkCell);
  // One unit at most is removed, and it goes before 万 is looked for, because 万 stands in front of
  // the unit. "12.3万 件" becomes "12.3万", then "12.3" with scale 10000, and the result is 123000.
  for (const std::string& unit : units) {
    if (text.ends_with(unit)) {
      text = Trimmed(text.substr(0, text.size() - unit.size()));
      break;
    }
  }
  double scale = 1;
  if (text.ends_with(tenThousand)) {
    text = Trimmed(text.substr(0, text.size() - tenThousand.size()));
    scale = 10000;
  }
  std::string digits;
  digits.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A comma only between digits, as a thousands separator.
    if (text[i] == ',' && i > 0 && i + 1 < text.size() && text[i - 1] >= '0' && text[i - 1] <= '9' &&
        text[i + 1] >= '0' && text[i + 1] <= '9') {
      continue;
    }
    // Any other comma stays in the text and makes the parse below fail, so "1,234.5" is read as
    // 1234.5 while ",5" is rejected.
    digits += text[i];
  }
  if (digits.empty()) return std::nullopt;
  double value = 0;
  const char* end = digits.data() + digits.size();
  const auto [ptr, ec] = std::from_chars(digits.data(), end, value, std::chars_format::fixed);
  // The whole text must be consumed: "12abc" stops early, and so does "1e5", since the fixed
  // format takes no exponent. from_chars also accepts "inf" and "nan", which the last test turns
  // away.
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value * scale;
}

std::string NumberText(double value) {
  std::array<char, 64> buffer{};
  const auto [ptr, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  if (ec != std::errc()) return {};
  // to_chars writes no terminating zero, so the length comes from ptr. The shortest form of a
  // double fits easily into 64 bytes.
  return std::string(buffer.data(), ptr);
}

std::string ValidUtf8(std::string_view text) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t code = 0;
    // The smallest code point that needs this sequence length. It rejects overlong forms: C0 80
    // decodes to 0, which is below 0x80.
    char32_t lowest = 0;
    if (c < 0x80) {
      out += text[i++];
      continue;
    }
    if ((c & 0xE0) == 0xC0) {
      length = 2, code = c & 0x1F, lowest = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3, code = c & 0x0F, lowest = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4, code = c & 0x07, lowest = 0x10000;
    }
    // A stray continuation byte matches none of the patterns above and leaves length at 0. The
    // size test comes first, so the loop below never reads beyond the end of the text.
    bool valid = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    valid = valid && code >= lowest && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    if (valid) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      out.append(kReplacement);
      // Only one byte is passed over, so reading resumes at the next byte and a good character
      // after a broken one is kept. The lone surrogate ED A0 80 therefore gives three replacement
      // characters.
      ++i;
    }
  }
  return out;
}

std::vector<ItemField> DataFields(const std::vector<ColumnHeader>& columns) {
  std::vector<ItemField> fields;
  for (ItemField f : AllFields()) {
    if (IsFieldOn(columns, f)) fields.push_back(f);
  }
  return fields;
}

std::string DataHeader(const std::vector<ColumnHeader>& columns, ItemField f) {
  const auto column = static_cast<std::size_t>(ColumnOf(f));
  // A column list shorter than the catalogue is allowed: the field's own caption is used then.
  const std::string label = FieldLabel(column < columns.size() ? columns[column].caption : Field(f).caption);
  std::string header;
  for (char c : label) {
    // Removing single bytes before the conversion is possible because the second byte of a GBK
    // character is 0x40 or higher, so a blank byte is always a blank.
    if (!IsBlank(c)) header += c;
  }
  return ValidUtf8(Utf8FromGbk(header));
}

DataCell DataCells::Read(const ItemRow& row, ItemField f, std::size_t rowNumber) {
  DataCell cell;
  const std::string& text = row.cells[f];
  // A blank cell is an ordinary empty value and is not counted as unreadable, even in a number
  // field.
  if (Trimmed(text).empty()) return cell;
  if (IsNumberField(f)) {
    if (const auto number = ReadNumberCell(text)) {
      cell.type = DataCell::Type::Number;
      cell.number = *number;
    } else {
      // Counted on each call, so every cell should be read once per export. All failures are
      // counted, but only the first kNoticeCells keep their text, which bounds the memory and the
      // length of the message.
      ++unreadCount_;
      if (unread_.size() < kNoticeCells) unread_.push_back({rowNumber, f, text});
    }
    return cell;
  }
  cell.type = DataCell::Type::Text;
  cell.text = ValidUtf8(Utf8FromGbk(text));
  return cell;
}

// Builds the message in UTF-8 and converts it at the end. With 12 unreadable cells it states 12,
// names the first ten and closes the list with "等" or "and more".
std::string DataCells::Notice(const std::vector<ColumnHeader>& columns) const {
  if (unreadCount_ == 0) return {};
  // In English the column is named by its export key: its caption is Chinese.
  const bool chinese = CurrentMessageLanguage() == MessageLanguage::Chinese;
  const std::string count = std::to_string(unreadCount_);
  std::string utf8 = chinese ? "有 " + count + " 个单元格不是数字，导出时已留空："
                             : count + " cells are not numbers and are left empty in the export: ";
  for (std::size_t k = 0; k < unread_.size(); ++k) {
    const Unread& u = unread_[k];
    if (k > 0) utf8 += Wording("；", "; ");
    const std::string cell = Shortened(ValidUtf8(Utf8FromGbk(u.cell)), kNoticeCellText);
    utf8 += chinese ? "第 " + std::to_string(u.row) + " 行“" + DataHeader(columns, u.field) + "”（" + cell + "）"
                    : "row " + std::to_string(u.row) + " " + Field(u.field).key + " (" + cell + ")";
  }
  if (unreadCount_ > unread_.size()) utf8 += Wording("等", " and more");
  utf8 += Wording("。需要这些数字时，请在列表中查看原文。", ". Where you need these numbers, read them in the list.");
  return GbkFromUtf8(utf8);
}

void WriteJson8File(std::ostream& out, std::span<const ItemRow> rows, DataCells& cells, std::size_t firstRow,
                    const RowDone& rowDone) {
  Write(out, "[");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The comma is written before every row but the first, so none follows the last one. No rows
    // at all still give a valid empty array, with the brackets on two lines.
    Write(out, i == 0 ? std::string_view("\r\n") : std::string_view(",\r\n"));
    Write(out, JsonObject(rows[i], cells, firstRow + i));
    if (rowDone) rowDone();
  }
  Write(out, kCrLf);
  Write(out, "]");
  Write(out, kCrLf);
}

void WriteJsonLinesFile(std::ostream& out, std::span<const ItemRow> rows, DataCells& cells, std::size_t firstRow,
                        const RowDone& rowDone) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    Write(out, JsonObject(rows[i], cells, firstRow + i));
    // The last row gets its line end too, and no rows give an empty file.
    Write(out, kCrLf);
    if (rowDone) rowDone();
  }
}

void WriteCsv8File(std::ostream& out, std::span<const ItemRow> rows, DataCells& cells,
                   const std::vector<ColumnHeader>& columns, std::size_t firstRow, const RowDone& rowDone) {
  constexpr CsvOptions options{',', CsvQuoting::WhenNeeded, kCrLf};
  // The byte-order mark shares the buffer with the header line, so it comes out as the first bytes
  // of the file, before any quoting.
  std::string line = "\xEF\xBB\xBF";
  {
    CsvWriter csv(line, options);
    for (ItemField f : cells.Fields()) csv.Cell(DataHeader(columns, f));
    csv.EndLine();
  }
  Write(out, line);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The buffer is reused for each row and must be emptied first, or the earlier lines would be
    // written again.
    line.clear();
    CsvWriter csv(line, options);
    for (ItemField f : cells.Fields()) {
      const DataCell cell = cells.Read(rows[i], f, firstRow + i);
      switch (cell.type) {
        case DataCell::Type::Empty:
          // An empty cell still takes its place; without it the later values would move under the
          // wrong headers.
          csv.Cell("");
          break;
        case DataCell::Type::Number:
          csv.Cell(NumberText(cell.number));
          break;
        case DataCell::Type::Text:
          csv.Cell(cell.text);
          break;
      }
    }
    csv.EndLine();
    Write(out, line);
    if (rowDone) rowDone();
  }
}

std::vector<std::string> DataFileNames(std::size_t rowCount, DataFormat format, std::string_view chosenName,
                                       int fileCount) {
  const std::string base = BaseName(chosenName);
  const std::string extension = DataExtension(format);
  // A workbook is one file whatever the split, since its parts become sheets.
  if (format == DataFormat::Xlsx) return {base + extension};
  const std::size_t parts = SplitRows(rowCount, fileCount).size();
  std::vector<std::string> names;
  names.reserve(parts);
  for (std::size_t j = 1; j <= parts; ++j) names.push_back(PartFileName(base, extension, j, parts));
  return names;
}

ExportOutcome ExportDataFiles(std::span<const ItemRow> rows, const std::vector<ColumnHeader>& columns,
                              DataFormat format, std::string_view chosenName, int fileCount,
                              const RowProgress& progress) {
  ExportOutcome outcome;
  const std::size_t total = rows.size();
  std::size_t done = 0;
  // Reports zero before any work, so the caller learns the total at once.
  if (progress) progress(0, total);
  // The counter lives outside the loop over the files, so progress runs from 1 to total across all
  // parts and does not restart with each file.
  const RowDone rowDone = [&] {
    ++done;
    if (progress) progress(done, total);
  };
  DataCells cells(DataFields(columns));
  const std::vector<FilePart> parts = SplitRows(total, fileCount);
  // For the text formats this makes the same SplitRows call as above, so names[j] belongs to
  // parts[j]. For a workbook there is one name, and the body passes on all the parts without
  // indexing them.
  const std::vector<std::string> names = DataFileNames(total, format, chosenName, fileCount);
  for (std::size_t j = 0; j < names.size(); ++j) {
    const FileBody body = [&](std::ostream& out, std::string* reason) {
      if (format == DataFormat::Xlsx) return WriteXlsxWorkbook(out, rows, parts, cells, columns, rowDone, reason);
      const std::span<const ItemRow> slice = rows.subspan(parts[j].first, parts[j].count);
      // Row numbers in the notice count from 1 over the whole export: a part that begins at index
      // 500 starts with row 501.
      const std::size_t firstRow = parts[j].first + 1;
      if (format == DataFormat::Json) {
        WriteJson8File(out, slice, cells, firstRow, rowDone);
      } else if (format == DataFormat::JsonLines) {
        WriteJsonLinesFile(out, slice, cells, firstRow, rowDone);
      } else {
        WriteCsv8File(out, slice, cells, columns, firstRow, rowDone);
      }
      return true;
    };
    std::string error;
    if (!WriteFileSafely(names[j], body, &error)) {
      outcome.status = ExportStatus::FileError;
      outcome.fileError = std::move(error);
      // The files after the failed one are not attempted. The notice is still given, as earlier
      // files may already have left cells empty.
      outcome.notice = cells.Notice(columns);
      return outcome;
    }
    outcome.files.push_back(names[j]);
  }
  outcome.notice = cells.Notice(columns);
  outcome.message = OrdinaryDoneMessage();
  return outcome;
}

}  // namespace quellix
