#pragma once

// The synced order lines in the history file, in tables of their own beside
// the item history (which they never touch): order_lines, one row per
// trade_id in its latest state; order_status_changes, each state a line was
// seen in (status, refund mark) with the time it changed; and the state of
// the sync: where the last finished sync ended and, for a sync that did not
// finish, where it started and which of its windows are done. A history
// file of an older version gets these tables on first use and nothing else.
//
// Merging the lines of a window twice leaves the tables as they were, and a
// line's state only goes forward in time: an answer older than what is
// stored (windows finish in any order) adds its state change and nothing
// else.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/orders/OrderAnswer.h"

namespace quellix::orders {

// A span of time, seconds since 1970: [start, end).
struct OrderWindow {
  long long start = 0;
  long long end = 0;
  bool operator<(const OrderWindow& other) const {
    return start != other.start ? start < other.start : end < other.end;
  }
  bool operator==(const OrderWindow& other) const { return start == other.start && end == other.end; }
};

struct SyncState {
  long long lastEnd = 0;              // end of the last finished sync (0: none yet)
  long long pendingFrom = 0;          // start of a sync that did not finish (0: none)
  std::set<OrderWindow> doneWindows;  // of that sync
};

struct MergeCount {
  int newLines = 0;
  int changedLines = 0;
};

// What a report sums over: the lines whose report time (paid, else created)
// falls in [fromTime, toTime], both "yyyy-MM-dd HH:mm:ss" China time.
enum class ReportKey { Day, Month, Item, Adzone, Relation };

struct ReportRow {
  std::string key;
  long long orders = 0;           // lines not invalid (13)
  long long paidAmount = 0;       // fen: alipay_total_price of those
  long long estimatedIncome = 0;  // fen: pub_share_pre_fee of those
  long long settledIncome = 0;    // fen: pub_share_fee of settled lines (3)
  long long invalidOrders = 0;    // lines with status 13
};

// Write: opens (creating the file and the order tables when missing) to sync;
// a file written by a newer version of the history is left alone. Read: only
// reads, and a file or table that is not there yet reads as no orders.
enum class OrderAccess { Write, Read };

class OrderStore {
 public:
  explicit OrderStore(const std::string& path, OrderAccess access = OrderAccess::Write);
  ~OrderStore();
  OrderStore(const OrderStore&) = delete;
  OrderStore& operator=(const OrderStore&) = delete;

  bool Available() const;
  // What went wrong, SQLite's words (ASCII); empty while nothing did.
  const std::string& Problem() const { return problem_; }

  SyncState State();
  // Starts a sync from `from`, keeping the windows done of an unfinished
  // sync that started there (else forgetting them).
  bool BeginSync(long long from);
  bool WindowDone(const OrderWindow& window);
  // The sync reached `end`: the next one looks back from there.
  bool FinishSync(long long end);

  // Stores the lines in one transaction; counts new and changed lines.
  bool Merge(const std::vector<OrderLine>& lines, MergeCount* count);

  // The lines in their latest state whose report time is within
  // [fromTime, toTime], by report time and trade_id.
  bool ForEachLine(const std::string& fromTime, const std::string& toTime,
                   const std::function<void(const OrderLine&)>& visit);
  // The sums of those lines by key, in ascending order of the key.
  std::optional<std::vector<ReportRow>> Report(ReportKey key, const std::string& fromTime, const std::string& toTime);
  // The status changes of one line, oldest first: (time, status, refund tag).
  std::vector<std::pair<std::string, std::pair<int, int>>> StatusChanges(const std::string& tradeId);
  long long LineCount();
  // Which of these item ids the item history holds (the items a run collected).
  std::set<std::string> CollectedItems(const std::vector<std::string>& itemIds);

 private:
  struct Impl;
  bool Fail(int rc, const char* what);
  // In one transaction: runs clearSql (when given) and sets the sync value `name`.
  bool WriteSyncValue(const char* clearSql, const char* name, long long value, const char* what);
  bool Ready() const;
  std::unique_ptr<Impl> impl_;
  std::string problem_;
  bool nothingYet_ = false;  // read access to a file or table that is not there
};

}  // namespace quellix::orders
