/*
 * Turns conversions into one-line JSON records and back, and wraps ConvertMaterials so that recent
 * results come from the store instead of the gateway. ConvertKeeping splits the materials into
 * those with a usable record and those still pending, converts only the pending ones, stores the
 * reusable outcomes and merges both sets in input order. The two record functions must agree on
 * keys and units, since what one writes the other reads on a later run.
 */
#include "core/convert/KeptConversions.h"

#include <nlohmann/json.hpp>

#include "core/api/ApiAnswer.h"
#include "core/api/JsonText.h"
#include "core/history/ConversionStore.h"
#include "core/text/Gbk.h"
#include "core/text/MessageLanguage.h"

namespace quellix::convert {
namespace {

using OrderedJson = nlohmann::ordered_json;

// Text that does not parse as an amount, such as an unknown price, becomes JSON null, which
// Decimal turns back into an empty string.
OrderedJson Number(const std::string& decimal) {
  const auto hundredths = api::Hundredths(decimal);
  if (!hundredths) return nullptr;
  return static_cast<double>(*hundredths) / 100.0;
}

std::string Decimal(const nlohmann::json& v) {
  if (!v.is_number()) return {};
  // The half added away from zero makes the truncating cast round: 0.29 * 100 gives 28.999…, which
  // would be cut to 28 without it and becomes 29 with it.
  return api::TwoDecimals(static_cast<long long>(v.get<double>() * 100.0 + (v.get<double>() >= 0 ? 0.5 : -0.5)));
}

}  // namespace

// englishMessage, pictureUrl and fullTpwd are not written, so a conversion read back has them
// empty.
std::string ConversionRecord(const Material& m, const Conversion& c) {
  OrderedJson line;
  line["input"] = m.text;
  line["kind"] = std::string(MaterialKindName(m.kind));
  line["status"] = std::string(ConvertStatusName(c.status));
  line["route"] = std::string(ConvertRouteName(c.route));
  line["item_id"] = c.itemId;
  line["title"] = c.title;
  line["price"] = Number(c.price);
  line["final_price"] = Number(c.finalPrice);
  line["coupon_amount"] = Number(c.couponAmount);
  line["coupon"] = c.coupon;
  line["commission_rate"] = Number(c.commissionRate);
  line["url"] = c.url;
  line["short_url"] = c.shortUrl;
  line["coupon_url"] = c.couponUrl;
  line["coupon_short_url"] = c.couponShortUrl;
  line["tpwd"] = c.tpwd;
  line["message"] = Utf8FromGbk(c.message);
  // Indent -1 keeps the record on one line; the replace handler substitutes invalid UTF-8, where
  // the default handler would throw.
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<Conversion> ConversionOfRecord(std::string_view record) {
  // With exceptions off, malformed text gives a discarded value, which fails the object check
  // below.
  const nlohmann::json v = nlohmann::json::parse(record.begin(), record.end(), nullptr, false);
  if (!v.is_object()) return std::nullopt;
  using api::json::Member;
  using api::json::Text;
  Conversion c;
  const std::string status = Text(Member(v, "status"));
  if (status == "ok") {
    c.status = ConvertStatus::Ok;
  } else if (status == "not_promoted") {
    c.status = ConvertStatus::NotPromoted;
  } else {
    return std::nullopt;  // refusals and failures are never reused
  }
  const std::string route = Text(Member(v, "route"));
  c.route = route == "search" ? ConvertRoute::Search : route == "convert" ? ConvertRoute::Convert : ConvertRoute::None;
  c.itemId = Text(Member(v, "item_id"));
  c.title = Text(Member(v, "title"));
  c.price = Decimal(Member(v, "price"));
  c.finalPrice = Decimal(Member(v, "final_price"));
  c.couponAmount = Decimal(Member(v, "coupon_amount"));
  c.coupon = Text(Member(v, "coupon"));
  c.commissionRate = Decimal(Member(v, "commission_rate"));
  c.url = Text(Member(v, "url"));
  c.shortUrl = Text(Member(v, "short_url"));
  c.couponUrl = Text(Member(v, "coupon_url"));
  c.couponShortUrl = Text(Member(v, "coupon_short_url"));
  c.tpwd = Text(Member(v, "tpwd"));
  c.message = GbkFromUtf8(Text(Member(v, "message")));
  return c;
}

ConvertResult ConvertKeeping(const std::vector<Material>& materials, ConvertSetup setup, ConversionStore& store,
                             bool anew, long long now, api::ApiTransport gateway, LinkFetch links,
                             const std::atomic<bool>* stop) {
  // Read before the run, so the notice below speaks only of an earlier refusal, not of one met
  // now.
  const bool remembered = store.ConversionRefused(setup.credentials.appKey, now);
  setup.conversionRefused = setup.conversionRefused || remembered;
  std::vector<std::optional<Conversion>> kept(materials.size());
  std::vector<Material> pending;
  std::vector<std::size_t> pendingAt;
  for (std::size_t i = 0; i < materials.size(); ++i) {
    if (!anew) {
      // A record that cannot be read back leaves the slot empty, so the material is converted
      // again.
      if (const auto record = store.Kept(materials[i].text, now - kReuseSeconds)) kept[i] = ConversionOfRecord(*record);
    }
    if (!kept[i]) {
      pending.push_back(materials[i]);
      // Maps pending positions to input positions: with three materials and only the middle one
      // kept, it holds 0 and 2.
      pendingAt.push_back(i);
    }
  }
  ConvertResult result;
  if (!pending.empty()) result = ConvertMaterials(pending, setup, std::move(gateway), std::move(links), stop);
  if (result.conversionRefused) store.RememberRefusal(setup.credentials.appKey, now);
  if (remembered && !pending.empty()) {
    result.notices.insert(result.notices.begin(), Gbk("这个 App Key 一天之内被拒绝过万能转链，本次直接走搜索路线。",
                                                      "The conversion method was refused to this App Key within a "
                                                      "day; this run takes the search route at once."));
  }
  std::vector<Conversion> all(materials.size());
  for (std::size_t k = 0; k < pending.size(); ++k) {
    // Relies on ConvertMaterials returning one conversion per pending material, in order.
    all[pendingAt[k]] = result.conversions[k];
    // Other statuses are not stored, as ConversionOfRecord would reject them; a failed material is
    // thus tried again next time.
    if (result.conversions[k].status == ConvertStatus::Ok || result.conversions[k].status == ConvertStatus::NotPromoted)
      store.Keep(pending[k].text, ConversionRecord(pending[k], result.conversions[k]), now);
  }
  std::size_t reused = 0;
  for (std::size_t i = 0; i < materials.size(); ++i) {
    if (kept[i]) {
      all[i] = *kept[i];
      ++reused;
    }
  }
  if (reused > 0) {
    result.notices.push_back(Gbk("有 ", "") + std::to_string(reused) +
                             Gbk(" 个素材在 10 分钟内转过，直接用了上次的结果；要重新转链请勾选“重新转链”。",
                                 " materials were converted within 10 minutes; their earlier results were used. "
                                 "To convert them anew, tick \"重新转链\"."));
  }
  // Replaced only now, because the loop above still reads the conversions by pending index.
  result.conversions = std::move(all);
  return result;
}

}  // namespace quellix::convert
