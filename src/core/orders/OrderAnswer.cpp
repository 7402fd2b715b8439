/*
 * Reads the JSON answer to an order query into an OrderPage. ReadOrderAnswer checks size and
 * nesting on the raw text, parses it, and separates an error answer from a data answer; LineOf
 * then builds one OrderLine per entry. On the way FenOf turns amounts into hundredths, NormalTime
 * checks times, and titles and names go from UTF-8 to GBK. What cannot be read is reported in the
 * page's problem text or counted as a skipped line.
 */
#include "core/orders/OrderAnswer.h"

#include <nlohmann/json.hpp>

#include "core/api/ChinaTime.h"
#include "core/api/JsonText.h"
#include "core/text/Gbk.h"
#include "core/text/Trim.h"

namespace quellix::orders {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kRoot = "tbk_order_details_get_response";

using api::Member;

std::string Text(const Json& v) {
  return Trimmed(api::ScalarText(v));
}

// Accepts digits only: "12" gives 12, while "2.0" or "-1" gives 0, so 0 can also mean unreadable.
// The bound is tested before each further digit, so the result is at most 1000000009 and fits an
// int.
int Whole(const std::string& text) {
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || value > 100000000) return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

// A list as a plain array or wrapped in an object of the element's name.
const Json& List(const Json& v, const char* element) {
  if (v.is_object()) return Member(v, element);
  return v;
}

OrderLine LineOf(const Json& o) {
  OrderLine line;
  line.tradeId = Text(Member(o, "trade_id"));
  line.parentId = Text(Member(o, "trade_parent_id"));
  line.itemId = Text(Member(o, "item_id"));
  line.itemTitle = GbkFromUtf8(Text(Member(o, "item_title")));
  line.itemNum = Whole(Text(Member(o, "item_num")));
  line.itemPrice = FenOf(Text(Member(o, "item_price")));
  line.shopTitle = GbkFromUtf8(Text(Member(o, "seller_shop_title")));
  line.orderType = GbkFromUtf8(Text(Member(o, "order_type")));
  line.status = Whole(Text(Member(o, "tk_status")));
  line.refundTag = Whole(Text(Member(o, "refund_tag")));
  line.createTime = NormalTime(Text(Member(o, "tk_create_time")));
  line.paidTime = NormalTime(Text(Member(o, "tk_paid_time")));
  // The second paid time is used only when the first is empty or does not parse.
  if (line.paidTime.empty()) line.paidTime = NormalTime(Text(Member(o, "tb_paid_time")));
  line.earningTime = NormalTime(Text(Member(o, "tk_earning_time")));
  line.modifiedTime = NormalTime(Text(Member(o, "modified_time")));
  line.paidAmount = FenOf(Text(Member(o, "alipay_total_price")));
  line.payPrice = FenOf(Text(Member(o, "pay_price")));
  line.preFee = FenOf(Text(Member(o, "pub_share_pre_fee")));
  line.fee = FenOf(Text(Member(o, "pub_share_fee")));
  line.commissionRate = Text(Member(o, "total_commission_rate"));
  line.adzoneId = Text(Member(o, "adzone_id"));
  line.adzoneName = GbkFromUtf8(Text(Member(o, "adzone_name")));
  line.siteId = Text(Member(o, "site_id"));
  line.relationId = Text(Member(o, "relation_id"));
  line.specialId = Text(Member(o, "special_id"));
  return line;
}

}  // namespace

// Takes the minus off, reads the rest and negates the result, so "-3.20" is read as "3.20" first.
// Text that is empty, a lone "-" or starts with "--" gives nullopt.
std::optional<long long> FenOf(std::string_view text) {
  std::string value = Trimmed(std::string(text));
  bool negative = false;
  if (!value.empty() && value[0] == '-') {
    negative = true;
    value.erase(0, 1);
  }
  if (value.empty() || value[0] == '-') return std::nullopt;
  const auto hundredths = api::Hundredths(value);
  if (!hundredths) return std::nullopt;
  return negative ? -*hundredths : *hundredths;
}

std::string YuanText(long long fen) {
  const bool negative = fen < 0;
  // The sign is written apart from the digits, so -5 keeps its minus although its whole yuan are
  // 0.
  const long long magnitude = negative ? -fen : fen;
  return (negative ? "-" : "") + api::TwoDecimals(magnitude);
}

std::string NormalTime(std::string_view text) {
  std::string value = Trimmed(std::string(text));
  // 16 characters is a time without seconds (YYYY-MM-DD HH:MM), which is completed before parsing.
  // Text that does not parse as a time comes back empty.
  if (value.size() == 16) value += ":00";
  if (!api::ParseChinaTimestamp(value)) return {};
  return value;
}

OrderPage ReadOrderAnswer(std::string_view body) {
  OrderPage page;
  if (body.size() > api::kMaxAnswerBytes) {
    page.problem = "网关的回答太大";
    return page;
  }
  if (api::NestingDepth(body, api::kMaxAnswerDepth) > api::kMaxAnswerDepth) {
    page.problem = "网关的回答嵌套太深";
    return page;
  }
  // With exceptions turned off, bad JSON comes back as a discarded value, which the next test
  // catches.
  const Json root = Json::parse(body.begin(), body.end(), nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    page.problem = "网关的回答不是 JSON";
    return page;
  }
  if (const Json& error = Member(root, "error_response"); error.is_object()) {
    page.kind = api::AnswerKind::Error;
    page.error.code = Text(Member(error, "code"));
    page.error.message = Text(Member(error, "msg"));
    page.error.subCode = Text(Member(error, "sub_code"));
    page.error.subMessage = Text(Member(error, "sub_msg"));
    page.error.requestId = Text(Member(error, "request_id"));
    return page;
  }
  // Member is given a C string here, and a string_view does not promise a closing null, hence the
  // copy.
  const Json& response = Member(root, std::string(kRoot).c_str());
  if (!response.is_object()) {
    page.problem = "网关的回答不是订单查询的回答";
    return page;
  }
  const Json& data = Member(response, "data");
  if (!data.is_object()) {
    // No data: a window without orders, as the platform answers it.
    page.kind = api::AnswerKind::Items;
    return page;
  }
  page.kind = api::AnswerKind::Items;
  // Any text other than exactly "true" means no further page.
  page.hasNext = Text(Member(data, "has_next")) == "true";
  page.positionIndex = Text(Member(data, "position_index"));
  const Json& list = List(Member(data, "results"), "publisher_order_dto");
  if (list.is_array()) {
    for (const Json& entry : list) {
      if (!entry.is_object()) {
        ++page.skippedLines;
        continue;
      }
      OrderLine line = LineOf(entry);
      // An entry without a trade id is counted as skipped, like one that is not an object, and the
      // rest of the page is still read.
      if (line.tradeId.empty()) {
        ++page.skippedLines;
        continue;
      }
      page.lines.push_back(std::move(line));
    }
  }
  return page;
}

}  // namespace quellix::orders
