// quellix-cli and the item history: collect --only-new and --resume, and the
// history command, run as programs against the sample site.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CliRunner.h"
#include "core/history/HistoryRecorder.h"
#include "core/history/HistoryStore.h"
#include "core/history/PackedRow.h"
#include "core/platform/FileLock.h"
#include "core/text/Gbk.h"
#include "core/text/ProfileFile.h"
#include "samplesite/SampleSite.h"
#include "support/StoppedApiRun.h"
#include "support/TestPaths.h"

namespace quellix {
namespace {

namespace fs = std::filesystem;
using samplesite::SampleSite;
using testing::CliOutcome;
using testing::CountOf;
using testing::ReadAll;
using testing::RunCli;
using testing::ScratchFolder;

// Runs quellix-cli as a separate program that keeps its item history in a scratch folder, and
// checks what later runs make of that history. State passes from run to run only through files in
// the folder: history.sqlite, config.ini and the exports. Several tests write the history directly
// through HistoryStore to set up a state such as an unfinished run, then start the program on the
// same file. The site's request log shows which pages were really fetched, so tests that count
// requests clear it first or use a site of their own.
class CliHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.Path().empty());
    ASSERT_TRUE(site_.Start(0));
    testing::ShareTemplates(dir_.Path());
  }

  // The arguments come by value, so the global options can be put before the command without
  // changing the caller's list.
  CliOutcome Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--quiet", "--all-hosts", site_.HostPort()});
    return RunCli(dir_.Path(), args);
  }
  // Collects `pages` pages (the portable layout: the history lies in dir_).
  CliOutcome Collect(int pages, const std::string& csv, std::vector<std::string> more = {}) {
    // m_pagesize is the index of the last page counted from 0: three pages send 2 and, at 40 items
    // a page, give 120 rows.
    std::vector<std::string> args = {
        "collect",  "--set",     "m_pid=mm_1_2_3", "--set", "m_pagesize=" + std::to_string(pages - 1),
        "--export", "csv:" + csv};
    args.insert(args.end(), more.begin(), more.end());
    return Run(args);
  }
  // Every line ends in CRLF and the first is the header, so 81 line ends mean 80 rows. Empty text
  // gives -1, which matches no expected count.
  static int CsvRows(const std::string& file) { return CountOf(ReadAll(file), "\r\n") - 1; }
  std::string HistoryFile() const { return dir_ / "history.sqlite"; }

  ScratchFolder dir_;
  SampleSite site_;
};

TEST_F(CliHistoryTest, OnlyNewListsWhatTheHistoryHasNotSeen) {
  const CliOutcome first = Collect(2, dir_ / "first.csv");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(CsvRows(dir_ / "first.csv"), 80);
  EXPECT_TRUE(fs::exists(HistoryFile()));

  // Nothing new: exit status 1 and no file written.
  const CliOutcome again = Collect(2, dir_ / "again.csv", {"--only-new"});
  EXPECT_EQ(again.status, 1) << again.err;
  EXPECT_FALSE(fs::exists(dir_ / "again.csv"));
  // Said as such, not as a run that collected nothing.
  EXPECT_NE(again.out.find("Nothing new was found: all 80 items collected were seen before."), std::string::npos)
      << again.out;
  EXPECT_EQ(again.out.find("No item was collected"), std::string::npos) << again.out;

  // A third page: only its 40 items are new.
  const CliOutcome more = Collect(3, dir_ / "more.csv", {"--only-new"});
  ASSERT_EQ(more.status, 0) << more.err;
  EXPECT_EQ(CsvRows(dir_ / "more.csv"), 40);
  const std::string firstCsv = ReadAll(dir_ / "first.csv");
  const std::string moreCsv = ReadAll(dir_ / "more.csv");
  EXPECT_EQ(firstCsv.substr(0, firstCsv.find("\r\n")), moreCsv.substr(0, moreCsv.find("\r\n")));  // same columns

  // Without --only-new the export is the run's own, whatever the history holds.
  ASSERT_EQ(Collect(2, dir_ / "plain.csv").status, 0);
  EXPECT_EQ(ReadAll(dir_ / "plain.csv"), firstCsv);

  const CliOutcome stats = Run({"history", "--stats"});
  ASSERT_EQ(stats.status, 0) << stats.err;
  // The widest run had three pages of 40 items, and the others saw a part of the same items, so
  // 120 in all.
  EXPECT_NE(stats.out.find("items: 120\n"), std::string::npos) << stats.out;
  // Each run records every item it collects, seen before or not: 80 + 80 + 120 + 80 = 360.
  EXPECT_NE(stats.out.find("observations: 360\n"), std::string::npos) << stats.out;
  // The run that found nothing new still counts as a finished one, although its exit status was 1.
  EXPECT_NE(stats.out.find("runs: 4 (unfinished: 0)\n"), std::string::npos) << stats.out;
}

