#pragma once

// The lines of the Taobao tab's address list read like the pasted texts of
// the conversion: besides an address with "id=", a line may be a share text
// around an item link, an a.m.taobao.com/i….htm page or only an item id.

#include <optional>
#include <string>
#include <string_view>

#include "core/convert/MaterialFinder.h"

namespace quellix {

// The address the API tool page is asked with for one line of the list (GBK):
// the line itself when it holds "id=" and digits (ItemIdFromAddress); else
// the item page of the first numeric item id the material finder names in
// the line; else the line, which names no item.
std::string TaobaoItemAddress(std::string_view line);

// The first material of a line that names no item by itself (a short link, a
// 口令), for a line whose TaobaoItemAddress holds no item id.
std::optional<convert::Material> UnresolvedMaterial(std::string_view line);

}  // namespace quellix
