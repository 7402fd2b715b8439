#pragma once

// The one writer of the program's CSV files: cells separated by a separator,
// lines ended by a line end, cells quoted always or only when they need it.
//
// Every cell that a spreadsheet program would read as a formula (it starts
// with "=", "+", "-", "@", a tab or a carriage return and is not a number)
// gets a "'" in front of its text, so that it opens as the text it is and
// runs nothing.

#include <string>
#include <string_view>

namespace quellix {

// Whether a CSV cell would open as a formula in a spreadsheet program: it
// starts with "=", "+", "-", "@", a tab or a carriage return and is not a
// number. Such a cell is written with a "'" in front of its text.
bool IsCsvFormulaText(std::string_view cell);

enum class CsvQuoting {
  Always,      // every cell between double quotes
  WhenNeeded,  // only a cell holding the separator, a double quote, CR or LF
};

// What becomes of a double quote inside a quoted cell.
enum class CsvInnerQuote {
  Doubled,     // "" as CSV readers expect
  Apostrophe,  // turned into a single quote
};

struct CsvOptions {
  char separator = ',';
  CsvQuoting quoting = CsvQuoting::WhenNeeded;
  std::string_view lineEnd = "\r\n";
};

// Appends to a string: Cell for each cell of a line, then EndLine.
class CsvWriter {
 public:
  explicit CsvWriter(std::string& out, CsvOptions options = {}) : out_(out), options_(options) {}

  void Cell(std::string_view text, CsvInnerQuote innerQuote = CsvInnerQuote::Doubled);
  void EndLine();

 private:
  std::string& out_;
  CsvOptions options_;
  bool lineStarted_ = false;
};

}  // namespace quellix
