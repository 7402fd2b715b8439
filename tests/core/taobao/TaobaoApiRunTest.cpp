// The Taobao run filled from the open platform: the sample site's gateway
// answers taobao.tbk.item.info.upgrade.get.

#include <gtest/gtest.h>

#include "TaobaoTestSupport.h"
#include "core/fetch/HttpFetcher.h"
#include "core/settings/Hosts.h"
#include "core/taobao/TaobaoApiItems.h"
#include "core/taobao/TaobaoRun.h"
#include "core/text/Gbk.h"
#include "samplesite/SampleConvert.h"
#include "samplesite/SampleData.h"
#include "samplesite/SampleSite.h"

namespace quellix {
namespace {

class NoSink : public TaobaoRunSink {};

class TaobaoApiRunTest : public test::ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    ASSERT_TRUE(site_.Start(0));
    hosts_.SetAll(site_.HostPort());
    input_.basePath = PathOf("items");
    api::ApiCredentials credentials;
    credentials.gateway = "http://" + site_.HostPort() + "/router/rest";
    credentials.appKey = samplesite::kDemoAppKey;
    credentials.secret = samplesite::kDemoAppSecret;
    input_.api = credentials;
  }
  void TearDown() override {
    fetcherOwner_.reset();
    site_.Stop();
    ScratchDirTest::TearDown();
  }
  std::vector<std::string> Requests(const std::string& part) const {
    std::vector<std::string> found;
    for (const std::string& target : site_.RequestLog()) {
      if (target.find(part) != std::string::npos) found.push_back(target);
    }
    return found;
  }
  TaobaoRunResult Run() { return RunTaobaoCollection(input_, *fetcherOwner_, hosts_, control_, sink_); }

  samplesite::SampleSite site_;
  samplesite::Catalogue catalogue_{samplesite::SampleSiteOptions{}.seed, samplesite::SampleSiteOptions{}.items};
  Hosts hosts_;
  StopFlags control_;
  std::unique_ptr<HttpFetcher> fetcherOwner_ = std::make_unique<HttpFetcher>(control_);
  NoSink sink_;
  TaobaoRunInput input_;
};

TEST_F(TaobaoApiRunTest, RowsComeFromTheGatewayTwentyIdsACall) {
  const std::vector<samplesite::SampleItem>& items = catalogue_.Items();
  ASSERT_GE(items.size(), 25u);
  // 25 items in the list's three shapes, a line without an item and an id the platform does not know.
  for (std::size_t i = 0; i < 25; ++i) {
    const std::string id = std::to_string(items[i].id);
    input_.addresses.push_back(i % 3 == 0   ? "https://item.taobao.com/item.htm?id=" + id
                               : i % 3 == 1 ? Gbk("【淘宝】好物 https://a.m.taobao.com/i") + id + ".htm"
                                            : id);
  }
  input_.addresses.push_back(Gbk("没有商品的一行"));
  input_.addresses.push_back("https://item.taobao.com/item.htm?id=1");

  const TaobaoRunResult result = Run();
  ASSERT_EQ(result.rows.size(), 25u) << result.log.Text();
  EXPECT_EQ(result.linesWritten, 25);
  EXPECT_TRUE(Requests("/apitools/").empty());
  const std::vector<std::string> calls = Requests("method=taobao.tbk.item.info.upgrade.get");
  ASSERT_EQ(calls.size(), 2u);
  for (const auto& [call, ids] : {std::pair{calls[0], 20}, std::pair{calls[1], 6}}) {
    const std::size_t from = call.find("item_id=");
    ASSERT_NE(from, std::string::npos);
    const std::string value = call.substr(from, call.find('&', from) - from);
    int asked = 1;  // the commas come as %2C
    for (std::size_t at = value.find("%2C"); at != std::string::npos; at = value.find("%2C", at + 1)) ++asked;
    EXPECT_EQ(asked, ids) << value;
  }

  for (std::size_t i = 0; i < 25; ++i) {
    const samplesite::SampleItem& item = items[i];
    const AssistantRow& row = result.rows[i];
    EXPECT_EQ(row.Cell(kColTitle), "\"" + GbkFromUtf8(item.title) + "\"") << i;
    EXPECT_EQ(row.Cell(kColCategory), GbkFromUtf8(item.categoryName)) << i;
    EXPECT_EQ(row.Cell(kColPrice), item.Price()) << i;
    const std::string province = item.shop.province;
    EXPECT_EQ(row.Cell(kColProvince), "\"" + GbkFromUtf8(province) + "\"") << i;
    EXPECT_EQ(row.Cell(kColCity), "\"" + GbkFromUtf8(item.shop.city.empty() ? province : item.shop.city) + "\"") << i;
    EXPECT_NE(row.Cell(kColPicture).find(std::string(kPictureReference)), std::string::npos) << row.Cell(kColPicture);
    for (int column : {4, 10, 13, 25}) {
      EXPECT_TRUE(row.Cell(column).empty() || row.Cell(column) == "\"\"" || row.Cell(column) == "0")
          << i << " " << column << " " << row.Cell(column);
    }
  }

  // The two lines without rows, and the note naming the empty columns.
  const std::vector<RunLogEntry> entries = result.log.Entries();
  ASSERT_EQ(entries.size(), 2u) << result.log.Text();
  EXPECT_EQ(entries[0].item, 26);
  EXPECT_EQ(entries[0].failure, RunFailure::NoItemId);
  EXPECT_EQ(entries[1].item, 27);
  EXPECT_EQ(entries[1].failure, RunFailure::UnknownItem);
  const std::string text = result.log.Text();
  for (const char* caption : {"宝贝描述", "新旧程度", "宝贝数量", "宝贝属性"}) {
    EXPECT_NE(text.find(Gbk(caption)), std::string::npos) << caption;
  }
  for (const char* filled : {"宝贝名称", "宝贝价格", "新图片"}) {
    EXPECT_EQ(ColumnsWithoutApiValues().find(Gbk(filled)), std::string::npos) << filled;
  }
  EXPECT_FALSE(result.fileError);
  EXPECT_NE(test::ReadFile(result.csvPath).size(), 0u);
}

