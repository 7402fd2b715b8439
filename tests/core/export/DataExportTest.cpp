/*
 * Exports sample rows as JSON, JSON lines, CSV and XLSX, then has Python read the files back and
 * compares what it finds with values spelled out by hand. RowsWithBadCells and ColumnsWithShopName
 * supply the input, ExpectedCells turns the same rows into typed values, and the fixture's
 * ExpectRows walks the sheets from ReadBack and hands each pair of cells to ExpectCell.
 * ExpectedCells repeats the row numbers and values of the sample rows, so a changed sample cell
 * needs its counterpart changed too. The tests before the fixture check number reading, UTF-8
 * repair, headers and format names without writing files.
 */
#include "core/export/DataExport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>

#include "ExportTestSupport.h"
#include "core/text/Gbk.h"
#include "core/text/MessageLanguage.h"

namespace quellix {
namespace {

using testing::MakeRow;
using testing::MakeRows;
using testing::ScratchDirTest;
using Json = nlohmann::json;

// ---------------------------------------------------------------- numbers

TEST(DataExportNumbers, CellsWithUnitsReadAsNumbers) {
  struct Case {
    std::string cell;  // UTF-8
    std::optional<double> number;
  };
  // 万 multiplies by ten thousand, so 12.3万 is 12.3 * 10000 = 123000, with or without 件 after it. A
  // comma between digits is skipped, but one in front makes the cell no number, as do a second
  // point, a unit such as 个 and a value too large for a double (1e400). An empty result is
  // distinct from zero: "0 件" must give 0.
  const Case cases[] = {
      {"568.00 元", 568},
      {"10.50 %", 10.5},
      {"1,234.50 元", 1234.5},
      {"12.3万", 123000},
      {"12.3万 件", 123000},
      {"-0.40 元", -0.4},
      {"117 件", 117},
      {"0 件", 0},
      {" 7 ", 7},
      {"99.5%", 99.5},
      {"--", std::nullopt},
      {"", std::nullopt},
      {"元", std::nullopt},
      {"abc 元", std::nullopt},
      {"1.2.3", std::nullopt},
      {",5", std::nullopt},
      {"1e400", std::nullopt},
      {"5 个", std::nullopt},
  };
  for (const Case& c : cases) {
    // The comparison is exact, without tolerance, and an empty optional equals only another empty
    // one.
    EXPECT_EQ(ReadNumberCell(Gbk(c.cell)), c.number) << c.cell;
  }
}

TEST(DataExportNumbers, NumberTextIsShortestAndReadsBack) {
  // A whole value carries no point or trailing zero, and 10.5 must not come out as 10.50.
  EXPECT_EQ(NumberText(568), "568");
  EXPECT_EQ(NumberText(10.5), "10.5");
  EXPECT_EQ(NumberText(-0.4), "-0.4");
  EXPECT_EQ(NumberText(1234.5), "1234.5");
}

// Each byte of a broken sequence is replaced on its own, not the sequence as a whole: the three
// bytes of the surrogate give three replacements and the two bytes of the cut character give two.
// Well-formed sequences of three and four bytes pass unchanged.
TEST(DataExportText, InvalidUtf8BecomesReplacementCharacters) {
  const std::string replacement = "\xEF\xBF\xBD";
  EXPECT_EQ(ValidUtf8("a\xED\xA0\x80z"), "a" + replacement + replacement + replacement + "z");  // lone surrogate
  EXPECT_EQ(ValidUtf8("\xC0\xAF"), replacement + replacement);                                  // overlong
  EXPECT_EQ(ValidUtf8("\xE4\xB8"), replacement + replacement);                                  // cut short
  EXPECT_EQ(ValidUtf8("\xE4\xB8\xAD\xF0\x9F\x98\x83"), "\xE4\xB8\xAD\xF0\x9F\x98\x83");         // kept
}

TEST(DataExportText, HeadersAreLabelsWithoutBlanks) {
  const std::vector<ColumnHeader> columns = StartColumns();
  for (ItemField f : DataFields(columns)) {
    const std::string header = DataHeader(columns, f);
    EXPECT_FALSE(header.empty()) << f;
    EXPECT_EQ(header.find(' '), std::string::npos) << f;
    EXPECT_EQ(header.find("(\xE2\x88\x9A)"), std::string::npos) << f;
  }
  // Capitals are accepted in "JSON8", yet plain "json" names no data format, so a caller has to
  // handle an empty result.
  EXPECT_EQ(DataFormatFromName("JSON8"), DataFormat::Json);
  EXPECT_EQ(DataFormatFromName("jsonl"), DataFormat::JsonLines);
  EXPECT_EQ(DataFormatFromName("csv8"), DataFormat::Csv);
  EXPECT_EQ(DataFormatFromName("xlsx"), DataFormat::Xlsx);
  EXPECT_EQ(DataFormatFromName("json"), std::nullopt);
}

// ---------------------------------------------------------------- reading back

// What a reader should find in a cell: nothing, a number or a UTF-8 text.
using Expected = std::variant<std::monostate, double, std::string>;

// The columns of the list with two optional fields on: 30-day sales and the
// shop name.
std::vector<ColumnHeader> ColumnsWithShopName() {
  std::vector<ColumnHeader> columns = StartColumns();
  // The sales cells of rows 1 to 4 stay empty, so this column shows that an empty number cell
  // reads back as null and not as 0.
  ApplyFieldBox(columns, Field(ItemField::SoldIn30Days).boxCaption, true);
  ApplyFieldBox(columns, Field(ItemField::ShopName).boxCaption, true);
  return columns;
}

// Rows 1-4 as MakeRow gives them with a shop name and no 30-day sales, row 5
// with every kind of bad cell.
std::vector<ItemRow> RowsWithBadCells() {
  std::vector<ItemRow> rows = MakeRows(5);
  for (ItemRow& row : rows) row.cells[ItemField::ShopName] = Gbk("小店");
  // ExpectedCells recognises this row by its index 4, so it has to stay the fifth.
  ItemRow& bad = rows[4];
  bad.cells[ItemField::Title] = "ctl\x01\x02\x1F tab\t end";
  bad.cells[ItemField::Price] = Gbk("1,234.50 元");
  // This is the one filled number cell that cannot be read as a number; the notice test counts on
  // exactly one.
  bad.cells[ItemField::Commission] = "--";
  bad.cells[ItemField::PromotionCount] = Gbk("12.3万");
  bad.cells[ItemField::CommissionPaid] = Gbk("-0.40 元");
  bad.cells[ItemField::SoldIn30Days] = Gbk("3 件");
  // Text that a spreadsheet would take for a formula. The CSV test expects an apostrophe in front
  // of it, the other formats the text as it is.
  bad.cells[ItemField::SellerNick] = "=HYPERLINK(\"http://x.example\")";
  // 1 << 20 is 1048576 bytes. Being ASCII, the text has the same length in GBK, in UTF-8 and in
  // JavaScript's count of characters.
  bad.cells[ItemField::ShopName] = std::string(1 << 20, 'A');  // a 1 MB cell
  return rows;
}

// The cells a reader should find for each row, field by field, written out
// by hand from the rows above.
std::vector<std::vector<Expected>> ExpectedCells(const std::vector<ItemRow>& rows, const std::vector<ItemField>& fields,
                                                 std::size_t longestText) {
  // The numbers below are not obtained through ReadNumberCell, so an error in that function cannot
  // hide by appearing on both sides of the comparison.
  std::vector<std::vector<Expected>> expected;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string id = std::to_string(i + 1);
    std::vector<Expected> line;
    for (ItemField f : fields) {
      const std::string& cell = rows[i].cells[f];
      // Only the number cells that RowsWithBadCells changed are answered here. The fifth row's
      // commission rate and its texts fall through to the switch like those of the other rows.
      if (i == 4) {
        if (f == ItemField::Price) {
          line.emplace_back(1234.5);
          continue;
        }
        if (f == ItemField::Commission) {
          line.emplace_back(std::monostate{});
          continue;
        }
        if (f == ItemField::PromotionCount) {
          line.emplace_back(123000.0);
          continue;
        }
        if (f == ItemField::CommissionPaid) {
          line.emplace_back(-0.4);
          continue;
        }
        if (f == ItemField::SoldIn30Days) {
          line.emplace_back(3.0);
          continue;
        }
      }
      switch (f) {
        case ItemField::Price:
          // Builds the same decimal text as MakeRow: row 2 has "2.50 元", so the number is 2.5.
          line.emplace_back(std::stod(id + ".50"));
          break;
        case ItemField::Commission:
          // Parsing "1.3" for row 3 gives the double nearest to that decimal, which adding 1 and
          // 0.3 need not do.
          line.emplace_back(std::stod("1." + id));
          break;
        case ItemField::CommissionRate:
          line.emplace_back(5.0);
          break;
        case ItemField::PromotionCount:
          line.emplace_back(std::stod(id));
          break;
        case ItemField::CommissionPaid:
          line.emplace_back(0.4);
          break;
        default:
          if (cell.empty()) {
            line.emplace_back(std::monostate{});
          } else {
            // The limit counts UTF-8 bytes and could split a Chinese character; the one sample
            // text long enough to be cut is pure ASCII. With npos the whole text is kept.
            line.emplace_back(Utf8FromGbk(cell).substr(0, longestText));
          }
      }
    }
    expected.push_back(std::move(line));
  }
  return expected;
}

// Returns only what the command writes to standard output. An empty result stands for failure,
// whether the command could not be started or ended with a non-zero status.
std::string RunAndRead(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[65536];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  // Partial output of a failed command is dropped, so callers need to test only for an empty
  // string.
  if (::pclose(pipe) != 0) output.clear();
  return output;
}

// The file read by Python's json, csv or zipfile and xml modules.
Json ReadBack(const std::string& file) {
  const std::string output =
      RunAndRead("python3 '" + quellix::testing::TestDataDir() + "/export/read_data_export.py' '" + file + "'");
  // The ASSERT macros return without a value and cannot be used in a function that returns one, so
  // the failure is recorded here and an object with no sheets is returned. Parsing the empty
  // output would throw instead.
  EXPECT_FALSE(output.empty()) << "Python could not read " << file;
  if (output.empty()) return Json::object({{"sheets", Json::array()}});
  return Json::parse(output);
}

// The type has to match as well as the value: a number written as the string "1.5" fails. The
// messages are cut to 80 bytes because one sample cell is 1 MB long. A failed ASSERT leaves only
// this function, so the caller goes on with the next cell.
void ExpectCell(const Json& actual, const Expected& expected, const std::string& where) {
  if (std::holds_alternative<std::monostate>(expected)) {
    EXPECT_TRUE(actual.is_null()) << where << ": " << actual.dump().substr(0, 80);
  } else if (const double* number = std::get_if<double>(&expected)) {
    ASSERT_TRUE(actual.is_number()) << where << ": " << actual.dump().substr(0, 80);
    EXPECT_DOUBLE_EQ(actual.get<double>(), *number) << where;
  } else {
    ASSERT_TRUE(actual.is_string()) << where << ": " << actual.dump().substr(0, 80);
    EXPECT_EQ(actual.get<std::string>(), std::get<std::string>(expected)) << where;
  }
}

class DataExportReadBack : public ScratchDirTest {
 protected:
  void SetUp() override {
    // The base class goes first because it sets up the scratch folder behind PathOf. A skip raised
    // in SetUp keeps the test body from running.
    ScratchDirTest::SetUp();
    if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  }

