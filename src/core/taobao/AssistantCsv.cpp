/*
 * Turns a row of item values into a tab-separated line and writes such text as UTF-16.
 * ConvertRowForAssistant changes the row in place: codes first, then the picture, then quotes,
 * since the earlier steps need bare values. It must run once per row, as a second pass would turn
 * flags of "1" into "0" and quote again. AssistantCsvLine expects the finished cells.
 */
#include "core/taobao/AssistantCsv.h"

#include <algorithm>

#include "core/fetch/PageFetcher.h"
#include "core/platform/Utf8Path.h"
#include "core/text/Gbk.h"
#include "core/text/SafeFile.h"

namespace quellix {
namespace {

struct ValueMap {
  std::string_view from;
  std::string_view to;
};

// Stops at the first match so a new value is not mapped again; a cell that matches nothing stays
// as it is.
void MapValue(std::string& cell, std::initializer_list<ValueMap> table) {
  for (const ValueMap& entry : table) {
    if (cell == entry.from) {
      cell = entry.to;
      return;
    }
  }
}

// Anything but exactly "true", an empty cell included, becomes "0".
void TrueToFlag(std::string& cell) {
  cell = cell == "true" ? "1" : "0";
}

}  // namespace

std::string AssistantCsvHeader() {
  std::string header;
  for (const AssistantColumn& column : AssistantColumns()) {
    if (column.number > 1) header += '\t';
    header += column.caption;
  }
  header += "\r\n";
  return header;
}

void ConvertAssistantValues(AssistantRow& row, const AssistantPlace& place) {
  MapValue(row.Cell(kColStuffStatus), {{"new", "0"}, {"second", "1"}, {"unused", "2"}});
  // Either part replaces both, so a place with only a province empties the city instead of keeping
  // the item's own.
  if (!place.province.empty() || !place.city.empty()) {
    row.Cell(kColProvince) = place.province;
    row.Cell(kColCity) = place.city;
  }
  MapValue(row.Cell(kColSaleType), {{"auction", "a"}, {"fixed", "b"}});
  MapValue(row.Cell(kColFreightPayer), {{"buyer", "1"}, {"seller", "2"}});
  TrueToFlag(row.Cell(kColInvoice));
  TrueToFlag(row.Cell(kColWarranty));
  TrueToFlag(row.Cell(kColShowcase));
  TrueToFlag(row.Cell(kColDiscount));
  MapValue(row.Cell(kColAutoFill), {{"time_card", "1"}, {"fee_card", "2"}});
}

std::string PictureName(std::string_view address) {
  std::string name;
  name.reserve(address.size());
  for (char c : address) {
    if (c != '/' && c != ':' && c != '.') name += c;
  }
  return name;
}

// The cell keeps the picture's address until the file is stored, so a failed fetch or write leaves
// it unchanged.
bool StoreItemPicture(AssistantRow& row, PageFetcher& fetcher, const std::string& pictureFolder) {
  std::string& cell = row.Cell(kColPicture);
  const std::string data = fetcher.FetchPage(cell + std::string(kPictureRendition));
  if (data.empty()) return false;
  const std::string name = PictureName(cell);
  // The name is GBK text; file names on this system are UTF-8.
  const std::string file =
      platform::Utf8Text(platform::Utf8Path(pictureFolder) / platform::Utf8Path(Utf8FromGbk(name) + ".tbi"));
  if (!WriteFileSafely(file, data, nullptr)) return false;
  cell = name + std::string(kPictureReference);
  return true;
}

// Inner quotes are doubled: a"b becomes "a""b".
std::string QuotedAssistantValue(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 2);
  out += '"';
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

// A bare tab or line break would be read as the end of a cell or row.
bool NeedsAssistantQuotes(std::string_view value) {
  return value.find_first_of("\t\r\n\"") != std::string_view::npos;
}

void QuoteAssistantCells(AssistantRow& row) {
  for (const AssistantColumn& column : AssistantColumns()) {
    std::string& cell = row.Cell(column.number);
    if (column.quoted || NeedsAssistantQuotes(cell)) cell = QuotedAssistantValue(cell);
  }
}

void ConvertRowForAssistant(AssistantRow& row, const AssistantPlace& place, PageFetcher& fetcher,
                            const std::string& pictureFolder) {
  ConvertAssistantValues(row, place);
  // The result is ignored: a row without its picture is still finished.
  StoreItemPicture(row, fetcher, pictureFolder);
  QuoteAssistantCells(row);
}

// Adds no line end, unlike the header.
std::string AssistantCsvLine(const AssistantRow& row) {
  std::string line;
  for (int number = 1; number <= kAssistantColumnCount; ++number) {
    if (number > 1) line += '\t';
    line += row.Cell(number);
  }
  return line;
}

bool WriteUtf16File(const std::string& path, std::string_view gbkText, bool withMark, std::string* reason) {
  // Empty text counts as success and leaves the file untouched.
  if (gbkText.empty()) return true;
  std::string data;
  if (withMark) data = "\xFF\xFE";
  data += Utf16LeFromGbk(gbkText);

  // For path "a.csv" and error "a.csv: full", the cut at 5 + 2 leaves "full"; min keeps substr
  // from throwing on a shorter error.
  std::string error;
  if (WriteFileSafely(path, data, &error)) return true;
  // error is "path: reason"; the caller names the file itself.
  if (reason) *reason = error.substr(std::min(error.size(), path.size() + 2));
  return false;
}

}  // namespace quellix
