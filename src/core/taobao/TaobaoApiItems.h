#pragma once

// The Taobao tab's rows from the open platform: taobao.tbk.item.info.upgrade.get
// asked for up to kItemInfoBatch item ids a call gives the title, the price,
// the picture, the location and the category name of each item. The other
// columns of the Taobao Assistant file stay empty. Texts are GBK.

#include <map>
#include <string>
#include <vector>

#include "core/api/GatewayClient.h"
#include "core/taobao/AssistantColumns.h"

namespace quellix {

// The rows of one call, by the numeric item id asked for; *problem (GBK) set
// when the call failed or its answer could not be read.
std::map<std::string, AssistantRow> FetchApiItemRows(api::GatewayClient& client, const std::vector<std::string>& ids,
                                                     std::string* problem);

// A row filled from one item of the answer (item_basic_info, price_promotion_info).
AssistantRow ApiItemRow(const std::string& titleUtf8, const std::string& categoryUtf8, const std::string& provcityUtf8,
                        const std::string& price, const std::string& picture);

// The captions (GBK, separated by "、") of the columns the tool page fills
// and the API does not give.
std::string ColumnsWithoutApiValues();

// The run log's note that names those columns (GBK, in the message language).
std::string ApiEmptyColumnsNote();

}  // namespace quellix
