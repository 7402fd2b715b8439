/*
 * Checks the item history kept in an SQLite file, from the text of a list cell to the exported
 * CSV. A row becomes an Observation, Record or PageFinished stores it, and Lookup, Stats and
 * ExportCsv read it back. A run is opened by BeginRun, whose id the later calls need, and stays
 * available through LastUnfinishedRun until FinishRun. Many tests close a store in an inner block
 * and open the path again, since only that shows what reached the file; SqlFile looks into the
 * file or alters it in between. Times are mostly passed in, counted from kT0.
 */
#include "core/history/HistoryStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "HistoryTestSupport.h"
#include "core/settings/AppPaths.h"
#include "core/text/Gbk.h"

namespace quellix {
namespace {

using test::HistoryFolder;
using test::Packed;
using test::Seen;
using test::SqlFile;
namespace fs = std::filesystem;

constexpr long long kDay = 86400;
// Exactly 08:00:00 UTC, which the expected texts for CSV and local time rely on.
constexpr long long kT0 = 1'800'000'000;  // 2027-01-15

// Zero days switches the age limit off. The default of 180 days would let a store opened with a
// late time drop the observations a test has just prepared.
HistoryOptions KeepAll() {
  HistoryOptions options;
  options.keepDays = 0;
  return options;
}

TEST(HistoryCells, NumbersOfCells) {
  const struct {
    const char* cell;
    // The value times 100, so that prices and rates compare as whole numbers. A single decimal
    // counts as tenths ("12.5" is 1250, not 125), and text after the number is passed over.
    // Without a digit there is no value at all, not 0, or an empty cell would look like a price of
    // nothing.
    std::optional<long long> hundredths;
  } cases[] = {
      {"12.5", 1250}, {"12.50", 1250},    {"5.50%", 550},        {"0.99 元", 99},     {"7", 700},
      {"-3.2", -320}, {"", std::nullopt}, {"abc", std::nullopt}, {"%", std::nullopt}, {".", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Hundredths(c.cell), c.hundredths) << c.cell;
  EXPECT_EQ(WholeNumber("1234"), 1234);
  // Decimals are cut off, not rounded.
  EXPECT_EQ(WholeNumber("12.9"), 12);
  EXPECT_EQ(WholeNumber("n/a"), std::nullopt);
}

TEST(HistoryCells, ItemIdOfTheItemAddress) {
  const struct {
    const char* url;
    // The value of the parameter named exactly `id`, wherever it stands in the query. An address
    // without one serves as the id itself, so such an item can still be recognised; an empty
    // address gives an empty id.
    const char* id;
  } cases[] = {
      {"http://item.example.com/item.htm?id=12345", "12345"},
      {"http://item.example.com/item.htm?spm=a&id=678&ns=1", "678"},
      {"http://item.example.com/item.htm?uid=9&id=42", "42"},  // "uid=" is not the id
      {"http://item.example.com/item.htm?cid=5", "http://item.example.com/item.htm?cid=5"},
      {"", ""},
  };
  for (const auto& c : cases) {
    ItemRow row;
    row.cells[ItemField::ItemUrl] = c.url;
    EXPECT_EQ(ItemIdOf(row), c.id) << c.url;
  }
}

TEST(HistoryCells, ObservationOfARow) {
  ItemRow row;
  row.cells[ItemField::Price] = "19.90";
  row.cells[ItemField::Commission] = "1.99";
  row.cells[ItemField::CommissionRate] = "10.00%";
  row.cells[ItemField::PromotionCount] = "321";
  row.cells[ItemField::ItemUrl] = "http://h/item.htm?id=77";
  // Prices and the rate are taken in hundredths, "10.00%" as 1000, while the promotion count stays
  // a plain 321.
  const Observation o = ObservationOf(row, ObservationSource::Api);
  EXPECT_EQ(o.itemId, "77");
  EXPECT_EQ(o.source, ObservationSource::Api);
  EXPECT_EQ(o.price, 1990);
  EXPECT_EQ(o.commission, 199);
  EXPECT_EQ(o.commissionRate, 1000);
  EXPECT_EQ(o.promotions30, 321);
  EXPECT_EQ(o.sales30, std::nullopt);  // the 30-day column is off: empty cell
  // The row has no coupon text, and that is kept as unknown rather than as an empty text.
  EXPECT_EQ(o.coupon, std::nullopt);
}

TEST(HistoryChange, ChangeAgainstThePast) {
  // First seen at kT0, last seen a day later, at 10.00 with a rate of 5.00%.
  const PastItem known{true, kT0, kT0 + kDay, 1000, 500};
  const struct {
    PastItem past;
    std::optional<long long> price, rate;
    bool isNew;
    // The direction against the last known value: 1 up, -1 down, 0 the same or not comparable. For
    // 900 and 400 against 1000 and 500 both are -1, and the text names the price first, then the
    // rate, with a space between. A trend needs a value on both sides, so a price missing now or
    // in the past gives 0.
    int priceTrend, rateTrend;
    const char* text;
  } cases[] = {
      {PastItem{}, 1000, 500, true, 0, 0, "新"},
      {known, 1000, 500, false, 0, 0, ""},
      {known, 1200, 500, false, 1, 0, "价格↑"},
      {known, 900, 400, false, -1, -1, "价格↓ 佣金比率↓"},
      {known, 1000, 650, false, 0, 1, "佣金比率↑"},
      {known, std::nullopt, std::nullopt, false, 0, 0, ""},  // unknown now: no change claimed
      {PastItem{true, kT0, kT0, std::nullopt, std::nullopt}, 100, 100, false, 0, 0, ""},
  };
  for (const auto& c : cases) {
    const ItemChange change = ChangeOf(c.past, Seen("1", c.price, c.rate), kT0 + 2 * kDay);
    EXPECT_EQ(change.isNew, c.isNew) << c.text;
    EXPECT_EQ(change.price, c.priceTrend) << c.text;
    EXPECT_EQ(change.rate, c.rateTrend) << c.text;
    // A new item is first seen at the time of the comparison; a known one keeps its stored time.
    EXPECT_EQ(change.firstSeen, c.isNew ? kT0 + 2 * kDay : kT0) << c.text;
    EXPECT_EQ(ChangeText(change), Gbk(c.text));
  }
}

TEST(HistoryChange, FirstSeenIsTheLocalDateAndTime) {
  const char* savedZone = std::getenv("TZ");
  // A copy, because the pointer from getenv may no longer hold after the setenv below.
  const std::string saved = savedZone != nullptr ? savedZone : "";
  ::setenv("TZ", "CST-8", 1);
  ::tzset();
  // In a POSIX zone text the sign runs the other way: CST-8 lies eight hours ahead of UTC, so
  // 08:00 becomes 16:00.
  EXPECT_EQ(FirstSeenText(kT0), "2027-01-15 16:00");  // 08:00 UTC
  // One second short of a day later it is 15:59:59 local time; the seconds are cut off and not
  // rounded up to 16:00.
  EXPECT_EQ(FirstSeenText(kT0 + kDay - 1), "2027-01-16 15:59");
  // The zone belongs to the whole process and would carry over into later tests. A variable that
  // was not set must be removed again, since an empty TZ means something other than none.
  if (savedZone != nullptr) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

TEST(HistoryStore, RecordsFirstAndLastSeenAndChanges) {
  HistoryFolder folder;
  // No step of this test creates the folder `sub`, so opening the store has to cope with a path
  // whose folder is not there yet.
  HistoryStore store(folder / "sub/history.sqlite", KeepAll(), kT0);
  ASSERT_TRUE(store.Available()) << store.Detail();

  auto first = store.Record({Seen("a", 1000, 500), Seen("b", 2000, 300)}, kT0);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_TRUE(first[0].isNew);
  EXPECT_TRUE(first[1].isNew);

  // The next day: a again (cheaper, better rate), c new, c twice in one batch.
  auto second = store.Record({Seen("a", 900, 600), Seen("c", 100, 100), Seen("c", 100, 100)}, kT0 + kDay);
  ASSERT_EQ(second.size(), 3u);
  EXPECT_FALSE(second[0].isNew);
  EXPECT_EQ(second[0].firstSeen, kT0);
  // 900 against 1000 is down, and 600 against 500 is up. The changes come back in the order of the
  // observations handed in.
  EXPECT_EQ(second[0].price, -1);
  EXPECT_EQ(second[0].rate, 1);
  EXPECT_TRUE(second[1].isNew);
  // The first `c` of the batch already counts as the past of the second, so an item is new once
  // even within one call.
  EXPECT_FALSE(second[2].isNew);

  // A sighting without a price keeps the last known one.
  store.Record({Seen("a", std::nullopt, std::nullopt)}, kT0 + 2 * kDay);

  const auto past = store.Lookup({"a", "b", "c", "zzz"});
  ASSERT_EQ(past.size(), 4u);
  EXPECT_TRUE(past[0].known);
  EXPECT_EQ(past[0].firstSeen, kT0);
  EXPECT_EQ(past[0].lastSeen, kT0 + 2 * kDay);
  // The sighting two days later moved lastSeen but had no price or rate, so those of the day
  // before remain.
  EXPECT_EQ(past[0].lastPrice, 900);
  EXPECT_EQ(past[0].lastRate, 600);
  EXPECT_EQ(past[1].lastSeen, kT0);
  EXPECT_TRUE(past[2].known);
  // Lookup answers every id asked for, in that order, and marks an unknown one instead of leaving
  // it out. Callers can therefore match results to ids by position.
  EXPECT_FALSE(past[3].known);

  const HistoryStats stats = store.Stats();
  EXPECT_EQ(stats.items, 3);
  // 2, 3 and 1 from the three calls. Each sighting is stored, the repeated `c` and the one without
  // a price included, while the items stay at three.
  EXPECT_EQ(stats.observations, 6);
  EXPECT_EQ(stats.oldest, kT0);
  EXPECT_EQ(stats.newest, kT0 + 2 * kDay);
  EXPECT_GT(stats.fileBytes, 0);
  // Write-ahead logging is a property stored in the database file, so a separate connection sees
  // it as well.
  EXPECT_EQ(SqlFile(folder / "sub/history.sqlite").Value("PRAGMA journal_mode"), "wal");
}

TEST(HistoryStore, KeepsWhatWasRecordedAcrossOpenings) {
  HistoryFolder folder;
  const std::string path = folder / "history.sqlite";
  {
    // The block closes this store, so the second one below can know `a` from the file alone.
    HistoryStore store(path, KeepAll(), kT0);
    store.Record({Seen("a", 1000, 500)}, kT0);
  }
  HistoryStore again(path, KeepAll(), kT0 + kDay);
  ASSERT_TRUE(again.Available());
  EXPECT_TRUE(again.Lookup({"a"})[0].known);
  // The schema number is kept in user_version; the next opening decides by it whether to use,
  // upgrade or refuse the file.
  EXPECT_EQ(SqlFile(path).Value("PRAGMA user_version"), std::to_string(kHistorySchemaVersion));
}

TEST(HistoryStore, TwoProgramsAtOnceBothRecord) {
  HistoryFolder folder;
  const std::string path = folder / "history.sqlite";
  // Two stores open on one path stand for two running programs. Their writes alternate, so neither
  // may keep the file locked between its calls.
  HistoryStore one(path, KeepAll(), kT0);
  HistoryStore two(path, KeepAll(), kT0);
  for (int i = 0; i < 20; ++i) {
    one.Record({Seen("one-" + std::to_string(i), 100, 100)}, kT0 + i);
    two.Record({Seen("two-" + std::to_string(i), 100, 100)}, kT0 + i);
  }
  EXPECT_TRUE(one.Available()) << one.Detail();
  EXPECT_TRUE(two.Available()) << two.Detail();
  // 20 from each side: a store also counts what the other one wrote.
  EXPECT_EQ(one.Stats().items, 40);
}

TEST(HistoryStore, TwoProgramsStartingANewFileAtOnceBothUseIt) {
  // The one that finds the file upgraded by the other once it holds the
  // write lock goes on with it.
  HistoryFolder folder;
  // Which of the two comes first depends on timing, so the start is repeated on a new file each
  // time.
  for (int attempt = 0; attempt < 30; ++attempt) {
    const std::string path = folder / ("new-" + std::to_string(attempt) + ".sqlite");
    std::string first;
    std::string second;
    // The thread only notes the fault text in a string of its own, and the checks follow on the
    // main thread.
    std::thread other([&] {
      HistoryStore store(path);
      if (!store.Available()) first = store.Detail();
    });
    {
      HistoryStore store(path);
      if (!store.Available()) second = store.Detail();
    }
    // The join has to come before `first` is read, as the other thread writes it.
    other.join();
    EXPECT_EQ(first, "") << attempt;
    EXPECT_EQ(second, "") << attempt;
  }
}

TEST(HistoryStore, MigratesAVersion1File) {
  HistoryFolder folder;
  const std::string path = folder / "history.sqlite";
  {
    // The layout of version 1, as its program wrote it.
    SqlFile v1(path);
    ASSERT_EQ(v1.Exec(R"sql(
      CREATE TABLE items(id TEXT PRIMARY KEY, first_seen INTEGER NOT NULL, last_seen INTEGER NOT NULL) WITHOUT ROWID;
      CREATE TABLE observations(item_id TEXT NOT NULL, time INTEGER NOT NULL, source TEXT NOT NULL, price INTEGER,
        commission_rate INTEGER, commission INTEGER, promotions INTEGER, sales INTEGER);
      CREATE INDEX observations_by_item ON observations(item_id, time);
      INSERT INTO items VALUES('a', 1800000000, 1800086400), ('b', 1800000000, 1800000000);
      INSERT INTO observations VALUES('a', 1800000000, 'pages', 1000, 500, 50, 3, NULL),
        ('a', 1800086400, 'pages', 1100, NULL, 55, 4, NULL), ('b', 1800000000, 'pages', NULL, 300, NULL, NULL, 9);
      PRAGMA user_version = 1;
    )sql"),
              SQLITE_OK);
  }
  // Opening upgrades the file in place, and the rows put in above must survive that.
  HistoryStore store(path, KeepAll(), kT0 + 2 * kDay);
  ASSERT_TRUE(store.Available()) << store.Detail();
  EXPECT_EQ(SqlFile(path).Value("PRAGMA user_version"), std::to_string(kHistorySchemaVersion));

  // The last known price and rate come from the latest observation that had one.
  const auto past = store.Lookup({"a", "b"});
  EXPECT_EQ(past[0].firstSeen, kT0);
  EXPECT_EQ(past[0].lastSeen, kT0 + kDay);
  EXPECT_EQ(past[0].lastPrice, 1100);
  // The later sighting of `a` has a price of 1100 but no rate, so price and rate come from
  // different observations: the rate is the 500 of the day before.
  EXPECT_EQ(past[0].lastRate, 500);
  // No observation of `b` had a price, and the upgrade must not turn that into 0.
  EXPECT_EQ(past[1].lastPrice, std::nullopt);
  EXPECT_EQ(past[1].lastRate, 300);

  Observation withCoupon = Seen("a", 1100, 700);
  // The version 1 table has no coupon column, so this record succeeds only if the upgrade added
  // it.
  withCoupon.coupon = "10";
  const auto changes = store.Record({withCoupon}, kT0 + 2 * kDay);
  ASSERT_EQ(changes.size(), 1u);
  // 700 against the 500 carried over by the upgrade.
  EXPECT_EQ(changes[0].rate, 1);
  EXPECT_EQ(store.Stats().observations, 4);
  // The old layout had no tables for runs at all; beginning one shows that they were created.
  EXPECT_NE(store.BeginRun({{"key", "value"}}, 3, kT0), 0);
  EXPECT_EQ(SqlFile(path).Value("PRAGMA integrity_check"), "ok");
}

TEST(HistoryStore, AFileOfAnotherProgramIsLeftAlone) {
  HistoryFolder folder;
  const std::string path = folder / "history.sqlite";
  // The table has a name the history uses too, but the file carries no schema number. That makes
  // it neither an empty file to set up nor a history to upgrade.
  SqlFile(path).Exec("CREATE TABLE items(x); INSERT INTO items VALUES(1)");
  HistoryStore store(path, KeepAll(), kT0);
  EXPECT_FALSE(store.Available());
  EXPECT_FALSE(store.Warning().empty());
  // The refusal must happen before anything is written, so the other program's row is still there.
  EXPECT_EQ(SqlFile(path).Value("SELECT x FROM items"), "1");
}

ItemRow RowOf(const std::string& id, const std::string& title) {
  ItemRow row;
  row.cells[ItemField::Title] = title;
  row.cells[ItemField::Price] = "10.00";
  row.cells[ItemField::CommissionRate] = "5.00%";
  // Only the id differs between these rows; price and rate are fixed at 10.00 and 5.00%.
  row.cells[ItemField::ItemUrl] = "http://h/item.htm?id=" + id;
  return row;
}

TEST(HistoryStore, AnInterruptedRunComesBackWithItsRows) {
  HistoryFolder folder;
  const std::string path = folder / "history.sqlite";
  // The last value holds a zero byte, a colon and a line break, to show that no character acts as
  // a separator in the stored form. Its length is given because the literal would otherwise end at
  // the zero byte.
  const RunConditions conditions = {{"m_key", Gbk("连衣裙")}, {"m_pagesize", "4"}, {"odd", std::string("a\0:b\n", 5)}};
  {
    HistoryStore store(path, KeepAll(), kT0);
    // A new file has no run to offer.
    EXPECT_EQ(store.LastUnfinishedRun(), std::nullopt);
    const long long run = store.BeginRun(conditions, 5, kT0);
    ASSERT_GT(run, 0);
    for (int page = 1; page <= 2; ++page) {
      std::vector<ItemRow> rows;
      std::vector<Observation> seen;
      for (int i = 0; i < 3; ++i) {
        // The title contains GBK bytes, a line break and "5:x", which looks like one of the length
        // prefixes of the packed form. Ids are the page times 100 plus the index: 100 to 102, then
        // 200 to 202.
        rows.push_back(RowOf(std::to_string(page * 100 + i), "p" + std::to_string(page) + Gbk("，标题\r\n") + "5:x"));
        seen.push_back(ObservationOf(rows.back(), ObservationSource::Pages));
      }
      // Rows and observations of a page go in together with its number, so lastPage and the stored
      // rows advance in one call.
      store.PageFinished(run, page, Packed(rows), seen, kT0 + page);
    }
    // The program ends here without finishing the run.
  }
  HistoryStore store(path, KeepAll(), kT0 + kDay);
  auto run = store.LastUnfinishedRun();
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->conditions, conditions);
  EXPECT_EQ(run->pages, 5);
  // Two pages were finished out of the five planned.
  EXPECT_EQ(run->lastPage, 2);
  EXPECT_EQ(run->started, kT0);
  ASSERT_EQ(run->rows.size(), 6u);
  EXPECT_EQ(run->rows[0].cells[ItemField::Title], "p1" + Gbk("，标题\r\n") + "5:x");
  // Rows come back in list order across pages: index 3 is the first row of page 2.
  EXPECT_EQ(run->rows[3].cells[ItemField::ItemUrl], "http://h/item.htm?id=200");
  // Each row keeps the flag part that earlier versions read ("10": ticked).
  EXPECT_EQ(SqlFile(path).Value("SELECT count(*) FROM run_rows WHERE CAST(substr(cells, 1, 4) AS TEXT) <> '2:10'"),
            "0");
  EXPECT_EQ(store.Stats().observations, 6);

  // Going on: the same run gets page 3, then finishes.
  store.PageFinished(run->id, 3, Packed({RowOf("300", "p3")}), {Seen("300", 1000, 500)}, kT0 + kDay);
  EXPECT_EQ(store.LastUnfinishedRun()->rows.size(), 7u);
  store.FinishRun(run->id);
  EXPECT_EQ(store.LastUnfinishedRun(), std::nullopt);
  // The rows are there for continuing only, so finishing the run removes them.
  EXPECT_EQ(SqlFile(path).Value("SELECT count(*) FROM run_rows"), "0");
}

// Rows of an unfinished run written before the last four fields existed
// (a header and 24 cells) come back with those fields empty, whatever their
// flags said (a row written unticked and highlighted too); a row that cannot
// be read gives up that run, not half read, and the file stays in use.
TEST(HistoryStore, RunRowsOfAnEarlierLayout) {
  std::string cells;
  // Each cell is its length, a colon and its bytes; "0:" is an empty cell. Together with the flag
  // part "2:10" in front this makes a row of 24 cells.
  for (int i = 0; i < 24; ++i) cells += i == 0 ? "5:title" : "0:";
  const std::string older = "2:10" + cells;
  const std::string highlighted = "2:01" + cells;
  struct Case {
    std::string cells;
    bool readable;
  };
  // The three unreadable ones: a cell that announces 9 bytes with 5 left, a flag part of one
  // character, and nothing at all.
  const Case cases[] = {{older, true}, {highlighted, true}, {"2:109:short", false}, {"1:1", false}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cells);
    HistoryFolder folder;
    const std::string path = folder / "history.sqlite";
    {
      HistoryStore store(path, KeepAll(), kT0);
      const long long run = store.BeginRun({{"m_key", "x"}}, 3, kT0);
      // The row is stored in today's layout and then overwritten by SQL, because the store itself
      // does not write the older one.
      store.PageFinished(run, 1, Packed({RowOf("100", "p1")}), {Seen("100", 1000, 500)}, kT0);
    }
    // Value is used here for its error text: an update returns no row, so "" means it worked. The
    // cells contain no apostrophe and can stand in the statement as they are.
    ASSERT_EQ(SqlFile(path).Value("UPDATE run_rows SET cells = '" + c.cells + "'"), "");
    HistoryStore store(path, KeepAll(), kT0);
    auto run = store.LastUnfinishedRun();
    if (!c.readable) {
      EXPECT_EQ(run, std::nullopt);
      // A row that cannot be read is a matter of the run and not of the file: no fault, no file
      // put aside, just a notice.
      EXPECT_EQ(store.Fault(), HistoryFault::None);
      EXPECT_FALSE(store.RunNotice().empty());
      EXPECT_TRUE(store.SetAsidePath().empty());
      continue;
    }
    ASSERT_TRUE(run.has_value());
    ASSERT_EQ(run->rows.size(), 1u);
    EXPECT_EQ(run->rows[0].cells[ItemField::Title], "title");
    EXPECT_EQ(run->rows[0].cells[ItemField::SharePassword], "");
    // Earlier versions wrote "10" for every row, as the list starts ticked.
    EXPECT_EQ(run->ticks, std::vector<bool>{c.cells[2] == '1'});
  }
}

// The ticks the list sets come back with the run's rows, through a new
// store, and the cells stay byte for byte; positions the run does not hold
// and a finished run are left alone.
TEST(HistoryStore, RunRowTicksRoundTrip) {
  HistoryFolder folder;
  const std::string path = folder / "history.sqlite";
  std::vector<ItemRow> rows;
  // The title has a zero byte, a byte above 127 and text that resembles a prefix. The literal is
  // split after \xff because the digit 2 would otherwise be read as part of the hex escape; 6 is
  // the full length in bytes.
  for (int i = 0; i < 5; ++i)
    rows.push_back(RowOf(std::to_string(100 + i), std::string("t\0\xff"
                                                              "2:1",
                                                              6)));
  long long run = 0;
  {
    HistoryStore store(path, KeepAll(), kT0);
    run = store.BeginRun({{"m_key", "x"}}, 9, kT0);
    // Positions count from 0 through the whole run and do not restart with a page: page 1 holds 0
    // to 2, page 2 holds 3 and 4.
    store.PageFinished(run, 1, Packed({rows[0], rows[1], rows[2]}), {}, kT0);
    store.PageFinished(run, 2, Packed({rows[3], rows[4]}), {}, kT0);
    // Position 3 is thus the first row of page 2. Position 99 does not exist and is skipped,
    // without making the call fail or losing the other three.
    ASSERT_TRUE(store.SetRunTicks(run, {{1, false}, {3, false}, {4, true}, {99, false}}));
    // An id without a run changes nothing and still reports success.
    ASSERT_TRUE(store.SetRunTicks(run + 1, {{0, false}}));
  }
  HistoryStore store(path, KeepAll(), kT0);
  auto back = store.LastUnfinishedRun();
  ASSERT_TRUE(back.has_value());
  // Rows not named in the call, 0 and 2, keep the tick they were stored with.
  EXPECT_EQ(back->ticks, (std::vector<bool>{true, false, true, false, true}));
  ASSERT_EQ(back->rows.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(back->rows[i].cells, rows[i].cells) << i;

  // Ticked again, and the highlight character after the tick untouched.
  ASSERT_TRUE(store.SetRunTicks(run, {{1, true}, {0, false}}));
  EXPECT_EQ(store.LastUnfinishedRun()->ticks, (std::vector<bool>{false, true, true, false, true}));
  // The first four bytes are the prefix "2:", the tick and the highlight. The cells are stored as
  // bytes, so the cast is needed to read them as text.
  EXPECT_EQ(SqlFile(path).Value("SELECT group_concat(CAST(substr(cells, 1, 4) AS TEXT), ' ') FROM "
                                "(SELECT cells FROM run_rows ORDER BY position)"),
            "2:00 2:10 2:10 2:00 2:10");
  store.FinishRun(run);
  // Finishing removed the rows, so there is nothing to tick, and this must not bring the run back.
  EXPECT_TRUE(store.SetRunTicks(run, {{0, true}}));
  EXPECT_EQ(store.LastUnfinishedRun(), std::nullopt);
}

TEST(HistoryStore, ANewRunReplacesAnUnfinishedOne) {
  HistoryFolder folder;
  HistoryStore store(folder / "history.sqlite", KeepAll(), kT0);
  const long long old = store.BeginRun({{"m_key", "a"}}, 9, kT0);
  store.PageFinished(old, 1, Packed({RowOf("1", "t")}), {Seen("1", 1, 1)}, kT0);
  // Beginning a run ends the unfinished one before it, so there is at most one to continue. Its
  // rows go, and lastPage starts at 0 instead of the 1 the old run had reached.
  const long long fresh = store.BeginRun({{"m_key", "b"}}, 2, kT0 + 1);
  auto run = store.LastUnfinishedRun();
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->id, fresh);
  EXPECT_EQ(run->lastPage, 0);
  EXPECT_TRUE(run->rows.empty());
  EXPECT_TRUE(store.Lookup({"1"})[0].known);  // the observations stay
}

TEST(HistoryStore, AgeLimitAndForgetBefore) {
  HistoryFolder folder;
  const std::string path = folder / "history.sqlite";
  {
    HistoryStore store(path, KeepAll(), kT0);
    store.Record({Seen("old", 100, 100), Seen("both", 100, 100)}, kT0);
    store.Record({Seen("both", 200, 100), Seen("recent", 300, 100)}, kT0 + 100 * kDay);
    // A run finished on the first day, so that the age limit has one to remove.
    store.FinishRun(store.BeginRun({}, 1, kT0));
  }
  {
    // Opened 200 days later with the default limit of 180 days: the first
    // day's observations go, and the item seen only then.
    HistoryStore store(path, HistoryOptions{}, kT0 + 200 * kDay);
    ASSERT_TRUE(store.Available());
    const auto past = store.Lookup({"old", "both", "recent"});
    EXPECT_FALSE(past[0].known);
    EXPECT_TRUE(past[1].known);
    // An item that is still observed keeps its true first sighting, although the observation of
    // that day is gone.
    EXPECT_EQ(past[1].firstSeen, kT0);
    EXPECT_EQ(store.Stats().observations, 2);
    EXPECT_EQ(store.Stats().runs, 0);
    // The two remaining sightings are from day 100, before the limit of day 101. With them the
    // last items go, and a second call finds nothing left to forget.
    EXPECT_EQ(store.ForgetBefore(kT0 + 101 * kDay), 2);
    EXPECT_EQ(store.Stats().items, 0);
    EXPECT_EQ(store.ForgetBefore(kT0 + 101 * kDay), 0);
  }
}

TEST(HistoryStore, ClearForgetsEverythingAndTheFileStaysUsable) {
  HistoryFolder folder;
  const std::string path = folder / "history.sqlite";
  {
    HistoryStore store(path, KeepAll(), kT0);
    ItemRow row;
    row.cells[ItemField::Title] = "secret title";
    // One finished run and one open run, so that clearing meets both kinds, with the title stored
    // in each.
    const long long finished = store.BeginRun({}, 1, kT0);
    store.PageFinished(finished, 1, Packed({row}), {Seen("a", 100, 100)}, kT0);
    store.FinishRun(finished);
    const long long open = store.BeginRun({{"Condition.m_key", "x"}}, 3, kT0);
    store.PageFinished(open, 1, Packed({row}), {Seen("b", 100, 100)}, kT0);
    ASSERT_TRUE(store.LastUnfinishedRun().has_value());
    ASSERT_TRUE(store.Clear()) << store.Detail();
    const HistoryStats stats = store.Stats();
    EXPECT_EQ(stats.items, 0);
    EXPECT_EQ(stats.observations, 0);
    EXPECT_EQ(stats.runs, 0);
    EXPECT_EQ(store.LastUnfinishedRun(), std::nullopt);
    // Recording goes on in the same store after clearing, without opening it again.
    EXPECT_TRUE(store.Record({Seen("c", 1, 1)}, kT0 + 1).front().isNew);
  }
  // Nothing of the cleared rows is left in the file's bytes.
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.find("secret title"), std::string::npos);
  HistoryStore again(path, KeepAll(), kT0);
  EXPECT_TRUE(again.Lookup({"c"}).front().known);
  EXPECT_FALSE(again.Lookup({"a"}).front().known);
}

TEST(HistoryStore, ClearOnAFaultyStoreSaysSo) {
  HistoryFolder folder;
  const std::string path = folder / "history.sqlite";
  SqlFile(path).Exec("PRAGMA user_version = 99");
  HistoryStore store(path, KeepAll(), kT0);
  // A file of a newer schema is not emptied either: the call reports failure, and the schema
  // number is still there afterwards.
  EXPECT_FALSE(store.Clear());
  EXPECT_EQ(SqlFile(path).Value("PRAGMA user_version"), "99");
}

TEST(HistoryStore, ARowsCouponPriceAfterCouponAndTitleAreRecordedAndExported) {
  ItemRow row;
  row.cells[ItemField::Title] = Gbk("夏季连衣裙");
  row.cells[ItemField::Price] = "129.00";
  row.cells[ItemField::CommissionRate] = "20.00%";
  row.cells[ItemField::CouponText] = Gbk("满99元减20元");
  row.cells[ItemField::PriceAfterCoupon] = "109.00";
  row.cells[ItemField::ItemUrl] = "http://h/item.htm?id=42";
  const Observation seen = ObservationOf(row, ObservationSource::Api);
  EXPECT_EQ(seen.coupon, Gbk("满99元减20元"));
  // The price after the coupon is read like any other price: 109.00 becomes 10900.
  EXPECT_EQ(seen.priceAfterCoupon, 10900);
  EXPECT_EQ(seen.title, Gbk("夏季连衣裙"));

  HistoryFolder folder;
  HistoryStore store(folder / "history.sqlite", KeepAll(), kT0);
  store.Record({seen}, kT0);
  std::ostringstream csv;
  ASSERT_TRUE(store.ExportCsv(csv));
  // The export is written in GBK and converted here for comparison. The rate loses its percent
  // sign, and the commission and the two counts the row did not have are left as empty fields.
  EXPECT_EQ(Utf8FromGbk(csv.str()),
            "item_id,time,source,price,commission_rate,commission,promotions_30d,sales_30d,coupon,price_after_coupon,"
            "title\r\n"
            "42,2027-01-15T08:00:00Z,api,129.00,20.00,,,,满99元减20元,109.00,夏季连衣裙\r\n");
}

TEST(HistoryStore, AVersion2FileGainsTheCouponColumnsAndKeepsItsObservations) {
  HistoryFolder folder;
  const std::string path = folder / "history.sqlite";
  {
    // The file is made by the current store and then taken back to the shape of version 2, by
    // dropping the later columns and lowering the number.
    HistoryStore store(path, KeepAll(), kT0);
    store.Record({Seen("a", 1000, 500)}, kT0);
  }
  // As version 2 left it: no price after coupon, no title.
  SqlFile(path).Exec(
      "ALTER TABLE observations DROP COLUMN price_after_coupon; ALTER TABLE observations DROP COLUMN title;"
      "PRAGMA user_version = 2;");
  HistoryStore store(path, KeepAll(), kT0);
  ASSERT_TRUE(store.Available()) << store.Detail();
  // Written as a number here, unlike in the other tests, so this line has to change with the next
  // schema version.
  EXPECT_EQ(SqlFile(path).Value("PRAGMA user_version"), "3");
  Observation later = Seen("a", 900, 500);
  later.priceAfterCoupon = 800;
  store.Record({later}, kT0 + kDay);
  std::ostringstream csv;
  ASSERT_TRUE(store.ExportCsv(csv));
  // The observation from before the upgrade exports with both added fields empty; the one below
  // has its 8.00 in the price after coupon.
  EXPECT_NE(csv.str().find("a,2027-01-15T08:00:00Z,pages,10.00,5.00,,,,,,\r\n"), std::string::npos) << csv.str();
  EXPECT_NE(csv.str().find("a,2027-01-16T08:00:00Z,pages,9.00,5.00,,,,,8.00,\r\n"), std::string::npos) << csv.str();
}

TEST(HistoryStore, ExportsObservationsAsCsv) {
  HistoryFolder folder;
  HistoryStore store(folder / "history.sqlite", KeepAll(), kT0);
  // The comma in the id and the quote in the coupon force the quoted form, in which an inner quote
  // is doubled.
  Observation a = Seen("a,1", 1250, 550);
  a.commission = 69;
  a.promotions30 = 10;
  a.sales30 = 3;
  a.coupon = "5\"off";
  Observation b = Seen("b", std::nullopt, std::nullopt);
  b.source = ObservationSource::Api;
  // Recorded out of order on purpose: the export sorts by item id and then by time, so `b` comes
  // last although it went in first.
  store.Record({b}, kT0 + 1);
  store.Record({a}, kT0);
  // Five hundredths below zero, where the whole part is 0 and the minus could get lost: it must
  // come out as -0.05.
  store.Record({Seen("a,1", -5, 1000)}, kT0 + kDay);

  std::ostringstream all;
  ASSERT_TRUE(store.ExportCsv(all));
  EXPECT_EQ(all.str(),
            "item_id,time,source,price,commission_rate,commission,promotions_30d,sales_30d,coupon,price_after_coupon,"
            "title\r\n"
            "\"a,1\",2027-01-15T08:00:00Z,pages,12.50,5.50,0.69,10,3,\"5\"\"off\",,\r\n"
            "\"a,1\",2027-01-16T08:00:00Z,pages,-0.05,10.00,,,,,,\r\n"
            "b,2027-01-15T08:00:01Z,api,,,,,,,,\r\n");

  std::ostringstream one;
  // With an id the export holds that item alone, under the same header.
  ASSERT_TRUE(store.ExportCsv(one, "b"));
  EXPECT_EQ(one.str(),
            "item_id,time,source,price,commission_rate,commission,promotions_30d,sales_30d,coupon,price_after_coupon,"
            "title\r\n"
            "b,2027-01-15T08:00:01Z,api,,,,,,,,\r\n");
}

// A run this version cannot read (as a newer version may store it) is given
// up by itself, with a notice: the file stays, and so does the rest of the
// history.
TEST(HistoryStore, AnUnreadableRunIsGivenUpAloneAndTheFileStays) {
  ItemRow row;
  row.cells[FieldAt(0)] = "1001";
  // Fewer cells than today are accepted as an older row, but one more is refused, since its
  // meaning is not known here.
  const std::string oneCellMore = PackRow(row) + "1:x";
  ASSERT_FALSE(UnpackRow(oneCellMore).has_value());
  struct Case {
    const char* what;
    std::string row;
    const char* conditions;  // SQL for the stored conditions, or nullptr to keep them
  };
  const Case cases[] = {{"a row with one cell more", oneCellMore, nullptr},
                        {"conditions of another form", PackRow(row), "x'3a3a3a'"}};
  for (const Case& c : cases) {
    HistoryFolder folder;
    const std::string path = folder / "history.sqlite";
    {
      HistoryStore store(path, KeepAll(), kT0);
      store.Record({Seen("kept", 100, 200)}, kT0);
      const long long first = store.BeginRun({{"m_key", "a"}}, 3, kT0);
      // This finished run shows below that giving up the other one leaves the rest of the table
      // alone.
      store.FinishRun(first);
      const long long id = store.BeginRun({{"m_key", "b"}}, 3, kT0);
      ASSERT_GT(id, 0);
      // The page holds a readable row and, in the first case, an unreadable one: a single bad row
      // is enough to give up the run.
      store.PageFinished(id, 1, {PackRow(row), c.row}, {}, kT0);
    }
    if (c.conditions != nullptr) {
      // Limited to the open run, so the finished one keeps conditions that can be read.
      ASSERT_EQ(SqlFile(path).Exec(std::string("UPDATE runs SET conditions = ") + c.conditions + " WHERE finished = 0"),
                SQLITE_OK);
    }
    HistoryStore store(path, KeepAll(), kT0);
    EXPECT_EQ(store.LastUnfinishedRun(), std::nullopt) << c.what;
    EXPECT_EQ(store.Fault(), HistoryFault::None) << c.what << store.Detail();
    EXPECT_NE(store.RunNotice().find(Gbk("这次采集已放弃")), std::string::npos) << c.what;
    EXPECT_TRUE(store.SetAsidePath().empty()) << c.what;
    EXPECT_TRUE(fs::exists(path)) << c.what;
    EXPECT_EQ(store.Stats().items, 1) << c.what;
    // The run given up still counts as a run, next to the finished one; it is merely no longer
    // unfinished.
    EXPECT_EQ(store.Stats().runs, 2) << c.what;
    // Given up once: not offered again, and nothing more to tell.
    EXPECT_EQ(store.LastUnfinishedRun(), std::nullopt) << c.what;
    EXPECT_TRUE(store.RunNotice().empty()) << c.what;
    EXPECT_EQ(store.Stats().unfinishedRuns, 0) << c.what;
  }
}

TEST(HistoryStore, CsvCellsThatWouldRunAsFormulasAreGuarded) {
  HistoryFolder folder;
  HistoryStore store(folder / "history.sqlite", KeepAll(), kT0);
  // Spreadsheet programs take a cell that starts with =, - or @ for a formula. Text cells of that
  // kind, ids as well as coupons, get an apostrophe in front, while numeric columns do not.
  Observation hostile = Seen("=1+1", -5, 1000);
  // This coupon needs guarding and quoting at once. The apostrophe is added to the text first and
  // so ends up inside the quotes.
  hostile.coupon = "=HYPERLINK(\"http://x.example/\",\"click\")";
  Observation minus = Seen("-id", std::nullopt, std::nullopt);
  minus.coupon = "@SUM(A1)";
  store.Record({hostile, minus}, kT0);

  std::ostringstream csv;
  ASSERT_TRUE(store.ExportCsv(csv));
  // The negative price is a number and stays as it is.
  EXPECT_EQ(csv.str(),
            "item_id,time,source,price,commission_rate,commission,promotions_30d,sales_30d,coupon,price_after_coupon,"
            "title\r\n"
            "'-id,2027-01-15T08:00:00Z,pages,,,,,,'@SUM(A1),,\r\n"
            "'=1+1,2027-01-15T08:00:00Z,pages,-0.05,10.00,,,,"
            "\"'=HYPERLINK(\"\"http://x.example/\"\",\"\"click\"\")\",,\r\n");
}

TEST(PackedRow, WhatIsPackedComesBackUnchanged) {
  ItemRow row;
  // Eight bytes with a false length prefix and two zero bytes, one of them at the end, so reading
  // must go by the count and not by the content.
  row.cells[FieldAt(0)] = std::string("12:ab\0\xff\0", 8);
  // The last field is filled as well, so the empty ones between must be stored and counted for it
  // to land in its place.
  row.cells[FieldAt(kFieldCount - 1)] = "3:x";
  const std::string packed = PackRow(row);
  // The flag part that earlier versions read comes first: ticked, not highlighted.
  EXPECT_EQ(packed.substr(0, 4), "2:10");
  bool ticked = false;
  const auto back = UnpackRow(packed, &ticked);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->cells, row.cells);
  EXPECT_TRUE(ticked);
  // The tick changes its one character and nothing behind it, which is what allows ticks to be set
  // without packing the cells again.
  const std::string unticked = PackRow(row, false);
  EXPECT_EQ(unticked.substr(0, 4), "2:00");
  EXPECT_EQ(unticked.substr(4), packed.substr(4));
  ASSERT_TRUE(UnpackRow(unticked, &ticked));
  // `ticked` was true before this call, so it has to be written for an unticked row too.
  EXPECT_FALSE(ticked);

