#include "core/api/ApiAnswer.h"
#include "core/api/JsonText.h"
#include "core/text/MessageLanguage.h"
#include "core/text/PrintableText.h"
#include "core/text/Trim.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quellix::api {
namespace {

using Json = nlohmann::json;
using json::Member;
using json::Text;

// These are handed on through data() as C strings, which holds only while they are views of whole
// string literals.
constexpr std::string_view kUpgradeRoot = "tbk_dg_material_optional_upgrade_response";
constexpr std::string_view kOlderRoot = "tbk_dg_material_optional_response";
constexpr std::string_view kPasswordRoot = "tbk_tpwd_create_response";

std::string Address(const Json& v) {
  // Trimmed first, since CompleteAddress looks for the two slashes at the very start.
  return CompleteAddress(Trimmed(Text(v)));
}

// small_images as {"string":[...]} or as a plain array of texts.
std::vector<std::string> Pictures(const Json& v) {
  const Json& list = v.is_object() ? Member(v, "string") : v;
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  for (const Json& entry : list) {
    std::string address = Address(entry);
    // Entries that give no text, such as null or a nested object, are dropped rather than kept as
    // empty addresses.
    if (!address.empty()) out.push_back(std::move(address));
  }
  return out;
}

// The rows of result_list: {"map_data":[...]} or a plain array.
const Json* ResultRows(const Json& response) {
  // A null pointer means there is no list at all; an empty array still gives a pointer, and the
  // caller records the difference in hasResultList. The pointer refers into response.
  const Json& list = Member(response, "result_list");
  if (list.is_array()) return &list;
  const Json& rows = Member(list, "map_data");
  return rows.is_array() ? &rows : nullptr;
}

// Commission rate in hundredths of a percent ("2106") as percent text.
std::string PercentOfHundredths(const Json& v) {
  // "2106" is read as 210600, divided by 100 to 2106 and written as "21.06".
  const auto value = Hundredths(Text(v));  // hundredths of the hundredths
  if (!value) return {};
  return TwoDecimals(*value / 100);
}

std::string PercentText(const Json& v) {
  // The value is a percentage already: "5.5" becomes 550 and then "5.50". Text that is no number
  // gives an empty result, which ReadUpgradeItem uses to try its second source.
  const auto value = Hundredths(Text(v));
  return value ? TwoDecimals(*value) : std::string();
}

// The coupon step of the upgrade answer's promotion path: the description of
// the first entry whose title names a coupon ("券").
std::string CouponStep(const Json& pricePromotion) {
  const Json& path = Member(Member(pricePromotion, "final_promotion_path_list"), "final_promotion_path_map_data");
  if (!path.is_array()) return {};
  for (const Json& step : path) {
    // The search compares UTF-8 bytes. The first matching title decides, even when its description
    // is empty.
    if (Text(Member(step, "promotion_title")).find("券") != std::string::npos) {
      return Trimmed(Text(Member(step, "promotion_desc")));
    }
  }
  return {};
}

// Reads a row whose fields sit in groups; a missing group only leaves its fields empty.
// couponAmount and couponStartFee are not filled here, so PriceAfterCoupon relies on finalPrice or
// the plain price for these items.
bool ReadUpgradeItem(const Json& row, ApiItem* item) {
  const Json& basic = Member(row, "item_basic_info");
  const Json& price = Member(row, "price_promotion_info");
  const Json& publish = Member(row, "publish_info");
  item->id = Trimmed(Text(Member(row, "item_id")));
  // The id is the one field a row must have; on false the caller discards the item.
  if (item->id.empty()) return false;
  item->title = Text(Member(basic, "title"));
  item->pictureUrl = Address(Member(basic, "pict_url"));
  item->smallImages = Pictures(Member(basic, "small_images"));
  item->price = Trimmed(Text(Member(price, "zk_final_price")));
  item->reservePrice = Trimmed(Text(Member(price, "reserve_price")));
  item->finalPrice = Trimmed(Text(Member(price, "final_promotion_price")));
  item->couponText = CouponStep(price);
  // Both sources are taken as percent, unlike the older answer's rate in hundredths of a percent.
  item->ratePercent = PercentText(Member(publish, "income_rate"));
  if (item->ratePercent.empty())
    item->ratePercent = PercentText(Member(Member(publish, "income_info"), "commission_rate"));
  item->clickUrl = Address(Member(publish, "click_url"));
  item->couponUrl = Address(Member(publish, "coupon_share_url"));
  item->shopTitle = Text(Member(basic, "shop_title"));
  item->nick = Text(Member(basic, "nick"));
  item->sellerId = Trimmed(Text(Member(basic, "seller_id")));
  item->itemUrl = Address(Member(basic, "item_url"));
  item->location = Text(Member(basic, "provcity"));
  item->volume = Trimmed(Text(Member(basic, "volume")));
  item->promotions = Trimmed(Text(Member(basic, "tk_total_sales")));
  item->paidCommission = Trimmed(Text(Member(publish, "tk_total_commi")));
  item->userType = Trimmed(Text(Member(basic, "user_type")));
  return true;
}

// The flat counterpart of ReadUpgradeItem. It leaves finalPrice empty, so the price after the
// coupon is worked out from couponAmount and couponStartFee.
bool ReadOlderItem(const Json& row, ApiItem* item) {
  item->id = Trimmed(Text(Member(row, "item_id")));
  if (item->id.empty()) item->id = Trimmed(Text(Member(row, "num_iid")));
  if (item->id.empty()) return false;
  item->title = Text(Member(row, "title"));
  item->pictureUrl = Address(Member(row, "pict_url"));
  item->smallImages = Pictures(Member(row, "small_images"));
  item->price = Trimmed(Text(Member(row, "zk_final_price")));
  item->reservePrice = Trimmed(Text(Member(row, "reserve_price")));
  item->ratePercent = PercentOfHundredths(Member(row, "commission_rate"));
  item->clickUrl = Address(Member(row, "url"));
  item->couponUrl = Address(Member(row, "coupon_share_url"));
  item->couponText = Trimmed(Text(Member(row, "coupon_info")));
  item->couponAmount = Trimmed(Text(Member(row, "coupon_amount")));
  item->couponStartFee = Trimmed(Text(Member(row, "coupon_start_fee")));
  item->shopTitle = Text(Member(row, "shop_title"));
  item->nick = Text(Member(row, "nick"));
  item->sellerId = Trimmed(Text(Member(row, "seller_id")));
  item->itemUrl = Address(Member(row, "item_url"));
  item->location = Text(Member(row, "provcity"));
  item->volume = Trimmed(Text(Member(row, "volume")));
  item->promotions = Trimmed(Text(Member(row, "tk_total_sales")));
  item->paidCommission = Trimmed(Text(Member(row, "tk_total_commi")));
  item->userType = Trimmed(Text(Member(row, "user_type")));
  return true;
}

// Parses body into *root, or gives the reason it cannot be read.
bool ParseBody(std::string_view body, Json* root, std::string* problem) {
  if (!CheckAnswerBody(body, problem)) return false;
  *root = Json::parse(body.begin(), body.end(), nullptr, false);
  if (root->is_discarded()) {
    *problem = Wording("回答不是有效的 JSON（不完整或已损坏）", "the answer is not valid JSON (cut short or damaged)");
    return false;
  }
  if (!root->is_object()) {
    *problem = Wording("回答是 JSON，但不是一个对象", "the answer is JSON but not an object");
    return false;
  }
  return true;
}

bool ReadError(const Json& root, PlatformError* error) {
  const Json& envelope = Member(root, "error_response");
  if (!envelope.is_object()) return false;
  // The platform's words go into messages and onto terminals: one line each,
  // without control characters.
  error->code = Trimmed(PrintableText(Text(Member(envelope, "code"))));
  error->message = PrintableText(Text(Member(envelope, "msg")));
  error->subCode = Trimmed(PrintableText(Text(Member(envelope, "sub_code"))));
  error->subMessage = PrintableText(Text(Member(envelope, "sub_msg")));
  error->requestId = PrintableText(Text(Member(envelope, "request_id")));
  return true;
}

}  // namespace

