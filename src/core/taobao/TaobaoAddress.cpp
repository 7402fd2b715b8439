/*
 * Finds the item a line of the address list names: an id after "id=" wins, then the first
 * all-digit id among the materials found in the line, while a material without an id is handed
 * back so that the caller can resolve it.
 */
#include "core/taobao/TaobaoAddress.h"

#include <algorithm>
#include <cctype>

#include "core/convert/MaterialFinder.h"
#include "core/taobao/TaobaoItem.h"

namespace quellix {

std::string TaobaoItemAddress(std::string_view line) {
  if (!ItemIdFromAddress(line).empty()) return std::string(line);
  for (const convert::Material& material : convert::FindMaterials(convert::ConversionText(line))) {
    const std::string& id = material.itemId;
    // Ids that are not all digits are passed over, because the item page address below is built
    // for a numeric id.
    const bool numeric = !id.empty() && std::all_of(id.begin(), id.end(),
                                                    [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    if (numeric) return "https://item.taobao.com/item.htm?id=" + id;
  }
  return std::string(line);
}

std::optional<convert::Material> UnresolvedMaterial(std::string_view line) {
  for (const convert::Material& material : convert::FindMaterials(convert::ConversionText(line))) {
    if (material.itemId.empty()) return material;
  }
  return std::nullopt;
}

}  // namespace quellix
