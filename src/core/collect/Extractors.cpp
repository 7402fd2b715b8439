// The thirteen detail extractors, fields 11 to 23. Each reads the group page
// from the subject of itemMatcher_ and writes only its own cell.

#include <initializer_list>
#include <string>
#include <string_view>

#include "core/collect/CollectionEngine.h"
#include "core/collect/ReviewRecords.h"
#include "core/text/Gbk.h"

namespace quellix {
namespace {

bool Contains(const std::string& text, std::string_view what) {
  return text.find(what) != std::string::npos;
}

// Callers use this to remove the one-byte comma left after the last list entry. The guard covers a
// list without entries, since pop_back on an empty string is undefined.
void DropLastCharacter(std::string& cell) {
  if (!cell.empty()) cell.pop_back();
}

const std::string& ConsumerProtection() {
  static const std::string text = Gbk("消费者保障,");
  return text;
}

const std::string& SevenDayReturn() {
  static const std::string text = Gbk("七天退换");
  return text;
}

// The text may hold no lower-case ASCII letter, which keeps a match from running across a tag such
// as "<span>" and leaves only the text directly before "</a>". The group can be empty.
constexpr std::string_view kLinkTextPattern = R"re(>([^a-z]*?)</a>)re";

}  // namespace

// Field 11 30天售出: the figure and " 件"; empty when the item page shows no
// figure (a page without it has sold nothing that it tells, not zero).
Task<> CollectionEngine::ExtractVolume() {
  // The digits are optional, so "<em></em>" matches with an empty group. That case is treated like
  // no match, while "<em>25</em>" gives "25 件".
  static const LinePattern pattern{Gbk(R"re(30天售出.*<em>(\d*?)</em>)re"), {Gbk("30天售出"), "<em>", "</em>"}};
  static const std::string pieces = Gbk(" 件");
  const auto match = FirstLineMatch(lineMatcher_, pattern, itemMatcher_.Subject());
  const bool shown = match && !(*match)[1].empty();
  Cell(ItemField::SoldIn30Days) = shown ? (*match)[1] + pieces : std::string();
  co_return;
}

// Field 12 宝贝类型.
Task<> CollectionEngine::ExtractType() {
  static const LinePattern pattern{Gbk(R"re(宝贝类型.*<em>(.*?)</em>)re"), {Gbk("宝贝类型"), "<em>", "</em>"}};
  static const std::string brandNew = Gbk("全新");
  const auto match = FirstLineMatch(lineMatcher_, pattern, itemMatcher_.Subject());
  // A page that names no type counts as brand new, so the cell is written either way.
  Cell(ItemField::ItemType) = match ? (*match)[1] : brandNew;
  co_return;
}

// Field 13 其他服务.
Task<> CollectionEngine::ExtractService() {
  static const std::string blockPattern = Gbk(R"re(<span>特色服务[\s\S]*?</li>)re");
  const std::string& page = itemMatcher_.Subject();
  std::string& cell = Cell(ItemField::OtherServices);
  // The order matters when a page holds both marks: "shop-ensure" wins and only consumer
  // protection is entered. Both texts end in a comma so that link names can be appended directly.
  if (Contains(page, "shop-ensure")) {
    cell = ConsumerProtection();
  } else if (Contains(page, "mlogo")) {
    cell = ConsumerProtection() + SevenDayReturn() + ",";
  }
  // Changes only the pattern of itemMatcher_. Its subject stays the group page, which the other
  // extractors also read, so the block found here is searched with auxMatcher_ instead.
  itemMatcher_.SetPattern(blockPattern);
  if (itemMatcher_.Match()) {
    auxMatcher_.SetPattern(kLinkTextPattern);
    auxMatcher_.SetSubject(itemMatcher_.Group(0));
    while (auxMatcher_.MatchNext()) {
      std::string name = auxMatcher_.Group(1);
      // The seven-day return is skipped because the "mlogo" branch has already entered it and it
      // would appear twice there.
      if (!name.empty() && name != SevenDayReturn()) cell += name + ",";
    }
  }
  // Comparing one byte is enough in GBK text, because the second byte of a GBK character is never
  // as low as a comma.
  if (!cell.empty() && cell.back() == ',') cell.pop_back();
  co_return;
}

// Field 14 商品描述.
Task<> CollectionEngine::ExtractDesc() {
  // The address starts at the description host and ends before the first single or double quote.
  itemMatcher_.SetPattern("(http://" + hosts_.Get(HostKind::Description) + R"re(.*?)['"])re");
  if (!itemMatcher_.Match()) co_return;
  std::string desc = co_await PageBody(itemMatcher_.Group(1));
  auxMatcher_.SetSubject(std::move(desc));
  // Strips the script wrapper and every line feed, so "var desc='<p>A</p>';" becomes "<p>A</p>".
  // The replacement works on the matcher's subject, which is then read back as the result.
  auxMatcher_.SetPattern(R"re(\n|var desc='|';)re");
  auxMatcher_.ReplaceAll("");
  Cell(ItemField::Description) = auxMatcher_.Subject();
}

