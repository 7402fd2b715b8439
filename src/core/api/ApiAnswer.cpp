#include "core/api/ApiAnswer.h"
#include "core/api/JsonValues.h"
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

constexpr std::string_view kUpgradeRoot = "tbk_dg_material_optional_upgrade_response";
constexpr std::string_view kOlderRoot = "tbk_dg_material_optional_response";
constexpr std::string_view kPasswordRoot = "tbk_tpwd_create_response";

// The deepest nesting of arrays and objects, strings skipped; stops counting
// once the limit is passed.
int NestingDepth(std::string_view text, int limit) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > deepest) deepest = depth;
      if (deepest > limit) return deepest;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return deepest;
}

std::string Address(const Json& v) {
  return CompleteAddress(Trimmed(Text(v)));
}

// small_images as {"string":[...]} or as a plain array of texts.
std::vector<std::string> Pictures(const Json& v) {
  const Json& list = v.is_object() ? Member(v, "string") : v;
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  for (const Json& entry : list) {
    std::string address = Address(entry);
    if (!address.empty()) out.push_back(std::move(address));
  }
  return out;
}

// The rows of result_list: {"map_data":[...]} or a plain array.
const Json* ResultRows(const Json& response) {
  const Json& list = Member(response, "result_list");
  if (list.is_array()) return &list;
  const Json& rows = Member(list, "map_data");
  return rows.is_array() ? &rows : nullptr;
}

// Commission rate in hundredths of a percent ("2106") as percent text.
std::string PercentOfHundredths(const Json& v) {
  const auto value = Hundredths(Text(v));  // hundredths of the hundredths
  if (!value) return {};
  return TwoDecimals(*value / 100);
}

std::string PercentText(const Json& v) {
  const auto value = Hundredths(Text(v));
  return value ? TwoDecimals(*value) : std::string();
}

// The coupon step of the upgrade answer's promotion path: the description of
// the first entry whose title names a coupon ("券").
std::string CouponStep(const Json& pricePromotion) {
  const Json& path = Member(Member(pricePromotion, "final_promotion_path_list"), "final_promotion_path_map_data");
  if (!path.is_array()) return {};
  for (const Json& step : path) {
    if (Text(Member(step, "promotion_title")).find("券") != std::string::npos) {
      return Trimmed(Text(Member(step, "promotion_desc")));
    }
  }
  return {};
}

bool ReadUpgradeItem(const Json& row, ApiItem* item) {
  const Json& basic = Member(row, "item_basic_info");
  const Json& price = Member(row, "price_promotion_info");
  const Json& publish = Member(row, "publish_info");
  item->id = Trimmed(Text(Member(row, "item_id")));
  if (item->id.empty()) return false;
  item->title = Text(Member(basic, "title"));
  item->pictureUrl = Address(Member(basic, "pict_url"));
  item->smallImages = Pictures(Member(basic, "small_images"));
  item->price = Trimmed(Text(Member(price, "zk_final_price")));
  item->reservePrice = Trimmed(Text(Member(price, "reserve_price")));
  item->finalPrice = Trimmed(Text(Member(price, "final_promotion_price")));
  item->couponText = CouponStep(price);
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
    *problem = "回答不是有效的 JSON（不完整或已损坏）";
    return false;
  }
  if (!root->is_object()) {
    *problem = "回答是 JSON，但不是一个对象";
    return false;
  }
  return true;
}

bool ReadError(const Json& root, PlatformError* error) {
  const Json& envelope = Member(root, "error_response");
  if (!envelope.is_object()) return false;
  error->code = Trimmed(Text(Member(envelope, "code")));
  error->message = Text(Member(envelope, "msg"));
  error->subCode = Trimmed(Text(Member(envelope, "sub_code")));
  error->subMessage = Text(Member(envelope, "sub_msg"));
  error->requestId = Text(Member(envelope, "request_id"));
  return true;
}

}  // namespace

bool CheckAnswerBody(std::string_view body, std::string* problem) {
  if (body.size() > kMaxAnswerBytes) {
    *problem = "回答太大（" + std::to_string(body.size() / 1024) + " KiB），不是网关的回答";
    return false;
  }
  std::size_t first = 0;
  while (first < body.size() && static_cast<unsigned char>(body[first]) <= ' ') ++first;
  if (first == body.size()) {
    *problem = "回答是空的";
    return false;
  }
  if (body[first] == '<') {
    *problem = "回答是一个网页而不是 JSON：多半是网关地址不对，或者是代理服务器回答的";
    return false;
  }
  if (NestingDepth(body, kMaxAnswerDepth) > kMaxAnswerDepth) {
    *problem = "回答嵌套太深，不是网关的回答";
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
  if (amount && *amount <= *price && (!start || *start <= *price)) return TwoDecimals(*price - *amount);
  return TwoDecimals(*price);
}

std::string CompleteAddress(std::string address) {
  if (address.size() >= 2 && address[0] == '/' && address[1] == '/') address.insert(0, "https:");
  return address;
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
  const unsigned long long value =
      negative ? 0ULL - static_cast<unsigned long long>(hundredths) : static_cast<unsigned long long>(hundredths);
  std::string cents = std::to_string(value % 100);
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
    answer.problem = "回答不是搜索的回答（既没有商品列表，也没有错误）";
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
    answer.problem = "回答里没有淘口令";
    return answer;
  }
  answer.kind = AnswerKind::Items;
  if (password) *password = text;
  return answer;
}

}  // namespace quellix::api
