#include "core/export/SubstituteFields.h"

#include "core/export/HtmlSafe.h"
#include "core/export/TextReplace.h"
#include "core/text/Gbk.h"

namespace quellix {
namespace {

constexpr ItemField kVolumeField = 11;
constexpr ItemField kPromotionCountField = 6;
constexpr ItemField kShopCreditField = 20;
constexpr ItemField kShopNameField = 22;
constexpr ItemField kShopPromotionField = 23;
constexpr ItemField kShopUrlField = 9;

constexpr ItemField kDescField = 14;
constexpr ItemField kEvaluationField = 18;

// The fields that hold an address: picture, item page, shop page, promotion
// link, credit icon, shop promotion link.
constexpr ItemField kAddressFields[] = {1, 8, 9, 10, 20, 23};

const Hosts& DefaultHosts() {
  static const Hosts hosts;
  return hosts;
}

// What replaces the variable of field f when its cell is empty; false when the
// mode has no fallback for the field.
bool Fallback(ItemField f, const ItemRow& row, SubstitutionMode mode, const Hosts& hosts, std::string* out) {
  if (mode == SubstitutionMode::Plain) return false;
  switch (f) {
    case kVolumeField:
      *out = row.cells[kPromotionCountField];
      return true;
    case kShopCreditField:
      *out = mode == SubstitutionMode::Snippet ? CreditIconAddress(hosts) : RankIconAddress(hosts);
      return true;
    case kShopNameField:
      if (mode != SubstitutionMode::Page) return false;
      *out = ShopNameFallback();
      return true;
    case kShopPromotionField:
      *out = row.cells[kShopUrlField];
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string CellForPage(ItemField f, std::string_view cell) {
  if (f == kDescField || f == kEvaluationField) return SanitiseHtml(cell);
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
                             const Hosts& hosts) {
  std::string result(templateText);
  std::string fallback;
  for (ItemField f = 0; f < kFieldCount; ++f) {
    const std::string& cell = row.cells[static_cast<std::size_t>(f)];
    const std::string& text = cell.empty() && Fallback(f, row, mode, hosts, &fallback) ? fallback : cell;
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
