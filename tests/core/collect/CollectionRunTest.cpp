/*
 * Drives RunCollection with canned result pages and checks the outcome, the rows, the order of
 * events, the log and the requests made. The fixture shares one StopFlags between the fake fetcher
 * and the run control, so a stop asked for in a callback also empties the fetches that follow. The
 * callbacks of the fetcher and the sink act at a known point of a run, and the pause tests put the
 * run on a second thread. Two further fetchers add failures that pass after some tries and several
 * items in flight. The last tests check the control, the stop flags and the setup without a run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "CollectTestSupport.h"
#include "RunTestSupport.h"
#include "core/collect/CollectionRun.h"
#include "core/collect/Conditions.h"
#include "core/collect/LineMatch.h"
#include "core/collect/RunLog.h"
#include "core/collect/SearchQuery.h"
#include "core/text/Gbk.h"

namespace quellix {
namespace {

using test::AsUtf8;
using test::BlockParts;
using test::FakeFetcher;
using test::G;
using test::MakeBlock;
using test::MakeResultPage;
using test::RecordingSink;

// The part of the address that all result pages share. PageRequests recognises a page request by
// it.
const std::string kBase = "http://aff.test/spreader/auction_list.htm?q=x";

// Has to match what the run builds character for character, as FakeFetcher looks pages up by exact
// address.
std::string PageUrl(int page) {
  return kBase + "&toPage=" + std::to_string(page) + "&perPageSize=40";
}

// A result page of numbered items: PageOf(40, 41) holds items 41 to 80, each with its number in
// address and title. badAt counts from 0 within the page and names the block that gets no paid
// commission line; the default -1 matches none.
std::string PageOf(int items, int firstId, int badAt = -1) {
  std::vector<std::string> blocks;
  for (int i = 0; i < items; ++i) {
    BlockParts parts;
    parts.itemUrl = "http://item.test/item.htm?id=" + std::to_string(firstId + i);
    parts.title = "商品" + std::to_string(firstId + i);
    parts.withPaid = i != badAt;
    blocks.push_back(MakeBlock(parts));
  }
  return MakeResultPage(blocks);
}

class CollectionRunTest : public ::testing::Test {
 protected:
  CollectionRunTest() : fetcher(&flags), control(flags) {}

  // Static and separate from Run, so that tests with a fetcher or sink of their own can use the
  // same setup.
  static CollectionSetup Setup(int pages, const FieldChoices& choices = {}) {
    CollectionSetup setup;
    setup.searchBaseUrl = kBase;
    setup.pages = pages;
    setup.pid = "mm_1_2_3";
    setup.columns = ColumnsForChoices(choices);
    setup.hosts = test::TestHosts();
    return setup;
  }
  // Does not reset the control, unlike a program starting a run.
  // PauseHoldsTheRunBeforeTheFirstPage relies on that, and a test that runs again after a stop has
  // to reset it itself.
  RunOutcome Run(int pages, const FieldChoices& choices = {}, RunLog* log = nullptr) {
    return RunCollection(Setup(pages, choices), fetcher, sink, control, log);
  }

  std::vector<std::string> PageRequests() const {
    std::vector<std::string> pages;
    for (const std::string& url : fetcher.Log()) {
      if (url.rfind(kBase, 0) == 0) pages.push_back(url);
    }
    return pages;
  }

  // Must stay ahead of the fetcher and the control, which the constructor builds from it.
  StopFlags flags;
  FakeFetcher fetcher;
  RunControl control;
  RecordingSink sink;
};

TEST_F(CollectionRunTest, OnePageEvenWhenItIsFull) {
  fetcher.Serve(PageUrl(1), PageOf(40, 1));
  // Page 2 is there and full, so a run that asked for it would show in both the rows and the
  // requests.
  fetcher.Serve(PageUrl(2), PageOf(40, 41));
  EXPECT_EQ(Run(1), RunOutcome::Finished);
  EXPECT_EQ(sink.Maximum(), 40);
  EXPECT_EQ(sink.Rows().size(), 40u);
  EXPECT_EQ(PageRequests(), std::vector<std::string>{PageUrl(1)});
  EXPECT_EQ(AsUtf8(sink.Rows()[39].cells[ItemField::Title]), "商品40");
}

TEST_F(CollectionRunTest, ReportsEachRowInOrder) {
  fetcher.Serve(PageUrl(1), PageOf(2, 1));
  EXPECT_EQ(Run(1), RunOutcome::Finished);
  // Each row is delivered before the progress that counts it. The 40 is the size of the chosen
  // page, not the number of items on it, so progress may end at 2/40.
  const std::vector<std::string> expected = {"started 40",           "row",     "progress 1/40 rows 1", "row",
                                             "progress 2/40 rows 2", "finished"};
  EXPECT_EQ(sink.Events(), expected);
  // Per item: the promotion code only (no optional field on).
  EXPECT_EQ(fetcher.Log().size(), 3u);
}

TEST_F(CollectionRunTest, ShortFirstPageEndsTheRun) {
  fetcher.Serve(PageUrl(1), PageOf(23, 1));
  fetcher.Serve(PageUrl(2), PageOf(40, 41));
  EXPECT_EQ(Run(5), RunOutcome::Finished);
  // 5 pages x 40, announced before the first page shows its 23 items. It is not corrected
  // afterwards.
  EXPECT_EQ(sink.Maximum(), 200);
  EXPECT_EQ(sink.Rows().size(), 23u);
  EXPECT_EQ(PageRequests(), std::vector<std::string>{PageUrl(1)});
}

TEST_F(CollectionRunTest, ThreeFullPages) {
  // The first ids are 1, 41, 81 and 121. The fourth page is served although three are chosen, so
  // asking for one too many would be noticed.
  for (int p = 1; p <= 4; ++p) fetcher.Serve(PageUrl(p), PageOf(40, 40 * (p - 1) + 1));
  EXPECT_EQ(Run(3), RunOutcome::Finished);
  EXPECT_EQ(sink.Maximum(), 120);
  EXPECT_EQ(sink.Rows().size(), 120u);
  EXPECT_EQ(PageRequests(), (std::vector<std::string>{PageUrl(1), PageUrl(2), PageUrl(3)}));
  EXPECT_EQ(AsUtf8(sink.Rows()[119].cells[ItemField::Title]), "商品120");
}

TEST_F(CollectionRunTest, PageWithoutBlocksGivesNoData) {
  // The page arrives but holds no item block, which is "no data" just like a page that never came.
  fetcher.Serve(PageUrl(1), G("<html><body>没有找到相关的宝贝</body></html>"));
  EXPECT_EQ(Run(2), RunOutcome::NoData);
  EXPECT_TRUE(sink.Rows().empty());
  EXPECT_EQ(sink.Events().back(), "no data");
  EXPECT_EQ(PageRequests().size(), 1u);
}

TEST_F(CollectionRunTest, UnreachableFirstPageGivesNoData) {
  EXPECT_EQ(Run(3), RunOutcome::NoData);
  EXPECT_EQ(sink.Events(), (std::vector<std::string>{"started 120", "no data"}));
  // Nothing is served, so the fake answers with empty text. This costs a single request, while the
  // failures in the FlakyFetcher tests below are tried again.
  EXPECT_EQ(fetcher.Log(), std::vector<std::string>{PageUrl(1)});
}

TEST_F(CollectionRunTest, BlockThatDoesNotParseEndsThePageAndTheRun) {
  // Index 5 is the sixth block, so items 1 to 5 become rows. The sound blocks after it are not
  // read, and the page no longer counts as full, so page 2 is not asked for.
  fetcher.Serve(PageUrl(1), PageOf(40, 1, /*badAt=*/5));
  fetcher.Serve(PageUrl(2), PageOf(40, 41));
  EXPECT_EQ(Run(2), RunOutcome::Finished);
  EXPECT_EQ(sink.Rows().size(), 5u);
  EXPECT_EQ(PageRequests().size(), 1u);
}

