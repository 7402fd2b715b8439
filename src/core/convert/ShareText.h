#pragma once

// Share texts for the converted items: a template (UTF-8) whose fields
// $(标题), $(券后价), $(价格), $(优惠券), $(淘口令), $(短链接) and $(佣金比率)
// are filled from one conversion, once per item. Two templates come with the
// program, for a WeChat group and for a QQ group.

#include <string>
#include <string_view>
#include <vector>

#include "core/convert/Converter.h"

namespace quellix::convert {

struct ShareTemplate {
  std::string name;  // UTF-8
  std::string text;  // UTF-8, "\n" between lines
};

// "微信群" and "QQ群".
const std::vector<ShareTemplate>& DefaultShareTemplates();

// The template filled from one conversion. $(短链接) is the link that
// replaces the material (the short coupon link when there is a coupon);
// $(优惠券) is the coupon's text, or "无券" without one. Unknown fields stay as
// they are.
std::string FillShareTemplate(std::string_view text, const Conversion& conversion);

// The share text of several conversions: each filled template, a blank line
// between them.
std::string ShareTextOf(std::string_view text, const std::vector<Conversion>& conversions);

}  // namespace quellix::convert
