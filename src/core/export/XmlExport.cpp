// The XML file of the ordinary-file export, built as a libxml2 document and
// saved in gb2312.

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <memory>

#include "core/export/OrdinaryExport.h"
#include "core/text/Gbk.h"
#include "core/text/LibXml.h"

namespace quellix {
namespace {

const xmlChar* X(const char* text) {
  return reinterpret_cast<const xmlChar*>(text);
}

int WriteToStream(void* context, const char* buffer, int len) {
  auto* out = static_cast<std::ostream*>(context);
  out->write(buffer, len);
  return *out ? len : -1;
}

int CloseStream(void*) {
  return 0;
}

// Adds <name>text</name> to parent; the text is GBK and escaped by libxml2.
bool AddTextElement(xmlNode* parent, const std::string& name, std::string_view gbkText) {
  const std::string utf8 = Utf8FromGbk(gbkText);
  return xmlNewTextChild(parent, nullptr, X(name.c_str()), X(utf8.c_str())) != nullptr;
}

}  // namespace

bool WriteXmlFile(std::ostream& out, std::span<const ItemRow> rows, std::size_t totalResults, const RowDone& rowDone,
                  std::string* reason) {
  libxml::EnsureInitialised();
  libxml::DocPtr doc(xmlNewDoc(X("1.0")));
  if (!doc) {
    if (reason) *reason = "the XML document could not be created";
    return false;
  }
  xmlNode* root = xmlNewNode(nullptr, X("taobaoke_items_get_response"));
  if (!root) {
    if (reason) *reason = "the XML document could not be created";
    return false;
  }
  xmlDocSetRootElement(doc.get(), root);
  xmlNode* items = nullptr;
  if (!AddTextElement(root, "total_results", std::to_string(totalResults)) ||
      !(items = xmlNewChild(root, nullptr, X("taobaoke_items"), nullptr))) {
    if (reason) *reason = "the XML document could not be built";
    return false;
  }

  for (const ItemRow& row : rows) {
    xmlNode* item = xmlNewChild(items, nullptr, X("taobaoke_item"), nullptr);
    if (!item) {
      if (reason) *reason = "the XML document could not be built";
      return false;
    }
    for (ItemField f : AllFields()) {
      const std::string& cell = row.cells[f];
      if (IsOptional(f) && cell.empty()) continue;
      if (!AddTextElement(item, Field(f).key, cell)) {
        if (reason) *reason = "the XML document could not be built";
        return false;
      }
    }
    if (rowDone) rowDone();
  }

  xmlCharEncodingHandler* encoder = xmlFindCharEncodingHandler("gb2312");
  if (!encoder) {
    if (reason) *reason = "the gb2312 encoding is not available";
    return false;
  }
  // The buffer is closed and freed by the save call, also on failure.
  xmlOutputBuffer* buffer = xmlOutputBufferCreateIO(WriteToStream, CloseStream, &out, encoder);
  if (!buffer) {
    xmlCharEncCloseFunc(encoder);
    if (reason) *reason = "the XML output could not be opened";
    return false;
  }
  if (xmlSaveFormatFileTo(buffer, doc.get(), "gb2312", 0) < 0) {
    if (reason) *reason = "the XML document could not be saved";
    return false;
  }
  return true;
}

}  // namespace quellix
