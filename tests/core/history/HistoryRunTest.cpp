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
#include "core/text/Gbk.h"
#include "core/text/ProfileFile.h"
#include "samplesite/SampleSite.h"

namespace quellix {
namespace {

namespace site = quellix::samplesite;
using test::HistoryFolder;
using test::RecordingSink;

// A sample site started anew for each test, and a fetcher and a run control built on the same
// StopFlags, so that a stop asked for in a sink's callback reaches the run in progress. The flags
// must stay declared before the fetcher and the control, since members are initialised in the
// order of their declaration and both take the flags.
class HistoryRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    site::SampleSiteOptions options;
    options.items = 200;
    sampleSite = std::make_unique<site::SampleSite>(options);
    ASSERT_TRUE(sampleSite->Start(0));
    hosts.SetAll(sampleSite->HostPort());
  }

  // The page size index counts from zero, so 2 pages are index 1. `pages` stays the total when a
  // run starts later: RunSetup(4, 2) fetches pages 2 to 4, three requests and not four.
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
    // The tests make several runs with one control, so a stop asked for in the run before must be
    // cleared or it would end this one too.
    control.ResetForRun();
    HistoryRecorder recorder(sink, store, control, options);
    // The run sees the recorder as its sink. The recorder writes the rows to the store, decides
    // which of them pass, and hands those on to `sink`.
    const RunOutcome outcome = RunCollection(setup, fetcher, recorder, control);
    // Taken now because the recorder ends with this call.
    lastChanges = recorder.Changes();
    return outcome;
  }

  std::vector<std::string> SearchPages() const {
    std::vector<std::string> out;
    for (const std::string& target : sampleSite->RequestLog()) {
      // rfind from position 0 can match at the very start alone, which makes this a test for the
      // prefix. Requests for other paths in the log are left out.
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
  // The changes of the latest Run; the next one replaces them.
  std::vector<ItemChange> lastChanges;
};

// Three runs over one store, each building on what the one before left there. A page holds 40
// rows, so the known items go from 80, through a run that adds none, to 120.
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
    // The site delivers 80 rows here as well, but the recorder holds them all back, and the
    // outcome follows what was passed on rather than what was fetched.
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
    // 120 rows are fetched, the 80 of pages 1 and 2 are known, and 40 are left.
    ASSERT_EQ(rows.size(), 40u);
    std::vector<std::string> ids;
    for (const ItemRow& row : rows) ids.push_back(ItemIdOf(row));
    const auto past = store.Lookup(ids);
    // Rows that passed as new must be in the history by now, or the next run would take them for
    // new again.
    for (const PastItem& item : past) EXPECT_TRUE(item.known);
    EXPECT_EQ(store.Stats().items, 120);
  }
  // No run was announced with BeginRun in this test, so there is nothing to offer for continuing.
  EXPECT_EQ(store.LastUnfinishedRun(), std::nullopt);
}