TEST_F(CliHistoryTest, HistoryExportAndForget) {
  ASSERT_EQ(Collect(1, dir_ / "one.csv").status, 0);
  ASSERT_EQ(Collect(1, dir_ / "two.csv").status, 0);

  const CliOutcome all = Run({"history", "--export", dir_ / "all.csv"});
  ASSERT_EQ(all.status, 0) << all.err;
  const std::string csv = ReadAll(dir_ / "all.csv");
  EXPECT_EQ(csv.rfind("item_id,time,source,price,commission_rate,commission,promotions_30d,sales_30d,coupon,"
                      "price_after_coupon,title\r\n",
                      0),
            0u);
  // The header and two runs of 40 items: the export has a line for each observation, not for each
  // item.
  EXPECT_EQ(CountOf(csv, "\r\n"), 81);
  EXPECT_EQ(CountOf(csv, ",pages,"), 80);

  // One item: its two observations.
  const std::string firstId = csv.substr(csv.find("\r\n") + 2, csv.find(',', csv.find("\r\n")) - csv.find("\r\n") - 2);
  // firstId is the text between the header's line end and the next comma, which is the first cell
  // of the first data row.
  ASSERT_EQ(Run({"history", "--export", dir_ / "one-item.csv", "--item", firstId}).status, 0);
  // The line end before and the comma after make the whole first cell match, so a longer number
  // that contains this id is not counted.
  EXPECT_EQ(CountOf(ReadAll(dir_ / "one-item.csv"), "\r\n" + firstId + ","), 2);

  // The date lies after every observation, so all 80 go, and the items left without any
  // observation go with them.
  const CliOutcome forget = Run({"history", "--forget-before", "2999-01-01"});
  ASSERT_EQ(forget.status, 0) << forget.err;
  EXPECT_NE(forget.out.find("forgotten: 80 observations"), std::string::npos) << forget.out;
  EXPECT_NE(Run({"history", "--stats"}).out.find("items: 0\n"), std::string::npos);

  // Some of these are well formed but contradictory: --resume takes its conditions from the stored
  // run, so --set has no place beside it, and --only-new needs the history that --no-history turns
  // off. 2020-02-30 has the right form but is no real day.
  const std::vector<std::vector<std::string>> bad = {
      {"history"},
      {"history", "--stats", "--forget-before", "2020-01-01"},
      {"history", "--forget-before", "2020-02-30"},
      {"history", "--forget-before", "yesterday"},
      {"history", "--stats", "--item", "1"},
      {"collect", "--resume", "--set", "m_pid=1", "--export", "csv:x.csv"},
      {"collect", "--no-history", "--only-new", "--export", "csv:x.csv"},
  };
  for (const auto& args : bad) {
    const CliOutcome outcome = Run(args);
    EXPECT_EQ(outcome.status, 2) << args.back() << ": " << outcome.err;
    EXPECT_NE(outcome.err.find("quellix-cli: "), std::string::npos);
  }
}

