/*
 * Answers the sample gateway's calls for converting, parsing and describing links and items, out
 * of the catalogue. ConvertMethodAnswer picks a handler by the "method" parameter; the handler
 * turns the caller's text into a Target or an item number, looks that up and builds the JSON. Item
 * numbers travel as base 62 text in item ids, short links and 口令, so what Base62 writes FromBase62
 * must read back. ShortLinkAnswer stands apart from the methods and resolves the paths of short
 * links. No state is kept here between calls.
 */
#include "samplesite/SampleConvert.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

namespace quellix::samplesite {
namespace {

using Json = nlohmann::ordered_json;

// A character's position is its value ('a' is 10, 'A' 36, 'Z' 61). Base62 and FromBase62 share
// this order, and changing it changes the item every existing code names.
constexpr std::string_view kDigits62 = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Reads the digits from the left: "1A" is 1 * 62 + 36 = 98. Ten characters stay below 62^10, about
// 8.4e17, which fits 64 bits, while eleven could overflow. Empty text or a character outside the
// alphabet gives none.
std::optional<std::uint64_t> FromBase62(std::string_view text) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    const std::size_t digit = kDigits62.find(c);
    if (digit == std::string_view::npos) return std::nullopt;
    value = value * 62 + digit;
  }
  return value;
}

// Writes cents as yuan with two decimals: 1205 gives "12.05", the 5 being padded to "05". Expects
// zero or more, since both parts would carry a minus sign.
std::string Yuan(long long cents) {
  std::string tail = std::to_string(cents % 100);
  if (tail.size() < 2) tail.insert(0, "0");
  return std::to_string(cents / 100) + "." + tail;
}

struct Coupon {
  long long amountCents = 0;
  long long startCents = 0;
};
// As the search has it: a tenth of the price, 1 to 20 yuan, from the price in whole yuan.
std::optional<Coupon> CouponOf(const SampleItem& item) {
  // Below 2 yuan there is no coupon; as the smallest one is 1 yuan, a price after coupon never
  // falls under 1 yuan.
  if (!item.cashCoupon || item.priceCents < 200) return std::nullopt;
  // The divisions drop the remainder before scaling up again: 12345 cents give 1200 off from
  // 12300. A price of 850 would give 0 and is raised to 100; 25000 would give 2500 and is held at
  // 2000.
  return Coupon{std::clamp<long long>(item.priceCents / 1000 * 100, 100, 2000), item.priceCents / 100 * 100};
}

// Empty pieces are dropped: "a,,b," gives "a" and "b", and empty text gives nothing. At the last
// piece the end is the text's size, so the next start lies beyond it and the loop stops.
std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(by, start), text.size());
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// A missing parameter reads as an empty one, so the handlers need only test for empty.
std::string Param(const std::map<std::string, std::string>& params, const char* name) {
  const auto found = params.find(name);
  return found == params.end() ? std::string() : found->second;
}

// What a material names: an item, a shop (2) or an event page (3).
struct Target {
  int type = 0;  // 0 unknown
  std::uint64_t item = 0;
};

// Undoes escaped commas only. Convert splits its material list at commas first, so a comma that
// belongs to a material has to arrive as %2C and is restored here afterwards.
std::string Decoded(std::string text) {
  for (std::size_t at = 0; (at = text.find("%2C", at)) != std::string::npos;) text.replace(at, 3, ",");
  return text;
}

// Tries an item page's address, then a short link, then a 口令. The first form that matches decides:
// an address whose id is unknown stays type 0 and is not tried as another form.
Target TargetOf(const Catalogue& catalogue, const std::string& material) {
  Target t;
  const std::string text = Decoded(material);
  // Sets type 1 only for a number the catalogue has; otherwise the target stays unknown.
  auto item = [&](std::optional<std::uint64_t> id) {
    if (id && catalogue.Find(*id)) {
      t.type = 1;
      t.item = *id;
    }
    return t;
  };
  // Asks for "item" as well as "id=", since other addresses may carry an "id=" too. The id runs to
  // the next "&": "item.htm?id=12&x=1" gives "12".
  if (const std::size_t at = text.find("id="); at != std::string::npos && text.find("item") != std::string::npos) {
    std::string id = text.substr(at + 3);
    id = id.substr(0, std::min(id.find('&'), id.size()));
    return item(ItemOfId(id));
  }
  for (const char* head : {"/h.", "/e."}) {
    if (const std::size_t at = text.find(head); at != std::string::npos) {
      // Both heads are three characters long, hence the 3; a new head of another length needs its
      // own offset.
      std::string code = text.substr(at + 3);
      code = code.substr(0, std::min(code.find_first_of("?&#/"), code.size()));
      return item(FromBase62(code));
    }
  }
  // A 口令: the letters and digits inside.
  std::string code;
  // The bytes of ￥ and of Chinese text fall outside these ranges and drop out: "￥Tp1A￥" leaves
  // "Tp1A", which is item 98.
  for (char c : text) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) code += c;
  }
  // These words must stand at the very front, whereas "Tp" may follow other letters. They carry no
  // item number.
  if (code.rfind("Shop", 0) == 0) return Target{2, 0};
  if (code.rfind("Event", 0) == 0) return Target{3, 0};
  const std::size_t tp = code.find("Tp");
  if (tp != std::string::npos) return item(FromBase62(code.substr(tp + 2)));
  return t;
}

