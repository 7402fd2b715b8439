// The template folders that ship with the program (data/template/1..3).

#include <gtest/gtest.h>

#include "ExportTestSupport.h"
#include "core/export/PageExport.h"
#include "core/text/Matcher.h"
#include "support/TestPaths.h"

namespace quellix {
namespace {

namespace fs = std::filesystem;
using testing::MakeRows;
using testing::ReadAll;

const std::string kDataDir = quellix::testing::SourceDir() + "/data/";

// Every local address ("style/...", "shili_files/...") that a page refers to.
std::vector<std::string> LocalReferences(const std::string& text) {
  std::vector<std::string> refs;
  // The last character class stops at a quote, "#" or "?", so src="style/1/a.js?v=2" gives
  // "style/1/a.js", a name that can be looked up on disk. Group 1 leaves the attribute name and
  // the quotes out.
  Matcher m("(?:href|src)=\"((?:style|shili_files)/[^\"#?]+)");
  m.SetSubject(text);
  // Repeated addresses are kept, so the size of the result counts references and not distinct
  // files.
  for (bool found = m.Match(); found; found = m.MatchNext()) refs.push_back(m.Group(1));
  return refs;
}

class TemplateFolderTest : public ::testing::TestWithParam<int> {};

TEST_P(TemplateFolderTest, TemplateGivesAFullPageWithEveryVariableFilled) {
  const int n = GetParam();
  const std::string templateText = ReadAll(PageTemplateFile(kDataDir, n));
  ASSERT_FALSE(templateText.empty());
  EXPECT_TRUE(IsValidGbk(templateText));

  std::vector<ItemRow> rows = MakeRows(15);
  for (ItemRow& row : rows) {
    // Filler differs from field to field, "opt" plus the field's index, so that a template using
    // an optional variable has a value to put in its place.
    for (ItemField f : OptionalFields()) row.cells[f] = "opt" + std::to_string(Index(f));
  }
  PageSettings settings = DefaultPageSettings();
  settings.pid = "mm_12_34_56";
  const std::vector<std::string> lines = BuildPageLines(templateText, n, rows, settings, Hosts());
  // This has to be an ASSERT, since the checks below index into lines up to the last item.
  ASSERT_EQ(lines.size(), 17u);  // head, 15 items, tail

  std::string page;
  for (const std::string& line : lines) page += line + "\r\n";
  EXPECT_EQ(page.find("$("), std::string::npos) << "a variable is left unfilled";
  EXPECT_NE(lines[0].find(settings.title), std::string::npos);
  EXPECT_NE(lines[0].find(settings.keywords), std::string::npos);
  EXPECT_NE(lines[0].find(settings.description), std::string::npos);
  EXPECT_NE(lines[0].find("charset=\"gbk\""), std::string::npos);
  EXPECT_NE(page.find(settings.pid), std::string::npos);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string& item = lines[i + 1];
    EXPECT_NE(item.find(rows[i].cells[ItemField::Title]), std::string::npos);
    EXPECT_NE(item.find(rows[i].cells[ItemField::PictureUrl]), std::string::npos);
    EXPECT_NE(item.find(rows[i].cells[ItemField::Price]), std::string::npos);
    EXPECT_NE(item.find(rows[i].cells[ItemField::PromotionLink]), std::string::npos);
  }
  // Template 1 marks its first item "_one" and its second "_two", and changes the rank class
  // between the third and the fourth item.
  if (n == 1) {
    EXPECT_NE(lines[1].find("_one"), std::string::npos);
    EXPECT_NE(lines[2].find("_two"), std::string::npos);
    EXPECT_NE(lines[3].find("li_Number1-3"), std::string::npos);
    EXPECT_NE(lines[4].find("li_Number4-10"), std::string::npos);
  }
  if (n == 2) {
    EXPECT_NE(lines[3].find("Number1-3"), std::string::npos);
    EXPECT_NE(lines[4].find("Number4-10"), std::string::npos);
  }
}

TEST_P(TemplateFolderTest, SamplePageAndStyleFolderAreComplete) {
  const int n = GetParam();
  const std::string folder = PageTemplateFolder(kDataDir, n) + "/";
  const std::string sample = ReadAll(PageSampleFile(kDataDir, n));
  ASSERT_FALSE(sample.empty());
  EXPECT_TRUE(IsValidGbk(sample));
  EXPECT_EQ(sample.find("$("), std::string::npos);
  ASSERT_TRUE(fs::is_directory(folder + "style"));

  const std::string templateText = ReadAll(folder + "template.temp");
  std::vector<std::string> refs = LocalReferences(templateText);
  EXPECT_FALSE(refs.empty());
  const std::vector<std::string> sampleRefs = LocalReferences(sample);
  // Repeats count on both sides, so the sample page must hold more references than the bare
  // template it illustrates.
  EXPECT_GT(sampleRefs.size(), refs.size());
  refs.insert(refs.end(), sampleRefs.begin(), sampleRefs.end());
  for (const std::string& ref : refs) EXPECT_TRUE(fs::is_regular_file(folder + ref)) << ref;

  // The style files have names of their own ("style/N/..."), so that pages of
  // different templates can share a folder.
  const std::string own = "style/" + std::to_string(n) + "/";
  for (const std::string& ref : refs) {
    // rfind with position 0 is a prefix test. For template 2, "style/2/a.css" passes and
    // "style/1/a.css" fails, while "shili_files/..." addresses are not held to this rule.
    if (ref.rfind("style/", 0) == 0) {
      EXPECT_EQ(ref.rfind(own, 0), 0u) << ref;
    }
  }
  // An entry directly under style/ with a name other than the template's number fails, because it
  // could collide once folders are merged.
  for (const auto& entry : fs::directory_iterator(folder + "style")) {
    EXPECT_EQ(entry.path().filename().string(), std::to_string(n));
  }

  // Pictures that the style sheet refers to, relative to it.
  Matcher urls("url\\(([^)\"']+)\\)");
  urls.SetSubject(ReadAll(folder + own + "style.css"));
  for (bool found = urls.Match(); found; found = urls.MatchNext()) {
    // Addresses in a style sheet are relative to the sheet itself: url(img/a.png) in template 2 is
    // looked up as style/2/img/a.png inside the template folder.
    EXPECT_TRUE(fs::is_regular_file(folder + own + urls.Group(1))) << urls.Group(1);
  }
}

INSTANTIATE_TEST_SUITE_P(Shipped, TemplateFolderTest, ::testing::Values(1, 2, 3));

}  // namespace
}  // namespace quellix
