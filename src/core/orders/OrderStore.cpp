/*
 * Keeps synced order lines, their status history and the progress of a sync in SQLite, and sums
 * the lines for reports. A sync runs BeginSync, then Merge and WindowDone for its windows, then
 * FinishSync; if it is cut short, State tells the next run which windows are already done. Reports
 * and exports select on the stored report_time, which is worked out when a line is written.
 * Failures that go through Fail close the connection and leave their text in Problem, after which
 * the methods return their not-ready results. Read access to a missing file or table is no failure
 * and gives empty results.
 */
#include "core/orders/OrderStore.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/history/HistoryStore.h"
#include "core/history/SqliteHandles.h"
#include "core/platform/Utf8Path.h"

namespace quellix::orders {
namespace {

using history::Database;
using history::Statement;

// Serves both as SQLite's own lock wait and as the limit of the retry loop around the switch to
// WAL.
constexpr int kBusyTimeoutMs = 3000;

// Each statement does nothing when its table or index exists, so the script can run at every open
// for writing. The primary key of order_status_changes spans all its columns, which lets a state
// seen again be ignored. Amounts may be NULL, meaning unknown, whereas report_time must always be
// set because ranges are selected on it.
constexpr const char* kCreateTables = R"sql(
CREATE TABLE IF NOT EXISTS order_lines(
  trade_id TEXT PRIMARY KEY,
  trade_parent_id TEXT,
  item_id TEXT,
  item_title TEXT,
  item_num INTEGER,
  item_price INTEGER,
  shop_title TEXT,
  order_type TEXT,
  tk_status INTEGER NOT NULL,
  refund_tag INTEGER NOT NULL,
  create_time TEXT,
  paid_time TEXT,
  earning_time TEXT,
  modified_time TEXT,
  paid_amount INTEGER,
  pay_price INTEGER,
  pre_fee INTEGER,
  fee INTEGER,
  commission_rate TEXT,
  adzone_id TEXT,
  adzone_name TEXT,
  site_id TEXT,
  relation_id TEXT,
  special_id TEXT,
  report_time TEXT NOT NULL
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS order_lines_by_report_time ON order_lines(report_time);
CREATE TABLE IF NOT EXISTS order_status_changes(
  trade_id TEXT NOT NULL,
  changed_at TEXT NOT NULL,
  tk_status INTEGER NOT NULL,
  refund_tag INTEGER NOT NULL,
  PRIMARY KEY(trade_id, changed_at, tk_status, refund_tag)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS order_sync(name TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS order_sync_windows(start INTEGER NOT NULL, end INTEGER NOT NULL, PRIMARY KEY(start, end))
  WITHOUT ROWID;
)sql";

// BindLine and LineOfRow address these columns by position, so a change in order or number must be
// made in both, and in the placeholders of the upsert.
constexpr const char* kLineColumns =
    "trade_id, trade_parent_id, item_id, item_title, item_num, item_price, shop_title, order_type, tk_status, "
    "refund_tag, create_time, paid_time, earning_time, modified_time, paid_amount, pay_price, pre_fee, fee, "
    "commission_rate, adzone_id, adzone_name, site_id, relation_id, special_id";

// Parameters count from 1, one more than the column numbers in LineOfRow. The 25th is report_time,
// which is not in kLineColumns: the paid time, else the creation time. A line with neither stores
// an empty text, which sorts before any real time and so falls outside a range with a real start.
void BindLine(Statement& s, const OrderLine& line) {
  s.Bind(1, std::string_view(line.tradeId));
  s.Bind(2, std::string_view(line.parentId));
  s.Bind(3, std::string_view(line.itemId));
  s.Bind(4, std::string_view(line.itemTitle));
  s.Bind(5, line.itemNum);
  s.Bind(6, line.itemPrice);
  s.Bind(7, std::string_view(line.shopTitle));
  s.Bind(8, std::string_view(line.orderType));
  s.Bind(9, static_cast<long long>(line.status));
  s.Bind(10, static_cast<long long>(line.refundTag));
  s.Bind(11, std::string_view(line.createTime));
  s.Bind(12, std::string_view(line.paidTime));
  s.Bind(13, std::string_view(line.earningTime));
  s.Bind(14, std::string_view(line.modifiedTime));
  s.Bind(15, line.paidAmount);
  s.Bind(16, line.payPrice);
  s.Bind(17, line.preFee);
  s.Bind(18, line.fee);
  s.Bind(19, std::string_view(line.commissionRate));
  s.Bind(20, std::string_view(line.adzoneId));
  s.Bind(21, std::string_view(line.adzoneName));
  s.Bind(22, std::string_view(line.siteId));
  s.Bind(23, std::string_view(line.relationId));
  s.Bind(24, std::string_view(line.specialId));
  s.Bind(25, std::string_view(line.ReportTime()));
}

// Expects a statement that selects exactly kLineColumns and stands on a row. report_time is not
// read back, since OrderLine derives it from its own times.
OrderLine LineOfRow(const Statement& s) {
  OrderLine line;
  line.tradeId = s.Text(0);
  line.parentId = s.Text(1);
  line.itemId = s.Text(2);
  line.itemTitle = s.Text(3);
  line.itemNum = s.Int(4);
  line.itemPrice = s.OptionalInt(5);
  line.shopTitle = s.Text(6);
  line.orderType = s.Text(7);
  line.status = static_cast<int>(s.Int(8));
  line.refundTag = static_cast<int>(s.Int(9));
  line.createTime = s.Text(10);
  line.paidTime = s.Text(11);
  line.earningTime = s.Text(12);
  line.modifiedTime = s.Text(13);
  line.paidAmount = s.OptionalInt(14);
  line.payPrice = s.OptionalInt(15);
  line.preFee = s.OptionalInt(16);
  line.fee = s.OptionalInt(17);
  line.commissionRate = s.Text(18);
  line.adzoneId = s.Text(19);
  line.adzoneName = s.Text(20);
  line.siteId = s.Text(21);
  line.relationId = s.Text(22);
  line.specialId = s.Text(23);
  return line;
}

// Decides whether Merge rewrites a stored line. Titles, ad zone and commission rate are not
// compared, so a difference in those alone leaves the row as it is and is not counted as a change.
bool SameState(const OrderLine& a, const OrderLine& b) {
  return a.status == b.status && a.refundTag == b.refundTag && a.modifiedTime == b.modifiedTime &&
         a.paidAmount == b.paidAmount && a.payPrice == b.payPrice && a.preFee == b.preFee && a.fee == b.fee &&
         a.paidTime == b.paidTime && a.earningTime == b.earningTime;
}

// The column a report groups by: fixed texts, chosen by the key alone.
const char* KeyColumn(ReportKey key) {
  // The result is spliced into the SQL of Report, because a column cannot be a bound parameter; no
  // text from outside may get here. substr counts from 1: "2024-05-06 10:00:00" gives the day
  // "2024-05-06" and the month "2024-05".
  switch (key) {
    case ReportKey::Day:
      return "substr(report_time, 1, 10)";
    case ReportKey::Month:
      return "substr(report_time, 1, 7)";
    case ReportKey::Item:
      return "item_id";
    case ReportKey::Adzone:
      return "adzone_id";
    case ReportKey::Relation:
      return "relation_id";
  }
  return "item_id";
}

// The upper bound of a time range that also takes every time of its last
// second's day when only a date is given ("~" sorts after every digit and blank).
std::string UpTo(const std::string& toTime) {
  // Used with "<": "2024-05-06~" lies above "2024-05-06 23:59:59", and a full "2024-05-06
  // 23:59:59~" still takes in that last second.
  return toTime + "~";
}

}  // namespace

// The statements are declared after db, so they are destroyed before the connection they belong
// to.
struct OrderStore::Impl {
  Database db;
  Statement findLine;
  Statement upsertLine;
  Statement insertChange;

  int Exec(const char* sql) const { return sqlite3_exec(db.get(), sql, nullptr, nullptr, nullptr); }
};

OrderStore::OrderStore(const std::string& path, OrderAccess access) : impl_(std::make_unique<Impl>()) {
  std::error_code ec;
  const std::filesystem::path file = platform::Utf8Path(path);
  // This check comes before any directory is made, so reading leaves no trace on disk.
  if (access == OrderAccess::Read && !std::filesystem::exists(file, ec)) {
    impl_.reset();
    nothingYet_ = true;
    return;
  }
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  sqlite3* raw = nullptr;
  const int flags = access == OrderAccess::Read ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  const int openRc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  // The handle is taken over before the result is checked: SQLite usually gives one even when
  // opening fails, and it must be closed and holds the message Fail reads.
  impl_->db = Database(raw);
  if (openRc != SQLITE_OK) {
    Fail(openRc, "open");
    return;
  }
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  if (access == OrderAccess::Read) {
    Statement table;
    // Opening does not read the file yet; this first query does, so a file that is no database
    // shows up here.
    if (table.Prepare(raw, "SELECT 1 FROM sqlite_master WHERE name = 'order_lines'") != SQLITE_OK) {
      // The local statement is released first, because Fail closes the connection it was prepared
      // on.
      table = Statement();
      Fail(SQLITE_NOTADB, "read the order tables");
      return;
    }
    // A history file that holds no order table yet counts as having no orders, not as an error.
    if (table.Step() != SQLITE_ROW) {
      table = Statement();
      impl_.reset();
      nothingYet_ = true;
    }
    // Read access ends here, without touching the journal mode, creating tables or preparing the
    // statements of Merge.
    return;
  }
  {
    // A file of a newer version is that version's to change.
    Statement version;
    // A new file has user_version 0 and passes the check below. The enclosing block ends the
    // statement before the journal mode is changed, which SQLite refuses while a read is open.
    int versionRc = version.Prepare(raw, "PRAGMA user_version");
    if (versionRc == SQLITE_OK) versionRc = version.Step();
    if (versionRc != SQLITE_ROW) {
      version = Statement();
      Fail(versionRc, "read version");
      return;
    }
    if (version.Int(0) > kHistorySchemaVersion) {
      version = Statement();
      problem_ = "the history file was written by a newer version (layout " + std::to_string(kHistorySchemaVersion) +
                 " here); it is left as it is";
      impl_.reset();
      return;
    }
  }
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  int rc = SQLITE_OK;
  // Another connection can hold the lock that the switch to WAL needs, so a busy result is tried
  // again every 10 ms, for at most 300 sleeps. Masking with 0xff reduces extended codes to their
  // basic one: 261 (busy during recovery) becomes 5, SQLITE_BUSY.
  for (int waitedMs = 0;; waitedMs += 10) {
    rc = impl_->Exec("PRAGMA journal_mode = WAL");
    if ((rc & 0xff) != SQLITE_BUSY || waitedMs >= kBusyTimeoutMs) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (rc != SQLITE_OK) {
    Fail(rc, "journal mode");
    return;
  }
  // With WAL, NORMAL can lose the latest commits on a power cut but does not damage the file. The
  // tables must exist before the statements below are prepared, as SQLite resolves table names at
  // that point.
  if ((rc = impl_->Exec("PRAGMA synchronous = NORMAL")) != SQLITE_OK ||
      (rc = impl_->Exec(kCreateTables)) != SQLITE_OK) {
    Fail(rc, "create the order tables");
    return;
  }
  const std::string find = std::string("SELECT ") + kLineColumns + " FROM order_lines WHERE trade_id = ?1";
  const std::string upsert = std::string("INSERT OR REPLACE INTO order_lines(") + kLineColumns +
                             ", report_time) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, "
                             "?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, ?25)";
  // The chain stops at the first failure, so rc holds the code of the statement that failed.
  if ((rc = impl_->findLine.Prepare(raw, find)) != SQLITE_OK ||
      (rc = impl_->upsertLine.Prepare(raw, upsert)) != SQLITE_OK ||
      (rc = impl_->insertChange.Prepare(raw,
                                        "INSERT OR IGNORE INTO order_status_changes(trade_id, changed_at, tk_status, "
                                        "refund_tag) VALUES(?1, ?2, ?3, ?4)")) != SQLITE_OK) {
    Fail(rc, "prepare");
  }
}

// Defined here because unique_ptr needs the complete Impl to delete it.
OrderStore::~OrderStore() = default;

bool OrderStore::Available() const {
  return Ready() || nothingYet_;
}

bool OrderStore::Ready() const {
  return impl_ && impl_->db;
}

// The message is read before the reset, since it belongs to the connection. Afterwards Ready is
// false for good, and references into impl_ are dead, so callers return at once; the false result
// lets them do so in one statement.
bool OrderStore::Fail(int rc, const char* what) {
  problem_ = std::string(what) + ": " + sqlite3_errstr(rc);
  if (impl_ && impl_->db) {
    const char* message = sqlite3_errmsg(impl_->db.get());
    if (message) problem_ += " (" + std::string(message) + ")";
  }
  impl_.reset();
  return false;
}

// Values not found, or not readable, keep their zero, which means none.
SyncState OrderStore::State() {
  SyncState state;
  if (!Ready()) return state;
  Statement s;
  if (s.Prepare(impl_->db.get(), "SELECT name, value FROM order_sync") == SQLITE_OK) {
    while (s.Step() == SQLITE_ROW) {
      if (s.Text(0) == "last_end") state.lastEnd = s.Int(1);
      if (s.Text(0) == "pending_from") state.pendingFrom = s.Int(1);
    }
  }
  if (s.Prepare(impl_->db.get(), "SELECT start, end FROM order_sync_windows") == SQLITE_OK) {
    while (s.Step() == SQLITE_ROW) state.doneWindows.insert({s.Int(0), s.Int(1)});
  }
  return state;
}

// The clearing and the new value are committed together, so an interrupted run leaves either the
// old sync state or the new one, never a mix. BEGIN IMMEDIATE takes the write lock up front, so a
// competing writer is met before anything has changed.
bool OrderStore::WriteSyncValue(const char* clearSql, const char* name, long long value, const char* what) {
  if (!Ready()) return false;
  int rc = impl_->Exec("BEGIN IMMEDIATE");
  if (rc != SQLITE_OK) return Fail(rc, what);
  if (clearSql) rc = impl_->Exec(clearSql);
  Statement s;
  if (rc == SQLITE_OK) rc = s.Prepare(impl_->db.get(), "INSERT OR REPLACE INTO order_sync(name, value) VALUES(?1, ?2)");
  if (rc == SQLITE_OK) {
    s.Bind(1, std::string_view(name));
    s.Bind(2, value);
    rc = s.Step() == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
  }
  // Releases the statement before the transaction ends and before Fail can close the connection.
  s = Statement();
  if (rc == SQLITE_OK) rc = impl_->Exec("COMMIT");
  if (rc != SQLITE_OK) {
    impl_->Exec("ROLLBACK");
    return Fail(rc, what);
  }
  return true;
}

bool OrderStore::BeginSync(long long from) {
  if (!Ready()) return false;
  // Finished windows are only of use to a sync with the same start. With 1000 pending, starting
  // from 1000 keeps them, while starting from 2000 deletes them in the same transaction that
  // stores the new start.
  const bool sameStart = State().pendingFrom == from;
  return WriteSyncValue(sameStart ? nullptr : "DELETE FROM order_sync_windows", "pending_from", from, "begin sync");
}

// Call this after the lines of the window are merged: a resumed sync finds the window in
// doneWindows, and lines not stored by then could be passed over. Marking a window twice has no
// effect.
bool OrderStore::WindowDone(const OrderWindow& window) {
  if (!Ready()) return false;
  Statement s;
  int rc = s.Prepare(impl_->db.get(), "INSERT OR IGNORE INTO order_sync_windows(start, end) VALUES(?1, ?2)");
  if (rc != SQLITE_OK) return Fail(rc, "window done");
  s.Bind(1, window.start);
  s.Bind(2, window.end);
  rc = s.Step();
  if (rc != SQLITE_DONE) return Fail(rc, "window done");
  return true;
}

// Removes the windows and the pending start together with setting last_end, so State never shows a
// sync as both finished and pending.
bool OrderStore::FinishSync(long long end) {
  return WriteSyncValue("DELETE FROM order_sync_windows; DELETE FROM order_sync WHERE name = 'pending_from'",
                        "last_end", end, "finish sync");
}

bool OrderStore::Merge(const std::vector<OrderLine>& lines, MergeCount* count) {
  if (!Ready()) return false;
  Impl& s = *impl_;
  int rc = s.Exec("BEGIN IMMEDIATE");
  if (rc != SQLITE_OK) return Fail(rc, "merge");
  // Counted apart from the caller's totals, so a merge that is rolled back adds nothing to them.
  MergeCount counted;
  for (const OrderLine& line : lines) {
    s.findLine.Reset();
    s.findLine.Bind(1, std::string_view(line.tradeId));
    rc = s.findLine.Step();
    std::optional<OrderLine> stored;
    if (rc == SQLITE_ROW) {
      stored = LineOfRow(s.findLine);
    } else if (rc != SQLITE_DONE) {
      break;
    }
    // Ends the read before the same row may be written; the stored line is already a copy.
    s.findLine.Reset();
    rc = SQLITE_OK;
    // A state older than the stored one changes nothing but the list of states.
    const bool newer = !stored || line.modifiedTime >= stored->modifiedTime;
    // Times of one fixed format compare as text in order of time: with "2024-05-06 10:00:00"
    // stored, an answer of "2024-05-06 09:00:00" does not replace the row. An equal time may, if
    // SameState finds a difference. An empty time loses to any stored one.
    if (newer && (!stored || !SameState(*stored, line))) {
      s.upsertLine.Reset();
      BindLine(s.upsertLine, line);
      // Leaving the loop with the failing code in rc is what leads to the rollback below, which
      // undoes the whole batch.
      if ((rc = s.upsertLine.Step()) != SQLITE_DONE) break;
      rc = SQLITE_OK;
      ++(stored ? counted.changedLines : counted.newLines);
    }
    s.insertChange.Reset();
    s.insertChange.Bind(1, std::string_view(line.tradeId));
    // Without a modified time the report time stands in, so that the same state merged again gives
    // the same key and is ignored.
    s.insertChange.Bind(2, std::string_view(line.modifiedTime.empty() ? line.ReportTime() : line.modifiedTime));
    s.insertChange.Bind(3, static_cast<long long>(line.status));
    s.insertChange.Bind(4, static_cast<long long>(line.refundTag));
    if ((rc = s.insertChange.Step()) != SQLITE_DONE) break;
    rc = SQLITE_OK;
  }
  // No statement may be left in progress when the transaction is committed or rolled back.
  s.findLine.Reset();
  s.upsertLine.Reset();
  s.insertChange.Reset();
  if (rc == SQLITE_OK) rc = s.Exec("COMMIT");
  if (rc != SQLITE_OK) {
    s.Exec("ROLLBACK");
    return Fail(rc, "merge");
  }
  // Added to, not overwritten, so one MergeCount can gather several windows; null is allowed.
  if (count) {
    count->newLines += counted.newLines;
    count->changedLines += counted.changedLines;
  }
  return true;
}

// Hands over lines one by one while the query is open, so a long range is not held in memory. On a
// read error, visit may already have been called for some lines.
bool OrderStore::ForEachLine(const std::string& fromTime, const std::string& toTime,
                             const std::function<void(const OrderLine&)>& visit) {
  if (!Ready()) return nothingYet_;
  Statement s;
  const std::string sql = std::string("SELECT ") + kLineColumns +
                          " FROM order_lines WHERE report_time >= ?1 AND report_time < ?2 ORDER BY report_time, "
                          "trade_id";
  int rc = s.Prepare(impl_->db.get(), sql);
  if (rc != SQLITE_OK) return Fail(rc, "read order lines");
  s.Bind(1, std::string_view(fromTime));
  s.Bind(2, std::string_view(UpTo(toTime)));
  while ((rc = s.Step()) == SQLITE_ROW) visit(LineOfRow(s));
  if (rc != SQLITE_DONE) return Fail(rc, "read order lines");
  return true;
}

std::optional<std::vector<ReportRow>> OrderStore::Report(ReportKey key, const std::string& fromTime,
                                                         const std::string& toTime) {
  // An empty list means there are no orders yet; nullopt means the store could not be read.
  if (!Ready()) return nothingYet_ ? std::optional<std::vector<ReportRow>>(std::vector<ReportRow>{}) : std::nullopt;
  const std::string column = KeyColumn(key);
  // A comparison is 1 or 0 in SQLite, so summing it counts lines. Take three lines under one key,
  // in fen: status 12 with paid 1000 and pre-fee 50; status 3 with paid 500, pre-fee 25 and fee
  // 20; status 13 with paid 2000. The row gets 2 orders, paid 1500, estimated 75, settled 20 and 1
  // invalid. Unknown amounts add 0, and a NULL key joins the empty one.
  const std::string sql =
      "SELECT coalesce(" + column +
      ", '') AS k, sum(tk_status <> 13), sum(CASE WHEN tk_status <> 13 THEN coalesce(paid_amount, 0) ELSE 0 END), "
      "sum(CASE WHEN tk_status <> 13 THEN coalesce(pre_fee, 0) ELSE 0 END), "
      "sum(CASE WHEN tk_status = 3 THEN coalesce(fee, 0) ELSE 0 END), sum(tk_status = 13) "
      "FROM order_lines WHERE report_time >= ?1 AND report_time < ?2 GROUP BY k ORDER BY k";
  Statement s;
  int rc = s.Prepare(impl_->db.get(), sql);
  if (rc != SQLITE_OK) {
    Fail(rc, "report");
    return std::nullopt;
  }
  s.Bind(1, std::string_view(fromTime));
  s.Bind(2, std::string_view(UpTo(toTime)));
  std::vector<ReportRow> rows;
  while ((rc = s.Step()) == SQLITE_ROW) {
    ReportRow row;
    row.key = s.Text(0);
    row.orders = s.Int(1);
    row.paidAmount = s.Int(2);
    row.estimatedIncome = s.Int(3);
    row.settledIncome = s.Int(4);
    row.invalidOrders = s.Int(5);
    rows.push_back(std::move(row));
  }
  // Rows read before an error are dropped, so a partial report is not taken for a whole one.
  if (rc != SQLITE_DONE) {
    Fail(rc, "report");
    return std::nullopt;
  }
  return rows;
}

// Problems while reading do not go through Fail: the store stays open and the list holds what was
// read so far.
std::vector<std::pair<std::string, std::pair<int, int>>> OrderStore::StatusChanges(const std::string& tradeId) {
  std::vector<std::pair<std::string, std::pair<int, int>>> changes;
  if (!Ready()) return changes;
  Statement s;
  if (s.Prepare(impl_->db.get(),
                "SELECT changed_at, tk_status, refund_tag FROM order_status_changes WHERE trade_id = ?1 ORDER BY "
                "changed_at, tk_status") != SQLITE_OK) {
    return changes;
  }
  s.Bind(1, std::string_view(tradeId));
  while (s.Step() == SQLITE_ROW) {
    changes.push_back({s.Text(0), {static_cast<int>(s.Int(1)), static_cast<int>(s.Int(2))}});
  }
  return changes;
}

// Also gives 0 when the store is not ready or the query fails, so 0 alone does not prove an empty
// table.
long long OrderStore::LineCount() {
  if (!Ready()) return 0;
  Statement s;
  if (s.Prepare(impl_->db.get(), "SELECT count(*) FROM order_lines") != SQLITE_OK || s.Step() != SQLITE_ROW) return 0;
  return s.Int(0);
}

std::set<std::string> OrderStore::CollectedItems(const std::vector<std::string>& itemIds) {
  std::set<std::string> collected;
  if (!Ready()) return collected;
  Statement s;
  // The items table belongs to the item history in the same file. If it is missing, preparing
  // fails and the result is empty, while the store stays usable.
  if (s.Prepare(impl_->db.get(), "SELECT 1 FROM items WHERE id = ?1") != SQLITE_OK)
    return collected;  // no item history yet
  for (const std::string& id : itemIds) {
    // A statement that has been stepped must be reset before SQLite accepts a new binding.
    s.Reset();
    s.Bind(1, std::string_view(id));
    if (s.Step() == SQLITE_ROW) collected.insert(id);
  }
  return collected;
}

}  // namespace quellix::orders
