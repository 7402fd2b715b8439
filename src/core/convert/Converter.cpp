/*
 * Turns item ids, links and share passwords into promotion links by one of two routes.
 * ConvertMaterials groups equal materials and sends them in batches to the conversion method; once
 * that is refused for lack of permission, the rest go to SearchRoute, which finds the item, reads
 * its details and searches for it by title. Both routes make their gateway calls through one Calls
 * object, which counts them, retries passing faults and heeds the stop flag. Results stay in the
 * order of the materials, and RewriteText relies on that when it puts the new links into the text.
 */
#include "core/convert/Converter.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "core/api/ApiSearch.h"
#include "core/api/JsonText.h"
#include "core/api/Pid.h"
#include "core/text/Gbk.h"
#include "core/text/MessageLanguage.h"
#include "core/text/Trim.h"

namespace quellix::convert {
namespace {

using Json = nlohmann::json;
using api::PlatformError;

// Counts the addresses looked at, the first one included. An item page reached by the fourth jump
// is still recognised; what a fifth jump leads to is not looked at, and FollowShortLink falls back
// on the title.
constexpr int kMostHops = 5;
// 2 MiB; VarUrl searches no further than this into a page.
constexpr std::size_t kLargestPage = std::size_t{2} << 20;

using api::json::Field;
using api::json::List;
using api::json::Member;
using api::json::Text;

// A body read as JSON, or why it cannot be; *error is set for an error envelope.
enum class Body { Parsed, Error, Unreadable };
// The error envelope is looked for first, so a platform error comes back as Error with its code
// and not merely as an unusable body. *error is written only in that case, and *root is fit for
// use only after Parsed.
Body ReadBody(const std::string& body, Json* root, PlatformError* error) {
  const api::ApiAnswer shape = api::ReadSearchAnswer(body);
  if (shape.kind == api::AnswerKind::Error) {
    *error = shape.error;
    return Body::Error;
  }
  // The wording of the problem is dropped here. Reply::Problem runs the same check again when a
  // message is needed, in the language that is current then.
  if (std::string problem; !api::CheckAnswerBody(body, &problem)) return Body::Unreadable;
  *root = Json::parse(body.begin(), body.end(), nullptr, false);
  // The parse is told not to throw, so broken JSON shows up as a discarded value. An array or a
  // bare number is turned away too, because callers look up members of the root.
  if (root->is_discarded() || !root->is_object()) {
    return Body::Unreadable;
  }
  return Body::Parsed;
}

std::string Decimal(const std::string& text) {
  const auto value = api::Hundredths(text);
  return value ? api::TwoDecimals(*value) : std::string();
}

// Hundredths reads the text as if it were yuan, which is a hundred times too much for an amount in
// fen. For "1234" it gives 123400; divided by 100 that is 1234 hundredths, written "12.34".
std::string Yuan(const std::string& fen) {
  const auto value = api::Hundredths(fen);
  return value ? api::TwoDecimals(*value / 100) : std::string();
}

// "A 减 B" of two decimal texts, or empty.
std::string Difference(const std::string& a, const std::string& b) {
  // "99.00" and "79.00" give "20.00". A text that is no number, or a second amount larger than the
  // first, gives an empty text and never a negative amount.
  const auto x = api::Hundredths(a);
  const auto y = api::Hundredths(b);
  if (!x || !y || *y > *x) return {};
  return api::TwoDecimals(*x - *y);
}

std::string Sum(const std::string& a, const std::string& b) {
  const auto x = api::Hundredths(a);
  const auto y = api::Hundredths(b);
  if (!x || !y) return {};
  return api::TwoDecimals(*x + *y);
}

// A message composed in Chinese, to be kept, and in English, to be told on
// the command line: `compose` runs once in each language.
struct Told {
  std::string chinese;
  std::string english;
};
// Since compose runs twice, it must have no side effects and must word its text by the current
// language. It has finished by the time this returns, so lambdas may capture locals by reference.
// The first scope ends before the second begins.
Told InBoth(const std::function<std::string()>& compose) {
  Told told;
  {
    const MessageLanguageScope scope(MessageLanguage::Chinese);
    told.chinese = compose();
  }
  const MessageLanguageScope scope(MessageLanguage::English);
  told.english = compose();
  return told;
}

void SetMessage(Conversion& c, Told told) {
  c.message = std::move(told.chinese);
  c.englishMessage = std::move(told.english);
}

Conversion Refusal(const PlatformError& error, std::string_view method) {
  Conversion c;
  c.status = ConvertStatus::Refused;
  SetMessage(c, InBoth([&] { return api::ExplainPlatformError(error, std::string(method)); }));
  return c;
}

Conversion Failure(Told message) {
  Conversion c;
  c.status = ConvertStatus::Failed;
  SetMessage(c, std::move(message));
  return c;
}

// Wider than IsPermissionRefusal, which it includes. Code that reacts to a missing permission by
// changing to another method has to test for that first, as ReadPassword does; what is left here
// ends the work on the material as Refused.
bool RefusesTheWork(const PlatformError& error) {
  return api::IsRateLimit(error) || IsPermissionRefusal(error) || error.code == "25" || error.code == "29" ||
         error.code == "31" || error.code == "32" || error.code == "33";
}

// The shared client of a run: calls counted, isp.* faults retried.
class Calls {
 public:
  // The transport is wrapped so that each request the client sends is counted, repeats of its own
  // included. Both lambdas hold this, so the object must stay where it is; its atomic member
  // already rules out copying and moving. setup and stop are kept by reference and pointer and
  // must outlive it.
  Calls(const ConvertSetup& setup, api::ApiTransport transport, const std::atomic<bool>* stop)
      : setup_(setup),
        stop_(stop),
        client_(setup.credentials, [this, transport = std::move(transport)](const std::string& url) {
          ++requests_;
          return transport(url);
        }) {
    client_.SetBanWait(setup.longestBanWait, [this](std::chrono::milliseconds pause) { return Pause(pause); });
  }

  struct Reply {
    // Stays Unreadable when the call is stopped before its first request or gets no answer, so
    // callers that test only for Parsed treat those cases as unusable too.
    Body body = Body::Unreadable;
    Json root{nullptr};
    PlatformError error;
    bool stopped = false;
    api::GatewayReply answer;

    // Why the body cannot be used, UTF-8, in the current language.
    std::string Problem() const {
      // Tested first, because a call stopped before its first request has no answer that could be
      // explained.
      if (stopped) return Wording("转链已被停止", "the conversion was stopped");
      if (!answer.Answered()) return api::TransportProblem(answer.fetch);
      std::string problem;
      if (!api::CheckAnswerBody(answer.fetch.body, &problem)) return problem;
      return Wording("回答不是有效的 JSON", "the answer is not valid JSON");
    }
  };

