// The hostile rows' picture-text snippets and one-page sites opened in a real
// browser (headless Chromium): no script of the rows may run. Script in the
// fixtures would put the word P+WNED into the page; the dumped page must not
// hold it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "ExportTestSupport.h"
#include "core/export/FormatStore.h"
#include "core/export/PageExport.h"
#include "core/export/SnippetExport.h"
#include "support/TestPaths.h"

namespace quellix {
namespace {

namespace fs = std::filesystem;
using testing::HostileRow;
using testing::HostileRowNames;
using testing::MakeRow;
using testing::ScratchDirTest;

// Holds the data folder of the source tree; the page export under test gets it as its first
// argument.
const std::string kShippedData = quellix::testing::SourceDir() + "/data/";
// Searched for as one unbroken word. A page must spell it in pieces, so that only a script that
// ran can have joined them in the dump.
const std::string kMarker = std::string("PW") + "NED";

// Wraps text as one single-quoted shell word. A quote inside closes the word, adds an escaped
// quote and opens it again, so it's becomes 'it'\''s'; blanks and dollar signs in a path need
// nothing more.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class BrowserRenderTest : public ScratchDirTest {
 protected:
  // The page's DOM after loading, as Chromium dumps it.
  std::string DumpDom(const std::string& file) {
    // The counter goes up before each launch, giving profile-1, profile-2 and so on, so no launch
    // in a test meets the state or the lock of an earlier one.
    const std::string profile = PathOf("profile-" + std::to_string(++runs_));
    fs::create_directories(profile);
    // The timeout ends a browser that hangs. The virtual time budget lets page timers of up to
    // three seconds fire before the dump without really waiting for them. Standard error is
    // dropped, so the pipe carries only the DOM.
    const std::string command =
        "timeout 120 chromium --headless --no-sandbox --disable-gpu "
        "--disable-background-networking --disable-component-update --no-first-run "
        "--disable-sync --user-data-dir=" +
        Quoted(profile) + " --virtual-time-budget=3000 --dump-dom " + Quoted("file://" + file) + " 2>/dev/null";
    std::string dom;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    // A pipe that cannot be opened gives the same empty text as a browser that printed nothing, so
    // callers have to check for an empty dump themselves.
    if (pipe == nullptr) return dom;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) dom.append(buffer, n);
    ::pclose(pipe);
    return dom;
  }

  int runs_ = 0;
};

bool ChromiumInstalled() {
  return std::system("command -v chromium > /dev/null") == 0;
}

TEST_F(BrowserRenderTest, ScriptOfAnOrdinaryPageRuns) {
  // The harness itself: a page whose script runs shows the marker.
  ASSERT_TRUE(ChromiumInstalled()) << "chromium is not installed (scripts/install-deps)";
  // The script's source holds only the two halves; the whole marker gets into the title, and so
  // into the dump, only when the script runs. Without this check a browser with scripts turned off
  // would pass all the hostile rows.
  testing::WriteAll(
      PathOf("control.html"),
      "<html><head><title>t</title></head><body><script>document.title='PW'+'NED'</script></body></html>");
  EXPECT_NE(DumpDom(PathOf("control.html")).find(kMarker), std::string::npos) << "the browser ran no script at all";
}

// The parameter is a position in HostileRowNames(), not a name.
class HostileRenderTest : public BrowserRenderTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(HostileRenderTest, NoScriptOfTheRowRuns) {
  ASSERT_TRUE(ChromiumInstalled()) << "chromium is not installed (scripts/install-deps)";
  const std::size_t i = GetParam();
  const std::string name = HostileRowNames().at(i);
  SCOPED_TRACE(name);
  const std::vector<ItemRow> rows = {HostileRow(name), MakeRow(2)};

  const std::vector<ExportFormat>& codes = DefaultPictureTextCodes();
  // The position also picks the template, so the fixtures spread over all of them: with three
  // codes, fixture 4 takes code 1. Page templates count from 1, hence the added one.
  const ExportOutcome snippet = ExportSnippets(rows, codes.at(i % codes.size()).templateText, PathOf("codes"), Hosts());
  ASSERT_TRUE(snippet.Ok()) << snippet.fileError;
  const int templateNumber = static_cast<int>(i % PageTemplates().size()) + 1;
  const ExportOutcome page =
      ExportSinglePage(kShippedData, templateNumber, rows, DefaultPageSettings(), PathOf("page"), Hosts());
  ASSERT_TRUE(page.Ok()) << page.fileError;

  for (const std::string& file : {snippet.files.at(0), page.files.at(0)}) {
    const std::string dom = DumpDom(file);
    // An empty dump holds no marker either and would pass the two checks below, so it has to stop
    // the test first.
    ASSERT_FALSE(dom.empty()) << file;
    EXPECT_EQ(dom.find(kMarker), std::string::npos) << file << "\n" << dom.substr(0, 2000);
    // Looks for the scheme in the whole DOM, as a link that runs script only on a click would
    // leave no marker.
    EXPECT_EQ(dom.find("javascript:"), std::string::npos) << file;
  }
}

// One test per fixture of tests/data/export/hostile, named after it.
INSTANTIATE_TEST_SUITE_P(Fixtures, HostileRenderTest, ::testing::Range<std::size_t>(0, HostileRowNames().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& testCase) {
                           std::string name = HostileRowNames().at(testCase.param);
                           // Test names may hold only letters, digits and underscores, while the
                           // fixture files use hyphens.
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace quellix
