// The thirteen detail extractors, fields 11 to 23. Each reads the group page
// from the subject of m_perl2 and writes only its own cell.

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

constexpr std::string_view kLinkTextPattern = R"re(>([^a-z]*?)</a>)re";

}  // namespace

// Field 11 30天售出.
void CollectionEngine::ExtractVolume() {
  static const LinePattern pattern{Gbk(R"re(30天售出.*<em>(\d*?)</em>)re"), {Gbk("30天售出"), "<em>", "</em>"}};
  static const std::string pieces = Gbk(" 件");
  const auto match = FirstLineMatch(lineMatcher_, pattern, m_perl2.Subject());
  Cell(11) = (match ? (*match)[1] : std::string("0")) + pieces;
}

// Field 12 宝贝类型.
void CollectionEngine::ExtractType() {
  static const LinePattern pattern{Gbk(R"re(宝贝类型.*<em>(.*?)</em>)re"), {Gbk("宝贝类型"), "<em>", "</em>"}};
  static const std::string brandNew = Gbk("全新");
  const auto match = FirstLineMatch(lineMatcher_, pattern, m_perl2.Subject());
  Cell(12) = match ? (*match)[1] : brandNew;
}

// Field 13 其他服务.
void CollectionEngine::ExtractService() {
  static const std::string blockPattern = Gbk(R"re(<span>特色服务[\s\S]*?</li>)re");
  const std::string& page = m_perl2.Subject();
  std::string& cell = Cell(13);
  if (Contains(page, "shop-ensure")) {
    cell = ConsumerProtection();
  } else if (Contains(page, "mlogo")) {
    cell = ConsumerProtection() + SevenDayReturn() + ",";
  }
  m_perl2.SetPattern(blockPattern);
  if (m_perl2.Match()) {
    m_perl3.SetPattern(kLinkTextPattern);
    m_perl3.SetSubject(m_perl2.Group(0));
    while (m_perl3.MatchNext()) {
      std::string name = m_perl3.Group(1);
      if (!name.empty() && name != SevenDayReturn()) cell += name + ",";
    }
  }
  if (!cell.empty() && cell.back() == ',') cell.pop_back();
}

// Field 14 商品描述.
void CollectionEngine::ExtractDesc() {
  m_perl2.SetPattern("(http://" + hosts_.Get(HostKind::Description) + R"re(.*?)['"])re");
  if (!m_perl2.Match()) return;
  m_perl3.SetSubject(fetcher_.FetchPage(m_perl2.Group(1)));
  m_perl3.SetPattern(R"re(\n|var desc='|';)re");
  m_perl3.ReplaceAll("");
  Cell(14) = m_perl3.Subject();
}

// Field 15 商品属性.
void CollectionEngine::ExtractPropsStr() {
  m_perl2.SetPattern(R"re("attributes-list[\s\S]*?</ul>)re");
  if (!m_perl2.Match()) return;
  std::string list = m_perl2.Group(0);
  std::string withoutSpaces;
  withoutSpaces.reserve(list.size());
  for (std::size_t i = 0; i < list.size();) {
    if (list.compare(i, 6, "&nbsp;") == 0) {
      i += 6;
    } else {
      withoutSpaces += list[i++];
    }
  }
  m_perl3.SetPattern(R"re(<li.*?>(.*?)</li>)re");
  m_perl3.SetSubject(std::move(withoutSpaces));
  std::string& cell = Cell(15);
  while (m_perl3.MatchNext()) cell += m_perl3.Group(1) + ",";
  DropLastCharacter(cell);
}

// Field 16 付款方式.
void CollectionEngine::ExtractPayment() {
  m_perl2.SetPattern(R"re(J_PayMethods[\s\S]*?</ul>)re");
  if (!m_perl2.Match()) return;
  m_perl3.SetPattern(kLinkTextPattern);
  m_perl3.SetSubject(m_perl2.Group(0));
  std::string& cell = Cell(16);
  while (m_perl3.MatchNext()) cell += m_perl3.Group(1) + ",";
  DropLastCharacter(cell);
}

// Field 17 店铺评分.
void CollectionEngine::ExtractShopScore() {
  static const std::string entryPattern =
      Gbk(R"re(<li>\s*(.*?)：<a.*?title="(.*?)">[\s\S]*?<b.*>(.*?)</b>.*?>(.*?)</em>)re");
  static const std::string peers = Gbk("同行:");
  m_perl2.SetPattern(R"re(class="compare([\s\S]*?)</ul>)re");
  if (!m_perl2.Match()) return;
  m_perl3.SetPattern(entryPattern);
  m_perl3.SetSubject(m_perl2.Group(0));
  std::string& cell = Cell(17);
  // "%s%s:[%s %s同行:%s],"
  while (m_perl3.MatchNext()) {
    cell += m_perl3.Group(1) + ":[" + m_perl3.Group(2) + " " + m_perl3.Group(3) + peers + m_perl3.Group(4) + "],";
  }
  DropLastCharacter(cell);
}

