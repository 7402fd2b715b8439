/*
 * Appends CSV lines to the caller's string, cell by cell. Cell settles two things separately:
 * whether the text goes between quotes, and whether it needs an apostrophe so that it does not
 * open as a formula. The separator is written before a cell rather than after it, guarded by a
 * flag that EndLine clears, so a line never ends in a stray separator.
 */
#include "core/text/CsvWriter.h"

namespace quellix {
namespace {

// A whole decimal number, signed or not: "-5", "+2.5", ".5", "1e3".
bool IsNumber(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  // Digits before and after the point count together: "5." and ".5" pass, while "-" and "." stop
  // here.
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponentDigits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  return i == text.size();
}

bool NeedsQuotes(std::string_view text, char separator) {
  for (char c : text) {
    if (c == separator || c == '"' || c == '\r' || c == '\n') return true;
  }
  return false;
}

}  // namespace

bool IsCsvFormulaText(std::string_view cell) {
  if (cell.empty()) return false;
  const char c = cell.front();
  if (c != '=' && c != '+' && c != '-' && c != '@' && c != '\t' && c != '\r') return false;
  // "-5" stays as it is, but "-5+A1" gets the apostrophe: the scan stops at index 2 of 5.
  return !IsNumber(cell);
}

void CsvWriter::Cell(std::string_view text, CsvInnerQuote innerQuote) {
  if (lineStarted_) out_ += options_.separator;
  lineStarted_ = true;
  const bool quoted = options_.quoting == CsvQuoting::Always || NeedsQuotes(text, options_.separator);
  if (quoted) out_ += '"';
  // Comes after the opening quote, so the apostrophe is part of the cell's text: =A1 in quotes
  // becomes "'=A1".
  if (IsCsvFormulaText(text)) out_ += '\'';
  if (!quoted) {
    out_.append(text);
    return;
  }
  const std::string_view quote = innerQuote == CsvInnerQuote::Doubled ? "\"\"" : "'";
  std::size_t from = 0;
  for (std::size_t at = text.find('"'); at != std::string_view::npos; at = text.find('"', from)) {
    out_.append(text.substr(from, at - from));
    out_.append(quote);
    from = at + 1;
  }
  out_.append(text.substr(from));
  out_ += '"';
}

void CsvWriter::EndLine() {
  out_.append(options_.lineEnd);
  lineStarted_ = false;
}

}  // namespace quellix
