#include "core/convert/ShareText.h"

#include <array>
#include <utility>

namespace quellix::convert {

const std::vector<ShareTemplate>& DefaultShareTemplates() {
  static const std::vector<ShareTemplate> kTemplates = {
      {"微信群", "$(标题)\n券后价：$(券后价) 元\n优惠券：$(优惠券)\n复制这条消息，打开淘宝即可领券下单：$(淘口令)"},
      {"QQ群", "【$(标题)】\n券后 $(券后价) 元（$(优惠券)）\n领券下单：$(短链接)"},
  };
  return kTemplates;
}

std::string FillShareTemplate(std::string_view text, const Conversion& c) {
  const std::array<std::pair<std::string_view, std::string>, 7> fields = {{
      {"$(标题)", c.title},
      {"$(券后价)", c.finalPrice.empty() ? c.price : c.finalPrice},
      {"$(价格)", c.price},
      {"$(优惠券)", c.coupon.empty() ? std::string("无券") : c.coupon},
      {"$(淘口令)", c.tpwd},
      {"$(短链接)", ReplacementLink(c)},
      {"$(佣金比率)", c.commissionRate.empty() ? std::string() : c.commissionRate + "%"},
  }};
  std::string out;
  out.reserve(text.size() + 128);
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '$') {
      for (const auto& [name, value] : fields) {
        if (text.compare(i, name.size(), name) == 0) {
          out += value;
          i += name.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

std::string ShareTextOf(std::string_view text, const std::vector<Conversion>& conversions) {
  std::string out;
  for (const Conversion& c : conversions) {
    if (!out.empty()) out += "\n\n";
    out += FillShareTemplate(text, c);
  }
  return out;
}

}  // namespace quellix::convert
