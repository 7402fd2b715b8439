#pragma once

// Filling a template from one result row: every field variable of the
// catalogue ("$(商品标题)" ... "$(店铺推广)") is replaced by the row's cell.
// The three modes differ only in what stands in for a few empty cells:
//
//   field            Plain   Snippet                         Page
//   11 30天售出       -       cell of field 6                 cell of field 6
//   20 掌柜信用       -       credit icon on the image host   rank icon on the rank-icon host
//   22 店铺名称       -       -                               "淘宝网[品牌产品排行榜]"
//   23 店铺推广       -       cell of field 9                 cell of field 9
//
// With EmptyCells::FactsOnly (`[SetSave] fallbacks=0`) only the shop's own
// address stands in for an empty shop promotion link; nothing else is put in
// place of an empty cell, so a page states only what the row holds.
//
// Conditional blocks: the text between "$[NAME]" and "$[/NAME]", where NAME
// is the name inside a field variable ("$[店铺名称]…$[/店铺名称]"), is kept
// (without the two marks) when the field's cell, or what stands in for it,
// is not empty, and left out with the marks when it is. Blocks are resolved
// in the template before any cell is put in, so a cell cannot open one; an
// opening mark without its end stays as text.
//
// Fields are replaced in field order 0 to 23, each over the whole current
// text, so text inserted for an earlier field is subject to later fields but
// never the reverse. In Plain mode cells are inserted unchanged: the file is
// data. Snippet and Page mode fill web pages, so every cell (or its fallback)
// goes in through CellForPage.

#include <functional>
#include <string>
#include <string_view>

#include "core/fields/ItemFields.h"
#include "core/settings/Hosts.h"

namespace quellix {

enum class SubstitutionMode { Plain, Snippet, Page };

// What stands in for an empty cell in Snippet and Page mode.
enum class EmptyCells {
  Fallbacks,  // the stand-ins of the table above
  FactsOnly,  // only the shop address for an empty shop promotion link
};

// The filled text. The icon addresses of the Snippet and Page fallbacks are
// "http://" + the image host or the rank-icon host of `hosts` + their path.
std::string SubstituteFields(std::string_view templateText, const ItemRow& row, SubstitutionMode mode,
                             const Hosts& hosts, EmptyCells emptyCells = EmptyCells::Fallbacks);
// The same with the default hosts.
std::string SubstituteFields(std::string_view templateText, const ItemRow& row, SubstitutionMode mode);

// The template with its conditional blocks resolved: `filled` tells whether
// a field's block is kept.
std::string KeepFilledBlocks(std::string_view templateText, const std::function<bool(ItemField)>& filled);

// A cell as it goes into a web page: the description (14) and the review
// details (18), HTML by nature, through SanitiseHtml; the address fields
// (1, 8, 9, 10, 20, 23) through SafeHtmlAddress (only http and https
// addresses); every other field through EscapeHtmlText.
std::string CellForPage(ItemField f, std::string_view cell);

// The credit-icon address used for an empty 掌柜信用 cell in Snippet mode and
// the rank-icon address used in Page mode.
std::string CreditIconAddress(const Hosts& hosts);
std::string RankIconAddress(const Hosts& hosts);
// "淘宝网[品牌产品排行榜]" (GBK), the Page fallback of an empty 店铺名称 cell.
const std::string& ShopNameFallback();

}  // namespace quellix
