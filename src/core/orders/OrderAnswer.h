#pragma once

// Order lines as taobao.tbk.order.details.get gives them, and the reader of
// its answers. Money is kept in fen (hundredths of a yuan) as whole numbers;
// an amount given as "--", empty text or nothing is unknown (nullopt) and
// counts as nothing in a sum. Times are China time, "yyyy-MM-dd HH:mm:ss"
// (a time given without seconds gets ":00"), empty when not given. Texts a
// user reads (titles, names) are GBK; ids are ASCII.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/api/ApiAnswer.h"

namespace quellix::orders {

inline constexpr std::string_view kOrderMethod = "taobao.tbk.order.details.get";

// tk_status values.
inline constexpr int kStatusPaid = 12;
inline constexpr int kStatusReceived = 14;
inline constexpr int kStatusSettled = 3;
inline constexpr int kStatusInvalid = 13;

struct OrderLine {
  std::string tradeId;  // the key of an order line
  std::string parentId;
  std::string itemId;
  std::string itemTitle;  // GBK
  long long itemNum = 0;
  std::optional<long long> itemPrice;  // fen
  std::string shopTitle;               // GBK
  std::string orderType;               // GBK
  int status = 0;
  int refundTag = 0;
  std::string createTime;
  std::string paidTime;
  std::string earningTime;
  std::string modifiedTime;
  std::optional<long long> paidAmount;  // alipay_total_price
  std::optional<long long> payPrice;    // pay_price
  std::optional<long long> preFee;      // pub_share_pre_fee: 付款预估收入
  std::optional<long long> fee;         // pub_share_fee: 结算预估收入
  std::string commissionRate;           // total_commission_rate as given
  std::string adzoneId;
  std::string adzoneName;  // GBK
  std::string siteId;
  std::string relationId;
  std::string specialId;

  // The time a report files the line under: the paid time, else the creation time.
  const std::string& ReportTime() const { return paidTime.empty() ? createTime : paidTime; }
};

struct OrderPage {
  api::AnswerKind kind = api::AnswerKind::Malformed;
  std::vector<OrderLine> lines;
  bool hasNext = false;
  std::string positionIndex;
  api::PlatformError error;      // kind Error
  std::string problem;           // kind Malformed: what is wrong (UTF-8)
  std::size_t skippedLines = 0;  // entries that were not objects or had no trade_id
};

// Reads one answer of the order method, with or without the list wrapper.
OrderPage ReadOrderAnswer(std::string_view body);

// An amount in yuan as fen: "12.3" 1230, "-1.05" -105, "0.125" 12 (further
// digits cut); nullopt for "--", empty or other text.
std::optional<long long> FenOf(std::string_view text);
// Fen with two decimals and no unit: 1230 "12.30", -105 "-1.05".
std::string YuanText(long long fen);
// A China time as "yyyy-MM-dd HH:mm:ss": a time without seconds gets ":00";
// empty for text that is no such time.
std::string NormalTime(std::string_view text);

}  // namespace quellix::orders
