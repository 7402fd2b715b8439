/*
 * Builds the search address that stands in for a promotion link and later recognises it by its
 * form alone. No kind is stored with a row: LinkKindOf derives it from the link cell, so the
 * builder and the recogniser must keep sharing the same scheme and path constants.
 */
#include "core/collect/LinkKind.h"

#include "core/collect/SearchQuery.h"
#include "core/text/Gbk.h"

namespace quellix {
namespace {
constexpr std::string_view kScheme = "http://";
constexpr std::string_view kSearchPath = "/search?q=";
constexpr std::string_view kPidKey = "pid=";
}  // namespace

std::string SearchFallbackLink(std::string_view host, std::string_view title, std::string_view pid) {
  std::string link(kScheme);
  link += host;
  link += kSearchPath;
  link += EncodeQueryValue(title);
  link += '&';
  if (!pid.starts_with(kPidKey)) link += kPidKey;
  link += pid;
  return link;
}

bool IsSearchFallbackLink(std::string_view link) {
  if (!link.starts_with(kScheme)) return false;
  const std::string_view rest = link.substr(kScheme.size());
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos || slash == 0) return false;
  const std::string_view path = rest.substr(slash);
  return path.starts_with(kSearchPath) && path.find("&pid=") != std::string_view::npos;
}

LinkKind LinkKindOf(const ItemRow& row) {
  const std::string& link = row.cells[ItemField::PromotionLink];
  // Must come before the coupon comparison, because an empty link would equal an empty coupon
  // cell.
  if (link.empty()) return LinkKind::Promotion;
  if (IsSearchFallbackLink(link)) return LinkKind::Search;
  if (link == row.cells[ItemField::CouponUrl]) return LinkKind::Coupon;
  return LinkKind::Promotion;
}

std::string LinkKindCaption(LinkKind kind) {
  switch (kind) {
    case LinkKind::Promotion:
      // Leaves the switch for the shared return below, which also serves values outside the
      // enumeration.
      break;
    case LinkKind::Search:
      return Gbk("搜索链接");
    case LinkKind::Coupon:
      return Gbk("券链接");
  }
  return Gbk("推广链接");
}

}  // namespace quellix