TEST_F(CollectionRunTest, ItemWithAnOverlongLineIsSkippedAndLogged) {
  std::vector<std::string> blocks;
  for (int i = 1; i <= 3; ++i) {
    BlockParts parts;
    parts.itemUrl = "http://item.test/item.htm?id=" + std::to_string(i);
    // Item 2 gets a title ten characters over the longest line that is matched. The other titles
    // contain a blank, "&" and "#", which the search link has to encode.
    parts.title = i == 2 ? std::string(kMaxLineSpan + 10, 'x') : "a b&c#" + std::to_string(i);
    blocks.push_back(MakeBlock(parts));
  }
  fetcher.Serve(PageUrl(1), MakeResultPage(blocks));
  RunLog log;
  EXPECT_EQ(Run(1, {}, &log), RunOutcome::Finished);
  EXPECT_EQ(sink.EndLog(), &log);
  const std::vector<ItemRow> rows = sink.Rows();
  // An overlong line costs that one item and the run goes on to item 3, whereas the block that
  // does not parse in the test above ends the run.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].cells[ItemField::ItemUrl], "http://item.test/item.htm?id=1");
  EXPECT_EQ(rows[1].cells[ItemField::ItemUrl], "http://item.test/item.htm?id=3");
  // No promotion code page answers: the search link stands in, its title encoded.
  EXPECT_EQ(rows[0].cells[ItemField::PromotionLink], "http://search.test/search?q=a%20b%26c%231&pid=mm_1_2_3");

  const std::vector<RunLogEntry> entries = log.Entries();
  // Two items without a code page and one that is too large. Entries follow the order of the
  // items.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].item, 1);
  EXPECT_EQ(entries[0].step, RunStep::PromotionCode);
  EXPECT_EQ(entries[0].fallback, RunFallback::SearchLink);
  EXPECT_EQ(entries[0].address, "http://aff.test/spreader/gen_auction_code.htm?auction_id=1");
  // The entry of a search link names the item by its title.
  EXPECT_EQ(entries[0].detail, "a b&c#1");
  EXPECT_NE(log.Text().find("; used a search link: a b&c#1\n"), std::string::npos) << log.Text();
  // Items are numbered by their place in the result pages and not by row: the skipped block is
  // item 2, and the second row belongs to item 3.
  EXPECT_EQ(entries[1].item, 2);
  EXPECT_EQ(entries[1].step, RunStep::ItemBlock);
  EXPECT_EQ(entries[1].failure, RunFailure::TooLarge);
  // A block has no address of its own, so the entry gives the result page it was cut from.
  EXPECT_EQ(entries[1].address, PageUrl(1));
  EXPECT_EQ(entries[2].item, 3);
  // Counts 3 items although just 2 rows were delivered.
  EXPECT_EQ(log.Summary(), "3 items, 2 promotion codes fell back to search links, 1 item too large");
  // The desktop's summary: the same groups in the same order.
  EXPECT_EQ(Utf8FromGbk(log.ChineseSummary()), "共 3 个商品，2 个推广代码页改用了搜索链接，1 个商品条目过大");
  EXPECT_NE(log.Text().find("item 2: item " + PageUrl(1) + ": too large\n"), std::string::npos) << log.Text();
}

