/*
 * Simulates an order book without storing any orders. LineAt computes a line from the seed, its
 * index and the current time, so the same inputs give the same line and a line moves through its
 * states as time passes. LinesAt collects every line created so far. Answer serves the query by
 * update time: it checks the request, computes the candidate lines, filters and sorts them by
 * their last change, and pages through them with a position text. Times are whole seconds since
 * the epoch and money is whole fen until it is written as JSON.
 */
#include "samplesite/SampleOrders.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>

#include "core/api/ChinaTime.h"
#include "samplesite/GatewayParams.h"

namespace quellix::samplesite {
namespace {

using Json = nlohmann::ordered_json;

constexpr long long kDay = 86400;
constexpr long long kLongestWindow = 3LL * 3600;
constexpr long long kLongestSaleWindow = 20LL * 60;
constexpr long long kLargestPageSize = 100;

// The splitmix64 mixing step: neighbouring inputs give unrelated outputs. Unsigned overflow wraps
// by definition, so results are the same on every platform.
std::uint64_t Mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// A number from 0 to span-1 for line `index`, drawn `what`.
long long Draw(unsigned seed, long long index, int what, long long span) {
  // The factor 131 keeps the pairs of index and what apart while what stays below 131. Draws hold
  // no state, so adding or skipping one doesn't shift the others, but two properties that share a
  // what would be correlated. span must be positive.
  const std::uint64_t h = Mix(Mix(seed) ^ Mix(static_cast<std::uint64_t>(index) * 131 + static_cast<unsigned>(what)));
  return static_cast<long long>(h % static_cast<std::uint64_t>(span));
}

std::string Error(int code, const std::string& msg, const std::string& subCode, const std::string& subMsg) {
  return Json{
      {"error_response",
       {{"code", code}, {"msg", msg}, {"sub_code", subCode}, {"sub_msg", subMsg}, {"request_id", "sampleorders"}}}}
      .dump();
}

std::string InvalidParameter(const std::string& what) {
  return Error(15, "Remote service error", "isv.invalid-parameter", what);
}

// Integer arithmetic for non-negative amounts: 1990 gives "19.90" and 1905 gives "19.05", the zero
// coming from the padding.
std::string Fen(long long fen) {
  std::string tail = std::to_string(fen % 100);
  if (tail.size() < 2) tail.insert(0, "0");
  return std::to_string(fen / 100) + "." + tail;
}

std::string Stamp(long long seconds) {
  return api::ChinaTimestamp(std::chrono::system_clock::time_point(std::chrono::seconds(seconds)));
}

// Gives nullopt for a text that isn't a timestamp, so that Answer can refuse it instead of
// searching from the epoch.
std::optional<long long> Seconds(const std::string& text) {
  const auto when = api::ParseChinaTimestamp(text);
  if (!when) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::seconds>(when->time_since_epoch()).count();
}

// The amounts in the forms the platform is seen to use: mostly text with two
// decimals, some lines numbers; an amount not yet due "--", empty or "0.00".
Json Amount(long long fen, long long index) {
  if (index % 7 == 3) return static_cast<double>(fen) / 100.0;
  return Fen(fen);
}
Json Unsettled(long long index) {
  if (index % 5 == 0) return "--";
  if (index % 5 == 1) return "";
  return "0.00";
}

// Writes a line with deliberate variations that depend on its index, so a line keeps its form from
// call to call. Keys without a value, such as the earning time before settlement, are left out.
Json OrderJson(const SampleOrderLine& line) {
  Json o;
  o["trade_parent_id"] = line.parentId;
  o["trade_id"] = line.tradeId;
  o["item_id"] = line.itemId;
  o["item_title"] = line.itemTitle;
  o["item_num"] = line.itemNum;
  o["item_price"] = Fen(line.itemPriceFen);
  o["order_type"] = line.index % 3 == 0 ? "天猫" : "淘宝";
  o["seller_shop_title"] = "样例店铺" + std::to_string(line.index % 17);
  // Even lines give the status as a number, odd lines as text.
  o["tk_status"] = line.index % 2 == 0 ? Json(line.status) : Json(std::to_string(line.status));
  if (line.refundTag != 0) o["refund_tag"] = line.refundTag;
  o["tk_create_time"] = Stamp(line.created);
  // Some lines give their paid time without seconds.
  std::string paid = Stamp(line.paid);
  if (line.index % 11 == 4) paid.resize(16);
  o["tk_paid_time"] = paid;
  o["tb_paid_time"] = paid;
  if (line.earned > 0) o["tk_earning_time"] = Stamp(line.earned);
  o["modified_time"] = Stamp(line.modified);
  o["alipay_total_price"] = Amount(line.paidFen, line.index);
  // earned is set at settlement and kept after a refund, so a refunded line still shows its
  // settled amounts here and in pub_share_fee.
  o["pay_price"] = line.earned > 0 ? Amount(line.payFen, line.index) : Unsettled(line.index);
  o["total_commission_rate"] = Fen(line.rateHundredths);
  o["pub_share_pre_fee"] = Amount(line.preFeeFen, line.index);
  o["pub_share_fee"] = line.earned > 0 ? Amount(line.feeFen, line.index) : Unsettled(line.index);
  o["adzone_id"] = std::stoll(line.adzoneId);
  o["adzone_name"] = line.adzoneName;
  o["site_id"] = 3000001;
  if (!line.relationId.empty()) o["relation_id"] = line.relationId;
  o["tk_order_role"] = line.relationId.empty() ? 2 : 3;
  return o;
}

}  // namespace

// Spreads the wanted number of lines evenly over the days before the start; values below 1 count
// as 1. New lines keep appearing at the same spacing as time goes on.
SampleOrderBook::SampleOrderBook(unsigned seed, OrderSwitches switches, TimePoint start)
    : seed_(seed), switches_(switches), limit_(switches.limitAfter, switches.banSeconds) {
  const long long startSeconds = std::chrono::duration_cast<std::chrono::seconds>(start.time_since_epoch()).count();
  const long long days = std::max(1, switches_.days);
  const long long lines = std::max(1, switches_.lines);
  // At least one second, because firstIndex in Answer divides by it and the loops over the lines
  // end only if creation times grow.
  spacing_ = std::max<long long>(1, days * kDay / lines);
  first_ = startSeconds - spacing_ * lines + spacing_ / 2;  // the next line half a spacing after the start
}

long long SampleOrderBook::CreatedAt(long long index) const {
  return first_ + index * spacing_;
}

// Gives nullopt for a negative index or a line not created yet, which is how the callers' loops
// find the end. The result keeps created <= modified <= now, and Answer relies on both bounds.
std::optional<SampleOrderLine> SampleOrderBook::LineAt(long long index, long long now) const {
  const long long created = CreatedAt(index);
  if (index < 0 || created > now) return std::nullopt;
  SampleOrderLine line;
  line.index = index;
  line.tradeId = std::to_string(2000000000000000000LL + index * 10 + 1);
  line.parentId = std::to_string(2000000000000000000LL + index * 10);
  const long long item = Draw(seed_, index, 1, 200);
  line.itemId = std::to_string(520000000001LL + item);
  line.itemTitle = "样例订单商品 " + std::to_string(item);
  line.itemNum = 1 + static_cast<int>(Draw(seed_, index, 2, 3));
  line.itemPriceFen = 990 + Draw(seed_, index, 3, 30000);
  line.paidFen = line.itemPriceFen * line.itemNum;
  line.rateHundredths = 100 + static_cast<int>(Draw(seed_, index, 4, 2900));
  // A rate of 550 is 5.5 percent: 1990 * 550 / 10000 gives 109 fen, rounded down.
  line.preFeeFen = line.paidFen * line.rateHundredths / 10000;
  const long long zone = Draw(seed_, index, 5, 3);
  line.adzoneId = std::to_string(1000000001LL + zone);
  line.adzoneName = "样例推广位" + std::to_string(zone + 1);
  if (index % 4 == 0) line.relationId = std::to_string(2145841440LL + Draw(seed_, index, 6, 3));
  line.created = created;

  // The events of the line, in order.
  const long long paid = created + Draw(seed_, index, 7, 600);
  const bool closes = Draw(seed_, index, 8, 100) < 8;
  const long long closed = paid + 3600 + Draw(seed_, index, 9, 3 * kDay);
  const long long received = paid + 2 * kDay + Draw(seed_, index, 10, 5 * kDay);
  const long long settled = received + kDay + Draw(seed_, index, 11, 7 * kDay);
  // A line that closes can't be refunded as well; the refund time lies at least a day after
  // settlement.
  const bool refunds = !closes && Draw(seed_, index, 12, 100) < 4;
  const long long refunded = settled + kDay + Draw(seed_, index, 13, 4 * kDay);

  line.paid = paid;
  line.status = 12;
  line.modified = paid;
  // A payment time in the future must not show, so the creation time stands in until then. When
  // the payment falls due, modified moves on and the line turns up again in a query by update
  // time.
  if (paid > now) {  // created, not yet paid: shown as paid at its creation
    line.paid = created;
    line.modified = created;
    return line;
  }
  if (closes) {
    if (closed <= now) {
      line.status = 13;
      line.modified = closed;
    }
    return line;
  }
  // The later events overwrite the earlier ones, so these steps must stay in order of time; the
  // last one reached sets status and modified.
  if (received <= now) {
    line.status = 14;
    line.modified = received;
  }
  if (settled <= now) {
    line.status = 3;
    line.modified = settled;
    line.earned = settled;
    line.payFen = line.paidFen;
    line.feeFen = line.preFeeFen;
  }
  // The status is the same 13 as for a closed line; refundTag and the kept earned time tell the
  // two apart.
  if (refunds && refunded <= now) {
    line.status = 13;
    line.refundTag = 1;
    line.modified = refunded;
  }
  return line;
}

std::vector<SampleOrderLine> SampleOrderBook::LinesAt(TimePoint now) const {
  const long long at = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  std::vector<SampleOrderLine> lines;
  // Creation times rise with the index, so the first missing line ends the list.
  for (long long k = 0;; ++k) {
    auto line = LineAt(k, at);
    if (!line) break;
    lines.push_back(std::move(*line));
  }
  return lines;
}

// Refusals come first, then the window, then the paging. Nothing is remembered between pages: the
// position text carries all that the next page needs.
std::string SampleOrderBook::Answer(const std::map<std::string, std::string>& params, TimePoint now) {
  auto param = [&params](const char* name) {
    const auto found = params.find(name);
    return found == params.end() ? std::string() : found->second;
  };
  if (const auto left = limit_.RefusedFor()) {
    return Error(7, "App Call Limited", "accesscontrol.limited-by-app-access-count",
                 "This ban will last for " + std::to_string(*left) + " more seconds");
  }
  if (switches_.noPermission) {
    return Error(11, "Insufficient isv permissions", "isv.permission-api-package-limit", "scope ids is 27939 28165");
  }
  const auto start = Seconds(param("start_time"));
  const auto end = Seconds(param("end_time"));
  if (!start || !end) return InvalidParameter("start_time 和 end_time 必须是 yyyy-MM-dd HH:mm:ss");
  if (*end <= *start) return InvalidParameter("end_time 必须晚于 start_time");
  // The shorter limit is tested first so that a sale gives its own message. Windows of exactly 20
  // minutes or 3 hours are accepted.
  if (switches_.bigSale && *end - *start > kLongestSaleWindow) {
    return InvalidParameter("大促期间查询时间段不能超过20分钟");
  }
  if (*end - *start > kLongestWindow) return InvalidParameter("查询时间段不能超过3小时");
  // An absent query_type counts as "1" and is refused below, so callers must send "4".
  const std::string queryType = param("query_type").empty() ? "1" : param("query_type");
  if (queryType != "4") return InvalidParameter("样例网关只按订单更新时间查询（query_type=4）");
  const long long pageNo = Whole(param("page_no")).value_or(1);
  if (pageNo < 1 || pageNo > 100) return InvalidParameter("page_no 必须在 1 到 100 之间");
  const long long pageSize = std::clamp<long long>(Whole(param("page_size")).value_or(20), 1, kLargestPageSize);

  // The position after which this page starts: "SECONDS_TRADEID" of the
  // previous page's last line (the part after "|").
  long long afterTime = -1;
  std::string afterTrade;
  if (pageNo > 1) {
    const std::string position = param("position_index");
    // Only the part after "|" matters; without a "|" the whole text is used. From "100_A|200_B"
    // the page continues after second 200 and trade id B.
    const std::string last = position.substr(position.find('|') == std::string::npos ? 0 : position.find('|') + 1);
    const std::size_t cut = last.find('_');
    const auto seconds = cut == std::string::npos ? std::nullopt : Whole(last.substr(0, cut));
    if (switches_.rejectPosition || !seconds || param("jump_type") != "1") {
      return InvalidParameter("position_index 无效，请从第一页重新查询");
    }
    afterTime = *seconds;
    afterTrade = last.substr(cut + 1);
  }

  const long long at = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  // A line changes for at most about 20 days after its creation.
  const long long oldest = *start - 25 * kDay;
  // The payment, receipt, settlement and refund delays add up to about 20 days, so 25 leaves a
  // margin and older lines can't have changed inside the window. Times before the first line give
  // a negative index, raised to 0.
  long long firstIndex = std::max<long long>(0, (oldest - first_) / spacing_);
  std::vector<SampleOrderLine> found;
  for (long long k = firstIndex;; ++k) {
    // A line isn't modified before its creation, so one created at or after the end can't match,
    // nor can any later line.
    if (CreatedAt(k) >= *end || CreatedAt(k) > at) break;
    auto line = LineAt(k, at);
    if (!line) break;
    // The start is included and the end is not, so adjoining windows don't return the same change
    // twice.
    if (line->modified >= *start && line->modified < *end) found.push_back(std::move(*line));
  }
  // Ties go by index, which is also the order of the trade ids; the search for the position below
  // needs exactly this order.
  std::sort(found.begin(), found.end(), [](const SampleOrderLine& a, const SampleOrderLine& b) {
    return a.modified != b.modified ? a.modified < b.modified : a.index < b.index;
  });
  auto from = found.begin();
  if (afterTime >= 0) {
    // Continues by value instead of skipping a count of lines. If a line of an earlier page has
    // changed and moved on since, a count would pass over an unseen line; the comparison doesn't.
    from = std::find_if(found.begin(), found.end(), [&](const SampleOrderLine& line) {
      return line.modified > afterTime || (line.modified == afterTime && line.tradeId > afterTrade);
    });
  }
  // The distance is checked first, since an iterator moved past the end is undefined.
  const auto to = found.end() - from > pageSize ? from + pageSize : found.end();

  Json orders = Json::array();
  for (auto it = from; it != to; ++it) orders.push_back(OrderJson(*it));
  Json data;
  if (!orders.empty()) data["results"] = Json{{"publisher_order_dto", orders}};
  data["has_next"] = to != found.end();
  data["has_pre"] = pageNo > 1;
  data["page_no"] = pageNo;
  data["page_size"] = pageSize;
  // An empty page has no first or last line, so it carries no position. Otherwise the two keys use
  // the form "SECONDS_TRADEID" that the parsing above expects.
  if (from != to) {
    const auto key = [](const SampleOrderLine& line) { return std::to_string(line.modified) + "_" + line.tradeId; };
    data["position_index"] = key(*from) + "|" + key(*(to - 1));
  }
  return Json{{"tbk_order_details_get_response", {{"data", data}, {"request_id", "sampleorders"}}}}.dump();
}

}  // namespace quellix::samplesite
