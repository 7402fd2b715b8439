// Collection runs through the history recorder, against the sample site:
// only new items, a stopped run continued from the page after the last one
// finished, and a history that is not there.

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "../collect/RunTestSupport.h"
#include "HistoryTestSupport.h"
#include "core/collect/CollectionRun.h"
#include "core/collect/Conditions.h"
#include "core/collect/SearchQuery.h"
#include "core/fetch/HttpFetcher.h"
#include "core/history/HistoryRecorder.h"
#include "core/text/ProfileFile.h"
#include "samplesite/SampleSite.h"

namespace quellix {
namespace {

namespace site = quellix::samplesite;
using test::HistoryFolder;
using test::RecordingSink;

class HistoryRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    site::SampleSiteOptions options;
    options.items = 200;
    sampleSite = std::make_unique<site::SampleSite>(options);
    ASSERT_TRUE(sampleSite->Start(0));
    hosts.SetAll(sampleSite->HostPort());
  }

  CollectionSetup RunSetup(int pages, int firstPage = 1) {
    Conditions conditions;
    conditions.pageSizeIndex = pages - 1;
    conditions.pid = "mm_31415926_0_0";
    const SearchQuery query = BuildSearchQuery(conditions);
    EXPECT_TRUE(query.ok());
    CollectionSetup setup = MakeCollectionSetup(conditions, query.query, ColumnsForChoices({}), hosts);
    setup.firstPage = firstPage;
    return setup;
  }

  // One run through a recorder into `sink`.
  RunOutcome Run(HistoryStore& store, RecordingSink& sink, const CollectionSetup& setup, RecorderOptions options) {
    control.ResetForRun();
    HistoryRecorder recorder(sink, store, control, options);
    const RunOutcome outcome = RunCollection(setup, fetcher, recorder, control);
    lastChanges = recorder.Changes();
    return outcome;
  }

  std::vector<std::string> SearchPages() const {
    std::vector<std::string> out;
    for (const std::string& target : sampleSite->RequestLog()) {
      if (target.rfind("/spreader/auction_list.htm", 0) == 0) out.push_back(target);
    }
    return out;
  }

  HistoryFolder folder;
  std::unique_ptr<site::SampleSite> sampleSite;
  Hosts hosts;
  StopFlags flags;
  // One request at a time: the stop test counts the rows handed over before
  // the stop, which with several in flight also holds the items already begun.
  static HttpFetcherOptions OneAtATime() {
    HttpFetcherOptions options;
    options.connections = 1;
    return options;
  }
  HttpFetcher fetcher{flags, OneAtATime()};
  RunControl control{flags};
  std::vector<ItemChange> lastChanges;
};

TEST_F(HistoryRunTest, OnlyNewPassesOnlyItemsTheHistoryDidNotKnow) {
  HistoryStore store(folder / "history.sqlite");
  ASSERT_TRUE(store.Available());
  {
    RecordingSink sink;
    EXPECT_EQ(Run(store, sink, RunSetup(2), {}), RunOutcome::Finished);
    ASSERT_EQ(sink.Rows().size(), 80u);
    ASSERT_EQ(lastChanges.size(), 80u);
    for (const ItemChange& change : lastChanges) EXPECT_TRUE(change.isNew);
  }
  EXPECT_EQ(store.Stats().items, 80);
  {
    // The same two pages again: nothing new, the run ends without data.
    RecordingSink sink;
    RecorderOptions onlyNew;
    onlyNew.onlyNew = true;
    EXPECT_EQ(Run(store, sink, RunSetup(2), onlyNew), RunOutcome::NoData);
    EXPECT_TRUE(sink.Rows().empty());
    EXPECT_EQ(sink.Events().back(), "no data");
    EXPECT_EQ(store.Stats().observations, 160);  // recorded all the same
  }
  {
    // Three pages: only the third is new.
    RecordingSink sink;
    RecorderOptions onlyNew;
    onlyNew.onlyNew = true;
    EXPECT_EQ(Run(store, sink, RunSetup(3), onlyNew), RunOutcome::Finished);
    const auto rows = sink.Rows();
    ASSERT_EQ(rows.size(), 40u);
    std::vector<std::string> ids;
    for (const ItemRow& row : rows) ids.push_back(ItemIdOf(row));
    const auto past = store.Lookup(ids);
    for (const PastItem& item : past) EXPECT_TRUE(item.known);
    EXPECT_EQ(store.Stats().items, 120);
  }
  EXPECT_EQ(store.LastUnfinishedRun(), std::nullopt);
}

TEST_F(HistoryRunTest, AStoppedRunIsContinuedFromTheNextPage) {
  HistoryStore store(folder / "history.sqlite");
  ProfileFile profile;
  profile.WriteString(kConditionSection, "m_pagesize", "3");
  profile.WriteString(kCollectionSection, "volume", "1");
  profile.WriteString("Other", "not_kept", "x");
  const RunConditions conditions = RunConditionsOf(profile);
  ASSERT_EQ(conditions.size(), 2u);
  {
    RecordingSink sink;
    sink.onRow = [this](int n) {
      if (n == 50) control.RequestStop();
    };
    RecorderOptions options;
    options.runId = store.BeginRun(conditions, 4, HistoryStore::NowSeconds());
    ASSERT_GT(options.runId, 0);
    Run(store, sink, RunSetup(4), options);
    EXPECT_EQ(sink.Rows().size(), 50u);
  }
  auto run = store.LastUnfinishedRun();
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->lastPage, 1);
  EXPECT_EQ(run->rows.size(), 40u);  // the rows of the page cut short come again with it
  EXPECT_EQ(store.Stats().observations, 50);

  ProfileFile restored;
  ApplyRunConditions(restored, run->conditions);
  EXPECT_EQ(restored.Find(kConditionSection, "m_pagesize"), "3");
  EXPECT_EQ(restored.Find(kCollectionSection, "volume"), "1");
  EXPECT_FALSE(restored.Find("Other", "not_kept").has_value());

  sampleSite->ClearRequestLog();
  RecordingSink sink;
  RecorderOptions options;
  options.carriedRows = run->rows;
  options.runId = run->id;
  options.firstPage = run->lastPage + 1;
  EXPECT_EQ(Run(store, sink, RunSetup(run->pages, options.firstPage), options), RunOutcome::Finished);
  const auto pages = SearchPages();
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_NE(pages[0].find("&toPage=2&"), std::string::npos);
  EXPECT_EQ(sink.Maximum(), 120);

  // The list holds pages 1 to 4 once each, in order.
  RecordingSink whole;
  control.ResetForRun();
  RunCollection(RunSetup(4), fetcher, whole, control);
  const auto continued = sink.Rows();
  const auto expected = whole.Rows();
  ASSERT_EQ(continued.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(continued[i].cells, expected[i].cells) << i;
  EXPECT_EQ(store.LastUnfinishedRun(), std::nullopt);
}

TEST_F(HistoryRunTest, WithoutAHistoryEveryRowPasses) {
  const std::string path = folder / "history.sqlite";
  test::SqlFile(path).Exec("PRAGMA user_version = 99");
  HistoryStore store(path);
  ASSERT_EQ(store.Fault(), HistoryFault::NewerVersion);
  RecordingSink sink;
  RecorderOptions onlyNew;
  onlyNew.onlyNew = true;
  EXPECT_EQ(Run(store, sink, RunSetup(1), onlyNew), RunOutcome::Finished);
  EXPECT_EQ(sink.Rows().size(), 40u);
}

}  // namespace
}  // namespace quellix
