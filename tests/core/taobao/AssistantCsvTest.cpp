/*
 * Checks the way of an item row into a text file: values are translated, the picture is fetched
 * and its cell rewritten, text cells are quoted, the cells are joined by tabs and the text is
 * written as UTF-16. ConvertRowForAssistant runs the steps up to the quoting in one call; the
 * tests of the single steps see their results before the next one changes them. Cells hold GBK and
 * columns count from 1, so Chinese values are converted from and to UTF-8 around each check.
 */
#include "core/taobao/AssistantCsv.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "TaobaoTestSupport.h"
#include "core/taobao/ItemXml.h"
#include "core/text/Gbk.h"

namespace quellix {
namespace {

namespace fs = std::filesystem;
using test::FakeFetcher;
using test::ReadFile;
using test::ScratchDirTest;

// Columns missing from the map keep the empty value of a fresh row.
AssistantRow RowFrom(const std::map<int, std::string>& cellsUtf8) {
  AssistantRow row;
  for (const auto& [number, text] : cellsUtf8) row.Cell(number) = GbkFromUtf8(text);
  return row;
}

TEST(AssistantCsvHeader, CaptionsSeparatedByTabs) {
  const std::string header = AssistantCsvHeader();
  // 45 captions need 44 tabs, because CR LF follows the last one.
  EXPECT_EQ(std::count(header.begin(), header.end(), '\t'), 44);
  EXPECT_EQ(Utf8FromGbk(header.substr(0, header.find('\t', header.find('\t') + 1))), "宝贝名称\t宝贝类目");
  EXPECT_TRUE(header.ends_with(Gbk("\t宝贝编号\t数字ID\r\n")));
  std::string expected;
  for (const auto& column : AssistantColumns()) expected += column.caption + (column.number < 45 ? "\t" : "\r\n");
  EXPECT_EQ(header, expected);
}

TEST(ConvertRowForAssistant, TheWorkedExample) {
  AssistantRow row = RowFrom({{4, "second"}, {7, "fixed"}, {12, "seller"}, {18, "true"}, {19, "false"}, {22, ""}});
  FakeFetcher fetcher;
  ConvertRowForAssistant(row, {}, fetcher, "/nonexistent");
  EXPECT_EQ(row.Cell(4), "1");
  // Translation has to come before quoting: the table matches the bare word fixed, and would let a
  // value already in quotes through unchanged.
  EXPECT_EQ(row.Cell(7), "\"b\"");
  EXPECT_EQ(row.Cell(12), "2");
  EXPECT_EQ(row.Cell(18), "1");
  EXPECT_EQ(row.Cell(19), "0");
  EXPECT_EQ(row.Cell(22), "0");
}

TEST(ConvertRowForAssistant, ThePlaceIsQuoted) {
  FakeFetcher fetcher;
  AssistantRow collected = RowFrom({{5, "江苏"}, {6, "南京"}});
  ConvertRowForAssistant(collected, {}, fetcher, "/nonexistent");
  EXPECT_EQ(Utf8FromGbk(collected.Cell(5)), "\"江苏\"");
  EXPECT_EQ(Utf8FromGbk(collected.Cell(6)), "\"南京\"");

  AssistantRow typed = RowFrom({{5, "江苏"}, {6, "南京"}});
  ConvertRowForAssistant(typed, {Gbk("浙江"), ""}, fetcher, "/nonexistent");
  EXPECT_EQ(Utf8FromGbk(typed.Cell(5)), "\"浙江\"");
  EXPECT_EQ(typed.Cell(6), "\"\"");
}

TEST(ConvertAssistantValues, Tables) {
  struct Case {
    int column;
    std::string from;
    std::string to;
  };
  // Columns 4, 7, 12 and 43 match exactly and keep a value they do not know, such as New or "fixed
  // " with its blank. Columns 18 and 31 give 1 for true alone, so TRUE, 1 and an empty cell become
  // 0. Columns 2 and 36 are not translated.
  const Case cases[] = {
      {4, "new", "0"},      {4, "second", "1"},  {4, "unused", "2"},      {4, "New", "New"},      {4, "", ""},
      {7, "auction", "a"},  {7, "fixed", "b"},   {7, "fixed ", "fixed "}, {12, "buyer", "1"},     {12, "seller", "2"},
      {12, "both", "both"}, {18, "true", "1"},   {18, "TRUE", "0"},       {18, "1", "0"},         {19, "true", "1"},
      {22, "x", "0"},       {31, "true", "1"},   {31, "", "0"},           {43, "time_card", "1"}, {43, "fee_card", "2"},
      {43, "card", "card"}, {2, "true", "true"}, {36, "new", "new"},
  };
  for (const Case& c : cases) {
    AssistantRow row;
    row.Cell(c.column) = c.from;
    ConvertAssistantValues(row, {});
    EXPECT_EQ(row.Cell(c.column), c.to) << "column " << c.column << " value " << c.from;
  }
}

TEST(ConvertAssistantValues, ProvinceAndCity) {
  struct Case {
    std::string province, city, expectedProvince, expectedCity;
  };
  // One filled part is enough to replace both cells, so 宁波 without a province also clears 江苏. The
  // collected place stays only when both parts are empty.
  const Case cases[] = {
      {"浙江", "", "浙江", ""},
      {"", "", "江苏", "南京"},
      {"", "宁波", "", "宁波"},
      {"上海", "上海", "上海", "上海"},
  };
  for (const Case& c : cases) {
    AssistantRow row = RowFrom({{5, "江苏"}, {6, "南京"}});
    ConvertAssistantValues(row, {GbkFromUtf8(c.province), GbkFromUtf8(c.city)});
    EXPECT_EQ(Utf8FromGbk(row.Cell(5)), c.expectedProvince) << c.province << "/" << c.city;
    EXPECT_EQ(Utf8FromGbk(row.Cell(6)), c.expectedCity) << c.province << "/" << c.city;
  }
}

TEST(QuoteAssistantCells, TextColumnsBetweenQuotesWithInnerQuotesDoubled) {
  AssistantRow row =
      RowFrom({{1, "a \"quoted\" title"}, {2, "123"}, {25, "line one\r\nline two\tend"}, {8, "1\t2"}, {10, "\"5\""}});
  QuoteAssistantCells(row);
  EXPECT_EQ(row.Cell(1), "\"a \"\"quoted\"\" title\"");
  EXPECT_EQ(row.Cell(2), "123");
  // An unquoted column is quoted when its value would not stay one field.
  EXPECT_EQ(row.Cell(8), "\"1\t2\"");
  // The two quotes of the value become four and the outer pair makes six, three on each side of
  // the 5.
  EXPECT_EQ(row.Cell(10), "\"\"\"5\"\"\"");
  EXPECT_EQ(row.Cell(25), "\"line one\r\nline two\tend\"");
  // A quoted column gets its quotes even when empty. These fourteen and columns 1 and 25 are the
  // sixteen that the column table marks as quoted.
  for (int number : {5, 6, 7, 23, 27, 32, 36, 37, 38, 39, 40, 41, 42, 44}) {
    EXPECT_EQ(row.Cell(number), "\"\"") << "column " << number;
  }
  for (int number : {3, 4, 16, 30, 43, 45}) EXPECT_EQ(row.Cell(number), "") << "column " << number;
}

TEST(PictureName, WithoutSlashesColonsAndDots) {
  EXPECT_EQ(PictureName("http://img01.taobaocdn.com/bao/uploaded/i1/T1abc.jpg"),
            "httpimg01taobaocdncombaouploadedi1T1abcjpg");
  // Only the forward slash is removed; a backslash stays in the name.
  EXPECT_EQ(PictureName("a.b:c/d\\e"), "abcd\\e");
  EXPECT_EQ(PictureName(""), "");
}

// The stored name comes from the plain address; the size suffix _310x310.jpg is added for the
// download only.
class PictureStepTest : public ScratchDirTest {
 protected:
  const std::string address_ = "http://img.example.com/bao/uploaded/i1/T1abc.jpg";
  const std::string name_ = "httpimgexamplecombaouploadedi1T1abcjpg";
  FakeFetcher fetcher_;
};

TEST_F(PictureStepTest, DownloadedPictureIsStoredAndReferenced) {
  // The length is passed because the bytes contain zeros, where a plain literal would end. CR LF
  // and 1A would show any text conversion on the way to the disk.
  const std::string bytes("\xFF\xD8\xFF\xE0\0\0JFIF\0\r\n\x1A", 14);
  fetcher_.pages[address_ + "_310x310.jpg"] = bytes;
  fs::create_directories(dir_ / "pics");
  std::ofstream(dir_ / "pics" / (name_ + ".tbi")) << "an older picture of that name";

  AssistantRow row;
  row.Cell(36) = address_;
  ConvertRowForAssistant(row, {}, fetcher_, PathOf("pics"));
  EXPECT_EQ(fetcher_.requests, std::vector<std::string>{address_ + "_310x310.jpg"});
  EXPECT_EQ(ReadFile(dir_ / "pics" / (name_ + ".tbi")), bytes);
  EXPECT_EQ(row.Cell(36), "\"" + name_ + ":0:0:|;\"");
}

TEST_F(PictureStepTest, FailedDownloadKeepsTheAddress) {
  fs::create_directories(dir_ / "pics");
  AssistantRow row;
  row.Cell(36) = address_;
  ConvertRowForAssistant(row, {}, fetcher_, PathOf("pics"));
  // Quoting still runs after a failed download, so the address is kept but stands between quotes.
  EXPECT_EQ(row.Cell(36), "\"" + address_ + "\"");
  EXPECT_TRUE(fs::is_empty(dir_ / "pics"));
}

TEST_F(PictureStepTest, PictureThatCannotBeSavedKeepsTheAddress) {
  fetcher_.pages[address_ + "_310x310.jpg"] = "picture";
  AssistantRow row;
  row.Cell(36) = address_;
  // Called directly, the picture step leaves the address unquoted. It does not create a missing
  // folder either.
  EXPECT_FALSE(StoreItemPicture(row, fetcher_, PathOf("no-such-folder")));
  EXPECT_EQ(row.Cell(36), address_);
  EXPECT_FALSE(fs::exists(dir_ / "no-such-folder"));
}

TEST(AssistantCsvLine, CellsSeparatedByTabs) {
  AssistantRow row;
  for (int number = 1; number <= kAssistantColumnCount; ++number) row.Cell(number) = std::to_string(number);
  // A line break inside the quotes belongs to the cell, so joining must pass it through.
  row.Cell(25) = "\"first\r\nsecond\"";
  const std::string line = AssistantCsvLine(row);
  EXPECT_TRUE(line.starts_with("1\t2\t3\t"));
  EXPECT_TRUE(line.ends_with("\t44\t45"));
  EXPECT_NE(line.find("\t24\t\"first\r\nsecond\"\t26\t"), std::string::npos);
  EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 44);
  EXPECT_EQ(AssistantCsvLine(AssistantRow{}), std::string(44, '\t'));
}

class WriteUtf16FileTest : public ScratchDirTest {};

TEST_F(WriteUtf16FileTest, MarkThenUtf16LittleEndianWithCrLf) {
  const std::string path = PathOf("out.csv");
  ASSERT_TRUE(WriteUtf16File(path, AssistantCsvHeader() + GbkFromUtf8("\"😀\"\r\n"), true));
  const std::string data = ReadFile(path);
  EXPECT_EQ(data.substr(0, 10), std::string("\xFF\xFE\x9D\x5B\x1D\x8D\x0D\x54\xF0\x79", 10));  // FF FE 宝贝名称
  // The emoji needs a surrogate pair, D83D DE00, stored low byte first as 3D D8 00 DE; with the
  // quotes and CR LF that makes 12 bytes.
  EXPECT_TRUE(data.ends_with(std::string("\"\0\x3D\xD8\x00\xDE\"\0\r\0\n\0", 12)));            // "😀" CR LF
  EXPECT_EQ(data.size() % 2, 0u);
  EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(WriteUtf16FileTest, WithoutMarkAndReplacingAnOldFile) {
  const std::string path = PathOf("out.csv");
  // The old text is longer than the 8 bytes that follow, so a file overwritten without being cut
  // would keep a visible tail.
  std::ofstream(path) << "a much longer old file that must disappear entirely";
  ASSERT_TRUE(WriteUtf16File(path, "ab\r\n", false));
  EXPECT_EQ(ReadFile(path), std::string("a\0b\0\r\0\n\0", 8));
}

TEST_F(WriteUtf16FileTest, EmptyTextWritesNothing) {
  const std::string path = PathOf("out.csv");
  // Empty text counts as success even though no file appears, not even one holding just the mark.
  EXPECT_TRUE(WriteUtf16File(path, "", true));
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(WriteUtf16FileTest, FailureGivesTheReason) {
  std::string reason;
  EXPECT_FALSE(WriteUtf16File(PathOf("missing/out.csv"), "text", true, &reason));
  EXPECT_FALSE(reason.empty());
  // A folder at the target path makes the write fail; it must survive, and no .tmp file may stay
  // beside it.
  fs::create_directories(dir_ / "a-folder");
  reason.clear();
  EXPECT_FALSE(WriteUtf16File(PathOf("a-folder"), "text", true, &reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_TRUE(fs::is_directory(dir_ / "a-folder"));
  EXPECT_FALSE(fs::exists(PathOf("a-folder.tmp")));
}

}  // namespace
}  // namespace quellix