  // Calls the method and repeats it only for a passing fault, doubling the pause each time. With
  // faultRetries 2 and a first pause of 500 ms, attempts 0 and 1 are followed by pauses of 500 and
  // 1000 ms, and a fault on attempt 2 is returned as it is. Other errors, unreadable bodies and a
  // missing answer return at once.
  Reply Call(std::string_view method, const api::ApiParams& params) {
    Reply reply;
    std::chrono::milliseconds pause = setup_.firstRetryPause;
    for (int attempt = 0;; ++attempt) {
      if (Stopped()) {
        reply.stopped = true;
        return reply;
      }
      reply.answer = client_.Call(std::string(method), params);
      if (!reply.answer.Answered()) return reply;
      reply.body = ReadBody(reply.answer.fetch.body, &reply.root, &reply.error);
      if (reply.body == Body::Error && api::IsPassingFault(reply.error) && attempt < setup_.faultRetries) {
        // Pause gives false only when the run is stopped; the loop's head then sees the flag and
        // marks the reply as stopped. Body and error still hold what the last attempt gave.
        if (!Pause(pause)) continue;
        pause *= 2;
        continue;
      }
      return reply;
    }
  }

  bool Stopped() const { return stop_ && stop_->load(); }
  int Requests() const { return requests_.load(); }
  void CountFetch() { ++requests_; }

 private:
  // Sleeps in slices of at most 50 ms, so that a stop is noticed soon even in a long wait. The
  // steady clock keeps the length right when the system time is changed. False means the wait was
  // cut short or the run was stopped by its end.
  bool Pause(std::chrono::milliseconds pause) {
    const auto until = std::chrono::steady_clock::now() + pause;
    while (std::chrono::steady_clock::now() < until) {
      if (Stopped()) return false;
      std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(
          std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()),
          std::chrono::milliseconds(50)));
    }
    return !Stopped();
  }

  const ConvertSetup& setup_;
  const std::atomic<bool>* stop_;
  // Atomic because ForEach lets several threads call at once. It stands before client_, whose
  // transport counts into it, and so is built earlier and destroyed later.
  std::atomic<int> requests_{0};
  api::GatewayClient client_;
};

// Runs work(i) for i in [0, count) on up to `threads` threads.
void ForEach(std::size_t count, int threads, const std::function<void(std::size_t)>& work) {
  // Without this return the helper count below would be 0 - 1 in an unsigned type.
  if (count == 0) return;
  std::atomic<std::size_t> next{0};
  auto loop = [&] {
    // The shared counter gives each index to exactly one thread, so work(i) may write to slot i of
    // a presized vector without a lock.
    for (std::size_t i = next++; i < count; i = next++) work(i);
  };
  // The calling thread works too, hence the minus one: 3 pieces of work and 8 threads make 2
  // helpers and the caller. A thread setting of 0 or less counts as 1, and then everything runs on
  // the caller.
  const std::size_t helpers = std::min<std::size_t>(count, static_cast<std::size_t>(std::max(1, threads))) - 1;
  std::vector<std::thread> pool;
  pool.reserve(helpers);
  for (std::size_t k = 0; k < helpers; ++k) pool.emplace_back(loop);
  loop();
  // All work is done before this function returns. The lambdas passed in capture locals by
  // reference, and SearchRoute::Convert needs one stage complete before it starts the next.
  for (std::thread& t : pool) t.join();
}

// Empty settings are left out of the request entirely. The item detail calls also use this and
// then take special_id out again.
void AddOptional(api::ApiParams& params, const ConvertParams& extra) {
  if (!extra.relationId.empty()) params["relation_id"] = extra.relationId;
  if (!extra.specialId.empty()) params["special_id"] = extra.specialId;
  if (!extra.bizSceneId.empty()) params["biz_scene_id"] = extra.bizSceneId;
  if (!extra.promotionType.empty()) params["promotion_type"] = extra.promotionType;
}

// The key under which the same item (or the same material) is converted once.
std::string KeyOf(const Material& m) {
  // The item id wins over the kind, so a link and a bare id of one item share a key. The prefixes
  // keep an id, a password code and a plain text from being mistaken for one another when their
  // characters agree.
  if (!m.itemId.empty()) return "id:" + std::string(IdSuffix(m.itemId));
  if (m.kind == MaterialKind::Password) return "pw:" + m.code;
  return "m:" + m.text;
}

// A new id goes in item_id_list; a numeric one, which the conversion refuses
// there, as the address of its item page in material_list.
bool InIdList(const Material& m) {
  // A link that carries such an id does not count: it is sent by its address in material_list.
  return m.kind == MaterialKind::ItemId && m.itemId.find('-') != std::string::npos;
}

// The material as sent in material_list: commas are the list's own.
std::string ListEntry(const Material& m) {
  // The result also serves as a key: ConvertMaterials builds it again to find the entry that
  // answers this material, so the same material must give the same text each time. A comma in the
  // text would split the entry in two, so "a,b" is sent as "a%2Cb". Only links without a scheme
  // get one put in front; passwords stay as they were.
  if (m.kind == MaterialKind::ItemId) return "https://item.taobao.com/item.htm?id=" + m.itemId;
  std::string out;
  for (char c : m.text) out += c == ',' ? std::string("%2C") : std::string(1, c);
  if (m.kind == MaterialKind::Link && m.text.find("://") == std::string::npos) out.insert(0, "https://");
  return out;
}

