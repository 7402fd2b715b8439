// A stopped run from the API, recorded in the item history and continued:
// it goes on from the answer after the last one finished, with the method and
// parameters it began with, and lists the same rows as one run would.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ApiTestSupport.h"
#include "core/api/ApiRunRecord.h"
#include "core/history/HistoryRecorder.h"
#include "core/history/HistoryStore.h"
#include "core/history/PackedRow.h"
#include "support/ScratchFolder.h"

namespace quellix::api {
namespace {

using test::RecordingSink;

// The page_no of a request address.
int PageOf(const std::string& url) {
  const std::size_t at = url.find("&page_no=");
  return at == std::string::npos ? 0 : std::stoi(url.substr(at + 9));
}

// 1000 items of the older method, answered page by page for any page size;
// asking for page `stopAt` stops the run (as the stop button would while
// that request is in flight).
struct PagedGateway {
  RunControl* control = nullptr;
  int stopAt = 0;
  std::vector<int> pages;

  ApiTransport Transport() {
    return [this](const std::string& url) {
      const int page = PageOf(url);
      pages.push_back(page);
      if (page == stopAt && control != nullptr) control->RequestStop();
      std::string rows;
      for (int i = (page - 1) * 100 + 1; i <= page * 100; ++i) {
        if (!rows.empty()) rows += ",";
        rows += R"({"num_iid":)" + std::to_string(i) + R"(,"title":"item )" + std::to_string(i) +
                R"(","zk_final_price":"10.00","commission_rate":"500","url":"//s.click/)" + std::to_string(i) + "\"}";
      }
      FetchResult result;
      result.status = 200;
      result.body = R"({"tbk_dg_material_optional_response":{"result_list":{"map_data":[)" + rows + "]}}}";
      return result;
    };
  }
};

ApiSearchSetup TwelvePages() {
  ApiSearchSetup setup;
  setup.conditions = DefaultConditions();
  setup.conditions.pid = "mm_1_2_3";
  setup.conditions.pageSizeIndex = 11;  // 480 rows: five answers of up to 100
  setup.columns = StartColumns();
  setup.credentials.gateway = "https://gw.example/router/rest";
  setup.credentials.appKey = "12345678";
  setup.credentials.secret = "s3cret";
  setup.method = std::string(kOlderMethod);
  setup.materialId = "6707";
  return setup;
}

std::vector<std::string> Titles(const std::vector<ItemRow>& rows) {
  std::vector<std::string> titles;
  for (const ItemRow& row : rows) titles.push_back(row.cells[ItemField::Title]);
  return titles;
}

class ApiResumeTest : public quellix::testing::ScratchDirTest {
 protected:
  // One run of `setup` through the history's recorder; stopAt as PagedGateway.
  ApiRunResult Run(const ApiSearchSetup& setup, RecorderOptions recording, int stopAt, RecordingSink& sink,
                   PagedGateway& gateway) {
    HistoryStore store(PathOf("history.sqlite"));
    StopFlags flags;
    RunControl control(flags);
    control.ResetForRun();
    gateway.control = &control;
    gateway.stopAt = stopAt;
    recording.writeInterval = std::chrono::milliseconds(0);
    if (recording.runId == 0) {
      RunConditions stored = {{"Condition.m_pid", "mm_1_2_3"}};
      const RunConditions record = ApiRunRecord(setup);
      stored.insert(stored.end(), record.begin(), record.end());
      recording.runId = store.BeginRun(stored, setup.conditions.Pages(), HistoryStore::NowSeconds());
    }
    HistoryRecorder recorder(sink, store, control, std::move(recording));
    return RunApiCollection(setup, gateway.Transport(), recorder, control);
  }
};

TEST_F(ApiResumeTest, StoppedAfterTheSecondOfFiveAnswersAndContinuedListsTheRowsOfOneRun) {
  RecordingSink whole;
  PagedGateway wholeGateway;
  StopFlags flags;
  RunControl control(flags);
  control.ResetForRun();
  ASSERT_EQ(RunApiCollection(TwelvePages(), wholeGateway.Transport(), whole, control).stop, ApiStop::None);
  ASSERT_EQ(whole.rows.size(), 480u);
  EXPECT_EQ(wholeGateway.pages, (std::vector<int>{1, 2, 3, 4, 5}));

  // Stopped while the third answer was asked for: two answers finished.
  RecordingSink stopped;
  PagedGateway first;
  const ApiRunResult cut =
      Run(TwelvePages(), RecordingFor(StartColumns(), false, ObservationSource::Api), 3, stopped, first);
  EXPECT_EQ(cut.stop, ApiStop::Stopped);
  EXPECT_EQ(stopped.rows.size(), 200u);

  std::optional<UnfinishedRun> unfinished = HistoryStore(PathOf("history.sqlite")).LastUnfinishedRun();
  ASSERT_TRUE(unfinished.has_value());
  EXPECT_FALSE(IsPageRun(*unfinished));
  EXPECT_EQ(unfinished->lastPage, 2);
  EXPECT_EQ(unfinished->rows.size(), 200u);
  EXPECT_EQ(RunValue(unfinished->conditions, kRunMethodKey), kOlderMethod);

  // Continued with other settings now: the recorded method and material id win.
  ApiSearchSetup again = TwelvePages();
  again.method = std::string(kUpgradeMethod);
  again.materialId.clear();
  RecorderOptions recording = RecordingFor(StartColumns(), false, ObservationSource::Api);
  ASSERT_TRUE(ContinueApiRun(std::move(*unfinished), again, recording));
  EXPECT_EQ(again.method, kOlderMethod);
  EXPECT_EQ(again.materialId, "6707");
  RecordingSink continued;
  PagedGateway second;
  const ApiRunResult rest = Run(again, std::move(recording), 0, continued, second);
  EXPECT_EQ(rest.stop, ApiStop::None);
  EXPECT_EQ(second.pages, (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(Titles(continued.rows), Titles(whole.rows));
  EXPECT_EQ(continued.last.done, 480);
  EXPECT_EQ(rest.rows, 480);
  EXPECT_FALSE(HistoryStore(PathOf("history.sqlite")).LastUnfinishedRun().has_value());
}

TEST_F(ApiResumeTest, ARunWhosePagesDoNotLineUpIsNotContinued) {
  UnfinishedRun run;
  run.id = 7;
  run.lastPage = 2;
  run.conditions = ApiRunRecord(TwelvePages());
  ApiSearchSetup fewer = TwelvePages();
  fewer.conditions.pageSizeIndex = 0;  // 40 at a time instead of 100
  RecorderOptions recording;
  EXPECT_FALSE(ContinueApiRun(run, fewer, recording));
  EXPECT_EQ(fewer.firstPage, 1);
  EXPECT_EQ(recording.runId, 0);
}

}  // namespace
}  // namespace quellix::api