TEST_F(HistoryRunTest, AStoppedRunIsContinuedFromTheNextPage) {
  HistoryStore store(folder / "continued.sqlite");
  ProfileFile profile;
  profile.WriteString(kConditionSection, "m_pagesize", "3");
  profile.WriteString(kCollectionSection, "volume", "1");
  // A key outside the sections of the conditions, which RunConditionsOf has to drop: two of the
  // three written here are kept.
  profile.WriteString("Other", "not_kept", "x");
  const RunConditions conditions = RunConditionsOf(profile);
  ASSERT_EQ(conditions.size(), 2u);
  {
    RecordingSink sink;
    // With 40 rows a page, the stop at row 50 falls after the tenth row of page 2.
    sink.onRow = [this](int n) {
      if (n == 50) control.RequestStop();
    };
    RecorderOptions options;
    // The run has to be begun in the store first, as the recorder is given just its id. The
    // conditions and the page count stored here are what the continuation later starts from.
    options.runId = store.BeginRun(conditions, 4, HistoryStore::NowSeconds());
    ASSERT_GT(options.runId, 0);
    Run(store, sink, RunSetup(4), options);
    EXPECT_EQ(sink.Rows().size(), 50u);
  }
  auto run = store.LastUnfinishedRun();
  ASSERT_TRUE(run.has_value());
  // lastPage counts finished pages: page 2 was cut short after ten rows, so it does not count
  // although rows of it are kept.
  EXPECT_EQ(run->lastPage, 1);
  // The rows listed at the stop are kept, those of the page cut short too;
  // that page is fetched again and its rows kept are passed over there.
  EXPECT_EQ(run->rows.size(), 50u);
  // Only rows that were handed over are observed, so this is 50 and not the 80 of two whole pages.
  EXPECT_EQ(store.Stats().observations, 50);

  // The conditions go into an empty profile, so whatever is found in it afterwards came out of the
  // store.
  ProfileFile restored;
  ApplyRunConditions(restored, run->conditions);
  EXPECT_EQ(restored.Find(kConditionSection, "m_pagesize"), "3");
  EXPECT_EQ(restored.Find(kCollectionSection, "volume"), "1");
  EXPECT_FALSE(restored.Find("Other", "not_kept").has_value());

  // Without this the search pages of the stopped run would be counted with those of the
  // continuation below.
  sampleSite->ClearRequestLog();
  RecordingSink sink;
  RecorderOptions options;
  // The carried rows, the id and the first page belong together: the 50 rows fill the list first,
  // the same run goes on in the store, and fetching starts with page 2, whose first ten rows are
  // recognised as carried.
  options.carriedRows = run->rows;
  options.runId = run->id;
  options.firstPage = run->lastPage + 1;
  EXPECT_EQ(Run(store, sink, RunSetup(run->pages, options.firstPage), options), RunOutcome::Finished);
  const auto pages = SearchPages();
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_NE(pages[0].find("&toPage=2&"), std::string::npos);
  // The maximum covers the pages fetched now, 3 x 40, and leaves out the carried rows, although
  // the list ends up with those of four pages.
  EXPECT_EQ(sink.Maximum(), 120);

  // The list holds pages 1 to 4 once each, in order.
  RecordingSink whole;
  // This comparison run goes past Run() and the recorder, so the control is reset by hand.
  control.ResetForRun();
  RunCollection(RunSetup(4), fetcher, whole, control);
  const auto continued = sink.Rows();
  const auto expected = whole.Rows();
  ASSERT_EQ(continued.size(), expected.size());
  // Whole rows are compared position by position, which shows a repeated row, a lost one and a
  // changed order alike.
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(continued[i].cells, expected[i].cells) << i;
  EXPECT_EQ(store.LastUnfinishedRun(), std::nullopt);
}

TEST_F(HistoryRunTest, ARunStoppedInsideAPageKeepsItsRowsAndIsContinuedToTheRowsOfOneRun) {
  RecordingSink whole;
  control.ResetForRun();
  RunCollection(RunSetup(2), fetcher, whole, control);
  ASSERT_EQ(whole.Rows().size(), 80u);
  // Inside page 1, at its end, inside page 2.
  for (const int stopAt : {7, 40, 63}) {
    // One file for each stop, so that no round finds the items or the run of another.
    HistoryStore store(folder / ("stopped-" + std::to_string(stopAt) + ".sqlite"));
    RecordingSink stopped;
    stopped.onRow = [this, stopAt](int n) {
      if (n == stopAt) control.RequestStop();
    };
    RecorderOptions options;
    options.runId = store.BeginRun({}, 2, HistoryStore::NowSeconds());
    Run(store, stopped, RunSetup(2), options);
    auto run = store.LastUnfinishedRun();
    ASSERT_TRUE(run.has_value()) << stopAt;
    EXPECT_EQ(run->rows.size(), static_cast<std::size_t>(stopAt)) << stopAt;  // the rows on the screen
    // Whole pages by integer division: 7 / 40 is 0, 40 / 40 is 1 and 63 / 40 is 1. The
    // continuation therefore starts at page 1, 2 and 2, and has 7, 0 and 23 carried rows to pass
    // over on the first page it fetches.
    EXPECT_EQ(run->lastPage, stopAt / 40) << stopAt;

    RecordingSink continued;
    RecorderOptions again;
    again.carriedRows = run->rows;
    again.runId = run->id;
    again.firstPage = run->lastPage + 1;
    EXPECT_EQ(Run(store, continued, RunSetup(2, again.firstPage), again), RunOutcome::Finished) << stopAt;
    ASSERT_EQ(continued.Rows().size(), whole.Rows().size()) << stopAt;
    for (std::size_t i = 0; i < whole.Rows().size(); ++i) {
      EXPECT_EQ(continued.Rows()[i].cells[ItemField::ItemUrl], whole.Rows()[i].cells[ItemField::ItemUrl]) << stopAt;
    }
  }
}