// One entry of the conversion's answer as a result.
Conversion OfConvertEntry(const Json& entry) {
  Conversion c;
  c.route = ConvertRoute::Convert;
  const std::string code = Field(entry, "code");
  if (!code.empty() && code != "0") {
    const std::string msg = Field(entry, "msg");
    // Only the platform's wording separates an item without promotion from any other failure, so
    // this depends on the word 推广 being in the message.
    c.status = msg.find("推广") != std::string::npos ? ConvertStatus::NotPromoted : ConvertStatus::Failed;
    // The platform's own words, in English only where they are not Chinese.
    const bool ascii = std::all_of(msg.begin(), msg.end(), [](char ch) { return (ch & 0x80) == 0; });
    SetMessage(c, InBoth([&] {
                 // In English the platform's Chinese words are left out.
                 const bool dropped = CurrentMessageLanguage() == MessageLanguage::English && !ascii;
                 if (c.status == ConvertStatus::NotPromoted) {
                   if (dropped)
                     return "The item takes part in no promotion and cannot be converted (code " + code + ").";
                   return Gbk("这件商品没有参加淘宝客推广，不能转链。平台的回答：",
                              "The item takes part in no promotion and cannot be converted. The platform said: ") +
                          GbkFromUtf8(msg);
                 }
                 if (dropped) return "The open platform did not convert this link (code " + code + ").";
                 return Gbk("开放平台没有转换这个链接：", "The open platform did not convert this link: ") +
                        GbkFromUtf8(msg) + " (code " + code + ")";
               }));
    return c;
  }
  const Json& link = Member(entry, "link_info_dto");
  const Json& coupon = Member(entry, "coupon_info_dto");
  const Json& promotion = Member(entry, "promotion_info_dto");
  // Three fields can name the item, and each later one replaces the earlier when it is filled: the
  // id sent, the link's item_id, then material_id. The last is taken only when the material type
  // is absent or "1".
  c.itemId = Field(entry, "input_item_id");
  if (const std::string id = Field(link, "item_id"); !id.empty()) c.itemId = id;
  const std::string materialType = Field(link, "material_type");
  if ((materialType.empty() || materialType == "1") && !Field(link, "material_id").empty())
    c.itemId = Field(link, "material_id");
  c.url = Field(link, "cps_long_url");
  c.shortUrl = Field(link, "cps_short_url");
  c.couponUrl = Field(link, "coupon_long_url");
  c.couponShortUrl = Field(link, "coupon_short_url");
  // One coupon link, long or short, is enough for the password to be the coupon's. ReplacementLink
  // prefers the coupon link by the same test, so link and password lead to the same offer.
  const bool withCoupon = !c.couponUrl.empty() || !c.couponShortUrl.empty();
  c.tpwd = Field(link, withCoupon ? "coupon_short_tpwd" : "cps_short_tpwd");
  c.fullTpwd = Field(link, withCoupon ? "coupon_full_tpwd" : "cps_full_tpwd");
  c.couponAmount = Decimal(Field(coupon, "coupon_amount"));
  c.coupon = Field(coupon, "coupon_desc");
  c.commissionRate = Decimal(Field(promotion, "commission_rate"));
  c.finalPrice = Yuan(Field(promotion, "promotion_price"));
  // The price before the coupon is worked out backwards: a promotion_price of "8000" is "80.00"
  // yuan, and with a coupon of "20.00" the price is "100.00". Without a coupon both prices are
  // equal.
  if (!c.finalPrice.empty()) c.price = c.couponAmount.empty() ? c.finalPrice : Sum(c.finalPrice, c.couponAmount);
  // An entry can carry no error code and still hold no link at all; that counts as not promoted.
  if (c.url.empty() && c.shortUrl.empty() && !withCoupon) {
    c.status = ConvertStatus::NotPromoted;
    SetMessage(c, InBoth([] {
                 return Gbk("这件商品没有参加淘宝客推广，不能转链。",
                            "The item takes part in no promotion and cannot be converted.");
               }));
    return c;
  }
  c.status = ConvertStatus::Ok;
  // Shops and event pages have no item id, so whatever was read above is cleared and a fixed word
  // stands as the title. Gbk gives GBK text while titles are UTF-8, hence the conversion.
  if (materialType == "2" || materialType == "3") {
    c.itemId.clear();
    c.title = materialType == "2" ? Gbk("店铺") : Gbk("活动会场");
    c.title = Utf8FromGbk(c.title);
  }
  return c;
}

// What resolving a material gave: an item id, or at least a title.
struct Found {
  // May be empty although ok is true: then only the title is known. Details has nothing to ask for
  // such an item, Promote searches by the title alone, and ItemsOf reports that there is no id.
  std::string itemId;
  std::string title;  // UTF-8
  bool ok = false;
  Conversion failure;  // when !ok
};

// Finds promotion links without the conversion method. Convert runs three stages, each finished
// before the next: Resolve for every material, Details in batches for the ids found, Promote for
// every item. The workers share the detail map, the notices and two flags that remember which
// password methods the platform has refused. notices is to be read after Convert has returned,
// when no worker is left.
class SearchRoute {
 public:
  SearchRoute(const ConvertSetup& setup, Calls& calls, LinkFetch links, std::string adZone)
      : setup_(setup), calls_(calls), links_(std::move(links)), adZone_(std::move(adZone)) {}

  std::vector<std::string> notices;

  // The item behind each material, then the details and the links.
  std::vector<Conversion> Convert(const std::vector<const Material*>& materials) {
    std::vector<Found> found(materials.size());
    ForEach(materials.size(), setup_.connections, [&](std::size_t i) { found[i] = Resolve(*materials[i]); });

    std::vector<std::string> ids;
    for (const Found& f : found) {
      if (f.ok && !f.itemId.empty()) ids.push_back(f.itemId);
    }
    Details(ids);

    std::vector<Conversion> out(materials.size());
    ForEach(materials.size(), setup_.connections, [&](std::size_t i) {
      // A failed Resolve is passed on as the result of its own material; the other materials go
      // on.
      out[i] = found[i].ok ? Promote(found[i]) : found[i].failure;
      out[i].route = ConvertRoute::Search;
    });
    return out;
  }

  // The item id behind each material, or the reason there is none.
  std::vector<MaterialItem> ItemsOf(const std::vector<Material>& materials) {
    std::vector<MaterialItem> out(materials.size());
    ForEach(materials.size(), setup_.connections, [&](std::size_t i) {
      const Found f = Resolve(materials[i]);
      // Convert can go on with a title alone, but here the id is the answer, so a find without one
      // gets a reason of its own.
      if (f.ok && !f.itemId.empty()) {
        out[i].itemId = f.itemId;
      } else if (!f.ok) {
        out[i].reason = MessageInLanguage(f.failure);
      } else {
        out[i].reason = Gbk("找不到这个材料后面的商品 ID：请把商品页的地址粘贴进来。",
                            "No item id was found behind this material: paste the address of the item page instead.");
      }
    });
    return out;
  }

 private:
  struct Detail {
    std::string id;  // the id the platform gives back (new form)
    std::string title;
    std::string price;
    std::string finalPrice;
    std::string pictureUrl;
  };

  // Takes the cheapest way that can work: an id already in the material needs no request, a link
  // is followed, and anything else is read as a password. The title from the share text is set
  // first, so the later steps can fall back on it.
  Found Resolve(const Material& m) {
    Found f;
    f.title = m.title;
    if (!m.itemId.empty()) {
      f.itemId = m.itemId;
      f.ok = true;
      return f;
    }
    if (m.kind == MaterialKind::Link) return FollowShortLink(m, std::move(f));
    return ReadPassword(m, std::move(f));
  }

