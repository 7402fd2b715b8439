/*
 * Keeps items, their observations and the runs that collected them in one SQLite file. The
 * constructor opens the file, switches it to WAL, upgrades its tables, prepares the repeated
 * statements and drops entries past the keeping time. A run then goes from BeginRun through
 * PageFinished to FinishRun, and LastUnfinishedRun reads back one that never reached FinishRun.
 * Writes are grouped in transactions so that a page's observations, rows and page number land
 * together. The first error passes through Fail, which records the fault and gives up the
 * connection; from then on the public calls return empty results and the caller carries on without
 * a history.
 */
#include "core/history/HistoryStore.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <system_error>
#include <thread>

#include "core/history/SqliteHandles.h"
#include "core/platform/Utf8Path.h"
#include "core/text/Gbk.h"
#include "core/text/MessageLanguage.h"

namespace quellix {

using history::Database;
using history::Statement;

namespace {

namespace fs = std::filesystem;

constexpr long long kSecondsPerDay = 86400;

// The layout of version 2. Version 1 had items without the last price and
// rate, observations without a coupon, and no runs.
constexpr const char* kCreateItems = R"sql(
CREATE TABLE items(
  id TEXT PRIMARY KEY,
  first_seen INTEGER NOT NULL,
  last_seen INTEGER NOT NULL,
  last_price INTEGER,
  last_rate INTEGER
) WITHOUT ROWID;
CREATE TABLE observations(
  item_id TEXT NOT NULL,
  time INTEGER NOT NULL,
  source TEXT NOT NULL,
  price INTEGER,
  commission_rate INTEGER,
  commission INTEGER,
  promotions INTEGER,
  sales INTEGER,
  coupon TEXT
);
CREATE INDEX observations_by_item ON observations(item_id, time);
CREATE INDEX observations_by_time ON observations(time);
)sql";

// Fills the new columns from the newest observation that has a value, with rowid breaking ties
// within one second. Prices of 500 at time 100 and NULL at time 200 give last_price 500. The
// version number is not raised here; kRunTables follows in the same transaction and does that.
constexpr const char* kMigrateItemsFrom1 = R"sql(
ALTER TABLE items ADD COLUMN last_price INTEGER;
ALTER TABLE items ADD COLUMN last_rate INTEGER;
UPDATE items SET
  last_price = (SELECT price FROM observations o WHERE o.item_id = items.id AND price IS NOT NULL
                ORDER BY time DESC, rowid DESC LIMIT 1),
  last_rate = (SELECT commission_rate FROM observations o WHERE o.item_id = items.id
               AND commission_rate IS NOT NULL ORDER BY time DESC, rowid DESC LIMIT 1);
ALTER TABLE observations ADD COLUMN coupon TEXT;
CREATE INDEX observations_by_time ON observations(time);
)sql";

// What version 2 added beside the items and observations: the runs. Both a
// new file and a migrated one go through it, then through kMigrateFrom2.
constexpr const char* kRunTables = R"sql(
CREATE TABLE runs(
  id INTEGER PRIMARY KEY,
  started INTEGER NOT NULL,
  conditions BLOB NOT NULL,
  pages INTEGER NOT NULL,
  last_page INTEGER NOT NULL DEFAULT 0,
  finished INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE run_rows(
  run_id INTEGER NOT NULL,
  position INTEGER NOT NULL,
  cells BLOB NOT NULL,
  PRIMARY KEY(run_id, position)
) WITHOUT ROWID;
PRAGMA user_version = 2;
)sql";

// Version 3: each observation keeps the price after coupon and the title.
constexpr const char* kMigrateFrom2 = R"sql(
ALTER TABLE observations ADD COLUMN price_after_coupon INTEGER;
ALTER TABLE observations ADD COLUMN title TEXT;
PRAGMA user_version = 3;
)sql";

// Extended result codes keep the primary code in the low byte, so the mask comes first:
// SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY. Without it such codes would end
// up as Unusable.
HistoryFault FaultOfCode(int rc) {
  switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return HistoryFault::Damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return HistoryFault::Locked;
    case SQLITE_READONLY:
    case SQLITE_PERM:
      return HistoryFault::ReadOnly;
    case SQLITE_FULL:
      return HistoryFault::Full;
    default:
      return HistoryFault::Unusable;
  }
}

