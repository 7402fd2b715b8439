#pragma once

// Share texts ("分享文案"): a template (UTF-8) filled once per item, from one
// conversion or one result row of the list. Its variables are every field
// variable of the catalogue ("$(商品标题)" ... "$(变化)") and the share
// variables $(标题), $(价格), $(券后价), $(优惠券), $(淘口令), $(短链接),
// $(佣金) and $(佣金比率):
//
//   variable     a row                                  a conversion
//   $(标题)       the title                              the title
//   $(价格)       the price                              the price
//   $(券后价)     the price after coupon, else the price  the same
//   $(优惠券)     the coupon's text, else "无券"            the same
//   $(淘口令)     the 淘口令 cell                          the short 口令
//   $(短链接)     the coupon link, else the promotion link the replacing link
//   $(佣金)       the commission                          empty
//   $(佣金比率)   the commission rate                      the rate and "%"
//
// The row's amounts go in without the list's unit, as a conversion gives
// them: "39.00 元" as "39.00", "10.50 %" as "10.50%". Every other catalogue variable is the row's cell, and empty for a
// conversion. Conditional blocks "$[NAME]…$[/NAME]" of the catalogue's
// names are kept when the field has a value and left out when it has not,
// as in the custom formats. Unknown variables stay as they are. The text is
// filled in one pass, so a value never fills a variable of its own.
//
// Two templates come with the program, for a WeChat group and for a QQ
// group.

#include <string>
#include <string_view>
#include <vector>

#include "core/convert/Converter.h"
#include "core/fields/ItemFields.h"

namespace quellix {
class ProfileFile;
}

namespace quellix::convert {

struct ShareTemplate {
  std::string name;  // UTF-8
  std::string text;  // UTF-8, "\n" between lines
};

// "微信群" and "QQ群".
const std::vector<ShareTemplate>& DefaultShareTemplates();

// The template filled from one conversion.
std::string FillShareTemplate(std::string_view text, const Conversion& conversion);
// The template filled from one result row (GBK cells); UTF-8.
std::string FillShareTemplate(std::string_view text, const ItemRow& row);

// The share text of several items: each filled template, a blank line
// between them, "\n" line ends.
std::string ShareTextOf(std::string_view text, const std::vector<Conversion>& conversions);
std::string ShareTextOf(std::string_view text, const std::vector<ItemRow>& rows);

// The line ends of share texts written to a file: `[SetSave] share_line_end`,
// "lf" (the default) or "crlf".
enum class LineEnd { Lf, CrLf };
inline constexpr std::string_view kShareLineEndKey = "share_line_end";
LineEnd ShareLineEnd(const ProfileFile& profile);
void SetShareLineEnd(ProfileFile& profile, LineEnd lineEnd);

// The text with every line end (LF or CR LF) made `lineEnd`.
std::string WithLineEnds(std::string_view text, LineEnd lineEnd);

// What a share-text file holds: the share text of the rows with the chosen
// line ends, ending with a line end (UTF-8, no byte-order mark); empty for
// no rows.
std::string ShareFileText(std::string_view text, const std::vector<ItemRow>& rows, LineEnd lineEnd);

}  // namespace quellix::convert