// Field 18 评价详情.
void CollectionEngine::ExtractEvaluation() {
  m_perl3.SetPattern(R"re(id=(\d*).*id=(\d*))re");
  m_perl3.SetSubject(Cell(8) + "|" + Cell(9));
  if (!m_perl3.Match()) return;
  const std::string item = m_perl3.Group(1);
  const std::string seller = m_perl3.Group(2);
  m_perl3.SetSubject(
      fetcher_.FetchPage(Url(HostKind::Rating, "/detail_rate.htm?userNumId=" + seller + "&auctionNumId=" + item +
                                                   "&showContent=1&currentPage=1")));

  std::string& cell = Cell(18);
  cell = ReviewTableHead(Cell(0));
  const std::string rankIcon = "<img src=\"http://" + hosts_.Get(HostKind::RankIcon) + "/newrank/";
  for (const ReviewRecord& r : ScanReviewRecords(m_perl3.Subject())) {
    // "%s<tr><td>%s<br/><span class="date">[%s]</span></td><td><a target="_blank" href="%s">%s</a><a
    // href="%s"target="_blank">"
    cell += "<tr><td>" + r.content + "<br/><span class=\"date\">[" + r.date +
            "]</span></td><td><a target=\"_blank\" href=\"" + r.userLink + "\">" + r.nick + "</a><a href=\"" +
            r.rateLink + "\"target=\"_blank\">";
    if (r.level != "0") cell += rankIcon + r.rankPicture + "\"></a>";
    cell += "</td></tr>";
  }
  cell += "</table>";
}

// Field 19 好评率.
void CollectionEngine::ExtractGoods() {
  if (Contains(m_perl2.Subject(), "mlogo")) {
    Cell(19) = "100.00 %";
    return;
  }
  static const LinePattern pattern{R"re(goodrate.*</span>(.*?)%</li>)re", {"goodrate", "</span>", "%</li>"}};
  const auto match = FirstLineMatch(lineMatcher_, pattern, m_perl2.Subject());
  if (match) Cell(19) = (*match)[1] + " %";
}

// Field 20 掌柜信用: written only while empty.
void CollectionEngine::ExtractShopCredit() {
  std::string& cell = Cell(20);
  if (!cell.empty()) return;
  const std::string& page = m_perl2.Subject();
  if (Contains(page, "mlogo") || Contains(page, "order_mall")) {
    cell = Url(HostKind::Asset, "/sys/common/icon/trade/order_mall.png");  // MallIconUrl
    return;
  }
  m_perl2.SetPattern(HostPattern(HostKind::RankIcon, R"re(/newrank/s_.*?\.gif)re"));
  if (m_perl2.Match()) cell = m_perl2.Group(0);
}

// Field 21 所在地区: written only while empty.
void CollectionEngine::ExtractItemLocation() {
  // LocationPatterns; the first and the third stay within a line.
  static const LinePattern first{Gbk(R"re(所在地区.*<em>(.*?)<)re"), {Gbk("所在地区"), "<em>", "<"}};
  static const std::string second = R"re(class="locus"[\s\S]*?</label>\s*(.*"?)\s)re";
  static const LinePattern third{Gbk(R"re(掌柜地址.*>(.*?)</li>)re"), {Gbk("掌柜地址"), ">", "</li>"}};
  std::string& cell = Cell(21);
  if (!cell.empty()) return;
  if (const auto match = FirstLineMatch(lineMatcher_, first, m_perl2.Subject())) {
    cell = (*match)[1];
    return;
  }
  m_perl2.SetPattern(second);
  if (m_perl2.Match()) {
    cell = m_perl2.Group(1);
    return;
  }
  if (const auto match = FirstLineMatch(lineMatcher_, third, m_perl2.Subject())) cell = (*match)[1];
}

// Field 22 店铺名称.
void CollectionEngine::ExtractShopName() {
  static const LinePattern pattern{R"re(shop_bg_top">.*>(.*?)</a>)re", {"shop_bg_top\">", ">", "</a>"}};
  if (const auto match = FirstLineMatch(lineMatcher_, pattern, m_perl2.Subject())) Cell(22) = (*match)[1];
}

// Field 23 店铺推广链接.
void CollectionEngine::ExtractShopClickUrl() {
  m_perl2.SetPattern(HostPattern(HostKind::Affiliate, R"re(/spreader/gen_shop_prom_code.htm\?pid=\d*)re"));
  if (!m_perl2.Match()) return;
  m_perl3.SetSubject(fetcher_.FetchPage(m_perl2.Group(0)));
  static const LinePattern pattern{R"re(var.*click.*'(.*?)')re", {"var", "click", "'", "'"}};
  const auto match = FirstLineMatch(lineMatcher_, pattern, m_perl3.Subject());
  if (!match) return;
  Cell(23) = ReplacePid((*match)[1]);
}

}  // namespace quellix
