#pragma once

// The review records of an item's rating page and the head of the small HTML
// page that field 18 (评价详情) holds.

#include <string>
#include <string_view>
#include <vector>

namespace quellix {

// One review record: within one line, in this order, the values after
// rateContent":", displayUserNick":", displayUserRateLink":",
// displayUserLink":" (each up to the next '"'), after dispalyRateLevel2":
// (up to the next ','), displayRatePic":" and rateDate":" (up to '"').
// The values are views into the page scanned.
struct ReviewRecord {
  std::string_view content;
  std::string_view nick;
  std::string_view rateLink;
  std::string_view userLink;
  std::string_view level;
  std::string_view rankPicture;
  std::string_view date;
};

// Every record of the page in page order, the shortest possible text between
// the keys; each record is sought after the end of the previous one's date.
// Linear in the page size, also on pages with many incomplete records. The
// records are valid as long as the page is.
std::vector<ReviewRecord> ScanReviewRecords(std::string_view page);

// ReviewTableHead formatted with the item title: the style block, the title
// (title + "_评论查看"), "显示前20条" and the table head.
std::string ReviewTableHead(const std::string& title);

}  // namespace quellix