std::string WarningOf(HistoryFault fault) {
  switch (fault) {
    case HistoryFault::Damaged:
      return Gbk("采集历史文件已损坏，本次采集不记录历史", "The item history is damaged; this run is not recorded");
    case HistoryFault::Locked:
      return Gbk("采集历史文件正被另一个程序使用，本次采集不记录历史",
                 "Another program is using the item history; this run is not recorded");
    case HistoryFault::ReadOnly:
      return Gbk("采集历史文件只读，本次采集不记录历史", "The item history is read-only; this run is not recorded");
    case HistoryFault::NewerVersion:
      return Gbk("采集历史文件来自更新的版本，本次采集不记录历史",
                 "The item history is of a newer version; this run is not recorded");
    case HistoryFault::Full:
      return Gbk("磁盘已满或采集历史已达大小上限，本次采集不记录历史",
                 "The disk is full or the item history has reached its size limit; this run is not recorded");
    case HistoryFault::Unusable:
      return Gbk("采集历史文件无法使用，本次采集不记录历史",
                 "The item history cannot be used; this run is not recorded");
    case HistoryFault::None:
      break;
  }
  return {};
}

// A file that is missing or cannot be read counts as 0 bytes, which suits the -wal file, as it is
// often absent.
long long FileSize(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(platform::Utf8Path(path), ec);
  return ec ? 0 : static_cast<long long>(size);
}

}  // namespace

struct HistoryStore::Impl {
  // Declared first so that it is destroyed last: members go in reverse order, and the statements
  // must be gone before the connection they were prepared on.
  Database db;
  Statement findItem;
  Statement insertObservation;
  Statement upsertItem;
  Statement nextRunRow;
  Statement insertRunRow;
  Statement setLastPage;

  int Exec(const char* sql) { return sqlite3_exec(db.get(), sql, nullptr, nullptr, nullptr); }
};

// These words are stored in the source column, and IsPageRun compares them with stored run
// conditions, so changing one would make existing files read differently.
const char* SourceName(ObservationSource source) {
  return source == ObservationSource::Api ? "api" : "pages";
}

const char* FaultName(HistoryFault fault) {
  switch (fault) {
    case HistoryFault::None:
      return "none";
    case HistoryFault::Damaged:
      return "the file is damaged";
    case HistoryFault::Locked:
      return "the file is in use by another program";
    case HistoryFault::ReadOnly:
      return "the file is read-only";
    case HistoryFault::NewerVersion:
      return "the file was written by a newer version";
    case HistoryFault::Full:
      return "the disk is full or the size limit is reached";
    case HistoryFault::Unusable:
      return "the file cannot be used";
  }
  return "";
}

// Uses the wall clock because the times are stored and compared across program starts, which a
// steady clock does not allow. It can step backwards; the min and max in the item upsert keep
// first_seen and last_seen in order when it does.
long long HistoryStore::NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Does not report a failed opening by itself: callers ask Available(). With keepDays 180 the
// cutoff is now minus 15552000 seconds; with 0 nothing is dropped. The multiplication is done in
// long long, so a large day count does not overflow int.
HistoryStore::HistoryStore(const std::string& path, HistoryOptions options, long long now)
    : path_(path), options_(options), impl_(std::make_unique<Impl>()) {
  if (OpenFile() && options_.keepDays > 0) ForgetBefore(now - options_.keepDays * kSecondsPerDay);
}

// Defined here rather than in the header because destroying impl_ needs the complete Impl type.
HistoryStore::~HistoryStore() = default;

// Public methods that use the database check this before touching impl_, which is null after a
// fault. The internal helpers do not check and rely on their caller having done so.
bool HistoryStore::Available() const {
  return impl_ && fault_ == HistoryFault::None;
}

// Returns false in every case so that callers can write "return Fail(...)". After a call impl_ is
// null, so a caller must return without using the database or any reference into impl_.
bool HistoryStore::Fail(int rc, const char* what) {
  // The first fault wins; later ones are mostly its consequences and would hide the cause.
  if (fault_ != HistoryFault::None) return false;
  fault_ = FaultOfCode(rc);
  detail_ = std::string(what) + ": ";
  // The message belongs to the connection, so it is copied before impl_ is reset. When no
  // connection was opened yet, the general text for the code is used.
  detail_ += impl_ && impl_->db ? sqlite3_errmsg(impl_->db.get()) : sqlite3_errstr(rc);
  warning_ = WarningOf(fault_);
  // Whatever was begun is undone; the file stays as it was before the batch.
  impl_.reset();
  if (fault_ == HistoryFault::Damaged) {
    // A damaged file is set aside, its bytes kept for whoever wants them
    // back, so that the next run starts a new history.
    std::error_code ec;
    const std::string aside = path_ + ".damaged-" + std::to_string(NowSeconds());
    fs::rename(platform::Utf8Path(path_), platform::Utf8Path(aside), ec);
    if (!ec) {
      setAside_ = aside;
      // The log moves under the matching name, since SQLite looks for it at the database name plus
      // "-wal"; left behind, it would lie beside the new history. It may not exist, so the result
      // is not checked. The -shm file is only an index that SQLite rebuilds from the log.
      fs::rename(platform::Utf8Path(path_ + "-wal"), platform::Utf8Path(aside + "-wal"), ec);
      fs::remove(platform::Utf8Path(path_ + "-shm"), ec);
    }
  }
  return false;
}