TEST_F(CollectionRunTest, FailedPagesAreLoggedButNotAfterAStop) {
  // Page 1 is full, so the run asks for page 2, which is not served.
  fetcher.Serve(PageUrl(1), PageOf(40, 1));
  RunLog log;
  EXPECT_EQ(Run(2, {}, &log), RunOutcome::Finished);
  const std::vector<RunLogEntry> entries = log.Entries();
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.back().step, RunStep::ResultPage);
  // 0 marks an entry that belongs to a page and to no item.
  EXPECT_EQ(entries.back().item, 0);
  EXPECT_EQ(entries.back().address, PageUrl(2));
  EXPECT_EQ(log.ItemCount(), 40);

  RunLog stopped;
  // The stop comes with the first row of the second run. Pages not fetched because of a stop are
  // no failures and must not be logged as such.
  sink.onRow = [this](int) { control.RequestStop(); };
  EXPECT_EQ(Run(2, {}, &stopped), RunOutcome::Finished);
  for (const RunLogEntry& e : stopped.Entries()) EXPECT_NE(e.step, RunStep::ResultPage);
}

TEST_F(CollectionRunTest, SecondPageFailingKeepsTheFirstPagesRows) {
  fetcher.Serve(PageUrl(1), PageOf(40, 1));
  // An unserved second page simply ends the run: one request for it, no further tries, and the
  // outcome is Finished with the 40 rows.
  EXPECT_EQ(Run(3), RunOutcome::Finished);
  EXPECT_EQ(sink.Rows().size(), 40u);
  EXPECT_EQ(PageRequests().size(), 2u);
}