TEST_F(HistoryRunTest, WithoutAHistoryEveryRowPasses) {
  const std::string path = folder / "history.sqlite";
  // The temporary SqlFile ends with this statement, before the store opens the path. A schema
  // number above the one the store knows makes it refuse the file.
  test::SqlFile(path).Exec("PRAGMA user_version = 99");
  HistoryStore store(path);
  ASSERT_EQ(store.Fault(), HistoryFault::NewerVersion);
  RecordingSink sink;
  RecorderOptions onlyNew;
  // Without a history nothing can be told to be new, so the filter must let the rows through
  // instead of leaving the list empty.
  onlyNew.onlyNew = true;
  EXPECT_EQ(Run(store, sink, RunSetup(1), onlyNew), RunOutcome::Finished);
  EXPECT_EQ(sink.Rows().size(), 40u);
}

// A row of an item with a price and a commission rate, as the list shows them.
ItemRow ItemRowOf(const std::string& id, const char* price, const char* rate) {
  ItemRow row;
  row.cells[ItemField::Title] = "item " + id;
  // The item id is read from this address, so rows with the same `id` count as sightings of one
  // item.
  row.cells[ItemField::ItemUrl] = "http://item.example/item.htm?id=" + id;
  row.cells[ItemField::Price] = price;
  row.cells[ItemField::CommissionRate] = rate;
  return row;
}

// Hands rows to a recorder as a run would, and gives what reached the sink.
std::vector<ItemRow> RecordRows(HistoryStore& store, const std::vector<ItemRow>& rows, RecorderOptions options) {
  StopFlags flags;
  RunControl control(flags);
  RecordingSink sink;
  HistoryRecorder recorder(sink, store, control, std::move(options));
  // The calls a run makes, in its order: start with the expected number, the rows, the end.
  recorder.RunStarted(static_cast<int>(rows.size()));
  for (const ItemRow& row : rows) recorder.RowFinished(row);
  recorder.RunEnded(RunOutcome::Finished, nullptr);
  // The rows are read while the recorder still lives, so each row must have been passed on by the
  // end of RunEnded and not by a destructor.
  return sink.Rows();
}

TEST(HistoryCellsOfARun, FirstSeenAndChangeAreFilledBeforeTheRowIsPassedOn) {
  HistoryFolder folder;
  HistoryStore store(folder / "history.sqlite");
  const long long before = HistoryStore::NowSeconds() - 3LL * 86400;
  // The past to compare with: item 1 at 10.00 and 5.00%, item 2 at 20.00 and 3.00%, both three
  // days old.
  store.Record({test::Seen("1", 1000, 500), test::Seen("2", 2000, 300)}, before);
  RecorderOptions fill;
  fill.fillFirstSeen = true;
  fill.fillChange = true;
  const std::vector<ItemRow> shown =
      RecordRows(store,
                 {ItemRowOf("1", "12.00", "5.00%"), ItemRowOf("2", "20.00", "2.50%"), ItemRowOf("3", "1.00", "1.00%"),
                  ItemRowOf("1", "13.00", "5.00%"), ItemRowOf("2", "20.00", "3.00%")},
                 fill);
  // A repeated item keeps the mark of its first row in this run. Item 2 first comes with 2.50%
  // against 3.00%, a fall; its second row has 3.00% again, equal to the past, and still shows the
  // fall.
  const struct {
    const char* change;
    long long firstSeen;  // 0: this run
  } expected[] = {{"价格↑", before}, {"佣金比率↓", before}, {"新", 0}, {"价格↑", before}, {"佣金比率↓", before}};
  ASSERT_EQ(shown.size(), std::size(expected));
  for (std::size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shown[i].cells[ItemField::Change], Gbk(expected[i].change));
    if (expected[i].firstSeen != 0) {
      EXPECT_EQ(shown[i].cells[ItemField::FirstSeen], FirstSeenText(expected[i].firstSeen));
    } else {
      // Today, to the minute the row came in (the minute may turn meanwhile).
      const std::string cell = shown[i].cells[ItemField::FirstSeen];
      const long long now = HistoryStore::NowSeconds();
      EXPECT_TRUE(cell == FirstSeenText(now) || cell == FirstSeenText(now - 60)) << cell;
    }
  }
  // The next run sees them all as known, with the prices of this one.
  const auto again = RecordRows(store, {ItemRowOf("3", "1.00", "1.00%"), ItemRowOf("1", "12.50", "5.00%")}, fill);
  ASSERT_EQ(again.size(), 2u);
  // Item 3 was new in the run before and has the same price and rate now, so its cell is empty.
  EXPECT_EQ(again[0].cells[ItemField::Change], "");
  // 12.50 is a fall against 13.00 but would be a rise against 12.00 or 10.00: the last sighting of
  // the earlier run counts, even though that row repeated an item.
  EXPECT_EQ(again[1].cells[ItemField::Change], Gbk("价格↓"));
}

