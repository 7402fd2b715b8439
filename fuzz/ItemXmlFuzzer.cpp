// The item XML of the API tool page: the answer fragment, HtmlFragmentToText,
// the document and AddItemRow.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "core/taobao/ItemXml.h"
#include "core/taobao/TaobaoItem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quellix;
  const std::string text = fuzz::AsText(data, size);

  // As the run reads it: the fragment between the markers (or the whole
  // input), its displayed text, then the XML.
  const std::string fragment = AnswerFragment(text);
  const std::string shown = HtmlFragmentToText(fragment.empty() ? text : fragment);
  // Nothing blank or control at either end.
  if (!shown.empty()) {
    QUELLIX_FUZZ_CHECK(static_cast<unsigned char>(shown.front()) > ' ');
    QUELLIX_FUZZ_CHECK(static_cast<unsigned char>(shown.back()) > ' ');
  }

  std::vector<AssistantRow> list;
  for (const std::string& xml : {text, shown}) {
    ItemXmlDocument document;
    if (document.Load(xml)) AddItemRow(list, document.Item());
    if (const std::optional<AssistantRow> row = ItemRowFromXml(xml)) list.push_back(*row);
  }
  return 0;
}