// The canned pages of FakeFetcher, with one address failing as told, a given
// number of times, before it is served.
class FlakyFetcher final : public PageFetcher {
 public:
  explicit FlakyFetcher(FakeFetcher& pages) : pages_(pages) {}
  // Holds one address at a time; a further call replaces the earlier failure. times counts the
  // requests that fail before the page is served.
  void Fail(const std::string& url, FetchResult failure, int times) {
    url_ = url;
    failure_ = std::move(failure);
    left_ = times;
  }
  // Never fails by itself. The failures show only through Fetch, the call that reports an error
  // and a status.
  std::string FetchPage(const std::string& url) override { return pages_.FetchPage(url); }
  FetchResult Fetch(const std::string& url) override {
    if (url == url_ && left_ > 0) {
      --left_;
      // The text is thrown away. The call is needed so that the failed try shows in the log of the
      // fake and its onFetch callback runs, which the test of a stop between tries uses.
      pages_.FetchPage(url);  // logged as asked for
      return failure_;
    }
    return pages_.Fetch(url);
  }

 private:
  FakeFetcher& pages_;
  std::string url_;
  FetchResult failure_;
  int left_ = 0;
};

// Builds a failed answer. With FetchError::None the request itself worked and the status tells of
// the failure, so for example Failure(FetchError::None, 503) also has a body, the server's error
// page.
FetchResult Failure(FetchError error, long status = 0, std::string detail = {}) {
  FetchResult result;
  result.error = error;
  result.status = status;
  result.detail = std::move(detail);
  if (error == FetchError::None) result.body = "<html>error page</html>";
  return result;
}

TEST_F(CollectionRunTest, AResultPageThatFailsInAWayThatMayPassIsTriedAgain) {
  struct Case {
    const char* name;
    FetchResult failure;
    int times;  // the page fails this often before it is served
    RunOutcome outcome;
    std::size_t rows;
    int pageTwoRequests;
    int triedAgain;  // log entries of tries followed by another
  };
  // The full run is 40 + 40 + 10 = 90 rows. Lost connections, timeouts and the statuses 429, 500
  // and 503 get up to three tries: "refused twice" makes 3 requests and 2 log entries. If the
  // third try fails too, the run is Incomplete with the 40 rows of page 1, even when five failures
  // were set. A 404 or a page that is too large is final at once and ends the run as Finished.
  const Case cases[] = {
      {"cut off once", Failure(FetchError::Transfer, 0, "transfer closed with 5000 bytes remaining"), 1,
       RunOutcome::Finished, 90, 2, 1},
      {"refused twice", Failure(FetchError::Connect), 2, RunOutcome::Finished, 90, 3, 2},
      {"busy once", Failure(FetchError::None, 503), 1, RunOutcome::Finished, 90, 2, 1},
      {"too many requests once", Failure(FetchError::None, 429), 1, RunOutcome::Finished, 90, 2, 1},
      {"timed out every try", Failure(FetchError::TimedOut), 3, RunOutcome::Incomplete, 40, 3, 2},
      {"server error every try", Failure(FetchError::None, 500), 5, RunOutcome::Incomplete, 40, 3, 2},
      {"not found", Failure(FetchError::None, 404), 1, RunOutcome::Finished, 40, 1, 0},
      {"too large", Failure(FetchError::TooLarge), 1, RunOutcome::Finished, 40, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFetcher pages(&flags);
    pages.Serve(PageUrl(1), PageOf(40, 1));
    pages.Serve(PageUrl(2), PageOf(40, 41));
    pages.Serve(PageUrl(3), PageOf(10, 81));
    FlakyFetcher flaky(pages);
    flaky.Fail(PageUrl(2), c.failure, c.times);
    RecordingSink ends;
    RunLog log;
    // The flags and the control are shared by all cases, while pages, sink and log are new for
    // each.
    control.ResetForRun();
    EXPECT_EQ(RunCollection(Setup(3), flaky, ends, control, &log), c.outcome);
    EXPECT_EQ(ends.Rows().size(), c.rows);
    const std::vector<std::string> asked = pages.Log();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), PageUrl(2)), c.pageTwoRequests);
    int triedAgain = 0;
    for (const RunLogEntry& e : log.Entries()) {
      // The code pages are not served either, so the log also has a search link entry for each
      // item; those are passed over.
      if (e.fallback != RunFallback::TriedAgain) continue;
      ++triedAgain;
      EXPECT_EQ(e.step, RunStep::ResultPage);
      EXPECT_EQ(e.address, PageUrl(2));
      // The entry names the try that failed, counting from 1. A failed third try has no entry of
      // this kind because no other follows it.
      EXPECT_EQ(e.detail.rfind("try " + std::to_string(triedAgain) + " of 3, ", 0), 0u) << e.detail;
    }
    EXPECT_EQ(triedAgain, c.triedAgain);
    if (c.outcome == RunOutcome::Incomplete) {
      EXPECT_EQ(ends.Events().back(), "incomplete");
      // The range includes both ends and runs from the page that failed to the last one chosen, so
      // it names page 3 as well although it was not asked for.
      EXPECT_EQ(log.Missing().first, 2);
      EXPECT_EQ(log.Missing().last, 3);
      EXPECT_NE(log.Summary().find(", pages 2 to 3 missing"), std::string::npos) << log.Summary();
      EXPECT_NE(Utf8FromGbk(log.ChineseSummary()).find("第 2 至 3 页未能取得"), std::string::npos);
      // The third page is not asked for: a continued run fetches it.
      for (const std::string& url : pages.Log()) EXPECT_NE(url, PageUrl(3));
    } else {
      // A page refused for good leaves nothing to fetch later, so no pages are reported missing.
      EXPECT_FALSE(log.Missing().Any());
    }
  }
  // The reason of a cut-off try is in the log's text.
  FakeFetcher pages(&flags);
  pages.Serve(PageUrl(1), PageOf(40, 1));
  FlakyFetcher flaky(pages);
  // Here the first page fails once and then arrives, so even page 1 gets another try and the run
  // still finishes.
  flaky.Fail(PageUrl(1), Failure(FetchError::Transfer, 0, "transfer closed with 5000 bytes remaining"), 1);
  RunLog log;
  EXPECT_EQ(RunCollection(Setup(1), flaky, sink, control, &log), RunOutcome::Finished);
  // The reason is worded in the language of the core's texts, Chinese unless a program asks otherwise.
  EXPECT_NE(log.Text().find("result page " + PageUrl(1) + ": failed; tried again: try 1 of 3, " + Gbk("传输失败") +
                            ": transfer closed with 5000 bytes remaining\n"),
            std::string::npos)
      << log.Text();
  EXPECT_NE(log.Summary().find("1 result page was tried again"), std::string::npos) << log.Summary();
}

