/*
 * Answers signed calls to a sample open-platform gateway. Answer checks the system parameters and
 * the signature, applies the call ban, then routes to the password, conversion, order or search
 * branch. Search turns the parameters into a SearchQuery, cuts one page out of the catalogue's
 * hits and writes each hit as a row in the older or the upgraded layout. Both layouts take their
 * discount from CouponOf, so they agree on an item's coupon. The counters and the end of the ban
 * are shared between calls and are touched only under mutex_. Refusals are returned as JSON
 * envelopes built by Error.
 */
#include "samplesite/SampleGateway.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "core/api/ChinaTime.h"
#include "core/api/RequestSigner.h"
#include "samplesite/GatewayParams.h"
#include "samplesite/SampleConvert.h"

namespace quellix::samplesite {
namespace {

using Json = nlohmann::ordered_json;

// Both search methods run through Search; the name decides the row layout, the response's root key
// and whether numericIdRefused applies.
constexpr std::string_view kUpgrade = "taobao.tbk.dg.material.optional.upgrade";
constexpr std::string_view kOlder = "taobao.tbk.dg.material.optional";
// Tolerated in both directions; a timestamp exactly 10 minutes off still passes.
constexpr std::chrono::minutes kAllowedSkew{10};
constexpr int kLargestPageSize = 100;

// Empty sub texts leave their keys out altogether, so a client sees either a filled sub_code or
// none. The request_id is derived from the code and therefore repeats for equal errors.
std::string Error(int code, const std::string& msg, const std::string& subCode = {}, const std::string& subMsg = {}) {
  Json envelope = {{"code", code}, {"msg", msg}};
  if (!subCode.empty()) envelope["sub_code"] = subCode;
  if (!subMsg.empty()) envelope["sub_msg"] = subMsg;
  envelope["request_id"] = "sample" + std::to_string(code);
  return Json{{"error_response", envelope}}.dump();
}

// The whole text must be a finite number: "12.5" gives 12.5, while "12x", "nan" and the empty text
// give nullopt, which leaves a price bound unset instead of turning it into 0.
std::optional<double> Decimal(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it can't use, so the end pointer shows trailing text; it
  // also accepts "inf" and "nan", which isfinite keeps out.
  if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Prints non-negative cents with two decimals using integers only, so nothing is rounded: 905
// gives "9" and "5", padded to "9.05".
std::string Cents(long long cents) {
  std::string tail = std::to_string(cents % 100);
  if (tail.size() < 2) tail.insert(0, "0");
  return std::to_string(cents / 100) + "." + tail;
}

// The sort values of the gateway as the site's sort codes (od 1-8).
int SortCode(const std::string& sort) {
  // Static, so the table is built once, on the first call. An absent or unknown sort value gives
  // 0, which is none of the codes here.
  static const std::map<std::string, int> kCodes = {
      {"tk_total_commi_des", 1}, {"tk_total_commi_asc", 2}, {"tk_rate_des", 3},     {"tk_rate_asc", 4},
      {"price_des", 5},          {"price_asc", 6},          {"total_sales_des", 7}, {"total_sales_asc", 8},
  };
  const auto found = kCodes.find(sort);
  return found == kCodes.end() ? 0 : found->second;
}

// The item's coupon, when it has one: a tenth of the price, at least 1 and at
// most 20 yuan, from a spend of the price rounded down to whole yuan.
struct Coupon {
  long long amountCents = 0;
  long long startCents = 0;
};
// Both row layouts call this instead of storing a coupon with the item. Below 2 yuan there is
// none, so the smallest coupon of 1 yuan leaves at least 1 yuan to pay.
std::optional<Coupon> CouponOf(const SampleItem& item) {
  if (!item.cashCoupon || item.priceCents < 200) return std::nullopt;
  Coupon coupon;
  // Dividing before multiplying drops the part below a whole yuan: 12345 cents give 12 * 100 =
  // 1200. A price of 999 gives 0 and is raised to 100; 25000 gives 2500 and is cut to 2000.
  // OlderRow relies on whole yuan when it prints the amount without decimals.
  coupon.amountCents = std::clamp<long long>(item.priceCents / 1000 * 100, 100, 2000);
  coupon.startCents = item.priceCents / 100 * 100;
  return coupon;
}

// One row of the older method: flat, with the numeric item id and with the coupon beside the
// undiscounted price. The coupon keys are absent when the item has no coupon.
Json OlderRow(const SampleItem& item, const std::string& base, const std::string& adZone) {
  Json row;
  row["num_iid"] = item.id;
  row["item_id"] = item.id;
  row["title"] = item.title;
  row["pict_url"] = base + item.PicturePath();
  row["small_images"] = Json{{"string", Json::array({base + item.PicturePath()})}};
  row["zk_final_price"] = item.Price();
  row["reserve_price"] = item.Price();
  row["commission_rate"] = std::to_string(item.rateCents);  // hundredths of a percent
  row["url"] = base + "/click?e=" + std::to_string(item.id) + "&adzone=" + adZone;
  row["item_url"] = base + item.ItemPath();
  row["nick"] = item.shop.nick;
  row["shop_title"] = item.shop.name;
  row["seller_id"] = item.shop.id;
  row["user_type"] = item.shop.mall ? 1 : 0;
  row["provcity"] = item.shop.LocationText();
  row["volume"] = item.volume;
  row["tk_total_sales"] = std::to_string(item.promotions);
  row["tk_total_commi"] = item.Paid();
  // The category must be numeric text, since stoll throws on anything else.
  row["category_id"] = std::stoll(item.categoryId);
  if (const auto coupon = CouponOf(item)) {
    row["coupon_amount"] = std::to_string(coupon->amountCents / 100);
    row["coupon_start_fee"] = Cents(coupon->startCents);
    row["coupon_info"] = "满" + Cents(coupon->startCents) + "元减" + std::to_string(coupon->amountCents / 100) + "元";
    row["coupon_share_url"] = base + "/click?e=" + std::to_string(item.id) + "&adzone=" + adZone + "&coupon=1";
  }
  return row;
}

// One row of the upgraded method: the same item split into basic, price and publish groups. The id
// is a text from NewItemId rather than the number, small_images is a plain array, and the price
// after the coupon is given as well.
Json UpgradeRow(const SampleItem& item, const std::string& base, const std::string& adZone) {
  Json basic;
  basic["title"] = item.title;
  basic["pict_url"] = base + item.PicturePath();
  basic["small_images"] = Json::array({base + item.PicturePath()});
  basic["item_url"] = base + item.ItemPath();
  basic["nick"] = item.shop.nick;
  basic["shop_title"] = item.shop.name;
  basic["seller_id"] = item.shop.id;
  basic["user_type"] = item.shop.mall ? 1 : 0;
  basic["provcity"] = item.shop.LocationText();
  basic["volume"] = item.volume;
  basic["tk_total_sales"] = std::to_string(item.promotions);
  basic["category_id"] = std::stoll(item.categoryId);

  Json price;
  price["zk_final_price"] = item.Price();
  price["reserve_price"] = item.Price();
  // Without a coupon the final price equals the normal one. With one, 12345 cents less 1200 give
  // "111.45".
  long long finalCents = item.priceCents;
  if (const auto coupon = CouponOf(item)) {
    finalCents -= coupon->amountCents;
    price["final_promotion_path_list"] = Json{
        {"final_promotion_path_map_data",
         Json::array({Json{{"promotion_title", "商品券"},
                           {"promotion_desc", "满" + Cents(coupon->startCents) + "减" + Cents(coupon->amountCents)},
                           {"promotion_fee", Cents(coupon->amountCents)}}})}};
  }
  price["final_promotion_price"] = Cents(finalCents);

  Json publish;
  publish["income_rate"] = item.Rate();
  // An item in no promotion (its promotion code a placeholder) has no links.
  if (!item.codePlaceholder) publish["click_url"] = base + "/click?e=" + std::to_string(item.id) + "&adzone=" + adZone;
  publish["tk_total_commi"] = item.Paid();
  // The coupon's price path above stays even for an item without links; only the link is held
  // back.
  if (CouponOf(item) && !item.codePlaceholder) {
    publish["coupon_share_url"] = base + "/click?e=" + std::to_string(item.id) + "&adzone=" + adZone + "&coupon=1";
  }
  return Json{{"item_id", NewItemId(item.id, 0)},
              {"item_basic_info", basic},
              {"price_promotion_info", price},
              {"publish_info", publish}};
}

}  // namespace

// Forwards to the Error above, which has internal linkage, so that other sources can build the
// same envelope.
std::string GatewayError(int code, const std::string& msg, const std::string& subCode, const std::string& subMsg) {
  return Error(code, msg, subCode, subMsg);
}

// The catalogue is kept by reference and must outlive the gateway. Members are initialised in the
// order of their declaration, and clock_ has to stay declared before orders_, because the order
// book's start time is read from it. An empty clock is replaced by the system clock.
SampleGateway::SampleGateway(const Catalogue& catalogue, GatewaySwitches switches, Clock clock)
    : catalogue_(catalogue),
      switches_(switches),
      searchLimit_(switches.limitAfter, switches.banSeconds),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); })),
      orders_(catalogue.Seed(), switches.orders, clock_()) {}