// Only ConvertEntry asks this; parsing, 口令 conversion and item details answer for such items as
// for others.
bool NotPromoted(const SampleItem& item) {
  return item.codePlaceholder;
}

// The caller's links of an item, bound to the ad zone.
std::string ClickUrl(const SampleItem& item, const std::string& host, const std::string& adZone) {
  // Spread accepts addresses on this host that start with /click, so the path here and the prefix
  // there must change together.
  return "http://" + host + "/click?e=" + std::to_string(item.id) + "&adzone=" + adZone;
}

// Makes a repeatable code of eleven capitals, the same for the same seed. Each byte becomes a
// letter, the text is doubled until long enough and its last eleven letters are kept: "ab" becomes
// "TU", then 16 letters, then "UTUTUTUTUTU". The seed must not be empty, as doubling nothing would
// never end; the callers start it with a fixed word or letter.
std::string Password(const std::string& seed) {
  std::string code;
  for (char c : seed) code += static_cast<char>('A' + static_cast<unsigned char>(c) % 26);
  while (code.size() < 11) code += code;
  return "￥" + code.substr(code.size() > 11 ? code.size() - 11 : 0) + "￥";
}

// Builds the answer for one material or item. A failure is written as code and msg inside the
// entry, so the other entries of the same call are still answered.
Json ConvertEntry(const Catalogue& catalogue, const Target& target, const std::string& host, const std::string& adZone,
                  unsigned answer) {
  Json entry;
  if (target.type == 0) {
    entry["code"] = 2;
    entry["msg"] = "无法识别的链接或口令";
    return entry;
  }
  Json link;
  if (target.type != 1) {
    const std::string kind = target.type == 2 ? "shop" : "event";
    link["material_type"] = target.type;
    link["material_id"] = kind + "1001";
    link["cps_long_url"] = "http://" + host + "/click/shop?sid=1001&adzone=" + adZone;
    link["cps_short_url"] = "https://s.click.taobao.com/" + kind + "a" + adZone;
    link["cps_short_tpwd"] = Password(kind + adZone);
    link["cps_full_tpwd"] = "1" + Password(kind + adZone) + "/ https://m.tb.cn/h." + kind;
    entry["link_info_dto"] = link;
    return entry;
  }
  const SampleItem& item = *catalogue.Find(target.item);
  if (NotPromoted(item)) {
    entry["code"] = 3;
    entry["msg"] = "该商品未参与推广";
    return entry;
  }
  const std::string code = Base62(item.id);
  link["material_type"] = 1;
  link["material_id"] = NewItemId(item.id, answer);
  link["item_id"] = NewItemId(item.id, answer);
  link["cps_long_url"] = ClickUrl(item, host, adZone);
  link["cps_short_url"] = "https://s.click.taobao.com/c" + code + "a" + adZone;
  link["cps_short_tpwd"] = Password("c" + code + adZone);
  link["cps_full_tpwd"] = "1" + Password("c" + code + adZone) + "/ https://m.tb.cn/h.c" + code;
  Json promotion = {{"commission_rate", item.Rate()}, {"commission_type", "COMMON"}};
  long long finalCents = item.priceCents;
  // Without a coupon both the coupon links and coupon_info_dto are absent, not empty.
  if (const auto coupon = CouponOf(item)) {
    finalCents -= coupon->amountCents;
    link["coupon_long_url"] = ClickUrl(item, host, adZone) + "&coupon=1";
    link["coupon_short_url"] = "https://s.click.taobao.com/q" + code + "a" + adZone;
    link["coupon_short_tpwd"] = Password("q" + code + adZone);
    link["coupon_full_tpwd"] = "1" + Password("q" + code + adZone) + "/ https://m.tb.cn/h.q" + code;
    entry["coupon_info_dto"] = {
        {"coupon_amount", std::to_string(coupon->amountCents / 100)},
        {"coupon_desc", "满" + Yuan(coupon->startCents) + "元减" + std::to_string(coupon->amountCents / 100) + "元"},
        {"coupon_type", 1}};
  }
  promotion["promotion_price"] = std::to_string(finalCents);
  entry["link_info_dto"] = link;
  entry["promotion_info_dto"] = promotion;
  return entry;
}