  // Here the parts are packed without a flag part: an empty one, one that looks like a prefix, and
  // a lone zero byte.
  const std::vector<std::string> parts{"", "1:", std::string(1, '\0')};
  EXPECT_EQ(history::UnpackParts(history::PackParts(parts)), parts);
}

TEST(PackedRow, TextThatIsNoPackedRowIsRefused) {
  // The cases cover lengths larger than what follows, a flag part that is not two characters, a
  // prefix that is no number or a negative one, a stray space between parts, and a length of 13
  // digits with nothing behind it.
  const std::string_view cases[] = {"",       "2:1",     "3:100",          "x:10",    "2:10 1:a",
                                    "2:101:", "2:102:a", "1234567890123:", "2:10-1:a"};
  for (const std::string_view text : cases) EXPECT_FALSE(UnpackRow(text)) << text;
  // A row of an older version, with fewer cells and other flags: the later
  // cells are empty, the flags are not needed.
  const auto old = UnpackRow("2:011:a");
  ASSERT_TRUE(old);
  EXPECT_EQ(old->cells[FieldAt(0)], "a");
  EXPECT_EQ(old->cells[FieldAt(1)], "");
}

TEST(HistoryStore, ItemIdsAreDataNotSql) {
  HistoryFolder folder;
  HistoryStore store(folder / "history.sqlite", KeepAll(), kT0);
  // Put into the text of a statement, this id would end it and drop the table. It has to reach
  // SQLite as a value both when recorded and when looked up.
  const std::string nasty = "1'); DROP TABLE items; --";
  store.Record({Seen(nasty, 1, 1)}, kT0);
  EXPECT_TRUE(store.Lookup({nasty})[0].known);
  EXPECT_EQ(store.Stats().items, 1);
}