TEST_F(CliHistoryTest, ResumeGoesOnWithTheLastUnfinishedRun) {
  EXPECT_EQ(Collect(1, dir_ / "x.csv", {"--no-history"}).status, 0);
  EXPECT_FALSE(fs::exists(HistoryFile()));
  // The slash binds tighter than the plus, so the path is joined first and then gets its csv:
  // prefix. The arguments are valid here and there is just nothing to continue, hence status 1 and
  // not 2.
  const CliOutcome nothing = Run({"collect", "--resume", "--export", "csv:" + dir_ / "none.csv"});
  EXPECT_EQ(nothing.status, 1);
  EXPECT_NE(nothing.err.find("no unfinished run"), std::string::npos) << nothing.err;

  {
    // A run of three pages that stopped after its first, as the history keeps it.
    ProfileFile profile;
    profile.WriteString("Condition", "m_pid", "mm_1_2_3");
    profile.WriteString("Condition", "m_pagesize", "2");
    // The store lives only within this block, so it is destroyed before the program opens the same
    // file.
    HistoryStore store(HistoryFile());
    // The page count must agree with the condition above, where m_pagesize 2 stands for three
    // pages. No call ends this run, which is what leaves it unfinished.
    const long long run = store.BeginRun(RunConditionsOf(profile), 3, HistoryStore::NowSeconds());
    std::vector<ItemRow> rows(2);
    rows[0].cells[ItemField::Title] = "carried-one";
    rows[1].cells[ItemField::Title] = "carried-two";
    store.PageFinished(run, 1, {PackRow(rows[0]), PackRow(rows[1])}, {}, HistoryStore::NowSeconds());
    ASSERT_TRUE(store.Available());
  }
  // The first Collect of this test asked this site for page 1 too; left in the log, that request
  // would break the checks below.
  site_.ClearRequestLog();
  const CliOutcome resumed = Run({"collect", "--resume", "--export", "csv:" + dir_ / "resumed.csv"});
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  const std::string csv = ReadAll(dir_ / "resumed.csv");
  // Two rows carried over from page 1, then 40 each from pages 2 and 3.
  EXPECT_EQ(CountOf(csv, "\r\n") - 1, 82);
  EXPECT_LT(csv.find("carried-one"), csv.find("carried-two"));
  // The summary counts the rows brought back with those collected now.
  EXPECT_NE(resumed.err.find("quellix-cli: 82 items"), std::string::npos) << resumed.err;
  std::string searches;
  for (const std::string& target : site_.RequestLog()) {
    // Requests other than result pages are left out, so that the counts below are about searches
    // alone.
    if (target.rfind("/spreader/auction_list.htm", 0) == 0) searches += target + "\n";
  }
  EXPECT_EQ(CountOf(searches, "&toPage="), 2) << searches;
  // The closing ampersand keeps a page number such as 10 from passing for page 1.
  EXPECT_EQ(searches.find("&toPage=1&"), std::string::npos) << searches;

  // The resumed run ended complete, so no unfinished run is left to go on with.
  EXPECT_EQ(Run({"collect", "--resume", "--export", "csv:" + dir_ / "again.csv"}).status, 1);
}

TEST_F(CliHistoryTest, ARunMissingAPageEndsIncompleteAndResumeFetchesTheRest) {
  // The second result page of this site is cut off halfway, every time.
  samplesite::SampleSiteOptions cutOff;
  cutOff.faultPath = "/spreader/auction_list.htm";
  cutOff.faultPage = 2;
  cutOff.dropConnection = true;
  SampleSite faulty(cutOff);
  ASSERT_TRUE(faulty.Start(0));
  // RunCli is called directly because Run would name site_ as the host. A retry pause of 0 keeps
  // the repeated tries from slowing the test.
  const CliOutcome first =
      RunCli(dir_.Path(), {"--quiet", "--all-hosts", faulty.HostPort(), "collect", "--set", "m_pid=mm_1_2_3", "--set",
                           "m_pagesize=2", "--set", "retry_pause_ms=0", "--export", "csv:" + dir_ / "first.csv"});
  // Status 6 stands for an incomplete run: the rows of page 1 are exported all the same, and the
  // run stays open for --resume.
  EXPECT_EQ(first.status, 6) << first.err;
  // Page 3 is reported as missing too, though the site cuts off only page 2.
  EXPECT_NE(first.err.find("these result pages are missing: 2-3"), std::string::npos) << first.err;
  EXPECT_NE(first.err.find("pages 2 to 3 missing"), std::string::npos) << first.err;
  EXPECT_EQ(first.out.find("数据采集终于完成了"), std::string::npos) << first.out;
  EXPECT_EQ(CsvRows(dir_ / "first.csv"), 40);
  int secondPage = 0;
  for (const std::string& target : faulty.RequestLog()) secondPage += CountOf(target, "&toPage=2&");
  // One first try and two more before the page is given up.
  EXPECT_EQ(secondPage, 3);
  EXPECT_NE(Run({"history", "--stats"}).out.find("(unfinished: 1)"), std::string::npos);

  // Once the site answers again: the missing pages and nothing else.
  site_.ClearRequestLog();
  // This goes to site_, which listens on another port than the faulty site: the host comes from
  // --all-hosts, not from the run being continued.
  const CliOutcome resumed = Run({"collect", "--resume", "--export", "csv:" + dir_ / "resumed.csv"});
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  // The 40 rows kept in the history and 80 fetched now.
  EXPECT_EQ(CsvRows(dir_ / "resumed.csv"), 120);
  std::string searches;
  for (const std::string& target : site_.RequestLog()) {
    if (target.rfind("/spreader/auction_list.htm", 0) == 0) searches += target + "\n";
  }
  EXPECT_EQ(CountOf(searches, "&toPage="), 2) << searches;
  EXPECT_EQ(searches.find("&toPage=1&"), std::string::npos) << searches;
  EXPECT_NE(Run({"history", "--stats"}).out.find("(unfinished: 0)"), std::string::npos);
}

