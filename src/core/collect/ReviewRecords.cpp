#include "core/collect/ReviewRecords.h"

#include "core/text/Gbk.h"

namespace quellix {
namespace {

// Where a value ends: the text from `from` up to the next `stop` on the same
// line. The same as `(.*?)<stop>` in a pattern.
bool TakeValue(std::string_view page, std::size_t& pos, std::size_t lineEnd, char stop, std::string_view* value) {
  const std::size_t end = page.substr(0, lineEnd).find(stop, pos);
  if (end == std::string_view::npos) return false;
  *value = page.substr(pos, end - pos);
  pos = end + 1;
  return true;
}

// The first occurrence of key at or after pos on the same line; pos moves
// behind it. The same as `.*?<key>` in a pattern.
bool SkipToKey(std::string_view page, std::size_t& pos, std::size_t lineEnd, std::string_view key) {
  const std::size_t at = page.substr(0, lineEnd).find(key, pos);
  if (at == std::string_view::npos) return false;
  pos = at + key.size();
  return true;
}

}  // namespace

std::vector<ReviewRecord> ScanReviewRecords(std::string_view page) {
  // A record is the pattern
  //   rateContent":"(.*?)".*?displayUserNick":"(.*?)".*?displayUserRateLink":"(.*?)".*?
  //   displayUserLink":"(.*?)".*?dispalyRateLevel2":(.*?),.*?displayRatePic":"(.*?)".*?rateDate":"(.*?)"
  // taken key by key. Taking the first occurrence of each key finds a record
  // whenever one starts at that "rateContent", and when none does, none starts
  // at a later "rateContent" of the same line either, so the scan goes on at
  // the next line. This gives the pattern's matches without its backtracking.
  static constexpr std::string_view kFirstKey = R"re(rateContent":")re";
  std::vector<ReviewRecord> records;
  std::size_t searchFrom = 0;
  while (searchFrom < page.size()) {
    const std::size_t start = page.find(kFirstKey, searchFrom);
    if (start == std::string_view::npos) break;
    std::size_t lineEnd = page.find('\n', start);
    if (lineEnd == std::string_view::npos) lineEnd = page.size();

    ReviewRecord r;
    std::size_t pos = start + kFirstKey.size();
    const bool found =
        TakeValue(page, pos, lineEnd, '"', &r.content) && SkipToKey(page, pos, lineEnd, R"re(displayUserNick":")re") &&
        TakeValue(page, pos, lineEnd, '"', &r.nick) && SkipToKey(page, pos, lineEnd, R"re(displayUserRateLink":")re") &&
        TakeValue(page, pos, lineEnd, '"', &r.rateLink) && SkipToKey(page, pos, lineEnd, R"re(displayUserLink":")re") &&
        TakeValue(page, pos, lineEnd, '"', &r.userLink) &&
        SkipToKey(page, pos, lineEnd, R"re(dispalyRateLevel2":)re") && TakeValue(page, pos, lineEnd, ',', &r.level) &&
        SkipToKey(page, pos, lineEnd, R"re(displayRatePic":")re") &&
        TakeValue(page, pos, lineEnd, '"', &r.rankPicture) && SkipToKey(page, pos, lineEnd, R"re(rateDate":")re") &&
        TakeValue(page, pos, lineEnd, '"', &r.date);
    if (found) {
      records.push_back(r);
      searchFrom = pos;
    } else {
      searchFrom = lineEnd;
    }
  }
  return records;
}

std::string ReviewTableHead(const std::string& title) {
  static const std::string before = Gbk(
      R"re(<style type="text/css">img{border-top-style:none;border-right-style:none;border-bottom-style:none;border-left-style:none;}th{font-weight:bold;}th,td{border-bottom-width:1px;border-bottom-style:solid;border-bottom-color:#D5D5D5;}body{background-color:#FFFFFF;}body,td,th{font-size:12px;color:#666666;line-height:20px;}a{color:#2953A6;text-decoration:none;line-height:14px;}.title{font-weight:bold;color:#F95506;}a:hover{text-decoration:underline;}.date{color:#999999;}</style><title>)re");
  static const std::string after = Gbk(
      R"re(_评论查看</title><span class="title">显示前20条</span><table width="100%" border="0"><tr><th width="80%">评论内容</th><th width="20%" align="left">评价人</th></tr>)re");
  return before + title + after;
}

}  // namespace quellix