bool CheckAnswerBody(std::string_view body, std::string* problem) {
  if (body.size() > kMaxAnswerBytes) {
    *problem = Wording("回答太大（", "the answer is too large (") + std::to_string(body.size() / 1024) +
               Wording(" KiB），不是网关的回答", " KiB) to be the gateway's");
    return false;
  }
  std::size_t first = 0;
  while (first < body.size() && static_cast<unsigned char>(body[first]) <= ' ') ++first;
  if (first == body.size()) {
    *problem = Wording("回答是空的", "the answer is empty");
    return false;
  }
  if (body[first] == '<') {
    *problem = Wording("回答是一个网页而不是 JSON：多半是网关地址不对，或者是代理服务器回答的",
                       "the answer is a web page, not JSON: most likely the gateway's address is wrong, or a proxy "
                       "answered");
    return false;
  }
  if (NestingDepth(body, kMaxAnswerDepth) > kMaxAnswerDepth) {
    *problem = Wording("回答嵌套太深，不是网关的回答", "the answer is nested too deep to be the gateway's");
    return false;
  }
  return true;
}

std::string PriceAfterCoupon(const ApiItem& item) {
  if (const auto final = Hundredths(item.finalPrice)) return TwoDecimals(*final);
  const auto price = Hundredths(item.price);
  if (!price) return {};
  const auto amount = Hundredths(item.couponAmount);
  const auto start = Hundredths(item.couponStartFee);
  // With price "99", amount "10" and start fee "50" this is 9900 - 1000 = 8900, so "89.00"; a
  // start fee of "100" is not reached and the price stays "99.00". An unreadable start fee counts
  // as none, and an amount above the price is ignored, so the result is never negative.
  if (amount && *amount <= *price && (!start || *start <= *price)) return TwoDecimals(*price - *amount);
  return TwoDecimals(*price);
}

