/*
 * Checks how one HTML page is built from a template and item rows, and how it is written to disk
 * with the template's style folder. BuildPageLines turns template text into lines without touching
 * files, so its tests compare those lines directly. ExportSinglePage is tested through the file
 * system: a data folder is made in a scratch folder, a page is exported from it, then the
 * outcome's status and texts and the files left behind are checked. The remaining tests cover the
 * notices, the size limit read from the config and the fixed template list. Page texts are GBK, so
 * Chinese literals pass through Gbk.
 */
#include "core/export/PageExport.h"
#include "core/text/ProfileFile.h"

#include <gtest/gtest.h>

#include "ExportTestSupport.h"
#include "core/text/Gbk.h"
#include "core/text/MessageLanguage.h"
#include "support/TestPaths.h"

namespace quellix {
namespace {

namespace fs = std::filesystem;
using testing::MakeRow;
using testing::MakeRows;
using testing::ReadAll;
using testing::ScratchDirTest;
using testing::SplitCrLf;

const std::string kFixtures = quellix::testing::TestDataDir() + "/export/";

PageSettings Settings() {
  PageSettings settings;
  settings.title = Gbk("标题");
  settings.keywords = "k1,k2";
  settings.description = Gbk("描述");
  settings.pid = "mm_11_22_33";
  return settings;
}

// The item line that the fixture's item block gives for row n with the given classes.
std::string ItemLine(const ItemRow& row, std::size_t n, const std::string& itemClass, const std::string& liClass,
                     const std::string& rank) {
  const std::string shop =
      row.cells[ItemField::ShopName].empty() ? Gbk("淘宝网[品牌产品排行榜]") : row.cells[ItemField::ShopName];
  // $(PID) is expected here unreplaced: item blocks get the number and the row's fields, while the
  // PID goes into the head and tail. liClass and rank are separate because template 1 changes the
  // one and keeps the other, while template 2 changes both.
  return "\r\n<li class=\"item_" + itemClass + " li_Number" + liClass + "\" data-rank=\"Number" + rank + "\">\r\n<b>" +
         std::to_string(n) + "</b> " + row.cells[ItemField::Title] + " " + shop + " $(PID)\r\n</li>";
}

class PageExportTest : public ScratchDirTest {
 protected:
  // A data folder holding the rewrite fixture as templates 1 to 3, with the
  // fixture's style folder in template 1.
  std::string MakeDataDir() {
    const fs::path data = dir_ / "data";
    for (int n = 1; n <= 3; ++n) {
      fs::create_directories(data / "template" / std::to_string(n));
      fs::copy_file(kFixtures + "rewrite.temp", data / "template" / std::to_string(n) / "template.temp");
    }
    // Without recursive the css and img subfolders would be left out. Templates 2 and 3 get no
    // style folder, which other tests rely on.
    fs::copy(kFixtures + "style", data / "template" / "1" / "style", fs::copy_options::recursive);
    // Callers append paths such as "template/1/template.temp" to the result as plain text, so it
    // has to end in a slash.
    return data.string() + "/";
  }

