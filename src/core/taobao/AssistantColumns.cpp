/*
 * Holds the column table as UTF-8 literals and turns it into the shared array with GBK captions on
 * first use. Column numbers are not written in the table but follow from row position, so the
 * header line, the cells and the named column constants agree only while the row order is kept.
 */
#include "core/taobao/AssistantColumns.h"

#include "core/text/Gbk.h"

namespace quellix {
namespace {

struct ColumnSource {
  std::string_view captionUtf8;
  int width;
  std::string_view element;
  std::string_view parent;
  bool quoted;
};

constexpr int kStd = kDefaultColumnWidth;

// Moving or inserting a row renumbers all that follow: "pic_url" is at index 35 and so becomes
// column 36, the value of kColPicture. Width 0 only hides a column in the list; "created" and
// "modified" are hidden yet still name an element. A column without an element can still be
// quoted, and its empty cell is then written as two quotes.
constexpr ColumnSource kColumns[kAssistantColumnCount] = {
    {"宝贝名称", 80, "title", "", true},
    {"宝贝类目", 80, "cid", "", false},
    {"店铺类目", 0, "", "", false},
    {"新旧程度", 80, "stuff_status", "", false},
    {"省", kStd, "state", "location", true},
    {"城市", kStd, "city", "location", true},
    {"出售方式", 80, "type", "", true},
    {"宝贝价格", 80, "price", "", false},
    {"加价幅度", 80, "increment", "", false},
    {"宝贝数量", 80, "num", "", false},
    {"有效期", 80, "valid_thru", "", false},
    {"运费承担", 80, "freight_payer", "", false},
    {"平邮", kStd, "post_fee", "", false},
    {"EMS", kStd, "ems_fee", "", false},
    {"快递", kStd, "express_fee", "", false},
    {"付款方式", 0, "", "", false},
    {"支付宝", 0, "", "", false},
    {"发票", kStd, "has_invoice", "", false},
    {"保修", kStd, "has_warranty", "", false},
    {"自动重发", 0, "", "", false},
    {"放入仓库", 0, "", "", false},
    {"橱窗推荐", 80, "has_showcase", "", false},
    {"开始时间", 0, "created", "", true},
    {"心情故事", 0, "", "", false},
    {"宝贝描述", 80, "desc", "", true},
    {"宝贝图片", 0, "", "", false},
    {"宝贝属性", 80, "props", "", true},
    {"团购价", 0, "", "", false},
    {"最小团购件数", 0, "", "", false},
    {"邮费模版ID", 0, "postage_id", "", false},
    {"会员打折", 80, "has_discount", "", false},
    {"修改时间", 0, "modified", "", true},
    {"上传状态", 0, "approve_status", "", false},
    {"图片状态", 0, "", "", false},
    {"返点比例", 80, "auction_point", "", false},
    {"新图片", 80, "pic_url", "", true},
    {"视频", 0, "", "", true},
    {"销售属性组合", 0, "", "", true},
    {"用户输入ID串", 90, "input_pids", "", true},
    {"用户输入名-值对", 110, "input_str", "", true},
    {"商家编码", 0, "", "", true},
    {"销售属性别名", 90, "property_alias", "", true},
    {"代充类型", 80, "auto_fill", "", false},
    {"宝贝编号", 0, "", "", true},
    {"数字ID", 0, "", "", false},
};

std::array<AssistantColumn, kAssistantColumnCount> BuildColumns() {
  std::array<AssistantColumn, kAssistantColumnCount> columns;
  for (int i = 0; i < kAssistantColumnCount; ++i) {
    const ColumnSource& s = kColumns[i];
    // The element and parent views point at string literals, so they stay valid for the whole run;
    // only the caption is a new string.
    columns[static_cast<std::size_t>(i)] = {i + 1, Gbk(s.captionUtf8), s.width, s.element, s.parent, s.quoted};
  }
  return columns;
}

}  // namespace

const std::array<AssistantColumn, kAssistantColumnCount>& AssistantColumns() {
  // Built once, on the first call, even if several threads arrive together. Callers may keep the
  // reference until the program exits.
  static const std::array<AssistantColumn, kAssistantColumnCount> columns = BuildColumns();
  return columns;
}

}  // namespace quellix