// Puts the data under the method's root key. The JSON library reads a brace list made up of pairs
// that start with a string as an object, which is what the nested braces here rely on.
std::string Wrapped(const char* root, Json data) {
  return Json{{root, {{"data", std::move(data)}, {"request_id", "sampleconvert"}}}}.dump();
}

std::string Convert(const Catalogue& catalogue, const GatewaySwitches& switches,
                    const std::map<std::string, std::string>& params, const std::string& host, unsigned answer) {
  // A refusal comes before any look at the parameters, so a refused caller gets it even when the
  // ad zone is missing.
  if (switches.conversionRefused) {
    return GatewayError(11, "Insufficient isv permissions", "isv.permission-api-package-limit",
                        "scope ids is 11022 11600 11863");
  }
  const std::string adZone = Param(params, "adzone_id");
  if (adZone.empty()) return GatewayError(41, "Missing required arguments:adzone_id");
  Json materials = Json::array();
  for (const std::string& m : Split(Param(params, "material_list"), ',')) {
    Json entry = ConvertEntry(catalogue, TargetOf(catalogue, m), host, adZone, answer);
    entry["input_material_url"] = Decoded(m);
    materials.push_back(std::move(entry));
  }
  Json items = Json::array();
  for (const std::string& id : Split(Param(params, "item_id_list"), ',')) {
    Json entry;
    // Tested before ItemOfId, which would accept a plain number: "123" gets code 15 here, and only
    // ids with a dash go on.
    if (id.find('-') == std::string::npos) {
      entry = {{"code", 15}, {"msg", "您输入的商品ID不合法，请使用升级后的新商品ID"}};
    } else {
      const auto item = ItemOfId(id);
      entry = ConvertEntry(catalogue, item ? Target{1, *item} : Target{}, host, adZone, answer);
    }
    entry["input_item_id"] = id;
    items.push_back(std::move(entry));
  }
  return Wrapped("tbk_dg_general_link_convert_response", {{"material_url_list", {{"material_url_list", materials}}},
                                                          {"item_url_list", {{"item_url_list", items}}}});
}

// Says what a material is without making links, so it needs no ad zone.
std::string Parse(const Catalogue& catalogue, const GatewaySwitches& switches,
                  const std::map<std::string, std::string>& params, unsigned answer) {
  if (switches.parseRefused) {
    return GatewayError(11, "Insufficient isv permissions", "isv.permission-api-package-limit", "scope ids is 70532");
  }
  // With exceptions off, malformed JSON comes back as a discarded value, which is no object, and
  // ends in the missing-argument error. The key is checked with contains first because reading an
  // absent key of a const object is undefined.
  const Json dto = Json::parse(Param(params, "material_dto"), nullptr, false);
  const std::string material = dto.is_object() && dto.contains("material_url") && dto["material_url"].is_string()
                                   ? dto["material_url"].get<std::string>()
                                   : std::string();
  if (material.empty()) return GatewayError(41, "Missing required arguments:material_dto");
  const Target target = TargetOf(catalogue, material);
  Json entry = {{"input_material_url", material}};
  if (target.type == 0) {
    entry["code"] = 2;
    entry["msg"] = "无法识别的链接或口令";
  } else {
    entry["link_info_dto"] = {
        {"material_type", target.type},
        {"material_id", target.type == 1 ? NewItemId(target.item, answer) : std::string("shop1001")},
        {"tk_biz_type", 1}};
  }
  return Wrapped("tbk_dg_general_link_parse_response",
                 {{"material_url_list", {{"material_url_list", Json::array({entry})}}}});
}