// A run of three pages left after its first with two of its four rows
// unticked in the desktop program's list: --rows ticked leaves out just
// those two, --rows all (the default) writes every row.
TEST_F(CliHistoryTest, RowsTickedExportsTheTickedRowsOfAResumedRun) {
  {
    ProfileFile profile;
    profile.WriteString("Condition", "m_pid", "mm_1_2_3");
    profile.WriteString("Condition", "m_pagesize", "2");
    HistoryStore store(HistoryFile());
    const long long run = store.BeginRun(RunConditionsOf(profile), 3, HistoryStore::NowSeconds());
    std::vector<std::string> packed;
    for (int i = 0; i < 4; ++i) {
      ItemRow row;
      row.cells[ItemField::Title] = "carried-" + std::to_string(i);
      packed.push_back(PackRow(row));
    }
    store.PageFinished(run, 1, packed, {}, HistoryStore::NowSeconds());
    // Rows are numbered from 0, so this unticks carried-1 and carried-3.
    ASSERT_TRUE(store.SetRunTicks(run, {{1, false}, {3, false}}));
  }
  // Resuming finishes the run, so each case below has to start from its own copy of the unfinished
  // history. The copy is made after the block has destroyed the store.
  const std::string left = dir_ / "left.sqlite";
  fs::copy_file(HistoryFile(), left);

  // Splits at each CRLF and drops the line ends. Text after the last CRLF would be left out, and
  // empty text gives no lines.
  auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t at = 0, end = 0; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
      out.push_back(text.substr(at, end - at));
    }
    return out;
  };
  const struct {
    std::vector<std::string> rows;
    std::string file;
  } cases[] = {{{"--rows", "ticked"}, "ticked.csv"}, {{"--rows", "all"}, "all.csv"}, {{}, "default.csv"}};
  for (const auto& c : cases) {
    // Removed first: MinGW's copy_file refuses to overwrite an existing file.
    fs::remove(HistoryFile());
    fs::copy_file(left, HistoryFile());
    // Both exports come from a single run, so the CSV file and the share texts can be checked
    // against the same choice of rows.
    std::vector<std::string> args = {
        "collect", "--resume", "--export", "csv:" + dir_ / c.file, "--export", "share:" + dir_ / (c.file + ".txt")};
    args.insert(args.end(), c.rows.begin(), c.rows.end());
    const CliOutcome outcome = Run(args);
    ASSERT_EQ(outcome.status, 0) << c.file << outcome.err;
  }
  const std::vector<std::string> all = lines(ReadAll(dir_ / "all.csv"));
  EXPECT_EQ(lines(ReadAll(dir_ / "default.csv")), all);
  // The header, the four carried rows and two new pages of 40, 85 lines in all.
  ASSERT_EQ(all.size(), 1u + 4 + 80);
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_NE(all[1 + i].find("carried-" + std::to_string(i)), std::string::npos) << i;
  // Row by row: the header, the ticked carried rows, then every new row.
  std::vector<std::string> expected = all;
  expected.erase(expected.begin() + 4);
  expected.erase(expected.begin() + 2);
  EXPECT_EQ(lines(ReadAll(dir_ / "ticked.csv")), expected);
  // The share texts follow the same rows.
  const std::string tickedShare = ReadAll(dir_ / "ticked.csv.txt");
  const std::string allShare = ReadAll(dir_ / "all.csv.txt");
  for (const char* title : {"carried-0", "carried-2"}) EXPECT_NE(tickedShare.find(title), std::string::npos);
  for (const char* title : {"carried-1", "carried-3"}) {
    EXPECT_EQ(tickedShare.find(title), std::string::npos);
    EXPECT_NE(allShare.find(title), std::string::npos);
  }
  // A blank line stands between texts, so there is one fewer than there are rows: 84 rows give 83,
  // and the 82 ticked ones give 81.
  EXPECT_EQ(CountOf(allShare, "\n\n"), 83);
  EXPECT_EQ(CountOf(tickedShare, "\n\n"), 81);
}

