#pragma once

// Reading the gateway's JSON answers. An answer is either an error envelope
// {"error_response":{...}}, or the search answer of one of the two search
// methods:
// - taobao.tbk.dg.material.optional.upgrade: root
//   "tbk_dg_material_optional_upgrade_response", rows in result_list.map_data[],
//   fields grouped in item_basic_info, price_promotion_info, publish_info;
// - taobao.tbk.dg.material.optional: root "tbk_dg_material_optional_response",
//   flat rows (num_iid, url, coupon_share_url, coupon_info, commission_rate in
//   hundredths of a percent, volume, provcity, shop_title, nick, user_type).
// The reader is lenient about the form of values (numbers as text, text as
// numbers, small_images as {"string":[...]} or as an array) and strict about
// the whole: text that is not JSON, nested too deep or too large is refused
// with a message. Every text here is UTF-8, as the gateway sends it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quellix::api {

// Largest answer read, and deepest nesting of arrays and objects.
inline constexpr std::size_t kMaxAnswerBytes = std::size_t{16} << 20;
inline constexpr int kMaxAnswerDepth = 64;

struct PlatformError {
  std::string code;  // "7", "11", "15", ... as text
  std::string message;
  std::string subCode;
  std::string subMessage;
  std::string requestId;
};

// One item of a search answer, values as the answer holds them (UTF-8), with
// addresses completed ("//..." becomes "https://...") and the commission rate
// brought to percent.
struct ApiItem {
  std::string id;  // item_id or num_iid, always text
  std::string title;
  std::string pictureUrl;  // pict_url
  std::vector<std::string> smallImages;
  std::string price;           // zk_final_price: the price the item sells at
  std::string reservePrice;    // reserve_price
  std::string ratePercent;     // commission rate in percent, e.g. "21.06"
  std::string clickUrl;        // the promotion link (carries the ad zone)
  std::string couponUrl;       // coupon_share_url
  std::string couponText;      // coupon_info, or the coupon step of the promotion path
  std::string couponAmount;    // coupon_amount (older method)
  std::string couponStartFee;  // coupon_start_fee: the spend from which the coupon applies (older method)
  std::string finalPrice;      // final_promotion_price (price after coupon), when given
  std::string shopTitle;
  std::string nick;
  std::string sellerId;
  std::string itemUrl;         // item_url, when given
  std::string location;        // provcity
  std::string volume;          // 30-day sales
  std::string promotions;      // tk_total_sales: 30-day sales through affiliates (the pages' 30-day promotions)
  std::string paidCommission;  // tk_total_commi
  std::string userType;        // "1" mall (Tmall), "0" Taobao; empty when not given
};

enum class AnswerKind {
  Items,      // a search answer (possibly without rows)
  Error,      // an error envelope
  Malformed,  // not JSON, or JSON of an unknown shape; see problem
};

struct ApiAnswer {
  AnswerKind kind = AnswerKind::Malformed;
  std::vector<ApiItem> items;
  bool hasResultList = false;   // the answer held result_list.map_data
  long long totalResults = -1;  // total_results, -1 when not given
  PlatformError error;          // kind Error
  std::string problem;          // kind Malformed: what is wrong, in plain Chinese words (UTF-8)
  std::size_t skippedRows = 0;  // rows that were not objects or had no id
};

// Whether a body can be an answer of the gateway at all (not too large, not
// empty, not a web page, not nested too deep); false with *problem (UTF-8).
bool CheckAnswerBody(std::string_view body, std::string* problem);

// Reads a search answer of either method, or an error envelope.
ApiAnswer ReadSearchAnswer(std::string_view body);

// Reads the answer of taobao.tbk.tpwd.create: the share password text (in
// data.model), or an error. kind Items with *password set on success.
ApiAnswer ReadPasswordAnswer(std::string_view body, std::string* password);

// The price after the coupon: final_promotion_price when the answer gives
// it; else the price less coupon_amount when the price reaches the coupon's
// start fee; else the price. Two decimals; empty without a price.
std::string PriceAfterCoupon(const ApiItem& item);

// "//host/path" becomes "https://host/path"; other text stays as it is.
std::string CompleteAddress(std::string address);

// The hundredths of a decimal number written as text ("39" 3900, "5.5" 550,
// "0.125" 12 — further digits cut), or nothing when the text is not a
// non-negative decimal number.
std::optional<long long> Hundredths(std::string_view text);

// The commission of a price at a rate, in hundredths of a yuan, rounded to
// the nearest: price in hundredths of a yuan times rate in hundredths of a
// per cent. Computed without overflow; nothing when the commission itself
// does not fit in 64 bits or either number is negative.
std::optional<long long> CommissionHundredths(long long price, long long rate);
// A number of an answer as text, in the shortest form that reads back the
// same (12.3 "12.3"); empty when it is not finite.
std::string NumberText(double number);

// Hundredths as text with two decimals: 3900 "39.00".
std::string TwoDecimals(long long hundredths);

}  // namespace quellix::api