// The order of steps matters: the version is checked before anything is written, the size limit is
// set before tables are created, and the statements are prepared last because they name columns
// that an older file gains only in Migrate.
bool HistoryStore::OpenFile() {
  std::error_code ec;
  const fs::path file = platform::Utf8Path(path_);
  // An error here is ignored, because the open below then fails and reports it.
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);

  // A file whose owner took away every write permission is left alone, even
  // for a program that could write it anyway.
  constexpr fs::perms kAnyWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  const fs::file_status status = fs::status(file, ec);
  if (!ec && fs::exists(status) && (status.permissions() & kAnyWrite) == fs::perms::none) {
    return Fail(SQLITE_READONLY, "open");
  }

  // SQLite takes the file name as UTF-8 on every system.
  sqlite3* raw = nullptr;
  const int openRc = sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // SQLite usually hands back a connection even when opening fails. It is taken over before the
  // code is checked, so that it is released and Fail can read its message.
  impl_->db = Database(raw);
  if (openRc != SQLITE_OK) return Fail(openRc, "open");
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, options_.busyTimeoutMs);

  Statement version;
  // Opening does not read the file yet, so this is the first statement to do so, and a file that
  // is no database shows up here as SQLITE_NOTADB. A new, empty file answers 0.
  int rc = version.Prepare(raw, "PRAGMA user_version");
  if (rc == SQLITE_OK) rc = version.Step();
  if (rc != SQLITE_ROW) {
    version = Statement();
    return Fail(rc, "read version");
  }
  const long long fileVersion = version.Int(0);
  // Ends the read, because SQLite refuses to change the journal mode while another statement on
  // the connection is still active.
  version = Statement();
  // There is no SQLite error to translate here, so the fault is set by hand instead of through
  // Fail. This comes before the switch to WAL, which would already change a file that this program
  // does not understand.
  if (fileVersion > kHistorySchemaVersion) {
    fault_ = HistoryFault::NewerVersion;
    detail_ = "schema version " + std::to_string(fileVersion) + ", this program writes " +
              std::to_string(kHistorySchemaVersion);
    warning_ = WarningOf(fault_);
    impl_.reset();
    return false;
  }

  Statement mode;
  // Turning a new file to WAL needs it to itself for a moment, and SQLite
  // does not wait for that by itself: a program opening the same new file at
  // the same time is waited for here.
  for (int waitedMs = 0;; waitedMs += 10) {
    rc = mode.Prepare(raw, "PRAGMA journal_mode = WAL");
    if (rc == SQLITE_OK) rc = mode.Step();
    // Only the pauses are counted, not the time spent in the statement. With a timeout of 25 ms
    // there are four tries, at 0, 10, 20 and 30 ms waited, and then the last code is handled
    // below.
    if ((rc & 0xff) != SQLITE_BUSY || waitedMs >= options_.busyTimeoutMs) break;
    mode = Statement();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (rc != SQLITE_ROW) return Fail(rc, "journal mode");
  // SQLite reports no error when it cannot switch; it answers with the mode still in force, such
  // as "delete". That answer is treated as a file that cannot be written properly.
  if (mode.Text(0) != "wal") return Fail(SQLITE_READONLY, "journal mode");
  mode = Statement();
  // In WAL mode this spares a disk sync at each commit. A power cut may lose the last commits but
  // does not damage the file.
  if ((rc = impl_->Exec("PRAGMA synchronous = NORMAL")) != SQLITE_OK) return Fail(rc, "synchronous");
  // The limit belongs to the connection and is not stored in the file, so it is set at each
  // opening. With 100 MiB and pages of 4096 bytes it is 104857600 / 4096 = 25600 pages. SQLite
  // does not lower it below the file's present size.
  if (options_.maxBytes > 0) {
    Statement pageSize;
    rc = pageSize.Prepare(raw, "PRAGMA page_size");
    if (rc == SQLITE_OK) rc = pageSize.Step();
    if (rc != SQLITE_ROW) return Fail(rc, "page size");
    const long long pages = std::max(1LL, options_.maxBytes / std::max(512LL, pageSize.Int(0)));
    // An integer made here, never outside text.
    const std::string limit = "PRAGMA max_page_count = " + std::to_string(pages);
    if ((rc = impl_->Exec(limit.c_str())) != SQLITE_OK) return Fail(rc, "size limit");
  }
  // A file already at this version skips Migrate and so needs no write lock here.
  if (fileVersion < kHistorySchemaVersion && !Migrate()) return false;

  Impl& s = *impl_;
  // In the item upsert, coalesce keeps the last known price or rate when a new sighting has none.
  // An item stored as first 100, last 200, price 1990 and seen at 300 without a price becomes
  // first 100, last 300, price 1990.
  struct {
    Statement* statement;
    const char* sql;
  } const prepared[] = {
      {&s.findItem, "SELECT first_seen, last_seen, last_price, last_rate FROM items WHERE id = ?1"},
      {&s.insertObservation,
       "INSERT INTO observations(item_id, time, source, price, commission_rate, commission, promotions, sales, "
       "coupon, price_after_coupon, title) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"},
      {&s.upsertItem,
       "INSERT INTO items(id, first_seen, last_seen, last_price, last_rate) VALUES(?1, ?2, ?2, ?3, ?4) "
       "ON CONFLICT(id) DO UPDATE SET first_seen = min(first_seen, excluded.first_seen), "
       "last_seen = max(last_seen, excluded.last_seen), last_price = coalesce(excluded.last_price, last_price), "
       "last_rate = coalesce(excluded.last_rate, last_rate)"},
      {&s.nextRunRow, "SELECT coalesce(max(position) + 1, 0) FROM run_rows WHERE run_id = ?1"},
      {&s.insertRunRow, "INSERT INTO run_rows(run_id, position, cells) VALUES(?1, ?2, ?3)"},
      {&s.setLastPage, "UPDATE runs SET last_page = max(last_page, ?2) WHERE id = ?1"},
  };
  for (const auto& p : prepared) {
    if ((rc = p.statement->Prepare(raw, p.sql)) != SQLITE_OK) return Fail(rc, "prepare");
  }
  return true;
}

