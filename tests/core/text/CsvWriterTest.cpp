#include "core/text/CsvWriter.h"

#include <gtest/gtest.h>

namespace quellix {
namespace {

struct LineCase {
  const char* name;
  CsvOptions options;
  CsvInnerQuote innerQuote;
  std::vector<std::string> cells;
  std::string line;
};

TEST(CsvWriter, WritesLinesAsItsOptionsSay) {
  const CsvOptions always{',', CsvQuoting::Always, "\r\n"};
  const CsvOptions needed{',', CsvQuoting::WhenNeeded, "\r\n"};
  const CsvOptions semicolonLf{';', CsvQuoting::WhenNeeded, "\n"};
  const LineCase cases[] = {
      {"quoted always", always, CsvInnerQuote::Doubled, {"a", "", "b\"c"}, "\"a\",\"\",\"b\"\"c\"\r\n"},
      {"quotes to apostrophes", always, CsvInnerQuote::Apostrophe, {"b\"c\""}, "\"b'c'\"\r\n"},
      {"plain cells stay bare", needed, CsvInnerQuote::Doubled, {"a", "", "1.5"}, "a,,1.5\r\n"},
      {"separator, quote and line breaks quoted",
       needed,
       CsvInnerQuote::Doubled,
       {"a,b", "q\"", "x\ry", "x\ny"},
       "\"a,b\",\"q\"\"\",\"x\ry\",\"x\ny\"\r\n"},
      {"own separator and line end", semicolonLf, CsvInnerQuote::Doubled, {"a,b", "c;d"}, "a,b;\"c;d\"\n"},
      {"formula guarded, bare", needed, CsvInnerQuote::Doubled, {"=1+1", "@x", "+a", "-a"}, "'=1+1,'@x,'+a,'-a\r\n"},
      {"formula guarded, quoted",
       needed,
       CsvInnerQuote::Doubled,
       {"=HYPERLINK(\"http://x.example/\")", "\rx", "\tx"},
       "\"'=HYPERLINK(\"\"http://x.example/\"\")\",\"'\rx\",'\tx\r\n"},
      {"formula guarded inside the quotes", always, CsvInnerQuote::Doubled, {"=A1"}, "\"'=A1\"\r\n"},
      {"numbers are no formulas", needed, CsvInnerQuote::Doubled, {"-5", "+2.5", "-1e3"}, "-5,+2.5,-1e3\r\n"},
  };
  for (const LineCase& c : cases) {
    std::string out;
    CsvWriter csv(out, c.options);
    for (const std::string& cell : c.cells) csv.Cell(cell, c.innerQuote);
    csv.EndLine();
    EXPECT_EQ(out, c.line) << c.name;
  }
}

TEST(CsvWriter, EachLineStartsWithoutSeparator) {
  std::string out;
  CsvWriter csv(out);
  csv.Cell("a");
  csv.Cell("b");
  csv.EndLine();
  csv.Cell("c");
  csv.EndLine();
  EXPECT_EQ(out, "a,b\r\nc\r\n");
}

}  // namespace
}  // namespace quellix