std::string PasswordConvert(const Catalogue& catalogue, const GatewaySwitches& switches,
                            const std::map<std::string, std::string>& params, const std::string& host,
                            unsigned answer) {
  if (switches.conversionRefused) {
    return GatewayError(11, "Insufficient isv permissions", "isv.permission-api-package-limit", "scope ids is 32932");
  }
  const Target target = TargetOf(catalogue, Param(params, "password_content"));
  // Here an unknown 口令 fails the whole call, unlike in Convert, where it only marks its entry.
  if (target.type == 0) return GatewayError(15, "Remote service error", "isv.tpwd-invalid", "口令不存在或已失效");
  Json data = {{"url_type", target.type}};
  if (target.type == 1) {
    data["num_iid"] = NewItemId(target.item, answer);
    // TargetOf gives type 1 only after finding the item in the catalogue, so this lookup succeeds.
    data["click_url"] = ClickUrl(*catalogue.Find(target.item), host, Param(params, "adzone_id"));
  }
  return Json{{"tbk_tpwd_convert_response", {{"data", data}}}}.dump();
}

std::string ItemInfo(const Catalogue& catalogue, const std::map<std::string, std::string>& params,
                     const std::string& host, unsigned answer) {
  const std::vector<std::string> ids = Split(Param(params, "item_id"), ',');
  if (ids.empty()) return GatewayError(41, "Missing required arguments:item_id");
  // Split has already dropped empty pieces, so "1,,2" counts as two ids; exactly 20 are still
  // answered.
  if (ids.size() > 20) return GatewayError(15, "Remote service error", "isv.invalid-parameter", "item_id最多20个");
  Json rows = Json::array();
  const std::string base = "http://" + host;
  for (const std::string& id : ids) {
    const auto number = ItemOfId(id);
    const SampleItem* item = number ? catalogue.Find(*number) : nullptr;
    // Unknown ids are left out, so there can be fewer rows than ids; input_item_iid tells the
    // caller which id a row answers.
    if (!item) continue;
    Json basic = {{"title", item->title},
                  {"pict_url", base + item->PosterPicturePath()},
                  {"small_images", {{"string", Json::array({base + item->PicturePath()})}}},
                  {"provcity", item->shop.LocationText()},
                  {"category_name", item->categoryName},
                  {"item_url", base + item->ItemPath()},
                  {"user_type", item->shop.mall ? 1 : 0},
                  {"shop_title", item->shop.name},
                  {"volume", item->volume}};
    long long finalCents = item->priceCents;
    // Uses the same coupon rule as ConvertEntry, so both give one price: 12345 cents less 1200 is
    // "111.45".
    if (const auto coupon = CouponOf(*item)) finalCents -= coupon->amountCents;
    Json prices = {{"zk_final_price", item->Price()},
                   {"reserve_price", item->Price()},
                   {"final_promotion_price", Yuan(finalCents)}};
    rows.push_back(Json{{"item_id", NewItemId(item->id, answer)},
                        {"input_item_iid", id},
                        {"item_basic_info", basic},
                        {"price_promotion_info", prices}});
  }
  return Json{{"tbk_item_info_upgrade_get_response", {{"results", {{"tbk_item_detail", rows}}}}}}.dump();
}

std::string Spread(const std::map<std::string, std::string>& params, const std::string& host) {
  const Json requests = Json::parse(Param(params, "requests"), nullptr, false);
  if (!requests.is_array()) return GatewayError(41, "Missing required arguments:requests");
  Json results = Json::array();
  for (const Json& r : requests) {
    // An entry without a text url becomes an empty one and is refused below, not skipped, so
    // results stay in step with the requests.
    const std::string url =
        r.is_object() && r.contains("url") && r["url"].is_string() ? r["url"].get<std::string>() : "";
    // The sample's own promotion links stand for s.click.taobao.com.
    const bool allowed = url.rfind("http://" + host + "/click", 0) == 0 ||
                         url.rfind("https://s.click.taobao.com/", 0) == 0 ||
                         url.rfind("https://uland.taobao.com/", 0) == 0;
    if (!allowed) {
      results.push_back({{"err_msg", "url不合法"}});
      continue;
    }
    std::uint64_t hash = 1469598103934665603ULL;
    // The product wraps at 64 bits, which is well defined for unsigned numbers. The same address
    // therefore gets the same short link each time.
    for (char c : url) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    // The divisor is 62^5, so the code has at most five characters.
    results.push_back({{"content", "https://s.click.taobao.com/s" + Base62(hash % 916132832ULL)}, {"err_msg", "OK"}});
  }
  return Json{{"tbk_spread_get_response", {{"results", {{"tbk_spread", results}}}, {"total_results", results.size()}}}}
      .dump();
}

}  // namespace