// Field 15 商品属性.
Task<> CollectionEngine::ExtractPropsStr() {
  itemMatcher_.SetPattern(R"re("attributes-list[\s\S]*?</ul>)re");
  if (!itemMatcher_.Match()) co_return;
  std::string list = itemMatcher_.Group(0);
  std::string withoutSpaces;
  withoutSpaces.reserve(list.size());
  // Copies the list without its "&nbsp;" entities, so "A:&nbsp;B" becomes "A:B". Near the end
  // compare sees fewer than six characters and cannot match, so the rest is copied byte by byte.
  for (std::size_t i = 0; i < list.size();) {
    if (list.compare(i, 6, "&nbsp;") == 0) {
      i += 6;
    } else {
      withoutSpaces += list[i++];
    }
  }
  auxMatcher_.SetPattern(R"re(<li.*?>(.*?)</li>)re");
  auxMatcher_.SetSubject(std::move(withoutSpaces));
  std::string& cell = Cell(ItemField::Properties);
  while (auxMatcher_.MatchNext()) cell += auxMatcher_.Group(1) + ",";
  DropLastCharacter(cell);
}

// Field 16 付款方式.
Task<> CollectionEngine::ExtractPayment() {
  // Cuts out the payment list first, so that links elsewhere on the page do not count as payment
  // methods.
  itemMatcher_.SetPattern(R"re(J_PayMethods[\s\S]*?</ul>)re");
  if (!itemMatcher_.Match()) co_return;
  auxMatcher_.SetPattern(kLinkTextPattern);
  auxMatcher_.SetSubject(itemMatcher_.Group(0));
  std::string& cell = Cell(ItemField::PaymentMethods);
  while (auxMatcher_.MatchNext()) cell += auxMatcher_.Group(1) + ",";
  DropLastCharacter(cell);
}

// Field 17 店铺评分.
Task<> CollectionEngine::ExtractShopScore() {
  // The four groups are the label before the full-width colon, the link's title, the bold text and
  // the text before "</em>". With A, 4.8, B and 5% the entry becomes "A:[4.8 B同行:5%],".
  static const std::string entryPattern =
      Gbk(R"re(<li>\s*(.*?)：<a.*?title="(.*?)">[\s\S]*?<b.*>(.*?)</b>.*?>(.*?)</em>)re");
  static const std::string peers = Gbk("同行:");
  itemMatcher_.SetPattern(R"re(class="compare([\s\S]*?)</ul>)re");
  if (!itemMatcher_.Match()) co_return;
  auxMatcher_.SetPattern(entryPattern);
  auxMatcher_.SetSubject(itemMatcher_.Group(0));
  std::string& cell = Cell(ItemField::ShopRating);
  // "%s%s:[%s %s同行:%s],"
  while (auxMatcher_.MatchNext()) {
    cell += auxMatcher_.Group(1) + ":[" + auxMatcher_.Group(2) + " " + auxMatcher_.Group(3) + peers +
            auxMatcher_.Group(4) + "],";
  }
  DropLastCharacter(cell);
}

// Field 18 评价详情.
Task<> CollectionEngine::ExtractEvaluation() {
  // Joining both addresses lets one pattern read both numbers. The greedy middle part makes the
  // second group belong to the last "id=": "?id=12|?user_id=34" gives item 12 and seller 34. The
  // item and shop address cells must therefore be filled before this runs.
  auxMatcher_.SetPattern(R"re(id=(\d*).*id=(\d*))re");
  auxMatcher_.SetSubject(Cell(ItemField::ItemUrl) + "|" + Cell(ItemField::ShopUrl));
  if (!auxMatcher_.Match()) co_return;
  // Both numbers are copied out because auxMatcher_ gets the ratings page as its new subject
  // below.
  const std::string item = auxMatcher_.Group(1);
  const std::string seller = auxMatcher_.Group(2);
  std::string ratings =
      co_await PageBody(Url(HostKind::Rating, "/detail_rate.htm?userNumId=" + seller + "&auctionNumId=" + item +
                                                  "&showContent=1&currentPage=1"));
  auxMatcher_.SetSubject(std::move(ratings));

  std::string& cell = Cell(ItemField::ReviewDetails);
  // Starts the cell afresh with the table head, which needs the title cell. The closing tag
  // follows even when the page yields no record.
  cell = ReviewTableHead(Cell(ItemField::Title));
  const std::string rankIcon = "<img src=\"http://" + hosts_.Get(HostKind::RankIcon) + "/newrank/";
  // Appended piece by piece: a page holds up to twenty records.
  const auto append = [&cell](std::initializer_list<std::string_view> pieces) {
    for (const std::string_view piece : pieces) cell.append(piece);
  };
  for (const ReviewRecord& r : ScanReviewRecords(auxMatcher_.Subject())) {
    // "%s<tr><td>%s<br/><span class="date">[%s]</span></td><td><a target="_blank" href="%s">%s</a><a
    // href="%s"target="_blank">"
    append({"<tr><td>", r.content, "<br/><span class=\"date\">[", r.date,
            "]</span></td><td><a target=\"_blank\" href=\"", r.userLink, "\">", r.nick, "</a><a href=\"", r.rateLink,
            "\"target=\"_blank\">"});
    if (r.level != "0") append({rankIcon, r.rankPicture, "\"></a>"});
    cell += "</td></tr>";
  }
  cell += "</table>";
}