  // The address to fetch for a short link: its own, or on the configured host.
  std::string FetchAddress(const std::string& url) const {
    // Without a configured host the address is used as it is, with a scheme added if it has none.
    // With one, only the path and query are kept and asked for over plain http; an address that
    // ends after its host becomes "/", and one that goes on with "?a=1" becomes "/?a=1".
    std::string full = url.find("://") == std::string::npos ? "https://" + url : url;
    if (setup_.shortLinkHost.empty()) return full;
    const std::size_t hostStart = full.find("://") + 3;
    const std::size_t pathStart = std::min(full.find_first_of("/?#", hostStart), full.size());
    std::string path = full.substr(pathStart);
    if (path.empty() || path[0] != '/') path.insert(0, "/");
    return "http://" + setup_.shortLinkHost + path;
  }

  // Walks from address to address until one is an item page. A jump comes either from a redirect
  // answer or from the address written in the page's script. Running out of hops, an item page
  // without an id and a page without a further address all leave the loop and try the title; the
  // other failures return at once.
  Found FollowShortLink(const Material& m, Found f) {
    std::string url = m.text;
    std::set<std::string> seen;
    for (int hop = 0; hop < kMostHops; ++hop) {
      const std::string host = HostOfAddress(url.find("://") == std::string::npos ? "https://" + url : url);
      if (IsItemPageHost(host)) {
        f.itemId = ItemIdOfAddress(url);
        if (f.itemId.empty()) break;
        f.ok = true;
        return f;
      }
      // The host is tested on every hop and before the fetch, so a jump to a host outside the
      // known ones ends the walk without a request to it. The message quotes at most 200 bytes of
      // the address.
      if (!IsShortLinkHost(host)) {
        f.failure = Failure(InBoth([&] {
          return Gbk("短链接指向淘宝以外的网站，没有打开它：", "The short link leads off Taobao; it was not opened: ") +
                 GbkFromUtf8(url.substr(0, 200));
        }));
        return f;
      }
      // An address that comes up a second time would lead round the same circle again, so it is
      // caught before it is fetched once more.
      if (!seen.insert(url).second) {
        f.failure = Failure(InBoth([] {
          return Gbk("短链接的跳转绕成了圈，找不到商品。", "The short link redirects in a loop; no item was found.");
        }));
        return f;
      }
      if (calls_.Stopped()) {
        f.failure = Failure(InBoth([] { return Gbk("转链已被停止。", "The conversion was stopped."); }));
        return f;
      }
      calls_.CountFetch();
      const FetchResult page = links_(FetchAddress(url));
      if (page.error == FetchError::None && page.status >= 300 && page.status < 400 && !page.redirect.empty()) {
        url = page.redirect;
        continue;
      }
      if (!page.Ok()) {
        f.failure = Failure(InBoth([&] {
          return Gbk("打不开短链接（", "Cannot open the short link (") + GbkFromUtf8(api::TransportProblem(page)) +
                 Gbk("）：请检查网络，或者把商品页的地址粘贴进来。",
                     "): check the network, or paste the address of the item page instead.");
        }));
        return f;
      }
      const std::string target = VarUrl(page.body);
      if (target.empty()) break;
      url = target;
    }
    // A title from the share text is enough to go on: the item is then searched for by name, with
    // no id.
    if (!f.title.empty()) {
      f.ok = true;
      return f;
    }
    f.failure = Failure(InBoth([] {
      return Gbk("短链接后面没有找到商品：请把商品页的地址粘贴进来。",
                 "No item was found behind the short link: paste the address of the item page instead.");
    }));
    return f;
  }

  // The address of a "var url = '…'" line of a short link's page.
  static std::string VarUrl(const std::string& body) {
    // From "var url = 'abc'" this gives abc. The closing quote must be the same character as the
    // opening one, so the other kind may appear inside. Nothing found, no closing quote, or 4096
    // characters and more between the quotes give an empty text.
    const std::string_view page(body.data(), std::min(body.size(), kLargestPage));
    std::size_t at = page.find("var url");
    if (at == std::string_view::npos) return {};
    at = page.find_first_of("'\"", at);
    if (at == std::string_view::npos) return {};
    const char quote = page[at];
    const std::size_t end = page.find(quote, at + 1);
    if (end == std::string_view::npos || end - at > 4096) return {};
    return std::string(page.substr(at + 1, end - at - 1));
  }

  // Tries the parse method, then the password conversion, then the title of the share text. An
  // answer without an id, an unusable answer or an ordinary error moves on to the next way. A shop
  // or event page ends the search at once, as does an error that refuses the work for another
  // reason than permission.
  Found ReadPassword(const Material& m, Found f) {
    if (!parseRefused_.load()) {
      api::ApiParams params = {{"adzone_id", adZone_}, {"material_dto", Json{{"material_url", m.text}}.dump()}};
      if (!setup_.params.relationId.empty()) params["relation_id"] = setup_.params.relationId;
      Calls::Reply reply = calls_.Call(kParseMethod, params);
      if (reply.body == Body::Parsed) {
        const Json& data = Member(Member(reply.root, "tbk_dg_general_link_parse_response"), "data");
        const Json& list = List(Member(data, "material_url_list"));
        const Json& info = list.empty() ? Json() : Member(list.front(), "link_info_dto");
        const std::string type = Field(info, "material_type");
        if (type == "2" || type == "3") {
          f.failure = Failure(InBoth([&] {
            return type == "2" ? Gbk("这是店铺的口令：没有转链权限时只能转换商品，请申请转链权限。",
                                     "This password is a shop's: without the conversion permission only items can be "
                                     "converted; apply for the conversion permission.")
                               : Gbk("这是活动会场的口令：没有转链权限时只能转换商品，请申请转链权限。",
                                     "This password is an event page's: without the conversion permission only items "
                                     "can be converted; apply for the conversion permission.");
          }));
          return f;
        }
        f.itemId = Field(info, "material_id");
        if (!f.itemId.empty()) {
          f.ok = true;
          return f;
        }
      } else if (reply.body == Body::Error && IsPermissionRefusal(reply.error)) {
        // Several workers may get this refusal at the same time. exchange gives back the old
        // value, so only the first of them leaves the notice, and passwords read later skip the
        // method.
        if (!parseRefused_.exchange(true))
          Tell(Gbk("开放平台不让这个 App Key 解析淘口令（万能解析），改用淘口令转链。",
                   "The open platform does not let this App Key parse share passwords; they are read by the "
                   "password conversion instead."));
      } else if (reply.body == Body::Error && RefusesTheWork(reply.error)) {
        // The permission case was dealt with above, so this is a refusal that the next method is
        // not tried for.
        f.failure = Refusal(reply.error, kParseMethod);
        return f;
      }
    }
    if (!tpwdConvertRefused_.load()) {
      api::ApiParams params = {{"adzone_id", adZone_}, {"password_content", m.text}};
      Calls::Reply reply = calls_.Call(kPasswordConvertMethod, params);
      if (reply.body == Body::Parsed) {
        const Json& data = Member(Member(reply.root, "tbk_tpwd_convert_response"), "data");
        const std::string type = Field(data, "url_type");
        if (type == "2" || type == "3") {
          f.failure = Failure(InBoth([] {
            return Gbk("这个口令指向店铺或活动页，没有转链权限时只能转换商品。",
                       "This password leads to a shop or an event page: without the conversion permission only items "
                       "can be converted.");
          }));
          return f;
        }
        f.itemId = Field(data, "num_iid");
        if (!f.itemId.empty()) {
          f.ok = true;
          return f;
        }
      } else if (reply.body == Body::Error && IsPermissionRefusal(reply.error)) {
        if (!tpwdConvertRefused_.exchange(true))
          Tell(Gbk("开放平台也不让这个 App Key 用淘口令转链：淘口令只能按分享文字里的标题去找商品。",
                   "The open platform does not let this App Key convert share passwords either: an item behind a "
                   "password is found by the title of its share text only."));
      } else if (reply.body == Body::Error && RefusesTheWork(reply.error)) {
        f.failure = Refusal(reply.error, kPasswordConvertMethod);
        return f;
      }
    }
    if (!f.title.empty()) {
      f.ok = true;
      return f;
    }
    f.failure = Failure(InBoth([] {
      return Gbk("这个淘口令解析不了，分享文字里也没有商品标题：请把带标题的整段分享文字或商品页的地址粘贴进来。",
                 "This share password cannot be read and its share text names no title: paste the whole share "
                 "text with its title, or the address of the item page.");
    }));
    return f;
  }

