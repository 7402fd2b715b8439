#pragma once

// The item history: one SQLite file (WAL) that remembers every item a run has
// seen, when it was first and last seen, and one observation per sighting
// (price, commission rate, commission, 30-day promotions and sales, coupon).
// It tells a run which items are new and what changed, and keeps what a run
// needs to be continued: its conditions, the last page finished and its rows.
//
// A fault never stops a run. When the file is damaged, locked by another
// program for too long, read-only, written by a newer version, or the disk is
// full, the store gives one warning, stops using the file for the rest of its
// life and leaves what is stored untouched; the next store opened on the file
// tries again. Prices, rates and commissions are kept as hundredths, as the
// result list orders them (12.50 is 1250); promotions and sales as counts.
// Times are seconds since 1970 (UTC).

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/fields/ItemFields.h"
#include "core/history/HistoryFormat.h"
#include "core/history/HistoryPath.h"
#include "core/history/PackedRow.h"

namespace quellix {

// The version of the file's layout this program writes (PRAGMA user_version).
inline constexpr int kHistorySchemaVersion = 3;

enum class ObservationSource { Pages, Api };

// "pages" or "api", as stored.
const char* SourceName(ObservationSource source);

// One sighting of an item.
struct Observation {
  std::string itemId;
  ObservationSource source = ObservationSource::Pages;
  std::optional<long long> price;             // hundredths of a yuan
  std::optional<long long> commissionRate;    // hundredths of a per cent
  std::optional<long long> commission;        // hundredths of a yuan
  std::optional<long long> promotions30;      // 30-day promotions (推广量), a count
  std::optional<long long> sales30;           // 30-day sales (30天售出), a count
  std::optional<std::string> coupon;          // where the source gives one (GBK)
  std::optional<long long> priceAfterCoupon;  // hundredths of a yuan, where a coupon applies
  std::optional<std::string> title;           // the item's title as listed (GBK)
};

// What the history knew of an item before a batch was recorded.
struct PastItem {
  bool known = false;
  long long firstSeen = 0;
  long long lastSeen = 0;
  std::optional<long long> lastPrice;
  std::optional<long long> lastRate;
};

// The change of an item against the history: new, or the direction of its
// price and commission rate (-1 down, 0 same or unknown, +1 up).
struct ItemChange {
  bool isNew = true;
  long long firstSeen = 0;  // the time of this sighting when new
  int price = 0;
  int rate = 0;
};

ItemChange ChangeOf(const PastItem& past, const Observation& now, long long time);

// The item id of a row: the digits after "id=" in its item address (ItemUrl),
// else the whole address; empty when the row has none.
std::string ItemIdOf(const ItemRow& row);
// The observation of a row; numbers that are not numbers are left out.
Observation ObservationOf(const ItemRow& row, ObservationSource source);
// A cell read as hundredths ("12.5" is 1250, "5.50%" is 550); nullopt when it
// does not start with a number.
std::optional<long long> Hundredths(std::string_view cell);
// A cell read as a whole number ("1234" is 1234), the fraction dropped.
std::optional<long long> WholeNumber(std::string_view cell);

// The conditions of a run: the control centre's config keys and values, in order.
using RunConditions = std::vector<std::pair<std::string, std::string>>;

// A run that did not finish: what is needed to go on with it.
struct UnfinishedRun {
  long long id = 0;
  long long started = 0;
  RunConditions conditions;
  int pages = 0;     // pages requested
  int lastPage = 0;  // last page finished (0: none)
  std::vector<ItemRow> rows;
  // One per row: whether the list had it ticked (rows of earlier versions: ticked).
  std::vector<bool> ticks;
};

// The tick of the row at `position` (from 0, in the order the run listed its
// rows) of a run that can be continued.
struct RunRowTick {
  long long position = 0;
  bool ticked = true;
};

struct HistoryStats {
  long long items = 0;
  long long observations = 0;
  long long runs = 0;
  long long unfinishedRuns = 0;
  long long oldest = 0;  // time of the oldest observation (0: none)
  long long newest = 0;
  long long fileBytes = 0;  // the file and its write-ahead log
};

enum class HistoryFault { None, Damaged, Locked, ReadOnly, NewerVersion, Full, Unusable };

// A short English name of the fault, for the terminal ("damaged", ...).
const char* FaultName(HistoryFault fault);

struct HistoryOptions {
  int keepDays = 180;        // observations older than this are dropped when the store opens
  long long maxBytes = 0;    // size limit of the file (0: the disk's)
  int busyTimeoutMs = 3000;  // how long a write waits for another program
};

class HistoryStore {
 public:
  // Opens (creating it and its folder when missing) and upgrades the file,
  // then drops observations older than options.keepDays relative to `now`.
  // Never throws: a fault leaves the store unavailable with a warning.
  explicit HistoryStore(const std::string& path, HistoryOptions options = {}, long long now = NowSeconds());
  ~HistoryStore();
  HistoryStore(const HistoryStore&) = delete;
  HistoryStore& operator=(const HistoryStore&) = delete;