// Digits come out lowest first and are put in front: 98 gives "A", then "1A". The loop runs at
// least once, so 0 gives "0" and not empty text.
std::string Base62(std::uint64_t value) {
  std::string text;
  do {
    text.insert(text.begin(), kDigits62[value % 62]);
    value /= 62;
  } while (value > 0);
  return text;
}

// The part before "x-s" changes with the answer number while the tail keeps the item: answer 0 and
// item 98 give "Pq16qx-s1A". Widening to 64 bits first keeps the product from wrapping.
std::string NewItemId(std::uint64_t item, unsigned answer) {
  return "Pq" + Base62(std::uint64_t{answer} * 7919 + 4242) + "x-s" + Base62(item);
}

// Takes an old id of digits only or a new one, of which only the text after the last "-s" counts,
// so ids from different answers lead to the same item. Any 19-digit number fits 64 bits, so stoull
// cannot throw; longer ones give none. The catalogue is not asked whether the item exists.
std::optional<std::uint64_t> ItemOfId(const std::string& id) {
  if (!id.empty() && std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return id.size() <= 19 ? std::optional<std::uint64_t>(std::stoull(id)) : std::nullopt;
  }
  const std::size_t dash = id.rfind("-s");
  if (dash == std::string::npos) return std::nullopt;
  return FromBase62(std::string_view(id).substr(dash + 2));
}

// The form TargetOf reads back: item 98 gives "￥Tp1A￥". The "Tp" mark must stay the same in both.
std::string SamplePassword(std::uint64_t item) {
  return "￥Tp" + Base62(item) + "￥";
}

// Must name the same methods as ConvertMethodAnswer handles.
bool IsConvertMethod(std::string_view method) {
  return method == "taobao.tbk.dg.general.link.convert" || method == "taobao.tbk.dg.general.link.parse" ||
         method == "taobao.tbk.item.info.upgrade.get" || method == "taobao.tbk.spread.get" ||
         method == "taobao.tbk.tpwd.convert";
}

std::string ConvertMethodAnswer(const Catalogue& catalogue, const GatewaySwitches& switches,
                                const std::map<std::string, std::string>& params, const std::string& host,
                                unsigned answer) {
  const std::string method = Param(params, "method");
  if (method == "taobao.tbk.dg.general.link.convert") return Convert(catalogue, switches, params, host, answer);
  if (method == "taobao.tbk.dg.general.link.parse") return Parse(catalogue, switches, params, answer);
  if (method == "taobao.tbk.tpwd.convert") return PasswordConvert(catalogue, switches, params, host, answer);
  if (method == "taobao.tbk.item.info.upgrade.get") return ItemInfo(catalogue, params, host, answer);
  // Every name not matched above ends here, so callers should ask IsConvertMethod first.
  return Spread(params, host);
}

std::optional<ShortLinkPage> ShortLinkAnswer(const Catalogue& catalogue, const std::string& path) {
  // Four characters are the head and at least one of code.
  if (path.size() < 4 || (path.rfind("/h.", 0) != 0 && path.rfind("/e.", 0) != 0)) return std::nullopt;
  const std::string code = path.substr(3);
  ShortLinkPage page;
  // "loop" and "away" are valid base 62 too, so they must be caught before the number is read. The
  // first redirects to its own code again, the second to a page outside the shop.
  if (code == "loop") {
    page.status = 302;
    page.location = "https://m.tb.cn/h.loop";
    return page;
  }
  if (code == "away") {
    page.status = 302;
    page.location = "https://www.example.com/landing";
    return page;
  }
  const auto id = FromBase62(code);
  if (!id || !catalogue.Find(*id)) return std::nullopt;
  const std::string target = "https://item.taobao.com/item.htm?id=" + std::to_string(*id);
  // An /h. link redirects by status and location; an /e. link keeps the page's default status and
  // moves on by script, so a client has to read the address out of the body.
  if (path[1] == 'h') {
    page.status = 302;
    page.location = target;
  } else {
    page.body = "<html><head><script>\nvar url = '" + target + "';\nlocation.replace(url);\n</script></head></html>";
  }
  return page;
}

}  // namespace quellix::samplesite
