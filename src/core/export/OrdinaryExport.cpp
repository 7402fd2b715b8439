/*
 * Turns a list of item rows into one or more files in the format chosen by its list position.
 * ExportOrdinaryFiles drives the work: it gets the file names and the row ranges, then hands
 * WriteFileSafely a body that writes one slice through the writer for the format's kind. Names and
 * ranges both come from SplitRows with the same row count and file count, which keeps them in
 * step. The CSV, JSON and custom writers build each row as a string, write it and then report it
 * through a callback, so progress runs on across the files.
 */
#include "core/export/OrdinaryExport.h"

#include "core/export/SubstituteFields.h"
#include "core/export/TextReplace.h"
#include "core/platform/Utf8Path.h"
#include "core/text/Gbk.h"
#include "core/text/MessageLanguage.h"

namespace quellix {
namespace {

constexpr std::string_view kCrLf = "\r\n";

// The caption comes from the caller's columns; when that list is too short to hold the field's
// column, the field's own caption is used instead. Both go through FieldLabel.
std::string LabelOf(const std::vector<ColumnHeader>& columns, ItemField f) {
  const auto column = static_cast<std::size_t>(ColumnOf(f));
  return FieldLabel(column < columns.size() ? columns[column].caption : Field(f).caption);
}

void Write(std::ostream& out, std::string_view text) {
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

bool IsGbkLeadByte(unsigned char c) {
  return c >= 0x81 && c <= 0xFE;
}

}  // namespace

// The kind depends on the position alone, never on the format's name, so the built-ins must stay
// the first three entries of the list in this order.
OrdinaryKind KindOfFormat(std::size_t position) {
  switch (position) {
    case 0:
      return OrdinaryKind::Xml;
    case 1:
      return OrdinaryKind::Csv;
    case 2:
      return OrdinaryKind::Json;
    default:
      return OrdinaryKind::Custom;
  }
}

std::string ExtensionOfFormat(std::size_t position, const ExportFormat& format) {
  switch (KindOfFormat(position)) {
    case OrdinaryKind::Xml:
      return ".xml";
    case OrdinaryKind::Csv:
      return ".csv";
    case OrdinaryKind::Json:
      return ".js";
    case OrdinaryKind::Custom:
      break;
  }
  // Only a custom format's name reaches the file name; for the built-ins the format argument is
  // ignored.
  return "." + format.name;
}

std::string BaseName(std::string_view chosenName) {
  const std::size_t nameStart = platform::FileNameStart(chosenName);
  const std::size_t dot = chosenName.find_last_of('.');
  // A last dot before the file name belongs to a directory: "a.b/goods" has no extension and stays
  // whole.
  if (dot == std::string_view::npos || dot < nameStart) return std::string(chosenName);
  return std::string(chosenName.substr(0, dot));
}

std::vector<FilePart> SplitRows(std::size_t rowCount, int fileCount) {
  const std::size_t k = fileCount < 1 ? 1 : static_cast<std::size_t>(fileCount);
  const std::size_t b = rowCount / k;
  // The leftover rows get a file of their own. 10 rows with a count of 3 give b = 3 and four
  // parts: (0,3), (3,3), (6,3), (9,1). With fewer rows than k, b is 0 and the first k parts are
  // empty: 2 rows with a count of 5 give five empty parts and then (0,2).
  const std::size_t parts = k + (rowCount % k > 0 ? 1 : 0);
  std::vector<FilePart> split;
  split.reserve(parts);
  for (std::size_t j = 1; j < parts; ++j) split.push_back({(j - 1) * b, b});
  const std::size_t lastFirst = (parts - 1) * b;
  // The last part takes whatever remains, so the counts always add up to rowCount, and even 0 rows
  // give at least one part.
  split.push_back({lastFirst, rowCount - lastFirst});
  return split;
}

std::string PartFileName(std::string_view base, std::string_view extension, std::size_t number, std::size_t partCount) {
  std::string name(base);
  // A single file keeps the plain name, "goods.csv"; with several, the number follows the base
  // directly, "goods1.csv", "goods2.csv".
  if (partCount > 1) name += std::to_string(number);
  name.append(extension);
  return name;
}

// The ordinary export's CSV: every cell between double quotes; a fixed
// field's double quotes doubled, as CSV readers expect, an optional field's
// turned into single quotes.
constexpr CsvOptions kOrdinaryCsv{',', CsvQuoting::Always, kCrLf};

std::string CsvHeaderLine(const std::vector<ColumnHeader>& columns) {
  std::string line;
  CsvWriter csv(line, kOrdinaryCsv);
  for (ItemField f : AllFields()) {
    if (IsFieldOn(columns, f)) csv.Cell(LabelOf(columns, f));
  }
  csv.EndLine();
  return line;
}

std::string CsvRowLine(const ItemRow& row, const std::vector<ColumnHeader>& columns) {
  std::size_t size = kCrLf.size();
  // The 4 extra bytes leave room for the two quotes and the separator. This is only an estimate:
  // doubled quotes can make the line longer, and the string then grows by itself.
  for (const std::string& cell : row.cells) size += cell.size() + 4;
  std::string line;
  line.reserve(size);
  CsvWriter csv(line, kOrdinaryCsv);
  for (ItemField f : AllFields()) {
    // The same test over the same field order as in CsvHeaderLine keeps each cell under its label;
    // change both together.
    if (IsFieldOn(columns, f))
      csv.Cell(row.cells[f], IsOptional(f) ? CsvInnerQuote::Apostrophe : CsvInnerQuote::Doubled);
  }
  csv.EndLine();
  return line;
}

std::string JsonEscape(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // A lead byte followed by a byte below 0x30 is not taken as a pair. It is copied alone, and
    // the next byte is looked at by itself, so a quote (0x27) or line break after a stray lead
    // byte is still escaped.
    if (IsGbkLeadByte(c) && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x30) {
      // A double-byte character (or half of a four-byte one): its second byte
      // may be '\\', which belongs to the character and stays as it is.
      out += text[i];
      out += text[++i];
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '\'') {
      out += "\\'";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string JsonItem(const ItemRow& row) {
  std::string item = "{";
  for (ItemField f : AllFields()) {
    const std::string& cell = row.cells[f];
    if (IsOptional(f) && cell.empty()) continue;
    // Every field but Title puts a comma in front of itself, so skipped optional fields leave no
    // stray comma. This needs Title to come first in AllFields() and never to be skipped.
    if (f != ItemField::Title) item += ',';
    item += '\'';
    item += Field(f).key;
    item += "':'";
    item += JsonEscape(cell);
    item += '\'';
  }
  item += '}';
  return item;
}

void WriteCsvFile(std::ostream& out, std::span<const ItemRow> rows, const std::vector<ColumnHeader>& columns,
                  const RowDone& rowDone) {
  Write(out, CsvHeaderLine(columns));
  for (const ItemRow& row : rows) {
    Write(out, CsvRowLine(row, columns));
    if (rowDone) rowDone();
  }
}

void WriteJsonFile(std::ostream& out, std::span<const ItemRow> rows, std::size_t totalResults, const RowDone& rowDone) {
  Write(out, "{'taobaoke_items_get_response':{'taobaoke_items':{'taobaoke_item':[");
  bool first = true;
  for (const ItemRow& row : rows) {
    if (!first) Write(out, ",");
    first = false;
    Write(out, JsonItem(row));
    if (rowDone) rowDone();
  }
  // The total counts the rows of the whole export, not those of this file, so every part of a
  // split carries the same number.
  Write(out, "]},'total_results':" + std::to_string(totalResults) + "}}");
  Write(out, kCrLf);
}

void WriteCustomFile(std::ostream& out, std::span<const ItemRow> rows, std::string_view templateText,
                     const RowDone& rowDone) {
  // The template's own line breaks are written as CR LF; cells are inserted unchanged.
  const std::string lines = WithCrLf(templateText);
  // Line breaks were converted before the cells go in; doing it after the substitution would also
  // change the breaks inside cells.
  for (const ItemRow& row : rows) {
    Write(out, SubstituteFields(lines, row, SubstitutionMode::Plain));
    Write(out, kCrLf);
    if (rowDone) rowDone();
  }
}

const std::string& OrdinaryDoneMessage() {
  static const std::string text = Gbk("o~_~o 导出完毕！！！", "The export is complete.");
  return text;
}

std::vector<std::string> OrdinaryFileNames(std::size_t rowCount, const std::vector<ExportFormat>& formats,
                                           std::size_t position, std::string_view chosenName, int fileCount) {
  std::vector<std::string> names;
  if (position >= formats.size()) return names;
  const std::string base = BaseName(chosenName);
  const std::string extension = ExtensionOfFormat(position, formats[position]);
  const std::size_t parts = SplitRows(rowCount, fileCount).size();
  names.reserve(parts);
  for (std::size_t j = 1; j <= parts; ++j) names.push_back(PartFileName(base, extension, j, parts));
  return names;
}

ExportOutcome ExportOrdinaryFiles(std::span<const ItemRow> rows, const std::vector<ColumnHeader>& columns,
                                  const std::vector<ExportFormat>& formats, std::size_t position,
                                  std::string_view chosenName, int fileCount, const RowProgress& progress) {
  ExportOutcome outcome;
  if (position >= formats.size()) {
    outcome.status = ExportStatus::UnknownFormat;
    return outcome;
  }
  const ExportFormat& format = formats[position];
  const OrdinaryKind kind = KindOfFormat(position);
  const std::size_t total = rows.size();
  const std::vector<std::string> names = OrdinaryFileNames(total, formats, position, chosenName, fileCount);

  std::size_t done = 0;
  if (progress) progress(0, total);
  // The counter lives outside the file loop and is captured by reference, so the count does not
  // restart with each file.
  const RowDone rowDone = [&] {
    ++done;
    if (progress) progress(done, total);
  };

  const std::vector<FilePart> parts = SplitRows(total, fileCount);
  for (std::size_t j = 0; j < parts.size(); ++j) {
    const std::span<const ItemRow> slice = rows.subspan(parts[j].first, parts[j].count);
    const std::string& name = names[j];
    const FileBody body = [&](std::ostream& out, std::string* reason) {
      switch (kind) {
        case OrdinaryKind::Xml:
          return WriteXmlFile(out, slice, total, rowDone, reason);
        case OrdinaryKind::Csv:
          WriteCsvFile(out, slice, columns, rowDone);
          return true;
        case OrdinaryKind::Json:
          WriteJsonFile(out, slice, total, rowDone);
          return true;
        case OrdinaryKind::Custom:
          WriteCustomFile(out, slice, format.templateText, rowDone);
          return true;
      }
      // Reached only if kind held no listed value; without it the lambda could end without
      // returning a result.
      return true;
    };
    std::string error;
    if (!WriteFileSafely(name, body, &error)) {
      outcome.status = ExportStatus::FileError;
      outcome.fileError = std::move(error);
      return outcome;
    }
    // A name is listed only once its file has been written, so after a failure the outcome holds
    // just the files finished before it.
    outcome.files.push_back(name);
  }
  outcome.message = OrdinaryDoneMessage();
  return outcome;
}

}  // namespace quellix