  // Cuts the ids into batches and fills details_ from the answers. If kItemInfoBatch were 20, 45
  // ids would make batches of 20, 20 and 5. A batch that fails leaves its items without details,
  // and Promote decides what that means for each.
  void Details(const std::vector<std::string>& ids) {
    std::vector<std::vector<std::string>> batches;
    for (std::size_t i = 0; i < ids.size(); i += kItemInfoBatch) {
      batches.emplace_back(ids.begin() + static_cast<long>(i),
                           ids.begin() + static_cast<long>(std::min(ids.size(), i + kItemInfoBatch)));
    }
    ForEach(batches.size(), setup_.connections, [&](std::size_t b) {
      std::string joined;
      for (const std::string& id : batches[b]) joined += (joined.empty() ? "" : ",") + id;
      api::ApiParams params = {{"item_id", joined}};
      AddOptional(params, setup_.params);
      params.erase("special_id");
      const Calls::Reply reply = calls_.Call(kItemInfoMethod, params);
      if (reply.body == Body::Error) {
        // Batches run at the same time, so the error and its flag are written under one lock and
        // belong together.
        const std::lock_guard<std::mutex> lock(mutex_);
        detailError_ = reply.error;
        detailRefused_ = RefusesTheWork(reply.error);
      }
      if (reply.body != Body::Parsed) return;
      const Json& results = List(Member(Member(reply.root, "tbk_item_info_upgrade_get_response"), "results"));
      for (const Json& row : results) {
        Detail d;
        d.id = Field(row, "item_id");
        const Json& basic = Member(row, "item_basic_info");
        const Json& prices = Member(row, "price_promotion_info");
        d.title = Text(Member(basic, "title"));
        d.price = Decimal(Field(prices, "zk_final_price"));
        d.finalPrice = Decimal(Field(prices, "final_promotion_price"));
        d.pictureUrl = api::CompleteAddress(Field(basic, "pict_url"));
        std::string input = Field(row, "input_item_iid");
        const std::lock_guard<std::mutex> lock(mutex_);
        // The answer may name the item by another id than the one sent. Filing the details under
        // the suffix of both lets Promote find them whichever it holds.
        if (!input.empty()) details_[std::string(IdSuffix(input))] = d;
        if (!d.id.empty()) details_[std::string(IdSuffix(d.id))] = d;
      }
    });
  }