TEST_F(CollectionRunTest, AStopBetweenTriesEndsTheRunWithoutMissingPages) {
  FakeFetcher pages(&flags);
  pages.Serve(PageUrl(1), PageOf(40, 1));
  FlakyFetcher flaky(pages);
  // Five failures would outlast all three tries, so without the stop this run would be Incomplete.
  flaky.Fail(PageUrl(2), Failure(FetchError::Connect), 5);
  // Runs inside the failing request itself, before the run can decide on another try.
  pages.onFetch = [this](const std::string& url) {
    if (url == PageUrl(2)) control.RequestStop();
  };
  RunLog log;
  // A stop wins over the failure: the outcome is Finished, no pages count as missing, and page 2
  // was asked for once.
  EXPECT_EQ(RunCollection(Setup(3), flaky, sink, control, &log), RunOutcome::Finished);
  EXPECT_EQ(sink.Rows().size(), 40u);
  EXPECT_FALSE(log.Missing().Any());
  const std::vector<std::string> asked = pages.Log();
  EXPECT_EQ(std::count(asked.begin(), asked.end(), PageUrl(2)), 1);
}

TEST_F(CollectionRunTest, StopDuringTheFirstItemStillAddsIt) {
  fetcher.Serve(PageUrl(1), PageOf(40, 1));
  // A real code page with a link is served on purpose. The callback sets the stop before the fake
  // looks the page up, so it answers with empty text and the link must not appear in the row.
  fetcher.Serve("http://aff.test/spreader/gen_auction_code.htm?auction_id=1",
                "<textarea class=\"txt_htmlcode\">http://s.click.test/t?pid=mm_5_5_5</textarea>");
  fetcher.onFetch = [this](const std::string& url) {
    if (url.find("gen_auction_code") != std::string::npos) control.RequestStop();
  };
  FieldChoices choices;
  choices.Set(ItemField::SoldIn30Days, true);
  choices.Set(ItemField::ShopPromotionLink, true);
  EXPECT_EQ(Run(2, choices), RunOutcome::Finished);
  // The item being worked on when the stop comes is completed and delivered, and none is begun
  // after it.
  ASSERT_EQ(sink.Rows().size(), 1u);
  const ItemRow row = sink.Rows()[0];
  // Every fetch after the stop gave empty text: the fallback link and the
  // values of empty pages.
  EXPECT_EQ(AsUtf8(row.cells[ItemField::PromotionLink]), "http://search.test/search?q=商品1&pid=mm_1_2_3");
  EXPECT_EQ(AsUtf8(row.cells[ItemField::SoldIn30Days]), "");
  EXPECT_EQ(row.cells[ItemField::ShopPromotionLink], "");
  EXPECT_EQ(PageRequests().size(), 1u);
  EXPECT_EQ(sink.Events().back(), "finished");
}

