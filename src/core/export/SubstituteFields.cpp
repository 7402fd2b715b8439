#include "core/export/SubstituteFields.h"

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
    if (cell.empty() && Fallback(f, row, mode, hosts, &fallback)) {
      ReplaceEveryInPlace(result, Field(f).variable, fallback);
    } else {
      ReplaceEveryInPlace(result, Field(f).variable, cell);
    }
  }
  return result;
}

std::string SubstituteFields(std::string_view templateText, const ItemRow& row, SubstitutionMode mode) {
  return SubstituteFields(templateText, row, mode, DefaultHosts());
}

}  // namespace quellix
