#include "core/export/SubstituteFields.h"

#include <functional>

#include "core/export/HtmlSafe.h"
#include "core/export/TextReplace.h"
#include "core/text/Gbk.h"

namespace quellix {
namespace {

// The fields that hold an address: picture, item page, shop page, promotion
// link, credit icon, shop promotion link, coupon link.
constexpr ItemField kAddressFields[] = {ItemField::PictureUrl,    ItemField::ItemUrl,    ItemField::ShopUrl,
                                        ItemField::PromotionLink, ItemField::ShopCredit, ItemField::ShopPromotionLink,
                                        ItemField::CouponUrl};

// Built on the first call and then shared by reference, so filling many rows does not construct a
// Hosts for each.
const Hosts& DefaultHosts() {
  static const Hosts hosts;
  return hosts;
}

// What replaces the variable of field f when its cell is empty; false when the
// mode has no fallback for the field.
bool Fallback(ItemField f, const ItemRow& row, SubstitutionMode mode, const Hosts& hosts, std::string* out) {
  // Leaving here for Plain means the cases below only have to tell Snippet from Page.
  if (mode == SubstitutionMode::Plain) return false;
  switch (f) {
    // The cell standing in may be empty too; the result is still true and the variable is replaced
    // by that empty text.
    case ItemField::SoldIn30Days:
      *out = row.cells[ItemField::PromotionCount];
      return true;
    case ItemField::ShopCredit:
      *out = mode == SubstitutionMode::Snippet ? CreditIconAddress(hosts) : RankIconAddress(hosts);
      return true;
    case ItemField::ShopName:
      // On false the caller goes on with the empty cell, so the variable does not stay in the
      // text.
      if (mode != SubstitutionMode::Page) return false;
      *out = ShopNameFallback();
      return true;
    case ItemField::ShopPromotionLink:
      *out = row.cells[ItemField::ShopUrl];
      return true;
    default:
      return false;
  }
}

// The name inside a field variable: "$(店铺名称)" gives "店铺名称".
std::string_view VariableName(const std::string& variable) {
  return std::string_view(variable).substr(2, variable.size() - 3);
}

}  // namespace

std::string KeepFilledBlocks(std::string_view templateText, const std::function<bool(ItemField)>& filled) {
  std::string result(templateText);
  if (result.find("$[") == std::string::npos) return result;
  for (ItemField f : AllFields()) {
    const std::string_view name = VariableName(Field(f).variable);
    const std::string open = "$[" + std::string(name) + "]";
    const std::string close = "$[/" + std::string(name) + "]";
    std::size_t start = result.find(open);
    if (start == std::string::npos) continue;
    const bool keep = filled(f);
    while (start != std::string::npos) {
      const std::size_t end = result.find(close, start + open.size());
      if (end == std::string::npos) break;  // an opening without its end stays as text
      if (keep) {
        result.erase(end, close.size());
        result.erase(start, open.size());
      } else {
        result.erase(start, end + close.size() - start);
      }
      start = result.find(open, start);
    }
  }
  return result;
}

std::string CellForPage(ItemField f, std::string_view cell) {
  // These two fields carry markup that must still work as markup; escaping would show their tags
  // as text.
  if (f == ItemField::Description || f == ItemField::ReviewDetails) return SanitiseHtml(cell);
  for (ItemField address : kAddressFields) {
    if (f == address) return SafeHtmlAddress(cell);
  }
  return EscapeHtmlText(cell);
}

std::string CreditIconAddress(const Hosts& hosts) {
  return "http://" + hosts.Get(HostKind::Image) + "/tps/i4/T1U1BVXjtDXXXXXXXX-16-19.png";
}

std::string RankIconAddress(const Hosts& hosts) {
  return "http://" + hosts.Get(HostKind::RankIcon) + "/newrank/s_cap_5.gif";
}

const std::string& ShopNameFallback() {
  static const std::string text = Gbk("淘宝网[品牌产品排行榜]");
  return text;
}

std::string SubstituteFields(std::string_view templateText, const ItemRow& row, SubstitutionMode mode,
                             const Hosts& hosts, EmptyCells emptyCells) {
  std::string fallback;
  // The stand-ins of Snippet and Page mode, each a fact of the row (the shop's
  // own address, the promotion count) or, with the old stand-ins on, an
  // invented one (a credit icon, a shop name, the promotion count as sales).
  const auto standIn = [&](ItemField f) {
    if (emptyCells == EmptyCells::FactsOnly && f != ItemField::ShopPromotionLink) return false;
    return Fallback(f, row, mode, hosts, &fallback);
  };
  std::string result = KeepFilledBlocks(templateText, [&](ItemField f) { return !row.cells[f].empty() || standIn(f); });
  for (ItemField f : AllFields()) {
    const std::string& cell = row.cells[f];
    const std::string& text = cell.empty() && standIn(f) ? fallback : cell;
    if (mode == SubstitutionMode::Plain) {
      ReplaceEveryInPlace(result, Field(f).variable, text);
    } else if (result.find(Field(f).variable) != std::string::npos) {
      ReplaceEveryInPlace(result, Field(f).variable, CellForPage(f, text));
    }
  }
  return result;
}

std::string SubstituteFields(std::string_view templateText, const ItemRow& row, SubstitutionMode mode) {
  return SubstituteFields(templateText, row, mode, DefaultHosts());
}

}  // namespace quellix