// Brings the tables to the current layout in one transaction. The version number is part of that
// transaction, so an interruption leaves the old layout with its old number.
bool HistoryStore::Migrate() {
  Impl& s = *impl_;
  int rc = s.Exec("BEGIN IMMEDIATE");
  if (rc != SQLITE_OK) return Fail(rc, "begin migration");
  // Read the version again inside the write lock: another program may have
  // upgraded the file in the meantime.
  Statement version;
  rc = version.Prepare(s.db.get(), "PRAGMA user_version");
  if (rc == SQLITE_OK) rc = version.Step();
  if (rc != SQLITE_ROW) return Fail(rc, "read version");
  const long long fileVersion = version.Int(0);
  version = Statement();
  rc = SQLITE_OK;  // already upgraded by the other program: nothing to do
  if (fileVersion == 0 || fileVersion == 1) {
    rc = s.Exec(fileVersion == 0 ? kCreateItems : kMigrateItemsFrom1);
    if (rc == SQLITE_OK) rc = s.Exec(kRunTables);
  }
  // Versions 0 and 1 have just been brought to 2 above, so they take this step as well; a version
  // 2 file takes only this one, and version 3 takes none.
  if (rc == SQLITE_OK && fileVersion <= 2) rc = s.Exec(kMigrateFrom2);
  if (rc != SQLITE_OK) return Fail(rc, "upgrade");
  if ((rc = s.Exec("COMMIT")) != SQLITE_OK) return Fail(rc, "commit upgrade");
  return true;
}

// result[i] belongs to ids[i]; an id the history does not know keeps the default PastItem.
// Repeated ids are simply looked up again.
std::vector<PastItem> HistoryStore::Lookup(const std::vector<std::string>& ids) {
  std::vector<PastItem> result(ids.size());
  if (!Available()) return result;
  Impl& s = *impl_;
  // One read transaction for a batch; a single look-up is one by itself.
  const bool batch = ids.size() > 1;
  int rc = batch ? s.Exec("BEGIN") : SQLITE_OK;
  if (rc != SQLITE_OK) {
    Fail(rc, "begin lookup");
    return result;
  }
  for (std::size_t i = 0; i < ids.size(); ++i) {
    s.findItem.Reset();
    s.findItem.Bind(1, std::string_view(ids[i]));
    rc = s.findItem.Step();
    if (rc == SQLITE_ROW) {
      result[i] =
          PastItem{true, s.findItem.Int(0), s.findItem.Int(1), s.findItem.OptionalInt(2), s.findItem.OptionalInt(3)};
    } else if (rc != SQLITE_DONE) {
      Fail(rc, "look up");
      // Returns blank entries of the same length rather than a half-filled answer, so that
      // indexing by position still works, even with front() for a single id.
      return std::vector<PastItem>(ids.size());
    }
  }
  // A statement that has returned a row stays active and keeps its read open. For a single look-up
  // nothing else would end it.
  s.findItem.Reset();
  if (batch && (rc = s.Exec("COMMIT")) != SQLITE_OK) Fail(rc, "end lookup");
  return result;
}