  Conversion Promote(const Found& f) {
    Conversion c;
    Detail detail;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!f.itemId.empty()) {
        const auto d = details_.find(std::string(IdSuffix(f.itemId)));
        if (d != details_.end()) detail = d->second;
        // When the details were refused, an item that has none is reported as refused and no
        // search is spent on it. A find without an id never had details and goes on to the search
        // by title.
        if (d == details_.end() && detailRefused_) return Refusal(detailError_, kItemInfoMethod);
      }
    }
    // The id the platform gave back is preferred from here on, for the result and for picking the
    // item out of the search.
    const std::string id = detail.id.empty() ? f.itemId : detail.id;
    c.itemId = id;
    c.title = detail.title.empty() ? f.title : detail.title;
    c.price = detail.price;
    c.finalPrice = detail.finalPrice;
    c.pictureUrl = detail.pictureUrl;
    if (c.title.empty()) {
      SetMessage(c, InBoth([] {
                   return Gbk("开放平台没有给出这件商品的标题，无法按标题找到它的推广链接：商品可能已下架。",
                              "The open platform gave no title for the item, so its promotion link cannot be found "
                              "by title: the item may be off the shelves.");
                 }));
      return c;
    }
    // The search goes by title and reads one page of 20 items, so the item has to be among the
    // first 20 to be found.
    api::ApiParams params = {{"adzone_id", adZone_}, {"q", c.title}, {"page_size", "20"}, {"page_no", "1"}};
    const Calls::Reply reply = calls_.Call(api::kUpgradeMethod, params);
    if (reply.body == Body::Error) {
      if (RefusesTheWork(reply.error)) return Refusal(reply.error, api::kUpgradeMethod);
      SetMessage(c, InBoth([&] {
                   return Gbk("搜索这件商品失败：", "The search for the item failed: ") +
                          api::ExplainPlatformError(reply.error, std::string(api::kUpgradeMethod));
                 }));
      return c;
    }
    if (reply.body != Body::Parsed) {
      SetMessage(c, InBoth([&] {
                   return Gbk("搜索这件商品失败：", "The search for the item failed: ") + GbkFromUtf8(reply.Problem());
                 }));
      return c;
    }
    // match points into answer.items, so answer has to live as long as match is used.
    const api::ApiAnswer answer = api::ReadSearchAnswer(reply.root.dump());
    const api::ApiItem* match = nullptr;
    for (const api::ApiItem& item : answer.items) {
      // With an id the titles need not agree. Without one, only an item whose title is exactly the
      // one searched for counts, since a similar title may belong to another item.
      const bool same = id.empty() ? item.title == c.title : SameItem(item.id, id);
      if (same) {
        match = &item;
        break;
      }
    }
    if (!match || (match->clickUrl.empty() && match->couponUrl.empty())) {
      c.status = ConvertStatus::NotPromoted;
      SetMessage(c, InBoth([] {
                   return Gbk("这件商品没有参加淘宝客推广（按标题搜索不到它的推广链接），不能转链。",
                              "The item takes part in no promotion (a search by its title finds no promotion link "
                              "for it) and cannot be converted.");
                 }));
      return c;
    }
    c.itemId = match->id;
    if (c.price.empty()) c.price = Decimal(match->price);
    // The search knows the price after the coupon, so it replaces the final price from the
    // details; the price itself is taken from the search only when the details gave none.
    const std::string after = api::PriceAfterCoupon(*match);
    if (!after.empty()) c.finalPrice = after;
    c.commissionRate = match->ratePercent;
    c.url = match->clickUrl;
    c.couponUrl = match->couponUrl;
    if (!c.couponUrl.empty()) {
      c.coupon = match->couponText;
      // When the search names no amount, it is the gap between the two prices: "99.00" and "79.00"
      // give "20.00". This has to come after both prices are set.
      c.couponAmount = match->couponAmount.empty() ? Difference(c.price, c.finalPrice) : Decimal(match->couponAmount);
    }
    ShortLinks(c);
    // The password is made for the link that ReplacementLink would choose, the coupon's before the
    // plain one.
    const std::string& link = c.couponUrl.empty() ? c.url : c.couponUrl;
    const Calls::Reply password = calls_.Call(api::kPasswordMethod, {{"url", link}});
    if (password.body == Body::Parsed) {
      const Json& data = Member(Member(password.root, "tbk_tpwd_create_response"), "data");
      c.fullTpwd = Field(data, "model");
      c.tpwd = Field(data, "password_simple");
      if (c.tpwd.empty()) c.tpwd = c.fullTpwd;
    }
    // A missing password does not undo the conversion: the status still becomes Ok below, and the
    // message says what is lacking.
    if (c.tpwd.empty()) {
      SetMessage(c, InBoth([&] {
                   return password.body == Body::Error
                              ? Gbk("链接已转换，但没有生成淘口令：",
                                    "The link was converted, but no share password was made: ") +
                                    api::ExplainPlatformError(password.error, std::string(api::kPasswordMethod))
                              : Gbk("链接已转换，但没有生成淘口令。",
                                    "The link was converted, but no share password was made.");
                 }));
    }
    c.status = ConvertStatus::Ok;
    return c;
  }

  void ShortLinks(Conversion& c) {
    Json requests = Json::array();
    requests.push_back(Json{{"url", c.url}});
    if (!c.couponUrl.empty()) requests.push_back(Json{{"url", c.couponUrl}});
    const Calls::Reply reply = calls_.Call(kSpreadMethod, {{"requests", requests.dump()}});
    if (reply.body != Body::Parsed) return;
    const Json& results = List(Member(Member(reply.root, "tbk_spread_get_response"), "results"));
    // Results are matched to links by position: the first belongs to url, the second to couponUrl.
    // An entry that is not "OK" is skipped but keeps its place, and its short link stays empty, so
    // ReplacementLink uses the long one.
    for (std::size_t i = 0; i < results.size() && i < 2; ++i) {
      if (Field(results[i], "err_msg") != "OK") continue;
      (i == 0 ? c.shortUrl : c.couponShortUrl) = Field(results[i], "content");
    }
  }

  void Tell(const std::string& notice) {
    const std::lock_guard<std::mutex> lock(mutex_);
    notices.push_back(notice);
  }

  const ConvertSetup& setup_;
  Calls& calls_;
  LinkFetch links_;
  std::string adZone_;
  std::atomic<bool> parseRefused_{false};
  std::atomic<bool> tpwdConvertRefused_{false};
  // Guards details_, detailError_, detailRefused_ and notices. The two flags above are atomic and
  // are read without it.
  std::mutex mutex_;
  std::map<std::string, Detail> details_;  // by id suffix (input and answer)
  PlatformError detailError_;
  bool detailRefused_ = false;
};

}  // namespace

// The switch has no default, so a compiler can warn when a new status is not named here. The last
// return covers a value outside the enum.
std::string_view ConvertStatusName(ConvertStatus status) {
  switch (status) {
    case ConvertStatus::Ok:
      return "ok";
    case ConvertStatus::NotPromoted:
      return "not_promoted";
    case ConvertStatus::Refused:
      return "refused";
    case ConvertStatus::Failed:
      return "failed";
  }
  return "failed";
}

std::string_view ConvertRouteName(ConvertRoute route) {
  switch (route) {
    case ConvertRoute::Convert:
      return "convert";
    case ConvertRoute::Search:
      return "search";
    case ConvertRoute::None:
      break;
  }
  return "";
}

// Falls back on the Chinese text when no English one was composed. The reference points into the
// conversion and must not outlive it.
const std::string& MessageInLanguage(const Conversion& conversion) {
  const bool english = CurrentMessageLanguage() == MessageLanguage::English && !conversion.englishMessage.empty();
  return english ? conversion.englishMessage : conversion.message;
}

// rfind with position 0 tests for a beginning: a sub code "isv.permission-x" matches,
// "x.isv.permission" does not.
bool IsPermissionRefusal(const PlatformError& error) {
  return error.code == "11" || error.subCode.rfind("isv.permission", 0) == 0;
}

