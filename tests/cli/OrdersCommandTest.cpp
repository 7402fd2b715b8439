// quellix-cli orders against the sample site's gateway, run as a program:
// sync with each switch of the order book and the exit statuses, going on
// after an incomplete sync, the report's CSV against sums computed here from
// the gateway's own book, the export and the usage errors.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "CliRunner.h"
#include "core/api/ChinaTime.h"
#include "samplesite/SampleSite.h"

namespace quellix {
namespace {

namespace fs = std::filesystem;
using samplesite::SampleOrderLine;
using samplesite::SampleSite;
using samplesite::SampleSiteOptions;
using testing::CliOutcome;
using testing::ReadAll;
using testing::RunCli;
using testing::ScratchFolder;

std::string Fen(long long fen) {
  std::string tail = std::to_string(fen % 100);
  if (tail.size() < 2) tail.insert(0, "0");
  return std::to_string(fen / 100) + "." + tail;
}

std::string ChinaDay(long long seconds) {
  return api::ChinaTimestamp(api::SystemTime(std::chrono::seconds(seconds))).substr(0, 10);
}

// The report by day as this test computes it from the book: the lines paid
// on the last 30 days of China time.
std::string ExpectedDayReport(const std::vector<SampleOrderLine>& lines, long long now) {
  struct Sums {
    long long orders = 0, paid = 0, estimated = 0, settled = 0, invalid = 0;
  };
  const std::string first = ChinaDay(now - 29LL * 86400);
  const std::string last = ChinaDay(now);
  std::map<std::string, Sums> days;
  for (const SampleOrderLine& line : lines) {
    const std::string day = ChinaDay(line.paid);
    if (day < first || day > last) continue;
    Sums& sums = days[day];
    if (line.status == 13) {
      ++sums.invalid;
      continue;
    }
    ++sums.orders;
    sums.paid += line.paidFen;
    sums.estimated += line.preFeeFen;
    if (line.status == 3) sums.settled += line.feeFen;
  }
  std::string csv = "\xEF\xBB\xBFkey,orders,paid_amount,estimated_income,settled_income,invalid_orders\r\n";
  for (const auto& [day, s] : days) {
    csv += day + "," + std::to_string(s.orders) + "," + Fen(s.paid) + "," + Fen(s.estimated) + "," + Fen(s.settled) +
           "," + std::to_string(s.invalid) + "\r\n";
  }
  return csv;
}

class OrdersCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.Path().empty());
    quellix::testing::ShareTemplates(dir_.Path());
    std::ofstream(dir_ / "config.ini", std::ios::binary) << "[OpenPlatform]\r\napp_key=12345678\r\n";
    std::ofstream(dir_ / "secret.txt", std::ios::binary) << samplesite::kDemoAppSecret << "\n";
  }

  void StartSite(SampleSiteOptions options = {}) {
    site_ = std::make_unique<SampleSite>(options);
    ASSERT_TRUE(site_->Start(0));
  }

  CliOutcome Orders(std::vector<std::string> args) {
    if (site_) args.insert(args.begin(), {"--all-hosts", site_->HostPort()});
    args.insert(args.begin() + (site_ ? 2 : 0), "orders");
    return RunCli(dir_.Path(), args);
  }

  CliOutcome Sync(std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"sync", "--app-secret-file", dir_ / "secret.txt"};
    args.insert(args.end(), more.begin(), more.end());
    return Orders(args);
  }

  static long long Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  }

  // "Label: N" on standard output.
  static long long Count(const CliOutcome& outcome, const std::string& label) {
    const std::size_t at = outcome.out.find(label + ": ");
    if (at == std::string::npos) return -1;
    return std::stoll(outcome.out.substr(at + label.size() + 2));
  }

  ScratchFolder dir_;
  std::unique_ptr<SampleSite> site_;
};