// Expects the caller to hold a write transaction and to commit it. Gives one change per row, in
// order, since the recorder matches changes to its rows by index.
bool HistoryStore::RecordInTransaction(const std::vector<Observation>& rows, long long time,
                                       std::vector<ItemChange>* changes) {
  Impl& s = *impl_;
  changes->clear();
  changes->reserve(rows.size());
  for (const Observation& o : rows) {
    s.findItem.Reset();
    s.findItem.Bind(1, std::string_view(o.itemId));
    int rc = s.findItem.Step();
    PastItem past;
    if (rc == SQLITE_ROW) {
      past = PastItem{true, s.findItem.Int(0), s.findItem.Int(1), s.findItem.OptionalInt(2), s.findItem.OptionalInt(3)};
    } else if (rc != SQLITE_DONE) {
      return Fail(rc, "look up");
    }
    s.findItem.Reset();
    // Computed before the item is written, so it compares with what was known until now. An item
    // that occurs twice in one batch is compared the second time with what the first sighting
    // left, as both run in the same transaction.
    changes->push_back(ChangeOf(past, o, time));
    // Comes after the change is added, so that a row without an id still takes its place in the
    // list.
    if (o.itemId.empty()) continue;  // nothing to know it by

    Statement& insert = s.insertObservation;
    insert.Reset();
    insert.Bind(1, std::string_view(o.itemId));
    insert.Bind(2, time);
    insert.Bind(3, std::string_view(SourceName(o.source)));
    insert.Bind(4, o.price);
    insert.Bind(5, o.commissionRate);
    insert.Bind(6, o.commission);
    insert.Bind(7, o.promotions30);
    insert.Bind(8, o.sales30);
    insert.Bind(9, o.coupon);
    insert.Bind(10, o.priceAfterCoupon);
    insert.Bind(11, o.title);
    if ((rc = insert.Step()) != SQLITE_DONE) return Fail(rc, "record observation");

    Statement& upsert = s.upsertItem;
    upsert.Reset();
    upsert.Bind(1, std::string_view(o.itemId));
    upsert.Bind(2, time);
    upsert.Bind(3, o.price);
    upsert.Bind(4, o.commissionRate);
    if ((rc = upsert.Step()) != SQLITE_DONE) return Fail(rc, "record item");
  }
  return true;
}

std::vector<ItemChange> HistoryStore::Record(const std::vector<Observation>& rows, long long time) {
  std::vector<ItemChange> changes;
  if (!Available()) return changes;
  // Takes the write lock at once, so the busy timeout applies here. A plain BEGIN would read first
  // and ask for the lock later, when SQLite may refuse straight away because another program has
  // written in between.
  int rc = impl_->Exec("BEGIN IMMEDIATE");
  if (rc != SQLITE_OK) {
    Fail(rc, "begin");
    return changes;
  }
  // The partly filled list is dropped, as its rows were not committed. An empty list tells the
  // recorder that the history had nothing to say.
  if (!RecordInTransaction(rows, time, &changes)) return {};
  if ((rc = impl_->Exec("COMMIT")) != SQLITE_OK) {
    Fail(rc, "commit");
    return {};
  }
  return changes;
}

long long HistoryStore::BeginRun(const RunConditions& conditions, int pages, long long time) {
  if (!Available()) return 0;
  std::vector<std::string> parts;
  // Keys and values alternate in one flat list, so two conditions make four parts.
  // LastUnfinishedRun relies on this and gives up a run with an odd count.
  for (const auto& [key, value] : conditions) {
    parts.push_back(key);
    parts.push_back(value);
  }
  Impl& s = *impl_;
  // Closing the old runs and adding the new one share a transaction, so a failure does not lose
  // the old run without starting the new one. Below, the delete goes before the update because it
  // finds its runs by finished = 0, which the update changes.
  int rc = s.Exec("BEGIN IMMEDIATE");
  // The comma discards Fail's false and returns 0, which no stored run has, as SQLite numbers
  // these rows from 1. PageFinished and FinishRun take 0 to mean no run.
  if (rc != SQLITE_OK) return Fail(rc, "begin run"), 0;
  // A new run replaces any earlier run left unfinished: only the last run
  // can be continued.
  rc = s.Exec(
      "DELETE FROM run_rows WHERE run_id IN (SELECT id FROM runs WHERE finished = 0);"
      "UPDATE runs SET finished = 1 WHERE finished = 0");
  if (rc != SQLITE_OK) return Fail(rc, "close earlier runs"), 0;
  Statement insert;
  rc = insert.Prepare(s.db.get(), "INSERT INTO runs(started, conditions, pages) VALUES(?1, ?2, ?3)");
  if (rc != SQLITE_OK) return Fail(rc, "prepare run"), 0;
  insert.Bind(1, time);
  insert.BindBlob(2, history::PackParts(parts));
  insert.Bind(3, static_cast<long long>(pages));
  if ((rc = insert.Step()) != SQLITE_DONE) return Fail(rc, "begin run"), 0;
  const long long id = sqlite3_last_insert_rowid(s.db.get());
  insert = Statement();
  if ((rc = s.Exec("COMMIT")) != SQLITE_OK) return Fail(rc, "commit run"), 0;
  return id;
}