TEST(HistoryCellsOfARun, CellsStayAsTheRunGaveThemWhenOffAndEmptyWithoutAHistory) {
  HistoryFolder folder;
  const std::string goodPath = folder / "good.sqlite";
  const std::string newerPath = folder / "newer.sqlite";
  test::SqlFile(newerPath).Exec("PRAGMA user_version = 99");
  HistoryStore good(goodPath);
  HistoryStore newer(newerPath);
  ASSERT_FALSE(newer.Available());
  ItemRow row = ItemRowOf("7", "1.00", "1.00%");
  // Marks that show whether the recorder wrote to a cell or left it alone.
  row.cells[ItemField::FirstSeen] = "as given";
  row.cells[ItemField::Change] = "as given";

  RecorderOptions off;
  const auto untouched = RecordRows(good, {row}, off);
  ASSERT_EQ(untouched.size(), 1u);
  EXPECT_EQ(untouched[0].cells, row.cells);

  RecorderOptions changeOnly;
  changeOnly.fillChange = true;
  const auto one = RecordRows(good, {ItemRowOf("8", "1.00", "1.00%")}, changeOnly);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].cells[ItemField::Change], Gbk("新"));
  // The two fill options work separately: this cell came in empty and was not asked for.
  EXPECT_EQ(one[0].cells[ItemField::FirstSeen], "");

  RecorderOptions both;
  both.fillFirstSeen = true;
  both.fillChange = true;
  both.onlyNew = true;
  // With an unreadable history the requested cells are emptied, so no "as given" remains, and
  // onlyNew holds back neither of the two equal rows.
  const auto without = RecordRows(newer, {row, row}, both);
  ASSERT_EQ(without.size(), 2u);
  for (const ItemRow& shown : without) {
    EXPECT_EQ(shown.cells[ItemField::FirstSeen], "");
    EXPECT_EQ(shown.cells[ItemField::Change], "");
  }
}

TEST(HistorySettings, LimitsFromConfigIni) {
  const struct {
    const char* keepDays;  // nullptr: no key
    const char* maxSize;
    // A missing, negative or non-numeric value gives the default of 180 days or 0 bytes, while a
    // written "0" for the days stays 0. "1e9" is refused as a whole and not read as 1. The size is
    // in units of 1024 x 1024 bytes, and 4096 of them no longer fit 32 bits, hence the long long.
    int expectedDays;
    long long expectedBytes;
  } cases[] = {
      {nullptr, nullptr, 180, 0}, {"30", "64", 30, 64LL * 1024 * 1024},       {"0", "0", 0, 0}, {"-5", "-1", 180, 0},
      {"abc", "1e9", 180, 0},     {"365", "4096", 365, 4096LL * 1024 * 1024},
  };
  for (const auto& c : cases) {
    ProfileFile profile;
    if (c.keepDays != nullptr) profile.WriteString(kHistorySection, "KeepDays", c.keepDays);
    if (c.maxSize != nullptr) profile.WriteString(kHistorySection, "MaxSizeMB", c.maxSize);
    const HistoryOptions options = LoadHistoryOptions(profile);
    EXPECT_EQ(options.keepDays, c.expectedDays) << (c.keepDays ? c.keepDays : "-");
    EXPECT_EQ(options.maxBytes, c.expectedBytes) << (c.maxSize ? c.maxSize : "-");
  }
}

}  // namespace
}  // namespace quellix