// Field 19 好评率.
Task<> CollectionEngine::ExtractGoods() {
  // Pages with the "mlogo" mark get a fixed rate without a search. Otherwise the figure is taken
  // from the page, where "99.87%</li>" becomes "99.87 %", and without a match the cell keeps its
  // content.
  if (Contains(itemMatcher_.Subject(), "mlogo")) {
    Cell(ItemField::PositiveRate) = "100.00 %";
    co_return;
  }
  static const LinePattern pattern{R"re(goodrate.*</span>(.*?)%</li>)re", {"goodrate", "</span>", "%</li>"}};
  const auto match = FirstLineMatch(lineMatcher_, pattern, itemMatcher_.Subject());
  if (match) Cell(ItemField::PositiveRate) = (*match)[1] + " %";
}

// Field 20 掌柜信用: written only while empty.
Task<> CollectionEngine::ExtractShopCredit() {
  std::string& cell = Cell(ItemField::ShopCredit);
  if (!cell.empty()) co_return;
  const std::string& page = itemMatcher_.Subject();
  // The mall marks are tested before the rank icon, so a page holding both gets the mall icon.
  // Either way the cell holds an image address, not a level.
  if (Contains(page, "mlogo") || Contains(page, "order_mall")) {
    cell = Url(HostKind::Asset, "/sys/common/icon/trade/order_mall.png");  // the mall icon
    co_return;
  }
  itemMatcher_.SetPattern(HostPattern(HostKind::RankIcon, R"re(/newrank/s_.*?\.gif)re"));
  if (itemMatcher_.Match()) cell = itemMatcher_.Group(0);
}

// Field 21 所在地区: written only while empty.
Task<> CollectionEngine::ExtractItemLocation() {
  // Three patterns, tried in order; the first and the third stay within a line.
  static const LinePattern first{Gbk(R"re(所在地区.*<em>(.*?)<)re"), {Gbk("所在地区"), "<em>", "<"}};
  // This pattern can cross lines through [\s\S] and \s, which FirstLineMatch does not allow, so it
  // runs on itemMatcher_ directly. The greedy group reaches to the last whitespace it can end at,
  // which may be the line feed itself.
  static const std::string second = R"re(class="locus"[\s\S]*?</label>\s*(.*"?)\s)re";
  static const LinePattern third{Gbk(R"re(掌柜地址.*>(.*?)</li>)re"), {Gbk("掌柜地址"), ">", "</li>"}};
  std::string& cell = Cell(ItemField::Location);
  if (!cell.empty()) co_return;
  if (const auto match = FirstLineMatch(lineMatcher_, first, itemMatcher_.Subject())) {
    cell = (*match)[1];
    co_return;
  }
  itemMatcher_.SetPattern(second);
  if (itemMatcher_.Match()) {
    cell = itemMatcher_.Group(1);
    co_return;
  }
  if (const auto match = FirstLineMatch(lineMatcher_, third, itemMatcher_.Subject())) cell = (*match)[1];
}

// Field 22 店铺名称.
Task<> CollectionEngine::ExtractShopName() {
  // The greedy part skips to the last ">" that still has "</a>" after it, so tags before the name
  // are left out: "<a href="x"><b>A</a>" gives "A".
  static const LinePattern pattern{R"re(shop_bg_top">.*>(.*?)</a>)re", {"shop_bg_top\">", ">", "</a>"}};
  if (const auto match = FirstLineMatch(lineMatcher_, pattern, itemMatcher_.Subject()))
    Cell(ItemField::ShopName) = (*match)[1];
  co_return;
}

// Field 23 店铺推广链接.
Task<> CollectionEngine::ExtractShopClickUrl() {
  // The page only links to the promotion code, so a second page has to be fetched. Without that
  // link nothing is requested and the cell stays as it is.
  itemMatcher_.SetPattern(HostPattern(HostKind::Affiliate, R"re(/spreader/gen_shop_prom_code.htm\?pid=\d*)re"));
  if (!itemMatcher_.Match()) co_return;
  std::string codePage = co_await PageBody(itemMatcher_.Group(0));
  auxMatcher_.SetSubject(std::move(codePage));
  // The greedy part before the quotes selects the last quoted text on the line, so "var click =
  // f('a', 'b')" gives "b".
  static const LinePattern pattern{R"re(var.*click.*'(.*?)')re", {"var", "click", "'", "'"}};
  const auto match = FirstLineMatch(lineMatcher_, pattern, auxMatcher_.Subject());
  if (!match) co_return;
  Cell(ItemField::ShopPromotionLink) = ReplacePid((*match)[1]);
}

}  // namespace quellix