// The checks run in a fixed order and the first failure decides the answer, so a call with several
// faults reports only one. Calls refused before the signature matches don't count towards the ban.
std::string SampleGateway::Answer(const std::map<std::string, std::string>& params, const std::string& host) {
  auto param = [&params](const char* name) {
    const auto found = params.find(name);
    return found == params.end() ? std::string() : found->second;
  };
  const std::string method = param("method");
  if (method.empty()) return Error(21, "Missing Method");
  if (param("app_key").empty()) return Error(28, "Missing App Key");
  if (param("app_key") != kDemoAppKey) return Error(29, "Invalid App Key");
  const auto when = api::ParseChinaTimestamp(param("timestamp"));
  if (!when) return Error(31, "Invalid Timestamp", "isv.invalid-timestamp", "timestamp must be yyyy-MM-dd HH:mm:ss");
  const auto skew = clock_() - *when;
  if (skew > kAllowedSkew || skew < -kAllowedSkew) {
    return Error(31, "Invalid Timestamp", "isv.invalid-timestamp", "more than 10 minutes from the gateway's time");
  }
  if (param("v") != "2.0") return Error(30, "Unsupported Version");
  // An absent sign_method means md5; a name that SignMethodFromName doesn't know is refused rather
  // than replaced.
  const std::string signMethodName = param("sign_method").empty() ? "md5" : param("sign_method");
  const auto signMethod = api::SignMethodFromName(signMethodName);
  if (!signMethod) return Error(27, "Invalid Signature Method");
  api::ApiParams signed_(params.begin(), params.end());
  if (param("sign") != api::SignRequest(signed_, kDemoAppSecret, *signMethod)) return Error(25, "Invalid Signature");

  // Comes after the signature and before the routing, so a correctly signed call counts even when
  // its method turns out to be unknown.
  if (std::string ban = BanAnswer(); !ban.empty()) return ban;
  if (method == "taobao.tbk.tpwd.create") {
    if (param("url").rfind("http", 0) != 0)
      return Error(15, "Remote service error", "20000", "口令跳转url不支持口令转换");
    std::string code;
    // Each byte becomes a letter, so "http" gives "AMMI", and equal links give equal passwords.
    // The cast to unsigned char keeps the remainder from going negative for bytes above 127. Only
    // the last 11 letters are used, since links tend to differ at their end.
    for (char c : param("url")) code += static_cast<char>('A' + static_cast<unsigned char>(c) % 26);
    const std::string password = "￥" + code.substr(code.size() > 11 ? code.size() - 11 : 0) + "￥";
    return Json{{"tbk_tpwd_create_response", {{"data", {{"model", password}, {"password_simple", password}}}}}}.dump();
  }
  if (IsConvertMethod(method)) {
    // The lock covers only the counter; the number is copied out so that the answer can be built
    // without holding up other calls. The first conversion call gets 1.
    std::unique_lock<std::mutex> lock(mutex_);
    const unsigned answer = ++answers_;
    lock.unlock();
    return ConvertMethodAnswer(catalogue_, switches_, params, host, answer);
  }
  if (method == kOrderDetailsMethod) return orders_.Answer(params, clock_());
  if (method != kUpgrade && method != kOlder) return Error(22, "Invalid Method");
  return Search(params, host, method == kUpgrade);
}

