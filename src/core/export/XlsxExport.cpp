// The XLSX workbook of the data export, written by libxlsxwriter. The
// library writes to a named file only: the workbook goes to a folder of its
// own under the system's temporary folder, created new for this export, and
// its bytes are copied to the export's stream.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "core/export/DataExport.h"

#ifdef QUELLIX_HAVE_XLSXWRITER
#include <xlsxwriter.h>
#endif

namespace quellix {

#ifdef QUELLIX_HAVE_XLSXWRITER

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxCellBytes = 32767;  // the longest text a cell holds
constexpr double kPixelsPerCharacter = 7.0;   // a list column's pixels to a sheet column's characters
constexpr double kNarrowestColumn = 8;
constexpr double kWidestColumn = 60;

// The fields whose cells may become hyperlinks. An address in some other field stays plain text,
// since WriteSheet asks this before it looks at the text.
bool IsLinkField(ItemField f) {
  switch (f) {
    case ItemField::PictureUrl:
    case ItemField::ItemUrl:
    case ItemField::ShopUrl:
    case ItemField::PromotionLink:
    case ItemField::ShopPromotionLink:
    case ItemField::CouponUrl:
      return true;
    default:
      return false;
  }
}

bool IsWebAddress(const std::string& text) {
  return text.starts_with("http://") || text.starts_with("https://");
}

// The text cut to the longest a cell holds, at a character boundary.
std::string CellText(const std::string& utf8) {
  if (utf8.size() <= kMaxCellBytes) return utf8;
  // The byte at `end` is the first one left out. While it is a continuation byte (10xxxxxx) the
  // cut would split a character, so it moves back to that character's lead byte: a three-byte
  // character starting at 32766 has a continuation byte at 32767, and the text ends up 32766 bytes
  // long.
  std::size_t end = kMaxCellBytes;
  while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
  return utf8.substr(0, end);
}

// A folder created new for one workbook, removed with what it holds.
class ScratchFolder {
 public:
  // Failure leaves path_ empty instead of throwing for a missing temporary folder or a failed
  // creation; the caller has to test Path() before using it.
  ScratchFolder() {
    std::random_device random;
    std::error_code ec;
    const fs::path parent = fs::temp_directory_path(ec);
    if (ec) return;
    for (int attempt = 0; attempt < 16 && path_.empty(); ++attempt) {
      const fs::path candidate = parent / ("quellix-xlsx-" + std::to_string(random()) + std::to_string(random()));
      // create_directory returns false, without an error, for a folder that exists already. Such a
      // name is passed over, because the destructor deletes the whole folder and must not touch
      // one that was not made here.
      if (fs::create_directory(candidate, ec) && !ec) path_ = candidate;
    }
  }
  ~ScratchFolder() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  // A copy would remove the folder while the other object still uses it.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

std::string SheetName(std::size_t number, std::size_t count) {
  return count > 1 ? "Sheet" + std::to_string(number) : std::string("Sheet1");
}

// Writes one part of the rows below a header row and stops with false at the first cell the
// library refuses. `firstRow` is the number, counted from 1 over the whole export, of the first
// row in `rows`. Cells go out strictly row by row, which the workbook's constant-memory mode
// requires.
bool WriteSheet(lxw_worksheet* sheet, std::span<const ItemRow> rows, std::size_t firstRow, DataCells& cells,
                const std::vector<ColumnHeader>& columns, lxw_format* header, const RowDone& rowDone) {
  const std::vector<ItemField>& fields = cells.Fields();
  for (std::size_t c = 0; c < fields.size(); ++c) {
    const auto column = static_cast<lxw_col_t>(c);
    const auto listColumn = static_cast<std::size_t>(ColumnOf(fields[c]));
    // The width comes from the given headers, or from the field's own default when they have no
    // entry for its column. At 7 pixels a character, 140 pixels give 20 characters; 35 give 5,
    // raised to 8; 700 give 100, lowered to 60.
    const int pixels = listColumn < columns.size() ? columns[listColumn].width : Field(fields[c]).width;
    const double width = std::clamp(pixels / kPixelsPerCharacter, kNarrowestColumn, kWidestColumn);
    worksheet_set_column(sheet, column, column, width, nullptr);
    if (worksheet_write_string(sheet, 0, column, DataHeader(columns, fields[c]).c_str(), header) != LXW_NO_ERROR)
      return false;
  }
  worksheet_freeze_panes(sheet, 1, 0);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // Sheet row 0 holds the headers, so item r goes to row r + 1.
    const auto sheetRow = static_cast<lxw_row_t>(r + 1);
    for (std::size_t c = 0; c < fields.size(); ++c) {
      const auto column = static_cast<lxw_col_t>(c);
      // The number passed on runs through all sheets: with firstRow 1001, the third row of this
      // sheet is 1003.
      const DataCell cell = cells.Read(rows[r], fields[c], firstRow + r);
      lxw_error error = LXW_NO_ERROR;
      switch (cell.type) {
        case DataCell::Type::Empty:
          break;
        case DataCell::Type::Number:
          error = worksheet_write_number(sheet, sheetRow, column, cell.number, nullptr);
          break;
        case DataCell::Type::Text: {
          const std::string text = CellText(cell.text);
          // Starting from an error sends every text that is not written as a link to the string
          // branch below.
          error = LXW_ERROR_PARAMETER_VALIDATION;
          if (IsLinkField(fields[c]) && IsWebAddress(text))
            error = worksheet_write_url(sheet, sheetRow, column, text.c_str(), nullptr);
          // A link the workbook cannot hold (too long, too many) stays as text.
          if (error != LXW_NO_ERROR) error = worksheet_write_string(sheet, sheetRow, column, text.c_str(), nullptr);
          break;
        }
      }
      if (error != LXW_NO_ERROR) return false;
    }
    if (rowDone) rowDone();
  }
  return true;
}

}  // namespace

