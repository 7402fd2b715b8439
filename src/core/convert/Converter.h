#pragma once

// Link conversion (转链): every material of a pasted text becomes the
// promoter's own promotion link, coupon link and 淘口令.
//
// Two routes. The conversion method (taobao.tbk.dg.general.link.convert)
// takes many materials a call. When the platform refuses it (code 11,
// isv.permission-*), the search route does what the search permission
// allows: the item id from the address, from the short link's page or
// redirect, from the 口令 (general.link.parse, else tpwd.convert, else the
// title of the share text); item.info.upgrade.get for the title and prices;
// material.optional.upgrade by title, matched on the id's stable suffix, for
// the links bound to the caller's ad zone; spread.get for short links and
// tpwd.create for the 口令. Requests of the search route are several in
// flight; a ban answer to any call holds back every later one (the gateway
// client's ban state).
//
// Texts from the platform (links, titles, 口令) are UTF-8 as the gateway
// sends them; the messages a user reads are Chinese, in GBK.

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/api/ApiAnswer.h"
#include "core/api/GatewayClient.h"
#include "core/convert/MaterialFinder.h"
#include "core/fetch/PageFetcher.h"

namespace quellix::convert {

inline constexpr std::string_view kConvertMethod = "taobao.tbk.dg.general.link.convert";
inline constexpr std::string_view kParseMethod = "taobao.tbk.dg.general.link.parse";
inline constexpr std::string_view kItemInfoMethod = "taobao.tbk.item.info.upgrade.get";
inline constexpr std::string_view kSpreadMethod = "taobao.tbk.spread.get";
inline constexpr std::string_view kPasswordConvertMethod = "taobao.tbk.tpwd.convert";

// Materials and ids sent in one call of the conversion method, and ids in
// one call of item.info.upgrade.get.
inline constexpr std::size_t kConvertBatch = 50;
inline constexpr std::size_t kItemInfoBatch = 20;

enum class ConvertStatus {
  Ok,           // converted
  NotPromoted,  // the item takes part in no promotion
  Refused,      // the platform refused (permission, key, signature, ban)
  Failed,       // anything else, with the reason
};
std::string_view ConvertStatusName(ConvertStatus status);  // "ok", "not_promoted", "refused", "failed"

enum class ConvertRoute { None, Convert, Search };
std::string_view ConvertRouteName(ConvertRoute route);  // "", "convert", "search"

// The optional parameters of section [OpenPlatform]: relation_id,
// special_id, biz_scene_id, promotion_type. Empty ones are not sent.
struct ConvertParams {
  std::string relationId;
  std::string specialId;
  std::string bizSceneId;
  std::string promotionType;
};

struct ConvertSetup {
  api::ApiCredentials credentials;
  std::string pid;  // mm_A_B_C
  ConvertParams params;
  // host[:port] where short links are fetched instead of their own host
  // (over http); empty: the link's own host over https.
  std::string shortLinkHost;
  // The conversion method was refused to this app key lately: go by the
  // search route at once.
  bool conversionRefused = false;
  int connections = 4;                      // search-route requests in flight
  std::chrono::seconds longestBanWait{60};  // a longer ban refuses what is left
  int faultRetries = 2;                     // isp.* faults, per call
  std::chrono::milliseconds firstRetryPause{500};
};

// The result for one material. Prices and amounts are decimal texts ("39.00"),
// empty when unknown; the rate is in percent.
struct Conversion {
  ConvertStatus status = ConvertStatus::Failed;
  ConvertRoute route = ConvertRoute::None;
  std::string itemId;
  std::string title;
  std::string price;
  std::string finalPrice;
  std::string couponAmount;
  std::string coupon;  // the coupon's text ("满39元减5元"), empty without one
  std::string commissionRate;
  std::string url;  // the promotion (CPS) link, long and short
  std::string shortUrl;
  std::string couponUrl;  // the coupon (二合一) link, long and short
  std::string couponShortUrl;
  // The item's main picture; empty when the answer gave none.
  std::string pictureUrl;
  std::string tpwd;      // the short 口令
  std::string fullTpwd;  // the full share text of the 口令
  std::string message;   // GBK, Chinese; empty when ok
  // The same in English (GBK: the platform's own words stay Chinese); empty
  // for a result kept from an earlier run.
  std::string englishMessage;
};

// The message of a conversion in the language texts are composed in now.
const std::string& MessageInLanguage(const Conversion& conversion);

struct ConvertResult {
  std::vector<Conversion> conversions;  // one per material, in their order
  // The platform refused the conversion method in this run (code 11): the
  // caller remembers it for the app key.
  bool conversionRefused = false;
  api::PlatformError refusal;
  std::vector<std::string> notices;  // GBK, each to be told once
  int requests = 0;                  // gateway calls and short-link fetches made
};

// Fetches one address without following redirects (FetchResult::redirect);
// called from several threads at once.
using LinkFetch = std::function<FetchResult(const std::string& url)>;

// Converts the materials. `gateway` carries the signed calls, `links` the
// short-link fetches (only to the platform's short-link hosts or
// setup.shortLinkHost); both may be called from several threads at once.
// `stop` (may be null) ends the work early: what is left fails as stopped.
ConvertResult ConvertMaterials(const std::vector<Material>& materials, const ConvertSetup& setup,
                               api::ApiTransport gateway, LinkFetch links, const std::atomic<bool>* stop = nullptr);

// The item behind one material: its id, or why none was found (GBK, in the
// message language).
struct MaterialItem {
  std::string itemId;
  std::string reason;
};

// The item id of each material as the search route finds it: an id or an
// item address as it is, a short link hop by hop (only on the platform's
// short-link hosts or setup.shortLinkHost), a 口令 by general.link.parse,
// else tpwd.convert (with the ad zone of setup.pid). One per material, in
// their order; `links` must not follow redirects.
std::vector<MaterialItem> ResolveMaterialItems(const std::vector<Material>& materials, const ConvertSetup& setup,
                                               api::ApiTransport gateway, LinkFetch links,
                                               const std::atomic<bool>* stop = nullptr);

// Fills the picture address of each converted item that lacks one (the
// conversion method gives none), and its title where it has none, from
// item.info.upgrade.get, kItemInfoBatch ids a call, several calls in flight.
// A call that fails leaves its items as they were.
void FillItemDetails(std::vector<Conversion>& conversions, const ConvertSetup& setup, api::ApiTransport gateway,
                     const std::atomic<bool>* stop = nullptr);

// Whether a platform error refuses a method for want of permission.
bool IsPermissionRefusal(const api::PlatformError& error);

// The text with every converted material replaced in place: a link or an id
// by the short coupon link when the item has a coupon, else the short
// promotion link; a 口令 by the user's short 口令 in the marks it came in.
// Everything else stays byte for byte.
std::string RewriteText(std::string_view text, const std::vector<Material>& materials,
                        const std::vector<Conversion>& conversions);

// The link that replaces a material of this conversion (see RewriteText).
std::string ReplacementLink(const Conversion& conversion);

}  // namespace quellix::convert