  // Compares every sheet's rows with the expected cells; the rows of the
  // sheets follow one another.
  void ExpectRows(const Json& sheets, const std::vector<std::vector<Expected>>& expected, const std::string& file) {
    // Counts rows across all sheets: with parts of 2, 2 and 1 rows, the only row of the third
    // sheet is compared with expected[4].
    std::size_t next = 0;
    for (const Json& sheet : sheets) {
      for (const Json& line : sheet["rows"]) {
        // Has to stop the loop before expected[next] is read past its end. Too few rows are caught
        // by the count after the loops.
        ASSERT_LT(next, expected.size()) << file << ": more rows than exported";
        ASSERT_EQ(line.size(), expected[next].size()) << file << " row " << next + 1;
        for (std::size_t c = 0; c < line.size(); ++c) {
          ExpectCell(line[c], expected[next][c],
                     file + " row " + std::to_string(next + 1) + " cell " + std::to_string(c + 1));
        }
        ++next;
      }
    }
    EXPECT_EQ(next, expected.size()) << file;
  }

  // Each test gets a new fixture object, so a test may change these rows without affecting the
  // others.
  std::vector<ItemRow> rows_ = RowsWithBadCells();
  std::vector<ColumnHeader> columns_ = ColumnsWithShopName();
  // Initialised from columns_, so it must be declared after it.
  std::vector<ItemField> fields_ = DataFields(columns_);
};

TEST_F(DataExportReadBack, JsonAndJsonLinesHoldEveryCellWithNumbersAsNumbers) {
  for (const DataFormat format : {DataFormat::Json, DataFormat::JsonLines}) {
    // Five rows in parts of two make three files. The part number goes before the extension, and
    // the format's own extension takes the place of the given .txt.
    const ExportOutcome outcome = ExportDataFiles(rows_, columns_, format, PathOf("items.txt"), 2);
    ASSERT_TRUE(outcome.Ok()) << outcome.fileError;
    const std::string extension = DataExtension(format);
    ASSERT_EQ(outcome.files, (std::vector<std::string>{PathOf("items1" + extension), PathOf("items2" + extension),
                                                       PathOf("items3" + extension)}));
    Json sheets = Json::array();
    for (const std::string& file : outcome.files) {
      Json read = ReadBack(file)["sheets"][0];
      std::vector<std::string> keys;
      for (ItemField f : fields_) keys.push_back(Field(f).key);
      // JSON objects carry the fields' export keys, while CSV and XLSX show the column labels. The
      // order counts too.
      EXPECT_EQ(read["header"].get<std::vector<std::string>>(), keys) << file;
      sheets.push_back(std::move(read));
    }
    ExpectRows(sheets, ExpectedCells(rows_, fields_, std::string::npos), extension);
  }
}

// The rows with bad cells, and text that is no GBK, read by the JavaScript
// engine's JSON.parse: every object with every key, the prices numbers or null.
TEST_F(DataExportReadBack, JavaScriptEngineParsesTheJson) {
  if (std::system("node --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
  rows_[3].cells[ItemField::Title] = "\xFF\xFE\x80 \x81";
  const ExportOutcome outcome = ExportDataFiles(rows_, columns_, DataFormat::Json, PathOf("items.json"), 1);
  ASSERT_TRUE(outcome.Ok()) << outcome.fileError;
  // The script is passed to the shell inside double quotes, so it may use only single quotes and
  // must avoid $, backticks and backslashes. With node -e, process.argv[1] is the first argument
  // after the script.
  const std::string script =
      "const items = JSON.parse(require('fs').readFileSync(process.argv[1], 'utf8'));"
      "const keys = Object.keys(items[0]).join(',');"
      "console.log(items.length + ' ' + items.every(i => Object.keys(i).join(',') === keys) + ' ' +"
      "  items.map(i => i.price).join('|') + ' ' + items[4].shop_name.length);";
  const std::string output = RunAndRead("node -e \"" + script + "\" '" + outcome.files[0] + "'");
  // JavaScript prints 1.50 as 1.5, and a null price would leave an empty place between the bars.
  // The last figure is the length of the 1 MB shop name.
  EXPECT_EQ(output, "5 true 1.5|2.5|3.5|4.5|1234.5 1048576\n");
}

TEST_F(DataExportReadBack, CsvHasABomLabelsAndBareNumbers) {
  // A last argument of 1 keeps all five rows in one file under the given name; it does not mean
  // parts of one row.
  const ExportOutcome outcome = ExportDataFiles(rows_, columns_, DataFormat::Csv, PathOf("items.csv"), 1);
  ASSERT_TRUE(outcome.Ok()) << outcome.fileError;
  ASSERT_EQ(outcome.files, std::vector<std::string>{PathOf("items.csv")});
  const Json read = ReadBack(outcome.files[0]);
  std::vector<std::string> labels;
  for (ItemField f : fields_) labels.push_back(DataHeader(columns_, f));
  EXPECT_EQ(read["sheets"][0]["header"].get<std::vector<std::string>>(), labels);
  EXPECT_EQ(labels.front(), "商品标题");
  auto expected = ExpectedCells(rows_, fields_, std::string::npos);
  // The formula guard: the text opens as text in a spreadsheet.
  const std::size_t nick =
      static_cast<std::size_t>(std::find(fields_.begin(), fields_.end(), ItemField::SellerNick) - fields_.begin());
  // Only the fifth row's seller begins with "=", so only this expected cell gets the apostrophe.
  expected[4][nick] = "'" + std::get<std::string>(expected[4][nick]);
  ExpectRows(read["sheets"], expected, "items.csv");
}

TEST_F(DataExportReadBack, XlsxHasASheetPerPartTypedCellsLinksAndAFrozenHeader) {
  if (!XlsxAvailable()) GTEST_SKIP() << "built without libxlsxwriter";
  // The part size that splits JSON into several files makes several sheets in a single workbook
  // here.
  const ExportOutcome outcome = ExportDataFiles(rows_, columns_, DataFormat::Xlsx, PathOf("items.xlsx"), 2);
  ASSERT_TRUE(outcome.Ok()) << outcome.fileError;
  ASSERT_EQ(outcome.files, std::vector<std::string>{PathOf("items.xlsx")});
  const Json read = ReadBack(outcome.files[0]);
  const Json& sheets = read["sheets"];
  ASSERT_EQ(sheets.size(), 3u);
  std::vector<std::string> labels;
  for (ItemField f : fields_) labels.push_back(DataHeader(columns_, f));
  for (const Json& sheet : sheets) {
    EXPECT_EQ(sheet["header"].get<std::vector<std::string>>(), labels);
    EXPECT_TRUE(sheet["frozen"].get<bool>()) << sheet["name"];
  }
  EXPECT_EQ(sheets[0]["rows"].size(), 2u);
  EXPECT_EQ(sheets[2]["rows"].size(), 1u);
  // A cell holds at most 32767 bytes.
  ExpectRows(sheets, ExpectedCells(rows_, fields_, 32767), "items.xlsx");
  // The item address (column I) is a link to itself.
  EXPECT_EQ(sheets[0]["links"]["I2"], "http://item.example/item.htm?id=1");
  // Row 1 of each sheet is its header, so I2 belongs to the first item of the sheet. Two sheets of
  // two rows come before this one, which makes it item 5.
  EXPECT_EQ(sheets[2]["links"]["I2"], "http://item.example/item.htm?id=5");
}

TEST_F(DataExportReadBack, TheNoticeNamesTheCellsThatHeldNoNumber) {
  const ExportOutcome outcome = ExportDataFiles(rows_, columns_, DataFormat::Json, PathOf("items.json"), 1);
  ASSERT_TRUE(outcome.Ok());
  EXPECT_NE(outcome.notice.find(Gbk("有 1 个单元格不是数字")), std::string::npos) << Utf8FromGbk(outcome.notice);
  EXPECT_NE(outcome.notice.find(Gbk("第 5 行“商品佣金”（--）")), std::string::npos) << Utf8FromGbk(outcome.notice);

  // These rows have no sales figure and no shop name, which shows that empty cells are not
  // reported as unreadable numbers.
  const ExportOutcome clean = ExportDataFiles(MakeRows(3), columns_, DataFormat::Json, PathOf("clean.json"), 1);
  ASSERT_TRUE(clean.Ok());
  EXPECT_EQ(clean.notice, "");

  // In English (quellix-cli under another locale) the column goes by its export key.
  SetMessageLanguage(MessageLanguage::English);
  const ExportOutcome english = ExportDataFiles(rows_, columns_, DataFormat::Json, PathOf("english.json"), 1);
  // The language outlives this test, so it is set back before the next ASSERT, which could leave
  // the function early and let later tests run in English.
  SetMessageLanguage(MessageLanguage::Chinese);
  ASSERT_TRUE(english.Ok());
  EXPECT_EQ(english.notice,
            "1 cells are not numbers and are left empty in the export: row 5 commission (--). Where you need these "
            "numbers, read them in the list.");
}

TEST_F(DataExportReadBack, InvalidTextStillGivesValidJson) {
  std::vector<ItemRow> rows = MakeRows(1);
  rows[0].cells[ItemField::Title] = "\xFF\xFE\x80 \x81";  // no GBK
  const ExportOutcome outcome = ExportDataFiles(rows, columns_, DataFormat::Json, PathOf("bad.json"), 1);
  ASSERT_TRUE(outcome.Ok());
  const Json read = ReadBack(outcome.files[0]);
  ASSERT_EQ(read["sheets"][0]["rows"].size(), 1u);
  // The first column is the title. Only its type is checked, since the point is that the file
  // parses and the cell remains a text.
  EXPECT_TRUE(read["sheets"][0]["rows"][0][0].is_string());
}

}  // namespace
}  // namespace quellix