  std::string templateText_ = ReadAll(kFixtures + "rewrite.temp");
};

// Template 1 alternates item_one and item_two by row number and switches li_Number to 4-10 after
// the third row, but leaves data-rank alone. Row 4 is both even and past the third, so it gives
// item_two, li_Number4-10 and data-rank Number1-3.
TEST_F(PageExportTest, TemplateOneRewritesEvenRowsAndRowsAfterTheThird) {
  const std::vector<ItemRow> rows = MakeRows(5);
  const std::vector<std::string> lines = BuildPageLines(templateText_, 1, rows, Settings(), Hosts());
  // One head, five items and one tail make 7. ASSERT is needed because the lines are indexed
  // below, which would read past the end of a shorter vector.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "<html><head><title>" + Gbk("标题") +
                          "</title><meta name=\"keywords\" content=\"k1,k2\"><meta name=\"description\" content=\"" +
                          Gbk("描述") + "\"></head><body data-pid=\"mm_11_22_33\">");
  EXPECT_EQ(lines[1], ItemLine(rows[0], 1, "one", "1-3", "1-3"));
  EXPECT_EQ(lines[2], ItemLine(rows[1], 2, "two", "1-3", "1-3"));
  EXPECT_EQ(lines[3], ItemLine(rows[2], 3, "one", "1-3", "1-3"));
  EXPECT_EQ(lines[4], ItemLine(rows[3], 4, "two", "4-10", "1-3"));
  EXPECT_EQ(lines[5], ItemLine(rows[4], 5, "one", "4-10", "1-3"));
  // The tail gets the PID only.
  EXPECT_EQ(lines[6], "<footer>mm_11_22_33 " + Gbk("$(网页标题)") + "</footer></body></html>");
}

// Here the item class stays item_one on even rows too, and the li class and data-rank move
// together: rows 1 to 3 give 1-3, rows 4 and 5 give 4-10.
TEST_F(PageExportTest, TemplateTwoRewritesNumberClassesOnly) {
  const std::vector<ItemRow> rows = MakeRows(5);
  const std::vector<std::string> lines = BuildPageLines(templateText_, 2, rows, Settings(), Hosts());
  ASSERT_EQ(lines.size(), 7u);
  for (std::size_t n = 1; n <= 5; ++n) {
    const std::string classes = n > 3 ? "4-10" : "1-3";
    EXPECT_EQ(lines[n], ItemLine(rows[n - 1], n, "one", classes, classes)) << n;
  }
}

// Rows 4 and 5 are the telling ones: template 2 would give them 4-10 in both places, while
// template 3 leaves 1-3 as the block has it.
TEST_F(PageExportTest, TemplateThreeChangesOnlyNumberAndFields) {
  const std::vector<ItemRow> rows = MakeRows(5);
  const std::vector<std::string> lines = BuildPageLines(templateText_, 3, rows, Settings(), Hosts());
  ASSERT_EQ(lines.size(), 7u);
  for (std::size_t n = 1; n <= 5; ++n) EXPECT_EQ(lines[n], ItemLine(rows[n - 1], n, "one", "1-3", "1-3")) << n;
}

TEST_F(PageExportTest, ShopNameFallbackAndFilledShopName) {
  std::vector<ItemRow> rows = MakeRows(2);
  rows[1].cells[ItemField::ShopName] = Gbk("旗舰店");
  const std::vector<std::string> lines = BuildPageLines(templateText_, 3, rows, Settings(), Hosts());
  EXPECT_NE(lines[1].find(Gbk("淘宝网[品牌产品排行榜]")), std::string::npos);
  EXPECT_NE(lines[2].find(Gbk("旗舰店")), std::string::npos);
}

// Blocks take their part by position: the first is the head, the second the item, the third the
// tail. Text outside them, such as the x and y below, is dropped, and a missing block just leaves
// out its lines.
TEST_F(PageExportTest, PartialTemplates) {
  const std::vector<ItemRow> rows = MakeRows(2);
  const PageSettings settings = Settings();
  // Head only: the page is the head alone.
  EXPECT_EQ(BuildPageLines("x tmp_sta{<h1>$(PID)</h1>}tmp_end y", 3, rows, settings, Hosts()),
            std::vector<std::string>{"<h1>mm_11_22_33</h1>"});
  // Head and item: no tail line.
  const auto lines =
      BuildPageLines(Gbk("tmp_sta{H}tmp_end tmp_sta{<i>$(序号)</i>}tmp_end"), 3, rows, settings, Hosts());
  EXPECT_EQ(lines, (std::vector<std::string>{"H", "<i>1</i>", "<i>2</i>"}));
  // The block pattern is case-sensitive and a block ends at the first "}tmp_end".
  EXPECT_TRUE(BuildPageLines("TMP_STA{H}tmp_end tmp_sta{no end", 3, rows, settings, Hosts()).empty());
  EXPECT_EQ(BuildPageLines("tmp_sta{a}tmp_end}tmp_end", 3, rows, settings, Hosts()), std::vector<std::string>{"a"});
  // No rows: head and tail.
  EXPECT_EQ(BuildPageLines("tmp_sta{H}tmp_end tmp_sta{I}tmp_end tmp_sta{T}tmp_end", 3, {}, settings, Hosts()),
            (std::vector<std::string>{"H", "T"}));
}

TEST_F(PageExportTest, PageHtmGivesPageHtmlWithStyleBeside) {
  const std::string data = MakeDataDir();
  const fs::path out = dir_ / "out";
  // The target already has a style folder with an older page.css and a file the template does not
  // hold, to show that the copy merges into it.
  fs::create_directories(out / "style" / "css");
  testing::WriteAll((out / "style" / "css" / "page.css").string(), "old");
  testing::WriteAll((out / "style" / "keep.txt").string(), "mine");

  const std::vector<ItemRow> rows = MakeRows(3);
  const ExportOutcome outcome = ExportSinglePage(data, 1, rows, Settings(), (out / "page.htm").string(), Hosts());
  ASSERT_TRUE(outcome.Ok()) << outcome.fileError;
  EXPECT_EQ(outcome.message, Gbk("对于你所要保存的HTML单页，鄙软件表示已经完成了。"));
  EXPECT_TRUE(outcome.notice.empty());
  EXPECT_EQ(outcome.files, std::vector<std::string>{(out / "page.html").string()});
  EXPECT_FALSE(fs::exists(out / "page.htm"));

  const std::string page = ReadAll((out / "page.html").string());
  const std::vector<std::string> lines = BuildPageLines(templateText_, 1, rows, Settings(), Hosts());
  std::string expected;
  for (const std::string& line : lines) expected += line + "\r\n";
  EXPECT_EQ(page, expected);
  // The text compared above comes from BuildPageLines itself, so an error there would show on both
  // sides. These two searches look at the written page directly.
  EXPECT_EQ(page.find("fourth block"), std::string::npos);
  EXPECT_EQ(page.find("between the blocks"), std::string::npos);

  // The style folder is copied with all its contents, replacing files.
  EXPECT_EQ(ReadAll((out / "style" / "css" / "page.css").string()), ReadAll(kFixtures + "style/css/page.css"));
  EXPECT_EQ(ReadAll((out / "style" / "img" / "dot.gif").string()), "GIF89a");
  EXPECT_EQ(ReadAll((out / "style" / "keep.txt").string()), "mine");
}

// A style folder with links in it: a link to a file outside, links that
// would loop, and the style folder itself a link. Nothing outside is copied,
// nothing loops, and every link left out is named.
TEST_F(PageExportTest, LinksInTheStyleFolderAreLeftOutAndNamed) {
  const std::string data = MakeDataDir();
  const fs::path style = fs::path(data) / "template" / "1" / "style";
  testing::WriteAll((dir_ / "id_rsa").string(), "PRIVATE KEY");
  fs::create_symlink(dir_ / "id_rsa", style / "id_rsa");
  // Each link points to ".", the style folder itself. A copy that followed them would find x, y
  // and z again inside each one, so paths such as x/y/z/x would grow without end.
  for (const char* loop : {"x", "y", "z"}) fs::create_directory_symlink(".", style / loop);
  const fs::path out = dir_ / "out";
  fs::create_directories(out);

  const ExportOutcome outcome = ExportSinglePage(data, 1, MakeRows(2), Settings(), (out / "p").string(), Hosts());
  ASSERT_TRUE(outcome.Ok()) << outcome.fileError;
  EXPECT_TRUE(fs::exists(out / "p.html"));
  EXPECT_EQ(ReadAll((out / "style" / "img" / "dot.gif").string()), "GIF89a");
  for (const char* left : {"id_rsa", "x", "y", "z"}) {
    // symlink_status looks at the entry itself rather than at what it points to, so a copied link
    // counts as present even when its target is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(out / "style" / left))) << left;
    EXPECT_NE(outcome.notice.find("style/" + std::string(left)), std::string::npos) << left;
  }
  EXPECT_NE(outcome.notice.find(Gbk("没有复制")), std::string::npos);

  // The style folder itself a link to a folder outside: not copied at all.
  const fs::path secrets = dir_ / "secrets";
  fs::create_directories(secrets);
  testing::WriteAll((secrets / "id_rsa").string(), "PRIVATE KEY");
  const fs::path linkedStyle = fs::path(data) / "template" / "2" / "style";
  fs::create_directory_symlink(secrets, linkedStyle);
  const fs::path out2 = dir_ / "out2";
  fs::create_directories(out2);
  const ExportOutcome linked = ExportSinglePage(data, 2, MakeRows(1), Settings(), (out2 / "p").string(), Hosts());
  ASSERT_TRUE(linked.Ok());
  EXPECT_FALSE(fs::exists(out2 / "style"));
  EXPECT_NE(linked.notice.find(Gbk("没有复制：style。")), std::string::npos);
}

// A style folder over the size limit is not copied; the page is written and
// the notice says how to go on.
TEST_F(PageExportTest, AStyleFolderOverTheLimitIsNotCopied) {
  const std::string data = MakeDataDir();
  const fs::path style = fs::path(data) / "template" / "1" / "style";
  // One byte over 1 MB, 1048577 against a limit of 1048576, so this file alone passes the limit
  // whatever the rest of the folder holds.
  testing::WriteAll((style / "big.bin").string(), std::string(1024 * 1024 + 1, 'x'));
  PageSettings small = Settings();
  small.styleLimitBytes = std::uintmax_t{1024} * 1024;
  const ExportOutcome outcome = ExportSinglePage(data, 1, MakeRows(1), small, PathOf("p"), Hosts());
  ASSERT_TRUE(outcome.Ok());
  EXPECT_TRUE(fs::exists(PathOf("p.html")));
  EXPECT_FALSE(fs::exists(PathOf("style")));
  EXPECT_NE(outcome.notice.find(Gbk("超过 1 MB")), std::string::npos);
  EXPECT_NE(outcome.notice.find("StyleLimitMB"), std::string::npos);

  // The default limit takes it.
  const ExportOutcome usual = ExportSinglePage(data, 1, MakeRows(1), Settings(), PathOf("q"), Hosts());
  ASSERT_TRUE(usual.Ok());
  EXPECT_TRUE(usual.notice.empty());
  EXPECT_EQ(fs::file_size(PathOf("style/big.bin")), 1024u * 1024 + 1);
}

// quellix-cli under a locale that is not Chinese gets the style notices in
// English; the desktop program keeps the Chinese.
TEST(PageStyleMessagesTest, InBothLanguages) {
  EXPECT_EQ(PageStyleLinksMessage({"a.css", "b.png"}),
            Gbk("模板的样式文件夹里有链接，没有复制：a.css、b.png。网页要用这些文件时，请把文件本身（而不是链接）"
                "放进模板的 style 文件夹。"));
  // The language is one setting for the whole process. Both English texts are fetched first and
  // Chinese is set back before they are checked, so later tests find the language they expect.
  SetMessageLanguage(MessageLanguage::English);
  const std::string links = PageStyleLinksMessage({"a.css", "b.png"});
  const std::string large = PageStyleTooLargeMessage(std::uintmax_t{5} * 1024 * 1024);
  SetMessageLanguage(MessageLanguage::Chinese);
  EXPECT_EQ(links,
            "The template's style folder holds links, which are not copied: a.css, b.png. Where the page needs these "
            "files, put the files themselves (not links) into the template's style folder.");
  EXPECT_EQ(large,
            "The template's style folder is larger than 5 MB and is not copied. Delete the files it does not need, "
            "or raise the limit with StyleLimitMB in section [SinglePage] of config.ini.");
}

TEST(PageSettingsTest, StyleLimitFromConfig) {
  struct Case {
    const char* text;
    std::uintmax_t megabytes;
  };
  // A missing entry, 0 and text that is no number all fall back to 50 MB, so 0 does not mean no
  // limit. 5 gives 5242880 bytes.
  for (const Case& c :
       {Case{"", 50}, Case{"[SinglePage]\r\nStyleLimitMB=5\r\n", 5}, Case{"[SinglePage]\r\nStyleLimitMB=0\r\n", 50},
        Case{"[SinglePage]\r\nStyleLimitMB=x\r\n", 50}}) {
    ProfileFile profile;
    profile.Parse(c.text);
    EXPECT_EQ(LoadStyleLimitBytes(profile), c.megabytes * 1024 * 1024) << c.text;
  }
  EXPECT_EQ(PageSettings{}.styleLimitBytes, 50u * 1024 * 1024);
}

TEST_F(PageExportTest, TemplateWithoutStyleFolderStillWritesThePage) {
  const std::string data = MakeDataDir();
  const ExportOutcome outcome = ExportSinglePage(data, 2, MakeRows(1), Settings(), PathOf("p"), Hosts());
  ASSERT_TRUE(outcome.Ok());
  EXPECT_TRUE(fs::exists(PathOf("p.html")));
  EXPECT_FALSE(fs::exists(PathOf("style")));
}

TEST_F(PageExportTest, SixteenRowsGiveTheNoticeAndFifteenItems) {
  const std::string data = MakeDataDir();
  const std::vector<ItemRow> rows = MakeRows(16);
  const ExportOutcome outcome = ExportSinglePage(data, 3, rows, Settings(), PathOf("p.html"), Hosts());
  ASSERT_TRUE(outcome.Ok());
  // Too many rows still count as success: the page is written with the first 15 and only the
  // notice tells of the rest.
  EXPECT_EQ(outcome.notice, Gbk("单页HTML最多只能容纳15条商品,超出的部分将不被保存。"));
  const std::string page = ReadAll(PathOf("p.html"));
  EXPECT_NE(page.find("<b>15</b> " + rows[14].cells[ItemField::Title]), std::string::npos);
  EXPECT_EQ(page.find("<b>16</b>"), std::string::npos);

  const ExportOutcome fifteen = ExportSinglePage(data, 3, std::span(rows).first(15), Settings(), PathOf("q"), Hosts());
  ASSERT_TRUE(fifteen.Ok());
  EXPECT_TRUE(fifteen.notice.empty());
  EXPECT_EQ(ReadAll(PathOf("q.html")), page);
}

TEST_F(PageExportTest, TemplateWithoutBlocksFailsAndWritesNothing) {
  const std::string data = MakeDataDir();
  // A block needs "{" right after tmp_sta, so this text has none. Template 1 still has its style
  // folder, so the empty output folder below shows that a failed export leaves no style copy
  // either.
  testing::WriteAll(data + "template/1/template.temp", "<html>tmp_sta no brace}tmp_end</html>\r\n");
  const fs::path out = dir_ / "out";
  fs::create_directories(out);
  const ExportOutcome outcome = ExportSinglePage(data, 1, MakeRows(2), Settings(), (out / "p.html").string(), Hosts());
  EXPECT_EQ(outcome.status, ExportStatus::NoBlocks);
  EXPECT_EQ(outcome.message, Gbk("你所要保存的HTML单页，软件表示压力太大使得保存失败。"));
  EXPECT_TRUE(fs::is_empty(out));  // no page, no copied style folder
}

TEST_F(PageExportTest, MissingTemplateFileAndNoRows) {
  const std::string data = MakeDataDir();
  const ExportOutcome missing = ExportSinglePage(data, 4, MakeRows(1), Settings(), PathOf("p"), Hosts());
  EXPECT_EQ(missing.status, ExportStatus::TemplateMissing);
  EXPECT_EQ(missing.message, Gbk("模板文件不存在，请到官网下载吧"));

  // Template 1 exists, so only the empty row list can stop this export.
  const ExportOutcome none = ExportSinglePage(data, 1, {}, Settings(), PathOf("p"), Hosts());
  EXPECT_EQ(none.status, ExportStatus::NothingToExport);
  EXPECT_EQ(none.message, Gbk("请选择要弄成单页的商品,15条之内,超出部分会被无视……"));
  EXPECT_FALSE(fs::exists(PathOf("p.html")));
}

TEST_F(PageExportTest, UnwritablePageIsReported) {
  const std::string data = MakeDataDir();
  // The folder "missing" is not made beforehand. The error names page.html, so it reports the name
  // after .htm was replaced, followed by the system's reason. A file error fills fileError and
  // leaves message empty.
  const ExportOutcome outcome = ExportSinglePage(data, 3, MakeRows(1), Settings(), PathOf("missing/page.htm"), Hosts());
  EXPECT_EQ(outcome.status, ExportStatus::FileError);
  EXPECT_EQ(outcome.fileError, PathOf("missing/page.html") + ": No such file or directory");
  EXPECT_TRUE(outcome.message.empty());
}

TEST(PageTemplatesTest, FixedListAndPaths) {
  const std::vector<PageTemplate>& templates = PageTemplates();
  ASSERT_EQ(templates.size(), 3u);
  EXPECT_EQ(templates[0].caption, Gbk("1.服装服饰"));
  EXPECT_EQ(templates[1].typeName, Gbk("美容护肤"));
  // Captions are a digit, a dot and the type name. In GBK each Chinese character takes two bytes,
  // so substr(2, 8) skips "3." and takes four characters.
  EXPECT_EQ(templates[2].typeName, templates[2].caption.substr(2, 8));
  EXPECT_EQ(PageTemplateFile("/opt/q/", 2), "/opt/q/template/2/template.temp");
  EXPECT_EQ(PageSampleFile("/opt/q/", 3), "/opt/q/template/3/shili.html");
  EXPECT_EQ(PageFileName("/a/page.htm"), "/a/page.html");
  EXPECT_EQ(PageFileName("/a/page"), "/a/page.html");
  EXPECT_EQ(DefaultPageSettings().title, Gbk("淘宝网特卖频道 - 每日低价商品抢购中！"));
  EXPECT_TRUE(DefaultPageSettings().pid.empty());
}

}  // namespace
}  // namespace quellix