// Must run inside the caller's transaction: the next position is read once and then counted up
// here, so another writer in between could take the same positions.
bool HistoryStore::StoreRunRows(long long runId, const std::vector<std::string>& rows) {
  Impl& s = *impl_;
  s.nextRunRow.Reset();
  s.nextRunRow.Bind(1, runId);
  int rc = s.nextRunRow.Step();
  if (rc != SQLITE_ROW) return Fail(rc, "run rows");
  // Rows go on after those already stored: after positions 0 to 39 the next is 40, and a run
  // without rows starts at 0. A continued run therefore appends to its earlier rows.
  long long position = s.nextRunRow.Int(0);
  s.nextRunRow.Reset();
  for (const std::string& row : rows) {
    s.insertRunRow.Reset();
    s.insertRunRow.Bind(1, runId);
    s.insertRunRow.Bind(2, position++);
    s.insertRunRow.BindBlob(3, row);
    if ((rc = s.insertRunRow.Step()) != SQLITE_DONE) return Fail(rc, "store run row");
  }
  return true;
}

// Writes observations, kept rows and page number together, so last_page does not run ahead of the
// rows that a continued run will show.
std::vector<ItemChange> HistoryStore::PageFinished(long long runId, int page, const std::vector<std::string>& rows,
                                                   const std::vector<Observation>& observations, long long time) {
  std::vector<ItemChange> changes;
  if (!Available()) return changes;
  Impl& s = *impl_;
  int rc = s.Exec("BEGIN IMMEDIATE");
  if (rc != SQLITE_OK) return Fail(rc, "begin page"), changes;
  if (!RecordInTransaction(observations, time, &changes)) return {};
  if (runId > 0) {
    if (!StoreRunRows(runId, rows)) return {};
    // The recorder passes the number of the last finished page even for a page cut short. After
    // three finished pages, the rows of a partial fourth come with page 3, so last_page stays 3
    // and page 4 is fetched again. Before any page is finished the number is 0 and the update is
    // skipped.
    if (page > 0) {
      s.setLastPage.Reset();
      s.setLastPage.Bind(1, runId);
      s.setLastPage.Bind(2, static_cast<long long>(page));
      if ((rc = s.setLastPage.Step()) != SQLITE_DONE) return Fail(rc, "last page"), std::vector<ItemChange>();
    }
  }
  if ((rc = s.Exec("COMMIT")) != SQLITE_OK) return Fail(rc, "commit page"), std::vector<ItemChange>();
  return changes;
}

// The two statements commit separately, and the mark comes first. If the program ends between
// them, the rows of a finished run are left over, which ForgetBefore can drop later; the other way
// round, an unfinished run would be offered without its rows.
void HistoryStore::FinishRun(long long runId) {
  if (!Available() || runId <= 0) return;
  Statement finish;
  int rc = finish.Prepare(impl_->db.get(), "UPDATE runs SET finished = 1 WHERE id = ?1");
  if (rc == SQLITE_OK) {
    finish.Bind(1, runId);
    rc = finish.Step();
  }
  if (rc != SQLITE_DONE) return static_cast<void>(Fail(rc, "finish run"));
  Statement drop;
  rc = drop.Prepare(impl_->db.get(), "DELETE FROM run_rows WHERE run_id = ?1");
  if (rc == SQLITE_OK) {
    drop.Bind(1, runId);
    rc = drop.Step();
  }
  if (rc != SQLITE_DONE) Fail(rc, "finish run");
}