bool XlsxAvailable() {
  return true;
}

bool WriteXlsxWorkbook(std::ostream& out, std::span<const ItemRow> rows, const std::vector<FilePart>& parts,
                       DataCells& cells, const std::vector<ColumnHeader>& columns, const RowDone& rowDone,
                       std::string* reason) {
  // Declared before the input stream further down, so it is destroyed after it: the workbook file
  // is closed by the time its folder is removed.
  const ScratchFolder folder;
  if (folder.Path().empty()) {
    if (reason) *reason = "no temporary folder for the workbook";
    return false;
  }
  const fs::path file = folder.Path() / "export.xlsx";
  {
    lxw_workbook_options options{};
    // In this mode the library keeps one row in memory and flushes it when a later row begins, so
    // a cell of an earlier row can no longer be written.
    options.constant_memory = LXW_TRUE;
    // The library's own temporary files go to the same folder and vanish with it.
    const std::string tmpdir = folder.Path().string();
    options.tmpdir = const_cast<char*>(tmpdir.c_str());
    lxw_workbook* book = workbook_new_opt(file.string().c_str(), &options);
    if (!book) {
      if (reason) *reason = "the workbook could not be created";
      return false;
    }
    lxw_format* header = workbook_add_format(book);
    format_set_bold(header);
    bool built = true;
    for (std::size_t j = 0; j < parts.size() && built; ++j) {
      lxw_worksheet* sheet = workbook_add_worksheet(book, SheetName(j + 1, parts.size()).c_str());
      // parts[j].first counts from 0 and row numbers from 1, hence the + 1.
      built = sheet && WriteSheet(sheet, rows.subspan(parts[j].first, parts[j].count), parts[j].first + 1, cells,
                                  columns, header, rowDone);
    }
    // Closing both writes the file and frees the book with its sheets and formats, so it is called
    // after a failed build too.
    const lxw_error closed = workbook_close(book);
    if (!built || closed != LXW_NO_ERROR) {
      if (reason) *reason = std::string("the workbook could not be written: ") + lxw_strerror(closed);
      return false;
    }
  }
  std::ifstream in(file, std::ios::binary);
  // Inserting a stream buffer that yields no characters sets failbit on `out`, so an empty file
  // counts as a failed copy, as does one that did not open.
  out << in.rdbuf();
  if (!in || !out) {
    if (reason) *reason = "the workbook could not be copied";
    return false;
  }
  return true;
}

#else

bool XlsxAvailable() {
  return false;
}

// Leaves the stream untouched and reports failure, so callers need no conditional code of their
// own.
bool WriteXlsxWorkbook(std::ostream&, std::span<const ItemRow>, const std::vector<FilePart>&, DataCells&,
                       const std::vector<ColumnHeader>&, const RowDone&, std::string* reason) {
  if (reason) *reason = "this build writes no XLSX workbooks";
  return false;
}

#endif

}  // namespace quellix
