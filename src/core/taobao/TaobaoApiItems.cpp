/*
 * Turns one call to the open platform into Assistant rows. FetchApiItemRows sends the ids as one
 * parameter, rules out a failed call, a platform error and an unreadable body in that order, and
 * then has ApiItemRow build a row from each result. Title, category and location arrive as UTF-8
 * and become GBK as they enter their cells. The note on empty columns rests on ApiFills, which has
 * to agree with the cells ApiItemRow sets.
 */
#include "core/taobao/TaobaoApiItems.h"

#include <nlohmann/json.hpp>

#include "core/api/ApiAnswer.h"
#include "core/api/ApiSearch.h"
#include "core/api/JsonText.h"
#include "core/convert/Converter.h"
#include "core/text/Gbk.h"
#include "core/text/MessageLanguage.h"
#include "core/text/Trim.h"

namespace quellix {
namespace {

using Json = nlohmann::json;
using api::json::Field;
using api::json::List;
using api::json::Member;
using api::json::Text;

// The columns this route fills.
bool ApiFills(int number) {
  // Must name the same columns as ApiItemRow sets: one filled there but missing here would be
  // announced in the run log as staying empty.
  return number == kColTitle || number == kColCategory || number == kColProvince || number == kColCity ||
         number == kColPrice || number == kColPicture;
}

}  // namespace

AssistantRow ApiItemRow(const std::string& titleUtf8, const std::string& categoryUtf8, const std::string& provcityUtf8,
                        const std::string& price, const std::string& picture) {
  AssistantRow row;
  row.Cell(kColTitle) = GbkFromUtf8(titleUtf8);
  row.Cell(kColCategory) = GbkFromUtf8(categoryUtf8);
  // "浙江 杭州"; a city of its own ("上海") is both province and city.
  const std::string place = Trimmed(provcityUtf8);
  const std::size_t space = place.find(' ');
  // Without a space, substr takes the whole text, since space is then npos. Only the first space
  // splits: "A B C" gives province "A" and city "B C".
  const std::string province = place.substr(0, space);
  const std::string city = space == std::string::npos ? province : Trimmed(place.substr(space + 1));
  row.Cell(kColProvince) = GbkFromUtf8(province);
  row.Cell(kColCity) = GbkFromUtf8(city);
  const auto value = api::Hundredths(price);
  // A price that Hundredths cannot read leaves the cell empty; the raw text is not passed on.
  row.Cell(kColPrice) = value ? api::TwoDecimals(*value) : std::string();
  row.Cell(kColPicture) = picture;
  return row;
}

std::map<std::string, AssistantRow> FetchApiItemRows(api::GatewayClient& client, const std::vector<std::string>& ids,
                                                     std::string* problem) {
  std::map<std::string, AssistantRow> rows;
  std::string joined;
  for (const std::string& id : ids) joined += (joined.empty() ? "" : ",") + id;
  const std::string method(convert::kItemInfoMethod);
  const api::GatewayReply reply = client.Call(method, {{"item_id", joined}});
  if (!reply.Answered()) {
    *problem = GbkFromUtf8(reply.problem);
    return rows;
  }
  const std::string& body = reply.fetch.body;
  // Looked at before CheckAnswerBody, so that an error reported by the platform is explained as
  // such and not as a malformed body.
  const api::ApiAnswer shape = api::ReadSearchAnswer(body);
  if (shape.kind == api::AnswerKind::Error) {
    *problem = api::ExplainPlatformError(shape.error, method);
    return rows;
  }
  if (std::string why; !api::CheckAnswerBody(body, &why)) {
    *problem = GbkFromUtf8(why);
    return rows;
  }
  // The last argument switches exceptions off: text that does not parse would give a discarded
  // value, not a throw.
  const Json root = Json::parse(body.begin(), body.end(), nullptr, false);
  const Json& results = List(Member(Member(root, "tbk_item_info_upgrade_get_response"), "results"));
  for (const Json& item : results) {
    const Json& basic = Member(item, "item_basic_info");
    const std::string picture = api::CompleteAddress(Field(basic, "pict_url"));
    AssistantRow row = ApiItemRow(Text(Member(basic, "title")), Field(basic, "category_name"), Field(basic, "provcity"),
                                  Field(Member(item, "price_promotion_info"), "zk_final_price"), picture);
    const std::string asked = Field(item, "input_item_iid");
    const std::string id = Field(item, "item_id");
    // Stored under the id asked for as well as the id in the answer, so that a lookup by the asked
    // id succeeds even when the two differ.
    if (!asked.empty()) rows[asked] = row;
    if (!id.empty()) rows[id] = row;
  }
  return rows;
}

std::string ColumnsWithoutApiValues() {
  std::string names;
  for (const AssistantColumn& column : AssistantColumns()) {
    // A column without an element name takes nothing from the item XML, so the tool page would not
    // fill it either and it does not belong in the list.
    if (column.element.empty() || ApiFills(column.number)) continue;
    if (!names.empty()) names += Gbk("、");
    names += column.caption;
  }
  return names;
}

std::string ApiEmptyColumnsNote() {
  return Gbk("开放平台的商品信息不含这些列，它们留空：",
             "The open platform's item details do not give these columns, "
             "which stay empty: ") +
         ColumnsWithoutApiValues();
}

}  // namespace quellix