std::string CompleteAddress(std::string address) {
  if (address.size() >= 2 && address[0] == '/' && address[1] == '/') address.insert(0, "https:");
  return address;
}

std::optional<long long> CommissionHundredths(long long price, long long rate) {
  if (price < 0 || rate < 0) return std::nullopt;
  // price * rate / 10000 with rate = a * 10000 + b and price = c * 10000 + d:
  // price * a + c * b + (d * b + 5000) / 10000, where only the first two
  // products can be large, and they are checked.
  const long long a = rate / 10000;
  const long long b = rate % 10000;
  const long long c = price / 10000;
  const long long d = price % 10000;
  long long whole = 0;
  long long part = 0;
  if (__builtin_mul_overflow(price, a, &whole) || __builtin_mul_overflow(c, b, &part) ||
      __builtin_add_overflow(whole, part, &whole) || __builtin_add_overflow(whole, (d * b + 5000) / 10000, &whole)) {
    return std::nullopt;
  }
  return whole;
}

std::string NumberText(double number) {
  if (!std::isfinite(number)) return {};
  char buffer[40];
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, number);
    if (std::strtod(buffer, nullptr) == number) break;
  }
  return buffer;
}

std::optional<long long> Hundredths(std::string_view text) {
  text = TrimmedView(text, TrimSet::Space);
  if (text.empty()) return std::nullopt;
  long long whole = 0;
  std::size_t i = 0;
  bool digits = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (whole > 1'000'000'000'000LL) return std::nullopt;
    whole = whole * 10 + (text[i] - '0');
    digits = true;
  }
  long long fraction = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    int places = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      if (places < 2) fraction = fraction * 10 + (text[i] - '0');
      ++places;
      digits = true;
    }
    if (places == 1) fraction *= 10;
  }
  if (!digits || i != text.size()) return std::nullopt;
  return whole * 100 + fraction;
}

std::string TwoDecimals(long long hundredths) {
  const bool negative = hundredths < 0;
  // Negating in unsigned arithmetic also works for the smallest long long, whose positive
  // counterpart does not fit the signed type.
  const unsigned long long value =
      negative ? 0ULL - static_cast<unsigned long long>(hundredths) : static_cast<unsigned long long>(hundredths);
  std::string cents = std::to_string(value % 100);
  // Pads the cents, so that 5 becomes "0.05" and not "0.5".
  if (cents.size() < 2) cents.insert(0, "0");
  return (negative ? "-" : "") + std::to_string(value / 100) + "." + cents;
}

ApiAnswer ReadSearchAnswer(std::string_view body) {
  ApiAnswer answer;
  Json root;
  if (!ParseBody(body, &root, &answer.problem)) return answer;
  if (ReadError(root, &answer.error)) {
    answer.kind = AnswerKind::Error;
    return answer;
  }
  const Json* response = nullptr;
  bool upgrade = false;
  if (const Json& r = Member(root, kUpgradeRoot.data()); r.is_object()) {
    response = &r;
    upgrade = true;
  } else if (const Json& older = Member(root, kOlderRoot.data()); older.is_object()) {
    response = &older;
  }
  if (!response) {
    answer.problem = Wording("回答不是搜索的回答（既没有商品列表，也没有错误）",
                             "the answer is not a search's (neither a list of items nor an error)");
    return answer;
  }
  answer.kind = AnswerKind::Items;
  if (const auto total = Hundredths(Text(Member(*response, "total_results")))) answer.totalResults = *total / 100;
  const Json* rows = ResultRows(*response);
  if (!rows) return answer;
  answer.hasResultList = true;
  for (const Json& row : *rows) {
    ApiItem item;
    const bool read = row.is_object() && (upgrade ? ReadUpgradeItem(row, &item) : ReadOlderItem(row, &item));
    if (read) {
      answer.items.push_back(std::move(item));
    } else {
      ++answer.skippedRows;
    }
  }
  return answer;
}

ApiAnswer ReadPasswordAnswer(std::string_view body, std::string* password) {
  ApiAnswer answer;
  Json root;
  if (!ParseBody(body, &root, &answer.problem)) return answer;
  if (ReadError(root, &answer.error)) {
    answer.kind = AnswerKind::Error;
    return answer;
  }
  const Json& model = Member(Member(Member(root, kPasswordRoot.data()), "data"), "model");
  const std::string text = Trimmed(Text(model));
  if (text.empty()) {
    answer.problem = Wording("回答里没有淘口令", "the answer holds no Taobao password");
    return answer;
  }
  answer.kind = AnswerKind::Items;
  if (password) *password = text;
  return answer;
}

}  // namespace quellix::api