TEST_F(CollectionRunTest, PauseHoldsTheRunBeforeTheFirstPage) {
  fetcher.Serve(PageUrl(1), PageOf(3, 1));
  // Set before the run starts. The run still announces itself with its maximum and then waits,
  // before any request.
  control.Pause();
  std::thread worker([this] { Run(1); });
  ASSERT_TRUE(test::WaitUntil([this] { return control.IsWorkerWaiting(); }));
  EXPECT_TRUE(fetcher.Log().empty());
  EXPECT_EQ(sink.Events(), std::vector<std::string>{"started 40"});
  control.Resume();
  worker.join();
  EXPECT_EQ(sink.Rows().size(), 3u);
  EXPECT_EQ(sink.Events().back(), "finished");
}

TEST_F(CollectionRunTest, PauseBetweenBlocksAndResume) {
  fetcher.Serve(PageUrl(1), PageOf(3, 1));
  sink.onRow = [this](int n) {
    // The sink calls this on the worker's thread as the first row is delivered, so the wait begins
    // before the second block.
    if (n == 1) control.Pause();
  };
  std::thread worker([this] { Run(1); });
  ASSERT_TRUE(test::WaitUntil([this] { return control.IsWorkerWaiting(); }));
  EXPECT_EQ(sink.Rows().size(), 1u);
  // The worker is known to be waiting, so the number cannot change between here and Resume.
  const std::size_t fetches = fetcher.Log().size();
  EXPECT_EQ(fetches, 2u);  // the page and the first item's promotion code
  EXPECT_TRUE(control.IsPaused());
  control.Resume();
  worker.join();
  EXPECT_EQ(sink.Rows().size(), 3u);
  EXPECT_FALSE(control.IsWorkerWaiting());
}

TEST_F(CollectionRunTest, StopWhilePausedEndsPromptly) {
  fetcher.Serve(PageUrl(1), PageOf(3, 1));
  sink.onRow = [this](int n) {
    if (n == 1) control.Pause();
  };
  std::thread worker([this] { Run(1); });
  ASSERT_TRUE(test::WaitUntil([this] { return control.IsWorkerWaiting(); }));
  // A stop has to wake the waiting worker by itself, without Resume; otherwise the join below
  // would hang.
  control.RequestStop();
  worker.join();
  // The stop lifts the pause as well, so the control is not left paused after the run.
  EXPECT_FALSE(control.IsPaused());
  EXPECT_EQ(sink.Rows().size(), 1u);
  EXPECT_EQ(sink.Events().back(), "finished");
  EXPECT_EQ(fetcher.Log().size(), 2u);
}

// A receiver that throws while taking a row is a programming error like one
// inside a step: the run fails, with the rows taken before and the text in
// the log, never as a short success.
TEST_F(CollectionRunTest, ASinkThatThrowsFailsTheRunWithTheRows) {
  fetcher.Serve(PageUrl(1), PageOf(5, 1));
  sink.onRow = [](int n) {
    // The third of five rows is refused after the sink has recorded it, which is why three rows
    // are expected below and not two.
    if (n == 3) throw std::runtime_error("list full");
  };
  RunLog log;
  EXPECT_EQ(Run(1, {}, &log), RunOutcome::Failed);
  EXPECT_EQ(sink.Rows().size(), 3u);
  // The end is reported once even though the sink itself was the cause of the failure.
  EXPECT_EQ(sink.Ends(), 1);
  EXPECT_EQ(sink.Events().back(), "failed");
  EXPECT_EQ(log.ErrorText(), "list full");
}

