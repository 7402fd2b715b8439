/*
 * Turns a template into the message for one or more items by replacing its $(…) variables and
 * resolving its $[…] blocks. Both forms of FillShareTemplate, for a Conversion and for an ItemRow,
 * build a table of variables with ShareValues and hand it to Fill with a test of which fields are
 * filled. ShareTextOf joins the messages, and ShareFileText also gives them the chosen line ends.
 * Rows and the field catalogue hold GBK, so their texts are converted before they meet the UTF-8
 * template.
 */
#include "core/convert/ShareText.h"

#include <functional>
#include <utility>

#include "core/export/FormatStore.h"
#include "core/export/SubstituteFields.h"
#include "core/text/Gbk.h"
#include "core/text/ProfileFile.h"

namespace quellix::convert {
namespace {

// A variable (UTF-8, with its marks) and what replaces it.
using Values = std::vector<std::pair<std::string, std::string>>;

const std::string& NoCoupon() {
  static const std::string text = "无券";
  return text;
}

// The catalogue's variables in UTF-8, in field order.
const std::vector<std::string>& CatalogueVariables() {
  // Built once, on first use. ShareValues reads the list by Index(f), so AllFields() has to run in
  // index order.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (ItemField f : AllFields()) all.push_back(Utf8FromGbk(Field(f).variable));
    return all;
  }();
  return names;
}

// The share variables first, then every catalogue variable not among them
// with the value `cell` gives it.
Values ShareValues(Values shared, const std::function<std::string(ItemField)>& cell) {
  const std::vector<std::string>& names = CatalogueVariables();
  for (ItemField f : AllFields()) {
    const std::string& name = names[Index(f)];
    bool taken = false;
    // A share variable keeps its value when the catalogue has one of the same name, so the
    // shortened amounts and the fallbacks are not overwritten by the plain cell.
    for (const auto& value : shared) taken = taken || value.first == name;
    if (!taken) shared.emplace_back(name, cell(f));
  }
  return shared;
}

// An amount of the list ("39.00 元", "10.50 %") as a conversion gives it:
// "39.00", "10.50%".
std::string Amount(std::string text) {
  // The suffix is 4 bytes, a space and the three of 元: "39.00 元" has 9 bytes and keeps 5. For a
  // rate only the space is erased, and other texts stay as they are.
  constexpr std::string_view kYuan = " 元";
  if (text.size() >= kYuan.size() && text.compare(text.size() - kYuan.size(), kYuan.size(), kYuan) == 0) {
    text.erase(text.size() - kYuan.size());
  } else if (text.size() >= 2 && text.compare(text.size() - 2, 2, " %") == 0) {
    text.erase(text.size() - 2, 1);
  }
  return text;
}

std::string Fill(std::string_view text, const Values& values, const std::function<bool(ItemField)>& filled) {
  std::string blocksResolved;
  // Blocks are resolved before any value is put in, so a "$[" inside a title is not taken for one.
  // `text` then views blocksResolved, which must live as long as the loop below.
  if (text.find("$[") != std::string_view::npos) {
    // The catalogue's names are GBK; GB18030 holds every character, so the
    // round trip gives the template's own bytes back.
    blocksResolved = Utf8FromGbk(KeepFilledBlocks(GbkFromUtf8(text), filled));
    text = blocksResolved;
  }
  std::string out;
  out.reserve(text.size() + 256);
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '(') {
      // One pass over the template: an inserted value is not searched again, so a title that
      // contains "$(价格)" appears as it is. A variable without an entry in the table stays in the
      // text.
      for (const auto& [name, value] : values) {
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

template <typename Item>
std::string JoinedShareTexts(std::string_view text, const std::vector<Item>& items) {
  std::string out;
  for (const Item& item : items) {
    // A blank line stands between two messages, none before the first or after the last.
    if (!out.empty()) out += "\n\n";
    out += FillShareTemplate(text, item);
  }
  return out;
}

}  // namespace

// IsShareTemplateName refuses the names listed here, so a name added to this list can no longer be
// saved or removed as a user template.
const std::vector<ShareTemplate>& DefaultShareTemplates() {
  static const std::vector<ShareTemplate> kTemplates = {
      {"微信群",
       "$(标题)\n券后价：$(券后价) 元\n优惠券：$(优惠券)\n"
       "$[淘口令]复制这条消息，打开淘宝即可领券下单：$(淘口令)\n$[/淘口令]"
       "下单链接：$(短链接)"},
      {"QQ群", "【$(标题)】\n券后 $(券后价) 元（$(优惠券)）\n领券下单：$(短链接)"},
  };
  return kTemplates;
}

std::string FillShareTemplate(std::string_view text, const Conversion& c) {
  const Values values = ShareValues(
      {
          {"$(标题)", c.title},
          {"$(券后价)", c.finalPrice.empty() ? c.price : c.finalPrice},
          {"$(价格)", c.price},
          {"$(优惠券)", c.coupon.empty() ? NoCoupon() : c.coupon},
          {"$(淘口令)", c.tpwd},
          {"$(短链接)", ReplacementLink(c)},
          {"$(佣金)", std::string()},
          {"$(佣金比率)", c.commissionRate.empty() ? std::string() : c.commissionRate + "%"},
      },
      [](ItemField) { return std::string(); });
  // This looks at the conversion's own fields, not at the table above: without a finalPrice the
  // variable $(券后价) still shows the price, but the field counts as not filled.
  return Fill(text, values, [&c](ItemField f) {
    switch (f) {
      case ItemField::CouponText:
        return !c.coupon.empty();
      case ItemField::PriceAfterCoupon:
        return !c.finalPrice.empty();
      case ItemField::SharePassword:
        return !c.tpwd.empty();
      case ItemField::CommissionRate:
        return !c.commissionRate.empty();
      default:
        return false;
    }
  });
}

std::string FillShareTemplate(std::string_view text, const ItemRow& row) {
  const auto cell = [&row](ItemField f) { return Utf8FromGbk(row.cells[f]); };
  // The choice is made on the raw cell, and only the chosen one is converted. If both are empty
  // the result is empty.
  const auto either = [&row, &cell](ItemField first, ItemField second) {
    return cell(row.cells[first].empty() ? second : first);
  };
  const auto amount = [&cell](ItemField f) { return Amount(cell(f)); };
  const Values values = ShareValues(
      {
          {"$(标题)", cell(ItemField::Title)},
          {"$(券后价)", Amount(either(ItemField::PriceAfterCoupon, ItemField::Price))},
          {"$(价格)", amount(ItemField::Price)},
          {"$(优惠券)", row.cells[ItemField::CouponText].empty() ? NoCoupon() : cell(ItemField::CouponText)},
          {"$(淘口令)", cell(ItemField::SharePassword)},
          {"$(短链接)", either(ItemField::CouponUrl, ItemField::PromotionLink)},
          {"$(佣金)", amount(ItemField::Commission)},
          {"$(佣金比率)", amount(ItemField::CommissionRate)},
      },
      cell);
  return Fill(text, values, [&row](ItemField f) { return !row.cells[f].empty(); });
}

std::string ShareTextOf(std::string_view text, const std::vector<Conversion>& conversions) {
  return JoinedShareTexts(text, conversions);
}

std::string ShareTextOf(std::string_view text, const std::vector<ItemRow>& rows) {
  return JoinedShareTexts(text, rows);
}

LineEnd ShareLineEnd(const ProfileFile& profile) {
  // Only the exact text "crlf" selects CR LF; a missing key or any other value means LF.
  return profile.ReadString(kSetSaveSection, kShareLineEndKey, "lf") == "crlf" ? LineEnd::CrLf : LineEnd::Lf;
}

void SetShareLineEnd(ProfileFile& profile, LineEnd lineEnd) {
  profile.WriteString(kSetSaveSection, kShareLineEndKey, lineEnd == LineEnd::CrLf ? "crlf" : "lf");
}

std::string WithLineEnds(std::string_view text, LineEnd lineEnd) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The CR of an existing CR LF is dropped and added again below when wanted, so "a\r\nb" does
    // not become "a\r\r\nb". A lone CR is kept.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n' && lineEnd == LineEnd::CrLf) out += '\r';
    out += text[i];
  }
  return out;
}

std::string ShareFileText(std::string_view text, const std::vector<ItemRow>& rows, LineEnd lineEnd) {
  // Without rows the file text is empty and does not even get the final newline.
  if (rows.empty()) return {};
  // Line ends are converted last, so that the separators between messages and the final newline
  // get them too.
  return WithLineEnds(ShareTextOf(text, rows) + "\n", lineEnd);
}

}  // namespace quellix::convert
