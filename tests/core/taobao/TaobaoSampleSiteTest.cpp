// The Taobao run against the sample site, through the real HTTP fetcher.

#include <gtest/gtest.h>

#include "TaobaoTestSupport.h"
#include "core/fetch/HttpFetcher.h"
#include "core/settings/Hosts.h"
#include "core/taobao/TaobaoItem.h"
#include "core/taobao/TaobaoRun.h"
#include "core/text/Gbk.h"
#include "samplesite/SampleData.h"
#include "samplesite/SamplePages.h"
#include "samplesite/SampleSite.h"

namespace quellix {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;

constexpr std::uint64_t kOutsideGbkItem = 520000000009;  // a title with Korean letters, a description in lines
constexpr std::uint64_t kQuotedItem = 520000000020;      // a title with a double quote and an ampersand

// Passes every fetch on; the first one finds the stop already pressed, as
// when the stop button is pressed while the run has just begun its first
// address.
class StopOnFirstFetch : public PageFetcher {
 public:
  StopOnFirstFetch(PageFetcher& inner, StopFlags& flags) : inner_(inner), flags_(flags) {}
  std::string FetchPage(const std::string& url) override {
    // The flag is set before the call goes on, so the real fetcher, which was built with the same
    // flags, sees the stop before it sends anything. Later fetches leave the flag alone.
    if (fetches_++ == 0) flags_.stopRequested = true;
    return inner_.FetchPage(url);
  }

 private:
  PageFetcher& inner_;
  StopFlags& flags_;
  int fetches_ = 0;
};

// For tests that judge a run by its result and its files; it takes over the base class's handling
// of every call.
class NoSink : public TaobaoRunSink {};

// Goes through GBK as the row texts do, so the bytes can be searched for directly in the written
// file. No mark is put in front.
std::string Utf16Of(const std::string& utf8) {
  return Utf16LeFromGbk(GbkFromUtf8(utf8));
}

class TaobaoSampleSiteTest : public test::ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    // If the site does not start, the assertion ends SetUp and the test body is not run. HostPort
    // is read after this, once the site is up.
    ASSERT_TRUE(site_.Start(0));
    hosts_.SetAll(site_.HostPort());
    input_.basePath = PathOf("items");
  }
  void TearDown() override {
    // Closing the fetcher's kept-alive connection first lets the site stop at once.
    fetcherOwner_.reset();
    site_.Stop();
    ScratchDirTest::TearDown();
  }
  std::string ItemAddress(std::uint64_t id) const {
    return "http://" + site_.HostPort() + "/item.htm?id=" + std::to_string(id) + "&spm=a1z10";
  }
  // Picks the item requests out of the site's log, so that picture requests do not disturb the
  // counts. The log holds targets that begin with the path, without the host.
  std::vector<std::string> ApiRequests() const {
    std::vector<std::string> found;
    for (const std::string& target : site_.RequestLog()) {
      if (target.starts_with("/apitools/")) found.push_back(target);
    }
    return found;
  }

  samplesite::SampleSite site_;
  Hosts hosts_;
  StopFlags control_;
  // The order of these members matters: the fetcher is built with control_, and fetcher_ refers to
  // the object owned here, so both must follow what they depend on. After TearDown resets the
  // owner, fetcher_ must not be used.
  std::unique_ptr<HttpFetcher> fetcherOwner_ = std::make_unique<HttpFetcher>(control_);
  HttpFetcher& fetcher_ = *fetcherOwner_;
  NoSink sink_;
  TaobaoRunInput input_;
};

TEST_F(TaobaoSampleSiteTest, ThreeAddressesOfWhichTheSecondHasNoItemNumber) {
  input_.addresses = {ItemAddress(kOutsideGbkItem), "http://" + site_.HostPort() + "/item.htm?spm=a1z10",
                      ItemAddress(kQuotedItem)};
  const TaobaoRunResult result = RunTaobaoCollection(input_, fetcher_, hosts_, control_, sink_);
  ASSERT_FALSE(result.fileError.has_value()) << result.fileError->reason;
  ASSERT_EQ(result.rows.size(), 2u);
  EXPECT_EQ(result.linesWritten, 2);

  // The requests reached the site exactly as built.
  const std::string apiUrl = ItemRequestUrl(site_.HostPort(), std::to_string(kOutsideGbkItem));
  // Two requests for three addresses: the one without an item number asks nothing, and the other
  // two are answered at the first try.
  ASSERT_EQ(ApiRequests().size(), 2u);
  // Cuts the scheme and host off the built address to match the form of the log.
  EXPECT_EQ(ApiRequests()[0], apiUrl.substr(apiUrl.find("/apitools/")));

  // Each line is built from its own item.
  const std::string firstTitle = samplesite::ApiTitle(samplesite::MakeItem(1, kOutsideGbkItem));
  const std::string secondTitle = samplesite::ApiTitle(samplesite::MakeItem(1, kQuotedItem));
  // Confirms that the sample items still have the characters this test is about.
  ASSERT_NE(firstTitle.find("한국"), std::string::npos);
  ASSERT_NE(secondTitle.find('"'), std::string::npos);
  EXPECT_EQ(Utf8FromGbk(result.rows[0].Cell(kColTitle)), "\"" + firstTitle + "\"");
  // The quotes inside the title doubled, as the importer reads a quoted field.
  std::string quoted;
  for (char c : secondTitle) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  EXPECT_EQ(Utf8FromGbk(result.rows[1].Cell(kColTitle)), "\"" + quoted + "\"");

  const std::string data = ReadFile(result.csvPath);
  const std::string header = "\xFF\xFE" + Utf16LeFromGbk(AssistantCsvHeader());
  ASSERT_TRUE(data.starts_with(header));
  // AssistantCsvLine gives no line end, so it is added here, while the header text already
  // includes one.
  const std::string firstLine = Utf16LeFromGbk(AssistantCsvLine(result.rows[0]) + "\r\n");
  const std::string secondLine = Utf16LeFromGbk(AssistantCsvLine(result.rows[1]) + "\r\n");
  // Compares the whole file, which also rules out extra bytes between or after the lines.
  EXPECT_EQ(data, header + firstLine + secondLine);
  // The title keeps its characters outside GBK; the description keeps its line breaks.
  EXPECT_NE(data.find(Utf16Of("\"" + firstTitle + "\"\t")), std::string::npos);
  // This description contains CR LF itself, so cutting this file at CR LF would not give one piece
  // per row.
  EXPECT_NE(Utf8FromGbk(result.rows[0].Cell(kColDescription)).find("\r\n"), std::string::npos);
}