// A fetcher that answers as FakeFetcher and keeps `engines` requests in
// flight: the run works on that many items at once.
class ParallelFakeFetcher final : public FakeFetcher {
 public:
  ParallelFakeFetcher(StopFlags* flags, int engines) : FakeFetcher(flags), engines_(engines) {}
  // FetchPage may then be called for several items at a time. The log of the base class is guarded
  // by a mutex; onFetch is not, so a callback must not change shared data unguarded.
  int Concurrency() const override { return engines_; }

 private:
  int engines_;
};

// A programming error inside a step (here: the fetcher throws while item 3
// asks for its promotion code) fails the run, with its text in the log and
// the rows before it kept, whatever the number of engines.
TEST(CollectionRunFailure, AnExceptionInsideAStepFailsTheRun) {
  struct Case {
    const char* name;
    // Plain function pointers, which the lambdas below convert to because they capture nothing.
    void (*raise)();
    std::string text;  // UTF-8
  };
  // The text of bad_alloc depends on the standard library, so it is taken from an object instead
  // of written out. A thrown 42 has no text at all and gets the general wording.
  const Case cases[] = {
      {"logic_error", [] { throw std::logic_error("the row buffer is out of step"); }, "the row buffer is out of step"},
      {"bad_alloc", [] { throw std::bad_alloc(); }, std::bad_alloc().what()},
      {"not a std::exception", [] { throw 42; }, "未知的程序错误"},
  };
  for (const Case& c : cases) {
    // One item at a time and four at once must give the same result, although with four the later
    // items may be under way when item 3 fails.
    for (const int engines : {1, 4}) {
      SCOPED_TRACE(std::string(c.name) + ", engines " + std::to_string(engines));
      StopFlags flags;
      RunControl control(flags);
      ParallelFakeFetcher fetcher(&flags, engines);
      fetcher.Serve(PageUrl(1), PageOf(40, 1));
      fetcher.onFetch = [&c](const std::string& url) {
        // Also matches the ids 30 to 39. They come after item 3, which is therefore still the
        // first to fail.
        if (url.find("gen_auction_code.htm?auction_id=3") != std::string::npos) c.raise();
      };
      RecordingSink sink;
      RunLog log;
      CollectionSetup setup;
      setup.searchBaseUrl = kBase;
      setup.pages = 2;
      setup.pid = "mm_1_2_3";
      setup.columns = ColumnsForChoices({});
      setup.hosts = test::TestHosts();
      EXPECT_EQ(RunCollection(setup, fetcher, sink, control, &log), RunOutcome::Failed);
      const std::vector<ItemRow> rows = sink.Rows();
      // Rows are delivered in item order, so just items 1 and 2 are kept, even if item 4 was done
      // before item 3 failed.
      ASSERT_EQ(rows.size(), 2u);
      EXPECT_EQ(AsUtf8(rows[1].cells[ItemField::Title]), "商品2");
      EXPECT_EQ(sink.Events().back(), "failed");
      EXPECT_EQ(sink.Ends(), 1);
      EXPECT_EQ(AsUtf8(log.ErrorText()), c.text);
      const std::vector<RunLogEntry> entries = log.Entries();
      ASSERT_FALSE(entries.empty());
      // The error is logged for the item that raised it and is the last entry, so nothing is
      // recorded after the run broke off.
      EXPECT_EQ(entries.back().item, 3);
      EXPECT_EQ(entries.back().step, RunStep::Run);
      EXPECT_EQ(entries.back().failure, RunFailure::ProgramError);
      EXPECT_NE(log.Text().find("run: ended by a programming error: " + log.ErrorText()), std::string::npos);
      // What the user is told names the error and the rows kept.
      const std::string told = AsUtf8(ProgramErrorText(log.ErrorText(), static_cast<int>(rows.size())));
      EXPECT_NE(told.find("因程序错误而中止：" + c.text), std::string::npos) << told;
      EXPECT_NE(told.find("之前采集到的 2 条数据已保留"), std::string::npos) << told;
      // The second page is never asked for.
      for (const std::string& url : fetcher.Log()) EXPECT_NE(url, PageUrl(2));
    }
  }
}

