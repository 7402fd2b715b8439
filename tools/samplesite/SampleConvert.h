#pragma once

// The sample gateway's link-conversion methods and the sample short links.
//
// Item ids of the new form are "<prefix>-<suffix>": the suffix ("s" and the
// item number in base 62) names the item, the prefix changes from one answer
// to the next. The sample's 口令 of an item is "Tp" and the item number in
// base 62 between two ￥; "ShopAbc123" and "EventAb123" are the 口令 of a
// shop and an event page. Short links: /h.CODE redirects to the item page
// (https://item.taobao.com/item.htm?id=N), /e.CODE is a page with a
// "var url = '…'" line; CODE is the item number in base 62; /h.loop
// redirects to itself on m.tb.cn, /h.away to a site off the platform. Items
// whose promotion code is a placeholder take part in no promotion.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "samplesite/SampleData.h"
#include "samplesite/SampleGateway.h"

namespace quellix::samplesite {

std::string Base62(std::uint64_t value);
std::string NewItemId(std::uint64_t item, unsigned answer);
// The item of a numeric or new id, when the text is one.
std::optional<std::uint64_t> ItemOfId(const std::string& id);
std::string SamplePassword(std::uint64_t item);  // "￥Tp…￥"

bool IsConvertMethod(std::string_view method);

// The answer to one of the conversion methods (general.link.convert,
// general.link.parse, item.info.upgrade.get, spread.get, tpwd.convert).
std::string ConvertMethodAnswer(const Catalogue& catalogue, const GatewaySwitches& switches,
                                const std::map<std::string, std::string>& params, const std::string& host,
                                unsigned answer);

struct ShortLinkPage {
  int status = 200;
  std::string location;  // a redirect's target
  std::string body;
};
// The page of a short link's path ("/h.CODE", "/e.CODE"), or nothing.
std::optional<ShortLinkPage> ShortLinkAnswer(const Catalogue& catalogue, const std::string& path);

}  // namespace quellix::samplesite