// Tells two kinds of trouble apart: a database error goes through Fail and ends the use of the
// history, while a record that cannot be unpacked costs only this run.
std::optional<UnfinishedRun> HistoryStore::LastUnfinishedRun() {
  runNotice_.clear();
  if (!Available()) return std::nullopt;
  Statement select;
  int rc = select.Prepare(impl_->db.get(),
                          "SELECT id, started, conditions, pages, last_page FROM runs WHERE finished = 0 "
                          "ORDER BY id DESC LIMIT 1");
  if (rc == SQLITE_OK) rc = select.Step();
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) return Fail(rc, "last run"), std::nullopt;
  UnfinishedRun run;
  run.id = select.Int(0);
  run.started = select.Int(1);
  run.pages = static_cast<int>(select.Int(3));
  run.lastPage = static_cast<int>(select.Int(4));
  const auto parts = history::UnpackParts(select.Text(2));
  select = Statement();
  if (!parts || parts->size() % 2 != 0) return GiveUpRun(run.id), std::nullopt;
  for (std::size_t i = 0; i < parts->size(); i += 2) run.conditions.emplace_back((*parts)[i], (*parts)[i + 1]);

  Statement rows;
  rc = rows.Prepare(impl_->db.get(), "SELECT cells FROM run_rows WHERE run_id = ?1 ORDER BY position");
  if (rc != SQLITE_OK) return Fail(rc, "run rows"), std::nullopt;
  rows.Bind(1, run.id);
  while ((rc = rows.Step()) == SQLITE_ROW) {
    bool ticked = true;
    auto row = UnpackRow(rows.Text(0), &ticked);
    if (!row) {
      // The read is closed before GiveUpRun writes. An open one would hold the connection to its
      // old snapshot, and SQLite refuses a write from there once another program has written.
      rows = Statement();
      return GiveUpRun(run.id), std::nullopt;
    }
    run.rows.push_back(std::move(*row));
    // ticks[i] belongs to rows[i]. Positions are given out from 0 without gaps and rows are read
    // in that order, so the index is also the stored position.
    run.ticks.push_back(ticked);
  }
  if (rc != SQLITE_DONE) return Fail(rc, "run rows"), std::nullopt;
  return run;
}

// Marks the run as finished so that it is not offered again. Its rows stay until ForgetBefore
// drops them with the run. If the mark cannot be written, the fault is reported instead of the
// notice.
void HistoryStore::GiveUpRun(long long runId) {
  Statement finish;
  int rc = finish.Prepare(impl_->db.get(), "UPDATE runs SET finished = 1 WHERE id = ?1");
  if (rc == SQLITE_OK) {
    finish.Bind(1, runId);
    rc = finish.Step();
  }
  finish = Statement();
  if (rc != SQLITE_DONE) {
    Fail(rc, "give up run");
    return;
  }
  runNotice_ =
      Gbk("上次未完成的采集记录无法读取（可能是更新版本的程序写下的），这次采集已放弃，不能继续；"
          "其余的采集历史照常使用。请重新开始采集。",
          "The record of the unfinished run cannot be read (a newer version may have written it): that run is "
          "given up and cannot be continued; the rest of the item history is used as usual. Start a new run.");
}

bool HistoryStore::SetRunTicks(long long runId, const std::vector<RunRowTick>& ticks) {
  if (!Available()) return false;
  // Nothing to change counts as success and takes no write lock.
  if (runId <= 0 || ticks.empty()) return true;
  Impl& s = *impl_;
  int rc = s.Exec("BEGIN IMMEDIATE");
  if (rc != SQLITE_OK) return Fail(rc, "begin ticks");
  {
    // Only the tick character (the third byte of "2:10") changes; the
    // highlight after it and the cells stay as they are.
    Statement update;
    // Joining with || gives text, hence the cast back to a blob. Unticking "2:10" joins "2:", "0"
    // and the rest from the fourth byte, giving "2:00". Rows with another beginning, or with the
    // wanted tick already, do not match and are not rewritten.
    rc = update.Prepare(s.db.get(),
                        "UPDATE run_rows SET cells = CAST(x'323a' || ?3 || substr(cells, 4) AS BLOB) "
                        "WHERE run_id = ?1 AND position = ?2 AND substr(cells, 1, 2) = x'323a' "
                        "AND substr(cells, 3, 1) <> CAST(?3 AS BLOB)");
    if (rc != SQLITE_OK) return Fail(rc, "prepare ticks");
    for (const RunRowTick& tick : ticks) {
      update.Reset();
      update.Bind(1, runId);
      update.Bind(2, tick.position);
      update.BindBlob(3, tick.ticked ? "1" : "0");
      if ((rc = update.Step()) != SQLITE_DONE) return Fail(rc, "store ticks");
    }
  }
  if ((rc = s.Exec("COMMIT")) != SQLITE_OK) return Fail(rc, "commit ticks");
  return true;
}