TEST_F(CollectionRunTest, ResetForRunClearsStopAndPause) {
  control.Pause();
  control.RequestStop();
  EXPECT_TRUE(flags.stopRequested);
  // Paused once more because RequestStop lifts a pause. Without this line the check after the
  // reset would hold even if ResetForRun left pauses alone.
  control.Pause();
  control.ResetForRun();
  EXPECT_FALSE(flags.stopRequested);
  EXPECT_FALSE(control.IsPaused());
  control.RequestAbort();
  EXPECT_TRUE(flags.abortRequested);
  // An abort counts as a stop too, so code that only asks StopRequested also ends on an abort.
  EXPECT_TRUE(control.StopRequested());
}

// A stop or an abort, asked for through the flags or the run's control,
// wakes every wait registered on the flags once the flags are set; a wait
// that is no longer registered is left alone.
TEST(StopFlagsTest, StopAndAbortWakeTheRegisteredWaits) {
  // Counts its wakes and notes whether the stop flag was set at each of them. A wait woken before
  // the flag is set would look at it, find nothing and go back to waiting.
  class CountingWaker final : public StopWaker {
   public:
    explicit CountingWaker(const StopFlags& flags) : flags_(flags) {}
    void Wake() noexcept override {
      ++wakes;
      // Once false it stays false. It starts as true, so it says something only together with a
      // count of at least one wake.
      stoppedWhenWoken = stoppedWhenWoken && flags_.stopRequested.load();
    }
    int wakes = 0;
    bool stoppedWhenWoken = true;

   private:
    const StopFlags& flags_;
  };
  struct Case {
    const char* name;
    // Asks for the stop or abort, through the flags directly or through the control, which has to
    // reach the same wakers.
    void (*ask)(StopFlags&, RunControl&);
    bool abort;
  };
  const Case cases[] = {
      {"flags stop", [](StopFlags& f, RunControl&) { f.RequestStop(); }, false},
      {"flags abort", [](StopFlags& f, RunControl&) { f.RequestAbort(); }, true},
      {"control stop", [](StopFlags&, RunControl& c) { c.RequestStop(); }, false},
      {"control abort", [](StopFlags&, RunControl& c) { c.RequestAbort(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StopFlags flags;
    RunControl control(flags);
    CountingWaker first(flags);
    CountingWaker second(flags);
    CountingWaker removed(flags);
    flags.AddWaker(&first);
    // Registered between the other two, so taking it out must leave both the waker before it and
    // the one after it in place.
    flags.AddWaker(&removed);
    flags.AddWaker(&second);
    flags.RemoveWaker(&removed);
    c.ask(flags, control);
    EXPECT_EQ(first.wakes, 1);
    EXPECT_EQ(second.wakes, 1);
    EXPECT_EQ(removed.wakes, 0);
    // Checked for the abort cases too: an abort must have set the stop flag before it wakes
    // anyone.
    EXPECT_TRUE(first.stoppedWhenWoken);
    EXPECT_EQ(flags.abortRequested.load(), c.abort);
    // The flags hold bare pointers to the wakers, so each one is taken off the list before it goes
    // out of scope.
    flags.RemoveWaker(&first);
    flags.RemoveWaker(&second);
  }
}

TEST(CollectionSetup, FromConditions) {
  Conditions c;
  // The outer blanks must be gone in the setup, because the pid is put into links as it stands.
  c.pid = "  mm_1_2_3 ";
  // The index counts from 0, so 2 means three pages.
  c.pageSizeIndex = 2;
  Hosts hosts = test::TestHosts();
  const SearchQuery q = BuildSearchQuery(c);
  const CollectionSetup setup = MakeCollectionSetup(c, q.query, StartColumns(), hosts);
  // Only the pid and the page index are set above, so the rest of this address comes from the
  // defaults of Conditions. It ends before the page number, which the run adds for each result
  // page.
  EXPECT_EQ(AsUtf8(setup.searchBaseUrl),
            "http://aff.test/spreader/auction_list.htm?q=包邮&cat=0&advsort=advtaobao&rs=5&re=20");
  EXPECT_EQ(setup.pages, 3);
  EXPECT_EQ(setup.pid, "mm_1_2_3");
}

}  // namespace
}  // namespace quellix