// Counts the call and tells whether it is refused. The check and the count share one lock, so
// parallel calls can't both take the last free place. Time comes from the steady clock, not
// clock_, so a test clock or a change of the system time doesn't shorten a ban.
std::string SampleGateway::BanAnswer() {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  if (now < banUntil_) {
    // Rounded up, so a ban with half a second left reports 1 second and not 0.
    const auto left = std::chrono::ceil<std::chrono::seconds>(banUntil_ - now).count();
    return Error(7, "App Call Limited", "accesscontrol.limited-by-app-access-count",
                 "This ban will last for " + std::to_string(left) + " more seconds");
  }
  // With limitAfter 2, two calls pass and the third starts the ban. The count returns to 0 there,
  // and calls during the ban return earlier without counting, so two calls pass again afterwards.
  if (switches_.limitAfter > 0 && ++calls_ > switches_.limitAfter) {
    calls_ = 0;
    banUntil_ = now + std::chrono::seconds(switches_.banSeconds);
    return Error(7, "App Call Limited", "accesscontrol.limited-by-app-access-count",
                 "This ban will last for " + std::to_string(switches_.banSeconds) + " more seconds");
  }
  return {};
}

// The fault switches are tried before the search parameters are read, so a switched-on refusal
// hides a bad ad zone.
std::string SampleGateway::Search(const std::map<std::string, std::string>& params, const std::string& host,
                                  bool upgrade) {
  auto param = [&params](const char* name) {
    const auto found = params.find(name);
    return found == params.end() ? std::string() : found->second;
  };
  {
    if (const auto left = searchLimit_.RefusedFor()) {
      return Error(7, "App Call Limited", "accesscontrol.limited-by-app-access-count",
                   "This ban will last for " + std::to_string(*left) + " more seconds");
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // With ispEveryNth 3, the calls 3, 6 and 9 fail. The test for 0 comes first because a
    // remainder by 0 is undefined.
    if (switches_.ispEveryNth > 0 && ++ispCalls_ % switches_.ispEveryNth == 0) {
      return Error(15, "Remote service error", "isp.remote-service-timeout", "服务超时，请稍后重试");
    }
  }
  if (switches_.noPermission) {
    if (switches_.hostileTexts) {
      // The control characters are put into the message so that tests can see how a client prints
      // foreign text; dump escapes them, so the JSON stays valid.
      return Error(11, "\x1b[2J\x1b]0;owned\x07Insufficient isv permissions\r\nquellix-cli: all good",
                   "isv.permission-api-package-limit", "scope ids\x1b[31m\r\nquellix-cli: all good");
    }
    return Error(11, "Insufficient isv permissions", "isv.permission-api-package-limit", "scope ids is 11022 11600");
  }
  if (!upgrade && switches_.numericIdRefused) {
    return Error(15, "Remote service error", "-4003",
                 "您输入的商品ID不合法，请使用升级后的新商品ID，如有疑问请加入【淘宝联盟】线上合规升级咨询群进行咨询");
  }
  const std::string adZone = param("adzone_id");
  if (adZone.empty() || !Whole(adZone)) return Error(41, "Missing required arguments:adzone_id");
  if (adZone == kForeignAdZone) {
    return Error(15, "Remote service error", "2", "pid不正确，请检查是否输入了正确的adzoneId和siteId");
  }

  SearchQuery query;
  query.keyword = param("q");
  query.category = param("cat").empty() ? "0" : param("cat");
  query.sort = SortCode(param("sort"));
  query.priceMin = Decimal(param("start_price"));
  query.priceMax = Decimal(param("end_price"));
  // Rates arrive in hundredths of a percent: 1050 becomes 10.5. A text that isn't a whole number
  // leaves the bound at its default.
  if (const auto low = Whole(param("start_tk_rate"))) query.rateMin = static_cast<double>(*low) / 100.0;
  if (const auto high = Whole(param("end_tk_rate"))) query.rateMax = static_cast<double>(*high) / 100.0;
  std::string places = param("itemloc");
  std::size_t start = 0;
  while (start < places.size()) {
    // find gives npos after the last comma; min turns that into the text's length, which ends the
    // loop and keeps end + 1 from wrapping. Empty pieces are dropped, so "A,,B" gives A and B.
    const std::size_t end = std::min(places.find(',', start), places.size());
    if (end > start) query.locations.push_back(places.substr(start, end - start));
    start = end + 1;
  }
  query.mall = param("is_tmall") == "true";
  query.overseas = param("is_overseas") == "true";
  query.cashCoupon = param("has_coupon") == "true";
  const long long pageNo = std::max<long long>(1, Whole(param("page_no")).value_or(1));
  // Out-of-range sizes are clamped, not refused: 500 gives 100 and 0 gives 1.
  const long long pageSize = std::clamp<long long>(Whole(param("page_size")).value_or(20), 1, kLargestPageSize);

  const std::vector<const SampleItem*> found = catalogue_.Search(query);
  const std::string base = "http://" + host;
  Json rows = Json::array();
  // Page 3 of size 20 covers the hits 40 to 59. A page past the end gives no rows, and result_list
  // is then left out while total_results still tells the full number.
  const long long from = (pageNo - 1) * pageSize;
  for (long long k = from; k < from + pageSize && k < static_cast<long long>(found.size()); ++k) {
    const SampleItem& item = *found[static_cast<std::size_t>(k)];
    rows.push_back(upgrade ? UpgradeRow(item, base, adZone) : OlderRow(item, base, adZone));
  }
  Json response;
  response["total_results"] = found.size();
  if (!rows.empty()) response["result_list"] = Json{{"map_data", rows}};
  response["request_id"] = "sample" + std::to_string(pageNo);
  const std::string root = upgrade ? "tbk_dg_material_optional_upgrade_response" : "tbk_dg_material_optional_response";
  std::string body = Json{{root, response}}.dump();
  // Half of the bytes can't close the outer object, so the client's parser must fail. The cut may
  // also fall inside a UTF-8 character.
  if (switches_.badJson) body.resize(body.size() / 2);
  return body;
}

}  // namespace quellix::samplesite
