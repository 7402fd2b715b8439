#include "core/export/SnippetExport.h"

#include <gtest/gtest.h>

#include "ExportTestSupport.h"
#include "core/export/FormatStore.h"
#include "core/export/SubstituteFields.h"

namespace quellix {
namespace {

using testing::MakeRow;
using testing::MakeRows;
using testing::ReadAll;
using testing::ScratchDirTest;

class SnippetExportTest : public ScratchDirTest {};

TEST(SelectTickedRowsTest, TicksOnlyAndTheLimit) {
  const std::vector<ItemRow> rows = MakeRows(6);
  const std::vector<std::size_t> ticked = {0, 2, 3, 5};  // rows 1 and 4 are not ticked
  TickedSelection selection = SelectTickedRows(ticked, 40);
  EXPECT_EQ(selection.positions, ticked);
  EXPECT_FALSE(selection.overLimit);

  selection = SelectTickedRows(ticked, 4);
  EXPECT_EQ(selection.positions.size(), 4u);
  EXPECT_FALSE(selection.overLimit);
  selection = SelectTickedRows({}, 4);
  EXPECT_TRUE(selection.positions.empty());
  EXPECT_FALSE(selection.overLimit);
  selection = SelectTickedRows(ticked, 3);
  EXPECT_EQ(selection.positions, (std::vector<std::size_t>{0, 2, 3}));
  EXPECT_TRUE(selection.overLimit);
  EXPECT_EQ(RowsAt(rows, selection.positions).at(1).cells[ItemField::Title], rows[2].cells[ItemField::Title]);
}

TEST_F(SnippetExportTest, FortyRowsGiveFortyBlocksWithoutNotice) {
  const std::vector<ItemRow> rows = MakeRows(40);
  const ExportOutcome outcome = ExportSnippets(rows, Gbk("[$(商品标题)]"), PathOf("codes"), Hosts());
  ASSERT_TRUE(outcome.Ok()) << outcome.fileError;
  EXPECT_TRUE(outcome.notice.empty());
  EXPECT_EQ(outcome.message, Gbk("图文代码导出完毕"));
  ASSERT_EQ(outcome.files, std::vector<std::string>{PathOf("codes.htm")});

  std::string expected;
  for (const ItemRow& row : rows) expected += "[" + row.cells[ItemField::Title] + "]\r\n\r\n";
  EXPECT_EQ(ReadAll(PathOf("codes.htm")), expected);
}

TEST_F(SnippetExportTest, MoreThanFortyRowsGiveTheNoticeAndTheFirstForty) {
  const std::vector<ItemRow> rows = MakeRows(45);
  const ExportOutcome outcome = ExportSnippets(rows, Gbk("$(商品标题)"), PathOf("codes.html"), Hosts());
  ASSERT_TRUE(outcome.Ok());
  EXPECT_EQ(outcome.notice, Gbk("灰常遗憾,图文形式最多只能选择40个导出\r\n如果超过40个的话就会导出前40个"));
  const std::string text = ReadAll(PathOf("codes.html"));
  const std::vector<std::string> lines = testing::SplitCrLf(text);
  ASSERT_EQ(lines.size(), 81u);  // 40 blocks, 40 empty lines, and the empty rest after the last CR LF
  EXPECT_EQ(lines[0], rows[0].cells[ItemField::Title]);
  EXPECT_EQ(lines[78], rows[39].cells[ItemField::Title]);
  EXPECT_EQ(text.find(rows[40].cells[ItemField::Title]), std::string::npos);
}

TEST_F(SnippetExportTest, NoRowWritesNothing) {
  const ExportOutcome outcome = ExportSnippets({}, "x", PathOf("codes"), Hosts());
  EXPECT_EQ(outcome.status, ExportStatus::NothingToExport);
  EXPECT_EQ(outcome.message, Gbk("麻烦请选择要导出的商品,只要不超过40个就行了"));
  EXPECT_TRUE(FilesInDir().empty());
}

TEST_F(SnippetExportTest, MultiLineTemplateAndSnippetFallbacks) {
  Hosts hosts;
  hosts.Set(HostKind::Image, "img.test");
  ItemRow row = MakeRow(3);  // 30天售出, 掌柜信用 and 店铺推广 empty
  // The template mixes a bare LF with a CR LF; both must come out as CR LF, and the pair must not
  // be doubled.
  const std::string templateText = Gbk("<p>$(30天售出)</p>\n<img src=\"$(掌柜信用)\">\r\n<a href=\"$(店铺推广)\">");
  const ExportOutcome outcome = ExportSnippets(std::vector<ItemRow>{row, row}, templateText, PathOf("a.htm"), hosts);
  ASSERT_TRUE(outcome.Ok());
  const std::string block = "<p>" + row.cells[ItemField::PromotionCount] +
                            "</p>\r\n<img src=\"http://img.test/tps/i4/T1U1BVXjtDXXXXXXXX-16-19.png\">\r\n<a href=\"" +
                            row.cells[ItemField::ShopUrl] + "\">";
  EXPECT_EQ(ReadAll(PathOf("a.htm")), block + "\r\n\r\n" + block + "\r\n\r\n");
}

TEST_F(SnippetExportTest, DefaultCodeFilledForTheFile) {
  const std::vector<ItemRow> rows = MakeRows(2);
  const std::string& code = DefaultPictureTextCodes()[0].templateText;
  const ExportOutcome outcome = ExportSnippets(rows, code, PathOf("c"), Hosts());
  ASSERT_TRUE(outcome.Ok());
  const std::string text = ReadAll(PathOf("c.htm"));
  EXPECT_EQ(text, SubstituteFields(code, rows[0], SubstitutionMode::Snippet) + "\r\n\r\n" +
                      SubstituteFields(code, rows[1], SubstitutionMode::Snippet) + "\r\n\r\n");
  // The comparison above would also hold if both sides lost the picture, so its address is looked
  // for separately.
  EXPECT_NE(text.find(rows[1].cells[ItemField::PictureUrl] + "_sum.jpg"), std::string::npos);
}

// Only a dot after the last slash counts as an extension: the one in "/x.d/codes" belongs to the
// folder, so ".htm" is still added.
TEST(SnippetFileNameTest, HtmOnlyWithoutExtension) {
  EXPECT_EQ(SnippetFileName("/x/codes"), "/x/codes.htm");
  EXPECT_EQ(SnippetFileName("/x/codes.txt"), "/x/codes.txt");
  EXPECT_EQ(SnippetFileName("/x.d/codes"), "/x.d/codes.htm");
}

}  // namespace
}  // namespace quellix