// Keeps the two environment variables that decide the user data folder and puts them back after
// the test, since they belong to the whole process.
class HistoryPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
      const char* value = std::getenv(name);
      // The values are copied, as the test overwrites the variables. An unset variable is kept
      // apart from an empty one, because TearDown has to remove the first and restore the second.
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(HistoryPathTest, PortableBesideTheProgramElseTheUserDataFolder) {
  AppPaths portable;
  portable.appDir = "/opt/q/";
  // The config file lies in the program's own folder, which marks a portable copy: the history
  // then stays beside it, whatever the environment says.
  portable.configFile = "/opt/q/config.ini";
  EXPECT_EQ(HistoryFilePath(portable), "/opt/q/history.sqlite");

  AppPaths installed;
  installed.appDir = "/usr/bin/";
  installed.configFile = "/home/u/.config/quellix/config.ini";
  ::setenv("HOME", "/home/u", 1);
  ::setenv("XDG_DATA_HOME", "/data/x", 1);
  // XDG_DATA_HOME takes precedence over HOME when it holds an absolute path.
  EXPECT_EQ(HistoryFilePath(installed), "/data/x/quellix/history.sqlite");
  ::setenv("XDG_DATA_HOME", "", 1);
  // An empty variable counts as not set, so the path falls back to .local/share below HOME.
  EXPECT_EQ(HistoryFilePath(installed), "/home/u/.local/share/quellix/history.sqlite");
  ::setenv("XDG_DATA_HOME", "relative/path", 1);  // not absolute: ignored, as the XDG rules say
  EXPECT_EQ(HistoryFilePath(installed), "/home/u/.local/share/quellix/history.sqlite");
}

}  // namespace
}  // namespace quellix