TEST_F(TaobaoApiRunTest, ARefusedCallNamesTheReasonForEachItem) {
  input_.api->secret = "not-the-secret";
  input_.addresses = {std::to_string(catalogue_.Items()[0].id), std::to_string(catalogue_.Items()[1].id)};
  const TaobaoRunResult result = Run();
  EXPECT_TRUE(result.rows.empty());
  EXPECT_EQ(Requests("method=taobao.tbk.item.info.upgrade.get").size(), 1u);
  const std::vector<RunLogEntry> entries = result.log.Entries();
  ASSERT_EQ(entries.size(), 2u);
  for (const RunLogEntry& e : entries) {
    EXPECT_EQ(e.failure, RunFailure::Failed);
    EXPECT_FALSE(e.detail.empty());
    EXPECT_EQ(e.detail.find("not-the-secret"), std::string::npos);
  }
}

// Short links and 口令 are resolved as the conversion resolves them; an
// off-site short link is not followed and is logged with the reason.
TEST_F(TaobaoApiRunTest, ShortLinksAndPasswordsGiveTheirItems) {
  const std::vector<samplesite::SampleItem>& items = catalogue_.Items();
  ASSERT_GE(items.size(), 3u);
  input_.pid = "mm_1_2_3";
  HttpFetcherOptions noRedirects;
  noRedirects.maxRedirects = 0;
  HttpFetcher links(control_, noRedirects);
  input_.shortLinks = [&links](const std::string& url) { return links.Fetch(url); };
  input_.addresses = {Gbk("【淘宝】https://m.tb.cn/h.") + samplesite::Base62(items[0].id) + Gbk(" 点击链接直接打开"),
                      "https://e.tb.cn/e." + samplesite::Base62(items[1].id),
                      GbkFromUtf8(samplesite::SamplePassword(items[2].id)), "https://m.tb.cn/h.away"};

  const TaobaoRunResult result = Run();
  ASSERT_EQ(result.rows.size(), 3u) << result.log.Text();
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(result.rows[i].Cell(kColTitle), "\"" + GbkFromUtf8(items[i].title) + "\"") << i;
  }
  EXPECT_EQ(Requests("/h.away").size(), 1u);
  EXPECT_TRUE(Requests("/landing").empty());
  const std::vector<RunLogEntry> entries = result.log.Entries();
  ASSERT_EQ(entries.size(), 1u) << result.log.Text();
  EXPECT_EQ(entries[0].item, 4);
  EXPECT_EQ(entries[0].failure, RunFailure::NoItemId);
  EXPECT_NE(entries[0].detail.find("www.example.com/landing"), std::string::npos) << entries[0].detail;
  EXPECT_NE(result.log.Text().find("www.example.com/landing"), std::string::npos);
}

}  // namespace
}  // namespace quellix