// Gives one result per material, in the same order. It checks the pid, groups equal materials,
// runs the batches of the conversion method, sends what was refused through the search route, and
// last copies the results to the duplicates. Without a valid pid each material fails and no
// request is made.
ConvertResult ConvertMaterials(const std::vector<Material>& materials, const ConvertSetup& setup,
                               api::ApiTransport gateway, LinkFetch links, const std::atomic<bool>* stop) {
  ConvertResult result;
  result.conversions.resize(materials.size());
  std::string pidError;
  const auto pid = api::ParsePid(setup.pid, &pidError);
  if (!pid) {
    // The pid is parsed again in each language, because the parser words its error in the current
    // one.
    const Told told = InBoth([&] {
      std::string error;
      (void)api::ParsePid(setup.pid, &error);
      return error;
    });
    for (Conversion& c : result.conversions) c = Failure(told);
    return result;
  }
  // One conversion per item (or material); the others copy it.
  std::map<std::string, std::size_t> firstOfKey;
  std::vector<std::size_t> unique;
  // For materials A, B, A this becomes 0, 1, 0 and unique holds 0 and 1. An entry never points to
  // a later index, which the copying at the end relies on.
  std::vector<std::size_t> sameAs(materials.size());
  for (std::size_t i = 0; i < materials.size(); ++i) {
    const auto [at, fresh] = firstOfKey.emplace(KeyOf(materials[i]), i);
    sameAs[i] = at->second;
    if (fresh) unique.push_back(i);
  }

  Calls calls(setup, std::move(gateway), stop);
  std::vector<std::size_t> searchRoute;
  // The caller already knows of the refusal, so no call is spent on learning it again.
  // result.conversionRefused is set only when the refusal is met below.
  if (setup.conversionRefused) {
    searchRoute = unique;
  } else {
    for (std::size_t from = 0; from < unique.size() && searchRoute.empty(); from += kConvertBatch) {
      const std::size_t to = std::min(unique.size(), from + kConvertBatch);
      std::string materialList;
      std::string idList;
      for (std::size_t k = from; k < to; ++k) {
        const Material& m = materials[unique[k]];
        // One request can carry both lists, so a batch may mix new ids with links and passwords.
        std::string& list = InIdList(m) ? idList : materialList;
        list += (list.empty() ? "" : ",") + (InIdList(m) ? m.itemId : ListEntry(m));
      }
      api::ApiParams params = {{"adzone_id", pid->adZone}};
      if (!materialList.empty()) params["material_list"] = materialList;
      if (!idList.empty()) params["item_id_list"] = idList;
      AddOptional(params, setup.params);
      const Calls::Reply reply = calls.Call(kConvertMethod, params);
      if (reply.body == Body::Error && IsPermissionRefusal(reply.error)) {
        result.conversionRefused = true;
        result.refusal = reply.error;
        result.notices.push_back(
            Gbk("开放平台不让这个 App Key 调用万能转链（",
                "The open platform does not let this App Key call the "
                "conversion method (") +
            std::string(kConvertMethod) +
            Gbk("），改走搜索路线：按商品 ID 或标题搜索推广链接。要用万能转链，请在淘宝联盟申请转链权限。",
                "); the search route is taken instead, finding promotion links by item id or title. To use the "
                "conversion method, apply for the conversion permission at Taobao Union (Alimama)."));
        // The refused batch and everything after it change route; batches answered earlier keep
        // their results. With batches of 20 and a refusal on the second, the unique materials from
        // index 20 on are searched for.
        searchRoute.assign(unique.begin() + static_cast<long>(from), unique.end());
        break;
      }
      for (std::size_t k = from; k < to; ++k) {
        Conversion& c = result.conversions[unique[k]];
        if (reply.body == Body::Error) {
          c = RefusesTheWork(reply.error) ? Refusal(reply.error, kConvertMethod) : Failure(InBoth([&] {
            return Gbk("开放平台没有转换：", "The open platform did not convert: ") +
                   api::ExplainPlatformError(reply.error, std::string(kConvertMethod));
          }));
        } else if (reply.body == Body::Unreadable) {
          c = Failure(InBoth([&] {
            return Gbk("开放平台的回答无法使用：", "The open platform's answer cannot be used: ") +
                   GbkFromUtf8(reply.Problem());
          }));
        }
        c.route = ConvertRoute::Convert;
      }
      // A batch that failed has its results filled in above, and the next batch is still tried.
      if (reply.body != Body::Parsed) continue;
      const Json& data = Member(Member(reply.root, "tbk_dg_general_link_convert_response"), "data");
      std::map<std::string, Conversion> byInput;
      // The answer sorts its entries into four lists by kind, and they are merged under the input
      // they answer. An entry without an address is filed by its id suffix, the same key that is
      // built for new ids below.
      for (const char* listName : {"material_url_list", "item_url_list", "shop_url_list", "event_url_list"}) {
        for (const Json& entry : List(Member(data, listName))) {
          std::string input = Field(entry, "input_material_url");
          if (input.empty()) input = "id:" + std::string(IdSuffix(Field(entry, "input_item_id")));
          byInput.emplace(input, OfConvertEntry(entry));
        }
      }
      for (std::size_t k = from; k < to; ++k) {
        const Material& m = materials[unique[k]];
        const std::string input = InIdList(m) ? "id:" + std::string(IdSuffix(m.itemId)) : ListEntry(m);
        auto found = byInput.find(input);
        // The answer may repeat the material as it was before a scheme was added or commas were
        // escaped.
        if (found == byInput.end() && !InIdList(m)) found = byInput.find(m.text);
        Conversion& c = result.conversions[unique[k]];
        if (found == byInput.end()) {
          c = Failure(InBoth([] {
            return Gbk("开放平台的回答里没有这个链接的结果。",
                       "The open platform's answer holds no result for this link.");
          }));
          c.route = ConvertRoute::Convert;
          continue;
        }
        c = found->second;
        // Filled in after the whole entry has been copied over; before that the copy would wipe it
        // out.
        if (c.title.empty()) c.title = m.title;
        if (c.itemId.empty() && !m.itemId.empty()) c.itemId = m.itemId;
      }
    }
  }

  if (!searchRoute.empty()) {
    std::vector<const Material*> pending;
    pending.reserve(searchRoute.size());
    for (std::size_t i : searchRoute) pending.push_back(&materials[i]);
    SearchRoute route(setup, calls, std::move(links), pid->adZone);
    std::vector<Conversion> done = route.Convert(pending);
    // done is in the order of pending, which is the order of searchRoute, so the position k leads
    // back to the material.
    for (std::size_t k = 0; k < searchRoute.size(); ++k) result.conversions[searchRoute[k]] = std::move(done[k]);
    result.notices.insert(result.notices.end(), route.notices.begin(), route.notices.end());
  }
  for (std::size_t i = 0; i < materials.size(); ++i) {
    // The first of a group has a lower index, so it is complete by now, whichever route it took.
    if (sameAs[i] != i) result.conversions[i] = result.conversions[sameAs[i]];
    Conversion& c = result.conversions[i];
    if (c.status == ConvertStatus::Ok && c.itemId.empty() && !materials[i].itemId.empty())
      c.itemId = materials[i].itemId;
  }
  // Read last, when no worker is running. It covers the gateway requests and the short links
  // fetched.
  result.requests = calls.Requests();
  return result;
}

