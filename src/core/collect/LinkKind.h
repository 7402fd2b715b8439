#pragma once

// What a row's promotion link is: the item's own promotion link, the search
// host's address that stands in for it when the promotion code could not be
// had, or the coupon link an API row carries when the platform gave no
// promotion link.

#include <string>
#include <string_view>

#include "core/fields/ItemFields.h"

namespace quellix {

enum class LinkKind { Promotion, Search, Coupon };

// The search host's address that stands in for a promotion link:
// "http://HOST/search?q=TITLE&pid=PID", the title percent-encoded. A PID
// that already starts with "pid=" goes in as it stands.
std::string SearchFallbackLink(std::string_view host, std::string_view title, std::string_view pid);

// Whether link has the form of SearchFallbackLink (any host).
bool IsSearchFallbackLink(std::string_view link);

// The kind of the row's promotion link; an empty link counts as Promotion.
LinkKind LinkKindOf(const ItemRow& row);

// The list's words for a kind (GBK): "推广链接", "搜索链接", "券链接".
std::string LinkKindCaption(LinkKind kind);

}  // namespace quellix
