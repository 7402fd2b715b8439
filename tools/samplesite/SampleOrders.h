#pragma once

// The sample gateway's order book for taobao.tbk.order.details.get: a
// synthetic list of order lines that changes with time. Line k is created at
// a fixed instant (the lines of the first `days` days before the book's
// start, then as many a day after it) and then goes through its own events,
// all following from the seed and k: paid (12), closed (13) for some, else
// received (14) and settled (3), and for a few a refund after settlement
// (back to 13 with refund_tag 1). A line's modified_time is the time of its
// last event up to the moment asked about; the query by update time
// (query_type 4) gives the lines whose modified_time falls in the window.
//
// The answer pages through a window with page_no, page_size and the
// position index of the previous page (jump_type 1), refuses windows longer
// than 3 hours (20 minutes in a big sale) and has switches for the tests.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "samplesite/SampleCallLimit.h"

namespace quellix::samplesite {

inline constexpr const char* kOrderDetailsMethod = "taobao.tbk.order.details.get";

struct OrderSwitches {
  int lines = 600;              // order lines created over the `days` days before the start
  int days = 30;                // and as many lines a day after it
  bool noPermission = false;    // every order call is refused with code 11
  bool bigSale = false;         // windows longer than 20 minutes are refused
  int limitAfter = 0;           // order call N+1 starts a ban (code 7); 0: no limit
  int banSeconds = 60;          // how long that ban lasts
  bool rejectPosition = false;  // every page after the first is refused (position index)
};

// One order line in its state at some moment. Money in fen, times in
// seconds since 1970 (0: not yet).
struct SampleOrderLine {
  long long index = 0;
  std::string tradeId;
  std::string parentId;
  std::string itemId;
  std::string itemTitle;
  int itemNum = 1;
  long long itemPriceFen = 0;
  int status = 12;  // 12 付款, 14 确认收货, 3 结算, 13 失效
  int refundTag = 0;
  long long created = 0;
  long long paid = 0;
  long long earned = 0;  // settlement
  long long modified = 0;
  long long paidFen = 0;    // alipay_total_price
  long long payFen = 0;     // pay_price, once settled
  long long preFeeFen = 0;  // pub_share_pre_fee
  long long feeFen = 0;     // pub_share_fee, once settled
  int rateHundredths = 0;   // total_commission_rate in hundredths of a percent
  std::string adzoneId;
  std::string adzoneName;
  std::string relationId;  // empty for most lines
};

class SampleOrderBook {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  SampleOrderBook(unsigned seed, OrderSwitches switches, TimePoint start);

  // Every line created up to `now`, in its state at `now`, by index.
  std::vector<SampleOrderLine> LinesAt(TimePoint now) const;

  // The JSON answer of one order call (the system parameters checked
  // already) at `now`.
  std::string Answer(const std::map<std::string, std::string>& params, TimePoint now);

  const OrderSwitches& Switches() const { return switches_; }

 private:
  std::optional<SampleOrderLine> LineAt(long long index, long long now) const;
  long long CreatedAt(long long index) const;

  unsigned seed_;
  OrderSwitches switches_;
  long long first_ = 0;    // creation of line 0
  long long spacing_ = 1;  // seconds between two creations
  SampleCallLimit limit_;
};

}  // namespace quellix::samplesite