HistoryStats HistoryStore::Stats() {
  HistoryStats stats;
  // Measured before the check below, so the size is known even when the history cannot be used.
  // The log is included because recent commits may still be only there.
  stats.fileBytes = FileSize(path_) + FileSize(path_ + "-wal");
  if (!Available()) return stats;
  Statement select;
  int rc = select.Prepare(impl_->db.get(),
                          "SELECT (SELECT count(*) FROM items), (SELECT count(*) FROM observations), "
                          "(SELECT count(*) FROM runs), (SELECT count(*) FROM runs WHERE finished = 0), "
                          "(SELECT coalesce(min(time), 0) FROM observations), "
                          "(SELECT coalesce(max(time), 0) FROM observations)");
  if (rc == SQLITE_OK) rc = select.Step();
  if (rc != SQLITE_ROW) return Fail(rc, "stats"), stats;
  stats.items = select.Int(0);
  stats.observations = select.Int(1);
  stats.runs = select.Int(2);
  stats.unfinishedRuns = select.Int(3);
  stats.oldest = select.Int(4);
  stats.newest = select.Int(5);
  return stats;
}

// Returns the number of observations dropped, or -1 on failure, so that 0 can mean nothing was old
// enough. Unfinished runs are kept whatever their age. An item seen since the cutoff keeps its
// first_seen even when its older observations go.
long long HistoryStore::ForgetBefore(long long time) {
  if (!Available()) return -1;
  Impl& s = *impl_;
  int rc = s.Exec("BEGIN IMMEDIATE");
  if (rc != SQLITE_OK) return Fail(rc, "begin forget"), -1;
  // The run rows go before the runs, because their delete looks up the run ids in the table that
  // the last step empties.
  const char* const steps[] = {
      "DELETE FROM observations WHERE time < ?1",
      "DELETE FROM items WHERE last_seen < ?1",
      "DELETE FROM run_rows WHERE run_id IN (SELECT id FROM runs WHERE finished = 1 AND started < ?1)",
      "DELETE FROM runs WHERE finished = 1 AND started < ?1",
  };
  long long dropped = 0;
  for (const char* sql : steps) {
    Statement step;
    rc = step.Prepare(s.db.get(), sql);
    if (rc == SQLITE_OK) {
      step.Bind(1, time);
      rc = step.Step();
    }
    if (rc != SQLITE_DONE) return Fail(rc, "forget"), -1;
    // SQLite reports the count of the latest delete only, so it is read right after the first
    // step, before the next one replaces it.
    if (sql == steps[0]) dropped = sqlite3_changes64(s.db.get());
  }
  if ((rc = s.Exec("COMMIT")) != SQLITE_OK) return Fail(rc, "commit forget"), -1;
  return dropped;
}

bool HistoryStore::Clear() {
  if (!Available()) return false;
  Impl& s = *impl_;
  int rc = s.Exec(
      "BEGIN IMMEDIATE;"
      "DELETE FROM run_rows; DELETE FROM runs; DELETE FROM observations; DELETE FROM items;"
      "COMMIT");
  if (rc != SQLITE_OK) return Fail(rc, "clear");
  // The deleted rows would stay readable in free pages until overwritten.
  if ((rc = s.Exec("VACUUM")) != SQLITE_OK) return Fail(rc, "clear");
  return true;
}

// An empty itemId exports all items. The header goes out once the query is prepared, so a history
// without matching rows gives the header alone, and an error while reading leaves the lines
// written so far in the stream.
bool HistoryStore::ExportCsv(std::ostream& out, const std::string& itemId) {
  if (!Available()) return false;
  Statement select;
  const char* sql =
      itemId.empty() ? "SELECT item_id, time, source, price, commission_rate, commission, promotions, sales, coupon, "
                       "price_after_coupon, title FROM observations ORDER BY item_id, time, rowid"
                     : "SELECT item_id, time, source, price, commission_rate, commission, promotions, sales, coupon, "
                       "price_after_coupon, title FROM observations WHERE item_id = ?1 ORDER BY time, rowid";
  int rc = select.Prepare(impl_->db.get(), sql);
  if (rc != SQLITE_OK) return Fail(rc, "export");
  if (!itemId.empty()) select.Bind(1, std::string_view(itemId));
  out << HistoryCsvHeader();
  while ((rc = select.Step()) == SQLITE_ROW) {
    const ObservationLine line{select.Text(0),
                               select.Int(1),
                               select.Text(2),
                               select.OptionalInt(3),
                               select.OptionalInt(4),
                               select.OptionalInt(5),
                               select.OptionalInt(6),
                               select.OptionalInt(7),
                               select.OptionalText(8).value_or(std::string()),
                               select.OptionalInt(9),
                               select.OptionalText(10).value_or(std::string())};
    out << HistoryCsvLine(line);
  }
  if (rc != SQLITE_DONE) return Fail(rc, "export");
  // Reading to the end is not enough: a stream that failed on the way, on a full disk for example,
  // makes the export fail too.
  return static_cast<bool>(out);
}

}  // namespace quellix