TEST_F(CliHistoryTest, RowsWantsTickedOrAll) {
  // The value is matched by case, and an empty one does not fall back to the default.
  for (const std::string value : {"some", "Ticked", ""}) {
    const CliOutcome outcome =
        Run({"collect", "--set", "m_pid=mm_1_2_3", "--rows", value, "--export", "csv:" + dir_ / "never.csv"});
    EXPECT_EQ(outcome.status, 2) << value;
    EXPECT_NE(outcome.err.find("--rows wants ticked or all"), std::string::npos) << outcome.err;
  }
  EXPECT_FALSE(fs::exists(dir_ / "never.csv"));
  // The value is refused before the run begins, so not even an empty history is created.
  EXPECT_FALSE(fs::exists(HistoryFile()));
}

TEST_F(CliHistoryTest, AHistoryThatCannotBeUsedLeavesTheRunGoing) {
  fs::copy_file(quellix::testing::TestDataDir() + "/history/newer-version.sqlite", HistoryFile());
  const std::string before = ReadAll(HistoryFile());
  const CliOutcome run = Collect(1, dir_ / "run.csv", {"--only-new"});
  EXPECT_EQ(run.status, 0) << run.err;
  // With no usable history nothing counts as seen, so --only-new lets all 40 rows through.
  EXPECT_EQ(CsvRows(dir_ / "run.csv"), 40);
  EXPECT_EQ(CountOf(run.err, "warning: the item history is not used"), 1) << run.err;
  // Compared with a plain == so that a failure does not print the whole database.
  EXPECT_TRUE(ReadAll(HistoryFile()) == before);
  // collect can do without the history and only warns; the history command has nothing else to
  // work on and fails.
  EXPECT_EQ(Run({"history", "--stats"}).status, 3);
}

// A history that opens but has no room left for the new run (its size limit
// reached, every page full) is told once; the run goes on without it.
TEST_F(CliHistoryTest, AHistoryThatFillsUpWhenTheRunBeginsIsTold) {
  // Runs of falling sizes, each size until no page has room for one more.
  HistoryOptions limit;
  limit.maxBytes = 1024LL * 1024;
  // Large fillers leave gaps at the ends of pages that smaller ones still fit into. Going down to
  // size 0 uses these up, so that the program's own run finds no room either.
  for (const std::size_t size :
       {std::size_t{3950}, std::size_t{1000}, std::size_t{200}, std::size_t{40}, std::size_t{0}}) {
    HistoryStore store(HistoryFile(), limit);
    ASSERT_TRUE(store.Available()) << store.Detail();
    const RunConditions filler = {{"f", std::string(size, 'x')}};
    // BeginRun returns 0 once the run cannot be stored. The bound of 1000 keeps the loop finite;
    // if it ended the loop, the check for Full below would fail.
    for (int run = 0; run < 1000 && store.BeginRun(filler, 1, HistoryStore::NowSeconds()) != 0; ++run) {
    }
    ASSERT_EQ(store.Fault(), HistoryFault::Full);
  }
  // The program has to work under the same limit as the store above, or its run could still find
  // room.
  std::ofstream(dir_ / "config.ini", std::ios::binary) << "[History]\r\nMaxSizeMB=1\r\n";
  const CliOutcome run = Collect(1, dir_ / "run.csv");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(CsvRows(dir_ / "run.csv"), 40);
  EXPECT_EQ(CountOf(run.err, "warning: the item history is not used: the disk is full"), 1) << run.err;
}

