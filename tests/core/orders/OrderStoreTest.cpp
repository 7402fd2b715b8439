// The order table: merging is idempotent, states only go forward, every
// state change is kept, the sums of a report, and a history file of the
// previous version gets the order tables and nothing else.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <set>

#include "core/history/HistoryStore.h"
#include "core/orders/OrderReport.h"
#include "core/orders/OrderStore.h"
#include "support/ScratchFolder.h"

namespace quellix::orders {
namespace {

// Drives OrderStore against files in a scratch folder, from merging lines to the reports summed
// from them. A merge finds a line by its trade id and compares modified times, so the tests steer
// the outcome through those two fields. The last two tests look at the file itself before and
// after a store has used it, so each store is closed by leaving its scope before the file is read
// again.
OrderLine Line(const std::string& id, int status, const std::string& paid, long long amount, long long preFee,
               std::optional<long long> fee, const std::string& modified) {
  OrderLine line;
  line.tradeId = id;
  // The first character of the id picks the item and the id's length the ad zone, so "22" lands in
  // item2 and z2 and can be grouped without more arguments.
  line.itemId = "item" + id.substr(0, 1);
  line.status = status;
  line.paidTime = paid;
  line.createTime = paid;
  line.modifiedTime = modified;
  line.paidAmount = amount;
  line.preFee = preFee;
  line.fee = fee;
  line.adzoneId = "z" + std::to_string(id.size());
  return line;
}

class OrderStoreTest : public testing::ScratchDirTest {};

TEST_F(OrderStoreTest, MergingTwiceChangesNothingAndStatesOnlyGoForward) {
  OrderStore store(PathOf("history.sqlite"));
  ASSERT_TRUE(store.Available()) << store.Problem();
  const std::vector<OrderLine> first = {
      Line("1", kStatusPaid, "2026-12-01 10:00:00", 10000, 1000, std::nullopt, "2026-12-01 10:00:00"),
      Line("2", kStatusPaid, "2026-12-01 11:00:00", 5000, 500, std::nullopt, "2026-12-01 11:00:00")};
  MergeCount count;
  ASSERT_TRUE(store.Merge(first, &count));
  EXPECT_EQ(count.newLines, 2);
  EXPECT_EQ(count.changedLines, 0);
  MergeCount again;
  ASSERT_TRUE(store.Merge(first, &again));  // the same window read twice
  EXPECT_EQ(again.newLines + again.changedLines, 0);
  EXPECT_EQ(store.LineCount(), 2);

  // Settled, then refunded after settlement: the status goes back to 13.
  MergeCount later;
  // Both versions of trade 1 come in one call and each counts as a change, so changedLines is 2
  // for one line.
  ASSERT_TRUE(store.Merge({Line("1", kStatusSettled, "2026-12-01 10:00:00", 10000, 1000, 1000, "2026-12-09 00:00:00"),
                           Line("1", kStatusInvalid, "2026-12-01 10:00:00", 10000, 1000, 1000, "2026-12-12 00:00:00")},
                          &later));
  EXPECT_EQ(later.changedLines, 2);
  // An answer older than what is stored arrives last (windows finish in any order).
  MergeCount stale;
  ASSERT_TRUE(store.Merge(
      {Line("1", kStatusReceived, "2026-12-01 10:00:00", 10000, 1000, std::nullopt, "2026-12-05 00:00:00")}, &stale));
  // Not counted, as the stored line keeps its newer state from 12-12, yet the late status still
  // enters the history below, in its place by modified time.
  EXPECT_EQ(stale.changedLines, 0);

  const auto changes = store.StatusChanges("1");
  const std::vector<std::pair<std::string, std::pair<int, int>>> expected = {
      {"2026-12-01 10:00:00", {kStatusPaid, 0}},
      {"2026-12-05 00:00:00", {kStatusReceived, 0}},
      {"2026-12-09 00:00:00", {kStatusSettled, 0}},
      {"2026-12-12 00:00:00", {kStatusInvalid, 0}}};
  EXPECT_EQ(changes, expected);
  const auto report = store.Report(ReportKey::Day, "2026-12-01 00:00:00", "2026-12-01 23:59:59");
  ASSERT_TRUE(report && report->size() == 1);
  EXPECT_EQ((*report)[0].invalidOrders, 1);  // the refunded line counts as invalid, not as settled
  // The refunded line still carries a fee of 1000 fen; its invalid status keeps that out of the
  // settled income.
  EXPECT_EQ((*report)[0].settledIncome, 0);
}

TEST_F(OrderStoreTest, ReportSumsByEveryKey) {
  OrderStore store(PathOf("history.sqlite"));
  const std::vector<OrderLine> lines = {
      Line("1", kStatusPaid, "2026-11-30 23:59:59", 10000, 1000, std::nullopt, "2026-11-30 23:59:59"),
      Line("22", kStatusSettled, "2026-12-01 00:00:00", 20050, 2005, 2000, "2026-12-08 00:00:00"),
      Line("33", kStatusReceived, "2026-12-01 12:00:00", 3000, 301, std::nullopt, "2026-12-05 00:00:00"),
      Line("4", kStatusInvalid, "2026-12-02 09:00:00", 7000, 700, std::nullopt, "2026-12-03 00:00:00"),
      Line("55", kStatusSettled, "2026-12-31 23:59:59", 999, 99, 99, "2027-01-05 00:00:00"),
      Line("6", kStatusPaid, "2027-01-01 00:00:00", 100, 10, std::nullopt, "2027-01-01 00:00:00"),
  };
  ASSERT_TRUE(store.Merge(lines, nullptr));
  struct Case {
    ReportKey key;
    std::vector<std::string> expected;  // ReportCsv lines without the header
  };
  const Case cases[] = {
      {ReportKey::Day,
       {"2026-12-01,2,230.50,23.06,20.00,0", "2026-12-02,0,0.00,0.00,0.00,1", "2026-12-31,1,9.99,0.99,0.99,0"}},
      {ReportKey::Month, {"2026-12,3,240.49,24.05,20.99,1"}},
      {ReportKey::Adzone, {"z1,0,0.00,0.00,0.00,1", "z2,3,240.49,24.05,20.99,0"}},
      {ReportKey::Item,
       {"item2,1,200.50,20.05,20.00,0", "item3,1,30.00,3.01,0.00,0", "item4,0,0.00,0.00,0.00,1",
        "item5,1,9.99,0.99,0.99,0"}},
      {ReportKey::Relation, {",3,240.49,24.05,20.99,1"}},
  };
  for (const Case& c : cases) {
    const auto rows = store.Report(c.key, "2026-12-01 00:00:00", "2026-12-31 23:59:59");
    ASSERT_TRUE(rows);
    // The byte order mark and the CRLF line ends are part of the expected text, as the whole CSV
    // is compared.
    std::string expected = "\xEF\xBB\xBF" + std::string(kReportHeader) + "\r\n";
    for (const std::string& line : c.expected) expected += line + "\r\n";
    EXPECT_EQ(ReportCsv(*rows), expected) << static_cast<int>(c.key);
  }
  const auto rows = store.Report(ReportKey::Month, "2026-12-01 00:00:00", "2026-12-31 23:59:59");
  const std::string table = ReportTable(*rows);
  EXPECT_NE(table.find("total"), std::string::npos);
  EXPECT_NE(table.find("240.49"), std::string::npos);
}

// The tables and the layout version of a file, as another program sees them.
std::pair<long long, std::vector<std::string>> Layout(const std::string& path) {
  sqlite3* db = nullptr;
  // Read-only, so looking at the file can neither create it nor change its tables.
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  std::pair<long long, std::vector<std::string>> layout;
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr);
  if (sqlite3_step(s) == SQLITE_ROW) layout.first = sqlite3_column_int64(s, 0);
  sqlite3_finalize(s);
  // SQLite keeps no SQL text for the indexes it makes itself; without coalesce the whole joined
  // string would be NULL and so would the text pointer.
  sqlite3_prepare_v2(db, "SELECT name || ':' || coalesce(sql, '') FROM sqlite_master ORDER BY name", -1, &s, nullptr);
  while (sqlite3_step(s) == SQLITE_ROW)
    layout.second.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
  sqlite3_finalize(s);
  // The item rows go in the same list, so a change to the collected data shows up like a change to
  // a table.
  sqlite3_prepare_v2(db, "SELECT id || '/' || first_seen || '/' || last_seen FROM items ORDER BY id", -1, &s, nullptr);
  while (sqlite3_step(s) == SQLITE_ROW)
    layout.second.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
  sqlite3_finalize(s);
  // sqlite3_close refuses to close while a statement is open, hence the finalize after each query.
  sqlite3_close(db);
  return layout;
}

TEST_F(OrderStoreTest, AHistoryFileOfThePreviousVersionGetsTheOrderTablesAndNothingElse) {
  const std::string path = PathOf("history.sqlite");
  {
    HistoryStore history(path);
    Observation seen;
    seen.itemId = "520000000001";
    seen.price = 1250;
    history.Record({seen}, HistoryStore::NowSeconds());
  }
  const auto before = Layout(path);
  {
    OrderStore store(path);
    ASSERT_TRUE(store.Available()) << store.Problem();
    ASSERT_TRUE(store.Merge(
        {Line("1", kStatusPaid, "2026-12-01 10:00:00", 100, 10, std::nullopt, "2026-12-01 10:00:00")}, nullptr));
  }
  const auto after = Layout(path);
  // Adding the order tables must not raise user_version, and each entry from before, SQL text
  // included, must be found again unchanged.
  EXPECT_EQ(after.first, before.first);
  for (const std::string& entry : before.second) {
    EXPECT_NE(std::find(after.second.begin(), after.second.end(), entry), after.second.end()) << entry;
  }
  int orderTables = 0;
  // An entry starts with its name, so the prefix test picks by name; an index named that way
  // counts too.
  for (const std::string& entry : after.second) orderTables += entry.rfind("order_", 0) == 0 ? 1 : 0;
  EXPECT_GE(orderTables, 4);
  // The items the history collected are told apart.
  OrderStore reader(path, OrderAccess::Read);
  EXPECT_EQ(reader.CollectedItems({"520000000001", "520000000002"}), std::set<std::string>{"520000000001"});
  // And the item history still opens and knows its item.
  HistoryStore reopened(path);
  EXPECT_TRUE(reopened.Available());
  EXPECT_TRUE(reopened.Lookup({"520000000001"})[0].known);
}

TEST_F(OrderStoreTest, FilesThatAreNotOursToChangeAreLeftAlone) {
  // Reading a history that does not exist yet: no orders, and no file made.
  const std::string missing = PathOf("missing.sqlite");
  OrderStore reader(missing, OrderAccess::Read);
  EXPECT_TRUE(reader.Available());
  const auto empty = reader.Report(ReportKey::Day, "2026-01-01 00:00:00", "2026-12-31 23:59:59");
  // The optional must hold an empty list: a missing file means no orders, not a failed report.
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
  EXPECT_FALSE(std::filesystem::exists(missing));

  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
  };
  // One file opens as SQLite but carries version 99, the other is 4096 bytes that aren't a
  // database; both must be refused in the same way.
  const Case cases[] = {
      {"newer version",
       [](const std::string& path) {
         sqlite3* db = nullptr;
         sqlite3_open(path.c_str(), &db);
         sqlite3_exec(db, "CREATE TABLE items(id TEXT); PRAGMA user_version = 99;", nullptr, nullptr, nullptr);
         sqlite3_close(db);
       }},
      {"not a database", [](const std::string& path) { testing::WriteAll(path, std::string(4096, 'x')); }},
  };
  for (const Case& c : cases) {
    const std::string path = PathOf(std::string(c.name) + ".sqlite");
    c.make(path);
    // The bytes are compared after the store has tried to merge and has been closed, so a write
    // made on closing would show too.
    const std::string before = testing::ReadAll(path);
    {
      OrderStore store(path);
      EXPECT_FALSE(store.Available()) << c.name;
      EXPECT_FALSE(store.Problem().empty()) << c.name;
      EXPECT_FALSE(store.Merge(
          {Line("1", kStatusPaid, "2026-12-01 10:00:00", 1, 1, std::nullopt, "2026-12-01 10:00:00")}, nullptr));
    }
    EXPECT_EQ(testing::ReadAll(path), before) << c.name;
  }
}

}  // namespace
}  // namespace quellix::orders
