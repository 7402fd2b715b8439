// Reading order answers: amounts in every form, times without seconds, the
// list with and without its wrapper, error envelopes and broken answers.

#include <gtest/gtest.h>

#include "core/orders/OrderAnswer.h"
#include "core/text/Gbk.h"

namespace quellix::orders {
namespace {

// Checks the path from JSON text to order lines: ReadOrderAnswer classes an answer as items, error
// or malformed, and each line's amounts become whole fen and its times one fixed form. The small
// conversions are tried first on their own, so a failure there helps explain one in the page
// tests.
TEST(OrderAnswer, AmountsAndTimesInEveryForm) {
  struct Case {
    const char* text;
    std::optional<long long> fen;
  };
  // Digits past the fen are cut, not rounded: 0.125 yuan is 12 fen. Text that isn't an amount must
  // give no value rather than 0, since a missing fee differs from a fee of nothing.
  const Case amounts[] = {{"12.30", 1230},        {"12.3", 1230},       {"12", 1200},         {"0.125", 12},
                          {" 7.05 ", 705},        {"-1.05", -105},      {"--", std::nullopt}, {"", std::nullopt},
                          {"1,00", std::nullopt}, {"--1", std::nullopt}};
  for (const Case& c : amounts) EXPECT_EQ(FenOf(c.text), c.fen) << c.text;

  // Missing seconds become :00, but a date with no time or a month 13 gives an empty string.
  const std::pair<const char*, const char*> times[] = {
      {"2026-12-01 10:05:07", "2026-12-01 10:05:07"},
      {"2026-12-01 10:05", "2026-12-01 10:05:00"},
      {"2026-12-01", ""},
      {"2026-13-01 10:05:00", ""},
      {"", ""},
  };
  for (const auto& [text, normal] : times) EXPECT_EQ(NormalTime(text), normal) << text;

  EXPECT_EQ(YuanText(1230), "12.30");
  EXPECT_EQ(YuanText(-105), "-1.05");
  EXPECT_EQ(YuanText(5), "0.05");
}

TEST(OrderAnswer, ReadsLinesWithAndWithoutTheListWrapper) {
  const std::string wrapped = R"({"tbk_order_details_get_response":{"data":{"has_next":true,"position_index":"1_a|2_b",
    "results":{"publisher_order_dto":[
      {"trade_id":"11","item_title":"连衣裙","tk_status":"3","alipay_total_price":"99.90","pub_share_pre_fee":9.99,
       "pub_share_fee":"9.99","tk_paid_time":"2026-12-01 10:05","modified_time":"2026-12-09 01:02:03","adzone_id":1001},
      {"item_title":"no trade id"},
      7]}}}})";
  const OrderPage page = ReadOrderAnswer(wrapped);
  ASSERT_EQ(page.kind, api::AnswerKind::Items);
  EXPECT_TRUE(page.hasNext);
  EXPECT_EQ(page.positionIndex, "1_a|2_b");
  // Two entries are skipped, the object without trade_id and the bare 7, and the good line beside
  // them is still read.
  EXPECT_EQ(page.skippedLines, 2U);
  ASSERT_EQ(page.lines.size(), 1U);
  const OrderLine& line = page.lines[0];
  EXPECT_EQ(line.tradeId, "11");
  EXPECT_EQ(line.itemTitle, Gbk("连衣裙"));
  EXPECT_EQ(line.status, kStatusSettled);
  EXPECT_EQ(line.paidAmount, 9990);
  // 9.99 comes as a JSON number here and as a string for the fee; both must give 999.
  EXPECT_EQ(line.preFee, 999);
  EXPECT_EQ(line.fee, 999);
  EXPECT_EQ(line.paidTime, "2026-12-01 10:05:00");
  EXPECT_EQ(line.ReportTime(), "2026-12-01 10:05:00");
  EXPECT_EQ(line.adzoneId, "1001");

  const OrderPage plain = ReadOrderAnswer(
      R"({"tbk_order_details_get_response":{"data":{"has_next":false,"results":[{"trade_id":22,"tk_status":12,
      "tk_create_time":"2026-12-02 08:00:00","pub_share_fee":"--"}]}}})");
  ASSERT_EQ(plain.lines.size(), 1U);
  EXPECT_FALSE(plain.hasNext);
  EXPECT_EQ(plain.lines[0].tradeId, "22");
  EXPECT_EQ(plain.lines[0].fee, std::nullopt);
  EXPECT_EQ(plain.lines[0].ReportTime(), "2026-12-02 08:00:00");  // no paid time: the creation time

  // An answer without data is a page with no lines, not a broken one.
  const OrderPage empty = ReadOrderAnswer(R"({"tbk_order_details_get_response":{"request_id":"x"}})");
  EXPECT_EQ(empty.kind, api::AnswerKind::Items);
  EXPECT_TRUE(empty.lines.empty());
}

TEST(OrderAnswer, ErrorsAndBrokenAnswers) {
  const OrderPage refused = ReadOrderAnswer(
      R"({"error_response":{"code":11,"msg":"Insufficient isv permissions","sub_code":"isv.permission-api-package-limit"}})");
  ASSERT_EQ(refused.kind, api::AnswerKind::Error);
  EXPECT_EQ(refused.error.code, "11");
  EXPECT_EQ(refused.error.subCode, "isv.permission-api-package-limit");

  // Nothing at all, JSON cut short, an array at the top and an object without a known key must
  // each be malformed and say why.
  for (const char* broken : {"", "{\"tbk_order_details_get_response\":{\"data\":", "[1,2]", "{\"other\":{}}"}) {
    const OrderPage page = ReadOrderAnswer(broken);
    EXPECT_EQ(page.kind, api::AnswerKind::Malformed) << broken;
    EXPECT_FALSE(page.problem.empty()) << broken;
  }
}

}  // namespace
}  // namespace quellix::orders