// A line that is only an item id, and a share text around an item page,
// ask the tool page for their items; a line without one is logged.
TEST_F(TaobaoSampleSiteTest, IdLinesAndShareTextsAskForTheirItems) {
  input_.addresses = {std::to_string(kOutsideGbkItem), GbkFromUtf8("一条线报 无链接"),
                      GbkFromUtf8("【淘宝】 https://a.m.taobao.com/i" + std::to_string(kQuotedItem) +
                                  ".htm 「标题」 点击链接直接打开")};
  const TaobaoRunResult result = RunTaobaoCollection(input_, fetcher_, hosts_, control_, sink_);
  ASSERT_EQ(result.rows.size(), 2u);
  ASSERT_EQ(ApiRequests().size(), 2u);
  const std::string first = ItemRequestUrl(site_.HostPort(), std::to_string(kOutsideGbkItem));
  const std::string second = ItemRequestUrl(site_.HostPort(), std::to_string(kQuotedItem));
  EXPECT_EQ(ApiRequests()[0], first.substr(first.find("/apitools/")));
  EXPECT_EQ(ApiRequests()[1], second.substr(second.find("/apitools/")));
  EXPECT_EQ(Utf8FromGbk(result.rows[0].Cell(kColTitle)),
            "\"" + samplesite::ApiTitle(samplesite::MakeItem(1, kOutsideGbkItem)) + "\"");
}

TEST_F(TaobaoSampleSiteTest, AnUnknownItemGivesNoRowAndIsLogged) {
  input_.addresses = {ItemAddress(samplesite::kItemIdWithoutApiItem)};
  const TaobaoRunResult result = RunTaobaoCollection(input_, fetcher_, hosts_, control_, sink_);
  EXPECT_TRUE(result.rows.empty());
  // The answer for an unknown item is a proper page, so it is not asked for a second time.
  EXPECT_EQ(ApiRequests().size(), 1u);
  const std::vector<RunLogEntry> log = result.log.Entries();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].failure, RunFailure::UnknownItem);
  // The log keeps the address as it was entered, not the request built from it.
  EXPECT_EQ(log[0].address, ItemAddress(samplesite::kItemIdWithoutApiItem));
  EXPECT_EQ(ReadFile(result.csvPath), "\xFF\xFE" + Utf16LeFromGbk(AssistantCsvHeader()));
}

TEST_F(TaobaoSampleSiteTest, StopDuringTheFirstAddressGivesTheHeaderOnly) {
  input_.addresses = {ItemAddress(kOutsideGbkItem), ItemAddress(kQuotedItem)};
  StopOnFirstFetch stopping(fetcher_, control_);
  const TaobaoRunResult result = RunTaobaoCollection(input_, stopping, hosts_, control_, sink_);
  EXPECT_FALSE(result.AnyRowAdded());
  EXPECT_TRUE(result.stopped);
  // Nothing reached the site, not even the first item request.
  EXPECT_TRUE(site_.RequestLog().empty());
  EXPECT_EQ(ReadFile(result.csvPath), "\xFF\xFE" + Utf16LeFromGbk(AssistantCsvHeader()));
}

TEST_F(TaobaoSampleSiteTest, PicturesAreWrittenIntoTheFolder) {
  input_.addresses = {ItemAddress(kOutsideGbkItem), ItemAddress(kQuotedItem)};
  const TaobaoRunResult result = RunTaobaoCollection(input_, fetcher_, hosts_, control_, sink_);
  ASSERT_EQ(result.rows.size(), 2u);
  for (std::uint64_t id : {kOutsideGbkItem, kQuotedItem}) {
    const std::string address = "http://" + site_.HostPort() + samplesite::MakeItem(1, id).PicturePath();
    // The same name leads to the file in the folder and to the picture cell of the row, so both
    // are checked against it.
    const std::string name = PictureName(address);
    const fs::path file = dir_ / "items" / (name + ".tbi");
    ASSERT_TRUE(fs::exists(file)) << file;
    const std::string bytes = ReadFile(file);
    EXPECT_TRUE(bytes.starts_with("\xFF\xD8\xFF")) << "a JPEG file";
    // Fetches the picture once more after the run and compares every byte, which would reveal a
    // cut or converted file. This works because no stop is set.
    EXPECT_EQ(bytes, fetcher_.FetchPage(address + "_310x310.jpg"));
    const auto& rows = result.rows;
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const AssistantRow& row) {
      return row.Cell(kColPicture) == "\"" + name + ":0:0:|;\"";
    }));
  }
  // Exactly one file per item, with nothing else left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "items"), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace quellix