  static long long NowSeconds();

  const std::string& Path() const { return path_; }
  // False after a fault: every call then does nothing and returns empty results.
  bool Available() const;
  HistoryFault Fault() const { return fault_; }
  // The one warning for the user (GBK), empty while there is none.
  const std::string& Warning() const { return warning_; }
  // SQLite's own words on the fault (ASCII), for the log.
  const std::string& Detail() const { return detail_; }
  // Where a damaged file was moved (its bytes kept, so that the next store
  // starts a new file), empty otherwise.
  const std::string& SetAsidePath() const { return setAside_; }

  // What the history knows of each id, in order (unknown ids: known false).
  std::vector<PastItem> Lookup(const std::vector<std::string>& ids);
  // Records one sighting of each row at `time` in one transaction and
  // returns each row's change against what was known before the batch.
  std::vector<ItemChange> Record(const std::vector<Observation>& rows, long long time);

  // Resumable runs. BeginRun returns the run's id (0 when unavailable).
  long long BeginRun(const RunConditions& conditions, int pages, long long time);
  // Records the observations and list rows of the page just finished, and
  // the page number, in one transaction. Returns the changes as Record does.
  // The rows are packed (PackRow).
  std::vector<ItemChange> PageFinished(long long runId, int page, const std::vector<std::string>& rows,
                                       const std::vector<Observation>& observations, long long time);
  void FinishRun(long long runId);
  // The most recent run that did not finish, with its rows and their ticks.
  // A run this version cannot read (a row or its conditions in a form it
  // does not know, as a newer version may write them) is given up: it is
  // marked finished, nothing is returned and RunNotice() says so; the rest of
  // the history stays in use.
  std::optional<UnfinishedRun> LastUnfinishedRun();
  // Why the last call of LastUnfinishedRun gave up a run (GBK), or empty.
  const std::string& RunNotice() const { return runNotice_; }
  // Keeps the ticks of rows kept with the run, in one transaction; positions
  // the run does not hold (a finished run, a page not yet written) are
  // skipped. False on a fault.
  bool SetRunTicks(long long runId, const std::vector<RunRowTick>& ticks);

  // Housekeeping.
  HistoryStats Stats();
  // Drops observations before `time`, items not seen since, finished runs
  // started before it. Returns the number of observations dropped (-1: fault).
  long long ForgetBefore(long long time);
  // Forgets everything: items, observations and runs, finished or not; the
  // freed space goes back to the disk. False on a fault.
  bool Clear();
  // The observations as CSV (UTF-8 header, one line per observation, by item
  // and time: HistoryCsvLine); only those of `itemId` when it is not empty.
  // False on a fault.
  bool ExportCsv(std::ostream& out, const std::string& itemId = {});

 private:
  struct Impl;
  bool Fail(int rc, const char* what);
  // Marks a run this version cannot read as finished and says so (RunNotice).
  void GiveUpRun(long long runId);
  bool OpenFile();
  bool Migrate();
  bool RecordInTransaction(const std::vector<Observation>& rows, long long time, std::vector<ItemChange>* changes);
  bool StoreRunRows(long long runId, const std::vector<std::string>& rows);

  std::string path_;
  HistoryOptions options_;
  std::unique_ptr<Impl> impl_;
  HistoryFault fault_ = HistoryFault::None;
  std::string warning_;
  std::string detail_;
  std::string runNotice_;
  std::string setAside_;
};

}  // namespace quellix