// --resume with a last run this version cannot read (a row with one cell
// more, as a newer version may store it): that run is given up and said so;
// the history file is neither set aside nor emptied.
TEST_F(CliHistoryTest, ResumeGivesUpARunItCannotReadAndKeepsTheHistory) {
  ASSERT_EQ(Collect(1, dir_ / "first.csv").status, 0);
  {
    HistoryStore store(HistoryFile());
    const long long run = store.BeginRun({{"m_pid", "mm_1_2_3"}}, 3, HistoryStore::NowSeconds());
    store.PageFinished(run, 1, {PackRow(ItemRow{}) + "1:x"}, {}, HistoryStore::NowSeconds());
  }
  const CliOutcome resumed = Run({"collect", "--resume", "--export", "csv:" + dir_ / "again.csv"});
  EXPECT_EQ(resumed.status, 1) << resumed.err;
  EXPECT_NE(resumed.err.find("that run is given up and cannot be continued"), std::string::npos) << resumed.err;
  EXPECT_EQ(resumed.err.find("not used"), std::string::npos) << resumed.err;
  // A history set aside would show up in the folder under a name with this part in it.
  for (const auto& entry : fs::directory_iterator(dir_.Path())) {
    EXPECT_EQ(entry.path().filename().string().find(".damaged-"), std::string::npos) << entry.path();
  }
  const CliOutcome stats = Run({"history", "--stats"});
  EXPECT_EQ(stats.status, 0) << stats.err;
  // The 40 items of the first run are still there, so giving up the unreadable run cost nothing
  // else.
  EXPECT_NE(stats.out.find("items: 40"), std::string::npos) << stats.out;
}

// While one program continues the unfinished run, a second --resume says
// so and fetches nothing; once the first has let go, the run is continued.
TEST_F(CliHistoryTest, OnlyOneProgramContinuesTheRun) {
  {
    ProfileFile profile;
    profile.WriteString("Condition", "m_pid", "mm_1_2_3");
    profile.WriteString("Condition", "m_pagesize", "1");
    HistoryStore store(HistoryFile());
    const long long run = store.BeginRun(RunConditionsOf(profile), 2, HistoryStore::NowSeconds());
    // Page 1 is stored as finished without rows, so the continued run exports just the 40 rows of
    // page 2.
    store.PageFinished(run, 1, {}, {}, HistoryStore::NowSeconds());
  }
  {
    bool busy = false;
    // The test holds the lock in place of another program. It is released when first goes out of
    // scope at the end of this block, and the last resume depends on that.
    const auto first = platform::FileLock::TryLock(ContinueLockPath(HistoryFile()), &busy);
    ASSERT_NE(first, nullptr);
    site_.ClearRequestLog();
    const CliOutcome second = Run({"collect", "--resume", "--export", "csv:" + dir_ / "second.csv"});
    EXPECT_EQ(second.status, 1) << second.err;
    EXPECT_NE(second.err.find("Another program is continuing the last run already"), std::string::npos) << second.err;
    EXPECT_TRUE(site_.RequestLog().empty());
    EXPECT_FALSE(fs::exists(dir_ / "second.csv"));
  }
  const CliOutcome resumed = Run({"collect", "--resume", "--export", "csv:" + dir_ / "resumed.csv"});
  EXPECT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_EQ(CsvRows(dir_ / "resumed.csv"), 40);
}

TEST_F(CliHistoryTest, TheHistoryColumnsAreFilledAsInTheDesktopProgram) {
  // Both columns are asked for by --set, and change comes last in each line, so the checks below
  // can match its cell together with the line end.
  const std::vector<std::string> columns = {"--set", "first_seen=1", "--set", "change=1"};
  ASSERT_EQ(Collect(1, dir_ / "first.csv", columns).status, 0);
  const std::string first = ReadAll(dir_ / "first.csv");
  // The exported file is in GBK, so expected text with Chinese characters is converted before the
  // search.
  EXPECT_NE(first.find(Gbk("\"推广链接\",\"首次采集\",\"变化\"\r\n")), std::string::npos);
  // Nothing was in the history before this run, so all 40 items are marked as new.
  EXPECT_EQ(CountOf(first, Gbk(",\"新\"\r\n")), 40);
  ASSERT_EQ(Collect(1, dir_ / "second.csv", columns).status, 0);
  // Known now, and unchanged: the change cell is empty.
  EXPECT_EQ(CountOf(ReadAll(dir_ / "second.csv"), Gbk(",\"新\"\r\n")), 0);
  EXPECT_EQ(CountOf(ReadAll(dir_ / "second.csv"), ",\"\"\r\n"), 40);
}