std::vector<MaterialItem> ResolveMaterialItems(const std::vector<Material>& materials, const ConvertSetup& setup,
                                               api::ApiTransport gateway, LinkFetch links,
                                               const std::atomic<bool>* stop) {
  std::string pidError;
  const auto pid = api::ParsePid(setup.pid, &pidError);
  Calls calls(setup, std::move(gateway), stop);
  // A pid that cannot be parsed does not end this call, unlike in ConvertMaterials: ids and short
  // links need no ad zone, and only the password methods send the empty one.
  SearchRoute route(setup, calls, std::move(links), pid ? pid->adZone : std::string());
  return route.ItemsOf(materials);
}

// Adds the missing pictures, and titles where they are empty, to results that are Ok. Nothing else
// in them is changed, and fields already filled stay. The map holds pointers into the vector, so
// it must not grow or shrink during the call.
void FillItemDetails(std::vector<Conversion>& conversions, const ConvertSetup& setup, api::ApiTransport gateway,
                     const std::atomic<bool>* stop) {
  // The items lacking a picture, each once, by the stable suffix of the id.
  std::map<std::string, std::vector<Conversion*>> lacking;
  std::vector<std::string> ids;
  for (Conversion& c : conversions) {
    if (c.status != ConvertStatus::Ok || c.itemId.empty() || !c.pictureUrl.empty()) continue;
    auto& same = lacking[std::string(IdSuffix(c.itemId))];
    // The id is asked for once, when its suffix first turns up; later results of the same item
    // only join the list.
    if (same.empty()) ids.push_back(c.itemId);
    same.push_back(&c);
  }
  if (ids.empty()) return;
  // Rounds up: if a batch held 20, 41 ids would give (41 + 19) / 20 = 3 batches, the last with one
  // id.
  const std::size_t batches = (ids.size() + kItemInfoBatch - 1) / kItemInfoBatch;
  Calls calls(setup, std::move(gateway), stop);
  std::mutex mutex;
  ForEach(batches, setup.connections, [&](std::size_t b) {
    std::string joined;
    for (std::size_t i = b * kItemInfoBatch; i < std::min(ids.size(), (b + 1) * kItemInfoBatch); ++i)
      joined += (joined.empty() ? "" : ",") + ids[i];
    api::ApiParams params = {{"item_id", joined}};
    AddOptional(params, setup.params);
    params.erase("special_id");
    const Calls::Reply reply = calls.Call(kItemInfoMethod, params);
    if (reply.body != Body::Parsed) return;  // these items stay as they are
    const Json& results = List(Member(Member(reply.root, "tbk_item_info_upgrade_get_response"), "results"));
    for (const Json& row : results) {
      const Json& basic = Member(row, "item_basic_info");
      const std::string picture = api::CompleteAddress(Field(basic, "pict_url"));
      const std::string title = Text(Member(basic, "title"));
      // A row without a picture is passed over as a whole, its title included.
      if (picture.empty()) continue;
      const std::lock_guard<std::mutex> lock(mutex);
      // Either id may be the one the result holds. When both lead to the same results, the second
      // pass finds the fields filled and changes nothing.
      for (const std::string& id : {Field(row, "input_item_iid"), Field(row, "item_id")}) {
        const auto found = lacking.find(std::string(IdSuffix(id)));
        if (id.empty() || found == lacking.end()) continue;
        for (Conversion* c : found->second) {
          if (c->pictureUrl.empty()) c->pictureUrl = picture;
          if (c->title.empty()) c->title = title;
        }
      }
    }
  });
}

// The coupon's link comes before the plain one, and of each the short form before the long. The
// text is empty when there is no link at all.
std::string ReplacementLink(const Conversion& c) {
  const bool coupon = !c.couponUrl.empty() || !c.couponShortUrl.empty();
  if (coupon) return !c.couponShortUrl.empty() ? c.couponShortUrl : c.couponUrl;
  return !c.shortUrl.empty() ? c.shortUrl : c.url;
}

// Puts the new links and passwords into the text and leaves everything between them as it was.
// Materials and conversions belong together by index, and their spans are positions in this same
// text. A material whose conversion is not Ok, or that has nothing to put in its place, stays as
// the user wrote it.
std::string RewriteText(std::string_view text, const std::vector<Material>& materials,
                        const std::vector<Conversion>& conversions) {
  struct Change {
    Span span;
    std::string with;
  };
  std::vector<Change> changes;
  // The user's 口令 in the marks (and with the leading digit) of the original.
  auto passwordIn = [](const Conversion& c, std::string_view original) -> std::string {
    const std::vector<Material> theirs = FindMaterials(original);
    const std::vector<Material> ours = FindMaterials(c.tpwd);
    const Material* own = nullptr;
    for (const Material& m : ours) {
      if (m.kind == MaterialKind::Password) own = &m;
    }
    // When no password is recognised in the new text, it is used whole. When the original is not
    // recognised as one, the new password keeps its own marks.
    if (!own) return c.tpwd;
    if (theirs.empty() || theirs.front().kind != MaterialKind::Password) return own->text;
    const Material& t = theirs.front();
    // With a lead of "8", the marks "(" and ")" and the new code BBB, the result is "8(BBB)".
    return t.lead + t.open + own->code + t.close;
  };
  for (std::size_t i = 0; i < materials.size() && i < conversions.size(); ++i) {
    const Material& m = materials[i];
    const Conversion& c = conversions[i];
    if (c.status != ConvertStatus::Ok) continue;
    const std::string link = ReplacementLink(c);
    if (m.kind == MaterialKind::Password) {
      if (!c.tpwd.empty()) changes.push_back({m.span, passwordIn(c, m.text)});
    } else if (!link.empty()) {
      changes.push_back({m.span, link});
    }
    // A companion always gets the password, even when the material itself is a link.
    for (const Span& s : m.companions) {
      if (!c.tpwd.empty()) changes.push_back({s, passwordIn(c, text.substr(s.begin, s.end - s.begin))});
    }
  }
  // Changes were gathered by material, with companions in between, but the copying below only
  // moves forward through the text.
  std::sort(changes.begin(), changes.end(),
            [](const Change& a, const Change& b) { return a.span.begin < b.span.begin; });
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (const Change& ch : changes) {
    // A span that begins inside one already replaced, or ends past the text, is skipped; of two
    // that overlap, the one that begins earlier stays. In "buy XX now" the span 4 to 6 replaced by
    // "YYY" gives "buy YYY now", and at goes on from 6.
    if (ch.span.begin < at || ch.span.end > text.size()) continue;
    out.append(text.substr(at, ch.span.begin - at));
    out += ch.with;
    at = ch.span.end;
  }
  out.append(text.substr(at));
  return out;
}

}  // namespace quellix::convert