TEST_F(OrdersCommandTest, SyncThenReportGivesTheSumsOfTheGatewaysBook) {
  StartSite();
  const CliOutcome first = Sync();
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(Count(first, "Windows read"), 240);
  EXPECT_GE(Count(first, "Pages read"), 240);
  EXPECT_EQ(Count(first, "New order lines"), 600);
  EXPECT_EQ(Count(first, "Changed order lines"), 0);

  // A second sync looks back three hours: nothing new.
  const CliOutcome second = Sync();
  EXPECT_TRUE(second.status == 0 || second.status == 1) << second.err;
  // Three hours and the seconds since the first: one window, or two when a second has passed.
  EXPECT_GE(Count(second, "Windows read"), 1);
  EXPECT_LE(Count(second, "Windows read"), 2);
  EXPECT_EQ(Count(second, "New order lines"), 0);

  const long long before = Now();
  const auto book = site_->OrderBook().LinesAt(api::SystemTime(std::chrono::seconds(before)));
  const CliOutcome report = Orders({"report", "--csv", dir_ / "report.csv"});
  ASSERT_EQ(report.status, 0) << report.err;
  const std::string csv = ReadAll(dir_ / "report.csv");
  EXPECT_EQ(csv, ExpectedDayReport(book, before));

  // The table on standard output ends with the totals.
  const CliOutcome table = Orders({"report", "--by", "adzone"});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_EQ(testing::CountOf(table.out, "\n1000000001 "), 1);
  EXPECT_NE(table.out.find("\ntotal "), std::string::npos);

  const CliOutcome exported = Orders({"export", "--csv", dir_ / "orders.csv"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const std::string lines = ReadAll(dir_ / "orders.csv");
  EXPECT_EQ(lines.rfind("\xEF\xBB\xBFtrade_id,trade_parent_id,item_id,", 0), 0U);
  long long paidInRange = 0;
  for (const SampleOrderLine& line : book) {
    if (ChinaDay(line.paid) >= ChinaDay(before - 29LL * 86400)) ++paidInRange;
  }
  EXPECT_EQ(testing::CountOf(lines, "\r\n"), paidInRange + 1);
}

TEST_F(OrdersCommandTest, EachSwitchOfTheGatewayGivesItsExitStatus) {
  struct Case {
    const char* name;
    void (*set)(SampleSiteOptions&);
    int status;
    const char* says;  // on standard error
  };
  const Case cases[] = {
      {"no permission", [](SampleSiteOptions& o) { o.gateway.orders.noPermission = true; }, 4, "code 11"},
      {"long ban",
       [](SampleSiteOptions& o) {
         o.gateway.orders.limitAfter = 5;
         o.gateway.orders.banSeconds = 3600;
       },
       4, "code 7"},
      {"big sale", [](SampleSiteOptions& o) { o.gateway.orders.bigSale = true; }, 0, ""},
      {"rejected pages", [](SampleSiteOptions& o) { o.gateway.orders.rejectPosition = true; }, 6, "quellix-cli: "},
  };
  for (const Case& c : cases) {
    SampleSiteOptions options;
    options.gateway.orders.lines = 3000;  // 125 lines in three hours: windows of two pages
    options.gateway.orders.days = 3;
    c.set(options);
    StartSite(options);
    fs::remove(dir_ / "history.sqlite");
    const CliOutcome outcome = Sync({"--since", ChinaDay(Now() - 2LL * 86400)});
    EXPECT_EQ(outcome.status, c.status) << c.name << "\n" << outcome.err;
    EXPECT_NE(outcome.err.find(c.says), std::string::npos) << c.name << "\n" << outcome.err;
    if (std::string(c.name) == "big sale") {
      EXPECT_GE(Count(outcome, "Windows read"), 16 * 9) << outcome.out;  // split into twenty minutes
    }
    site_.reset();
  }
}

TEST_F(OrdersCommandTest, AnIncompleteSyncIsContinuedByTheNextOne) {
  SampleSiteOptions rejecting;
  rejecting.gateway.orders.lines = 3000;  // the windows of the last three days have two pages
  rejecting.gateway.orders.days = 3;
  rejecting.gateway.orders.rejectPosition = true;
  StartSite(rejecting);
  const CliOutcome broken = Sync();
  ASSERT_EQ(broken.status, 6) << broken.err;
  const long long readBefore = Count(broken, "Windows read");
  EXPECT_GT(readBefore, 0);
  EXPECT_LT(readBefore, 240);

  SampleSiteOptions fine;
  fine.gateway.orders.lines = 3000;
  fine.gateway.orders.days = 3;
  StartSite(fine);
  const CliOutcome resumed = Sync();
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  // Only the windows left over, and every line once.
  // (and a window of the seconds since the first ended, when a second has passed).
  EXPECT_GE(readBefore + Count(resumed, "Windows read"), 240);
  EXPECT_LE(readBefore + Count(resumed, "Windows read"), 241);
  EXPECT_EQ(Count(broken, "New order lines") + Count(resumed, "New order lines"), 3000);
}

TEST_F(OrdersCommandTest, WrongInputIsAUsageError) {
  StartSite();
  const std::vector<std::vector<std::string>> wrong = {
      {"sync", "--since", "2026-13-01", "--app-secret-file", dir_ / "secret.txt"},
      {"report", "--by", "week"},
      {"report", "--from", "2026-12-05", "--to", "2026-12-01"},
      {"report", "--from", "yesterday"},
      {"export"},
      {"report", "surplus"},
      {},
  };
  for (const auto& args : wrong) {
    const CliOutcome outcome = Orders(args);
    EXPECT_EQ(outcome.status, 2) << (args.empty() ? "" : args[0]) << " " << outcome.err;
  }
  // Without the secret.
  EXPECT_EQ(Orders({"sync"}).status, 2);
}

TEST_F(OrdersCommandTest, NoOrdersInTheWindowsIsExitStatusOne) {
  SampleSiteOptions quiet;
  quiet.gateway.orders.lines = 1;
  quiet.gateway.orders.days = 365;  // one line, a year old
  StartSite(quiet);
  const CliOutcome outcome = Sync({"--since", ChinaDay(Now())});
  EXPECT_EQ(outcome.status, 1) << outcome.err;
  EXPECT_EQ(Count(outcome, "New order lines"), 0);
}

}  // namespace
}  // namespace quellix
