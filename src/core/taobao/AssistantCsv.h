#pragma once

// The Taobao Assistant file: the values it expects, the item pictures and the
// UTF-16LE text. Cell texts are GBK; paths are native file-system paths.
//
// The file is the importer's own format, not a CSV for spreadsheets, and is
// not written by CsvWriter: its cells are separated by tabs, quoted in the
// row itself as part of the conversion (some columns always, the others when
// they hold a tab, a line break or a double quote), and the importer takes
// each value as it stands, so a "'" in front of a value would be imported
// with it.

#include <string>
#include <string_view>

#include "core/taobao/AssistantColumns.h"

namespace quellix {

class PageFetcher;

// The province and city typed for the run (GBK). When either holds text,
// they replace the collected location of every row.
struct AssistantPlace {
  std::string province;
  std::string city;
};

// The captions of columns 1 to 45 separated by tabs, with CR LF.
std::string AssistantCsvHeader();

// The conversion table applied to the row in place: columns 4, 5 and 6, 7,
// 12, 18, 19, 22, 31 and 43. Values outside a table stay as they are.
void ConvertAssistantValues(AssistantRow& row, const AssistantPlace& place);

// The picture name of a picture address: every "/", ":" and "." removed.
std::string PictureName(std::string_view address);

// Suffix of the picture download address.
inline constexpr std::string_view kPictureRendition = "_310x310.jpg";
// What follows the picture name in column 36 after a download.
inline constexpr std::string_view kPictureReference = ":0:0:|;";

// The picture step: fetches the address in column 36 followed by
// kPictureRendition and writes the body, byte for byte, to
// pictureFolder/PictureName(address).tbi (replacing a file of that name).
// Column 36 then holds the picture name followed by kPictureReference.
// A download that comes back empty or a file that cannot be written leaves
// column 36 as it was. Returns whether the picture was stored.
bool StoreItemPicture(AssistantRow& row, PageFetcher& fetcher, const std::string& pictureFolder);

// A value as the importer reads a quoted field: between double quotes, every
// double quote inside doubled.
std::string QuotedAssistantValue(std::string_view value);
// Whether a value must be quoted to stay one field: it holds a tab, a line
// break or a double quote.
bool NeedsAssistantQuotes(std::string_view value);

// Quotes (QuotedAssistantValue) the cells of the quoted columns
// (AssistantColumn::quoted) and every other cell that NeedsAssistantQuotes.
void QuoteAssistantCells(AssistantRow& row);

// The whole conversion of a row just filled: the table, the picture step and
// the quoting, in that order.
void ConvertRowForAssistant(AssistantRow& row, const AssistantPlace& place, PageFetcher& fetcher,
                            const std::string& pictureFolder);

// The 45 cells (already quoted) separated by tabs, without a line end.
std::string AssistantCsvLine(const AssistantRow& row);

// Writes GBK text as UTF-16 little-endian code units, after FF FE when
// withMark is set. Empty text writes nothing and succeeds. The file is
// written under a temporary name in the same folder and then renamed over
// path, so an existing file is either replaced whole or left as it was. A
// target that exists and is not a regular file (a device, a pipe) is written
// directly, never replaced.
// On failure returns false and sets *reason to the system's reason.
bool WriteUtf16File(const std::string& path, std::string_view gbkText, bool withMark, std::string* reason = nullptr);

}  // namespace quellix
