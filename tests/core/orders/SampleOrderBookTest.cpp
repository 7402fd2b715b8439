// The sample gateway's order book: windows by update time, the position
// index, the length limits, the switches and how lines change with time.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

#include "core/api/ChinaTime.h"
#include "samplesite/SampleOrders.h"

namespace quellix::samplesite {
namespace {

using Json = nlohmann::json;
using Clock = std::chrono::system_clock;

// The books are created at this moment and Ask sends its requests at it, so the results do not
// hang on the real clock.
const Clock::time_point kStart = *api::ParseChinaTimestamp("2026-12-01 12:00:00");

// Describes a first page: page_no, position_index and jump_type are left out, and the tests add
// them when they ask for a later one.
std::map<std::string, std::string> Window(const std::string& from, const std::string& to) {
  return {{"start_time", from}, {"end_time", to}, {"query_type", "4"}, {"page_size", "20"}};
}

Json Ask(SampleOrderBook& book, const std::map<std::string, std::string>& params) {
  return Json::parse(book.Answer(params, kStart));
}

// An accepted request gives an empty string, which the tests compare with; an error that carries
// no sub_code gives the same.
std::string SubCode(const Json& answer) {
  return answer.contains("error_response") ? answer["error_response"].value("sub_code", "") : std::string();
}

long long Seconds(const std::string& stamp) {
  return std::chrono::duration_cast<std::chrono::seconds>(api::ParseChinaTimestamp(stamp)->time_since_epoch()).count();
}

// Follows has_next to the last page and gathers the trade ids in a set. A line served twice fails
// at the insert, and a line left out shows when the set is compared with what LinesAt reports for
// the same window.
TEST(SampleOrderBook, PagesThroughAWindowOnceWithThePositionIndex) {
  SampleOrderBook book(1, OrderSwitches{}, kStart);
  auto params = Window("2026-11-20 00:00:00", "2026-11-20 03:00:00");
  std::set<std::string> seen;
  int pages = 0;
  for (int page = 1;; ++page) {
    const Json answer = Ask(book, params);
    ASSERT_TRUE(answer.contains("tbk_order_details_get_response")) << answer.dump();
    const Json& data = answer["tbk_order_details_get_response"]["data"];
    ++pages;
    // A page may come without "results"; its has_next is still read below.
    if (data.contains("results")) {
      for (const Json& order : data["results"]["publisher_order_dto"]) {
        EXPECT_TRUE(seen.insert(order["trade_id"].get<std::string>()).second);
        const long long modified = Seconds(order["modified_time"].get<std::string>());
        EXPECT_GE(modified, Seconds("2026-11-20 00:00:00"));
        // The window is half open: a line modified at 03:00:00 exactly belongs to the next window,
        // so neighbouring windows neither share a line nor lose one.
        EXPECT_LT(modified, Seconds("2026-11-20 03:00:00"));
      }
    }
    if (!data["has_next"].get<bool>()) break;
    params["page_no"] = std::to_string(page + 1);
    // The position comes from the answer just read, so the pages have to be asked for in order,
    // each with the index its predecessor gave.
    params["position_index"] = data["position_index"].get<std::string>();
    params["jump_type"] = "1";
  }
  // The same lines as the book says were modified in the window.
  std::set<std::string> expected;
  for (const SampleOrderLine& line : book.LinesAt(kStart)) {
    if (line.modified >= Seconds("2026-11-20 00:00:00") && line.modified < Seconds("2026-11-20 03:00:00")) {
      expected.insert(line.tradeId);
    }
  }
  EXPECT_EQ(seen, expected);
  EXPECT_GE(pages, 1);
}

TEST(SampleOrderBook, RefusesWhatThePlatformRefuses) {
  struct Case {
    const char* name;
    OrderSwitches switches;
    std::map<std::string, std::string> params;
    const char* code;
  };
  OrderSwitches sale;
  sale.bigSale = true;
  OrderSwitches refused;
  refused.noPermission = true;
  OrderSwitches position;
  position.rejectPosition = true;
  // Ten minutes is within both length limits, so the cases built on this request can only be
  // refused for their position or their missing jump type.
  auto paged = Window("2026-11-20 00:00:00", "2026-11-20 00:10:00");
  paged["page_no"] = "2";
  paged["position_index"] = "1764000000_2000000000000000001";
  paged["jump_type"] = "1";
  auto noJump = paged;
  noJump.erase("jump_type");
  // The length cases sit just past the limits: 03:00:01 makes 10801 seconds against 10800 allowed,
  // and 21 minutes exceed the 20 of a sale.
  const Case cases[] = {
      {"over three hours", {}, Window("2026-11-20 00:00:00", "2026-11-20 03:00:01"), "15"},
      {"twenty-one minutes in a sale", sale, Window("2026-11-20 00:00:00", "2026-11-20 00:21:00"), "15"},
      {"no permission", refused, Window("2026-11-20 00:00:00", "2026-11-20 01:00:00"), "11"},
      {"rejected position", position, paged, "15"},
      {"page without jump type", {}, noJump, "15"},
      {"end before start", {}, Window("2026-11-20 01:00:00", "2026-11-20 00:00:00"), "15"},
  };
  for (const Case& c : cases) {
    // The switches are handed over at construction, so each case gets a book of its own and no
    // calls are carried over from the case before.
    SampleOrderBook book(1, c.switches, kStart);
    const Json answer = Ask(book, c.params);
    ASSERT_TRUE(answer.contains("error_response")) << c.name;
    EXPECT_EQ(std::to_string(answer["error_response"]["code"].get<int>()), c.code) << c.name;
  }
  // What passes: three hours exactly, twenty minutes in a sale, page 2 with its position.
  SampleOrderBook plain(1, {}, kStart);
  EXPECT_EQ(SubCode(Ask(plain, Window("2026-11-20 00:00:00", "2026-11-20 03:00:00"))), "");
  SampleOrderBook big(1, sale, kStart);
  EXPECT_EQ(SubCode(Ask(big, Window("2026-11-20 00:00:00", "2026-11-20 00:20:00"))), "");
  // The position index was written by hand above, not taken from an earlier answer, and the book
  // still has to accept it.
  EXPECT_EQ(SubCode(Ask(plain, paged)), "");
}

TEST(SampleOrderBook, BansAfterTheSetNumberOfCalls) {
  OrderSwitches switches;
  // With 2 set, the first two calls are answered and the third is the first to be refused.
  switches.limitAfter = 2;
  SampleOrderBook book(1, switches, kStart);
  const auto params = Window("2026-11-20 00:00:00", "2026-11-20 01:00:00");
  EXPECT_EQ(SubCode(Ask(book, params)), "");
  EXPECT_EQ(SubCode(Ask(book, params)), "");
  const Json banned = Ask(book, params);
  EXPECT_EQ(SubCode(banned), "accesscontrol.limited-by-app-access-count");
  EXPECT_NE(banned["error_response"]["sub_msg"].get<std::string>().find("60 more seconds"), std::string::npos);
}

TEST(SampleOrderBook, LinesMoveOnWithTimeAndSomeGoBackAfterSettlement) {
  SampleOrderBook book(1, OrderSwitches{}, kStart);
  const auto before = book.LinesAt(kStart);
  const auto later = book.LinesAt(kStart + std::chrono::hours(24 * 20));
  ASSERT_EQ(before.size(), 600U);
  EXPECT_GT(later.size(), before.size());  // new orders keep coming
  int settledLater = 0;
  int refundedAfterSettling = 0;
  // Lines are paired by index, not by trade id. This needs LinesAt to keep the order of the old
  // lines and to put new orders after them.
  for (std::size_t k = 0; k < before.size(); ++k) {
    EXPECT_GE(later[k].modified, before[k].modified);
    // Counts only lines that reached status 3 within the twenty days, not those that already had
    // it at the start.
    if (before[k].status != 3 && later[k].status == 3) ++settledLater;
    if (before[k].status == 3 && later[k].status == 13) {
      EXPECT_EQ(later[k].refundTag, 1);
      ++refundedAfterSettling;
    }
    // Holds for each line in status 3 at the later time, whether it got there before or after
    // kStart.
    if (later[k].status == 3) {
      EXPECT_EQ(later[k].feeFen, later[k].preFeeFen);
    }
  }
  // Without these two checks the loop would also pass if no line had changed its status at all.
  EXPECT_GT(settledLater, 0);
  EXPECT_GT(refundedAfterSettling, 0);
}

}  // namespace
}  // namespace quellix::samplesite