TEST_F(CliHistoryTest, TheAgeLimitComesFromConfigIni) {
  {
    HistoryStore store(HistoryFile());
    // The observation is dated 400 days back, at 86400 seconds a day, so that it falls between the
    // limits of 365 and 500 days tried below.
    store.Record(
        {Observation{"old", ObservationSource::Pages, 100, 100, 1, 1, 1, std::nullopt, std::nullopt, std::nullopt}},
        HistoryStore::NowSeconds() - 400 * 86400LL);
  }
  // A limit of 0 keeps observations of any age; it does not mean that everything is too old.
  std::ofstream(dir_ / "config.ini", std::ios::binary) << "[History]\r\nKeepDays=0\r\n";
  EXPECT_NE(Run({"history", "--stats"}).out.find("observations: 1\n"), std::string::npos);
  std::ofstream(dir_ / "config.ini", std::ios::binary) << "[History]\r\nKeepDays=500\r\n";
  EXPECT_NE(Run({"history", "--stats"}).out.find("observations: 1\n"), std::string::npos);
  // This limit must come last: 400 days are more than 365, so the observation is removed, and a
  // later check could not find it again.
  std::ofstream(dir_ / "config.ini", std::ios::binary) << "[History]\r\nKeepDays=365\r\n";
  EXPECT_NE(Run({"history", "--stats"}).out.find("observations: 0\n"), std::string::npos);
}

TEST_F(CliHistoryTest, AnUnfinishedRunOfTheApiSourceGoesOnFromItsNextAnswer) {
  ASSERT_TRUE(quellix::testing::StoreStoppedApiRun(HistoryFile()));
  // The default source stays the pages: the run goes on with the source it began with.
  std::ofstream(dir_ / "config.ini", std::ios::binary) << "[OpenPlatform]\r\nsource=pages\r\napp_key=12345678\r\n";
  std::ofstream(dir_ / "secret.txt", std::ios::binary) << samplesite::kDemoAppSecret << "\n";
  fs::permissions(dir_ / "secret.txt", fs::perms::owner_read | fs::perms::owner_write);
  // Naming a source other than the run's own is a usage error. The run must stay unfinished after
  // it, since the next command continues it.
  const CliOutcome wrongSource = Run({"collect", "--resume", "--source", "pages", "--export", "csv:" + dir_ / "x.csv"});
  EXPECT_EQ(wrongSource.status, 2);
  EXPECT_NE(wrongSource.err.find("source of the run it continues"), std::string::npos) << wrongSource.err;

  const CliOutcome resumed =
      Run({"collect", "--resume", "--app-secret-file", dir_ / "secret.txt", "--export", "csv:" + dir_ / "resumed.csv"});
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  const std::string csv = ReadAll(dir_ / "resumed.csv");
  EXPECT_EQ(CountOf(csv, "\r\n") - 1, 2 + 20);  // the rows kept, then the last 20 of the 120
  EXPECT_LT(csv.find("carried-one"), csv.find("carried-two"));
  std::string calls;
  for (const std::string& target : site_.RequestLog()) {
    if (target.rfind("/router/rest?", 0) == 0) calls += target + "\n";
  }
  // One call is enough for the 20 rows that were left, and it asks for page 2, so the first answer
  // is not fetched again.
  EXPECT_EQ(CountOf(calls, "page_no="), 1) << calls;
  EXPECT_NE(calls.find("page_no=2&"), std::string::npos) << calls;
  EXPECT_NE(calls.find("method=taobao.tbk.dg.material.optional.upgrade"), std::string::npos) << calls;
  // The summary counts the API's rows, those brought back included.
  EXPECT_NE(resumed.err.find("quellix-cli: 22 items"), std::string::npos) << resumed.err;
  EXPECT_EQ(Run({"collect", "--resume", "--export", "csv:" + dir_ / "again.csv"}).status, 1);
}

}  // namespace
}  // namespace quellix
