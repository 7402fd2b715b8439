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

// The UTF-8 text without the characters XML 1.0 cannot hold: the control
// characters other than tab, line feed and carriage return (NUL included,
// which would cut the value short), and U+FFFE and U+FFFF.
std::string XmlCharactersOnly(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;
    if (c == 0xEF && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(utf8[i + 2]) & 0xFE) == 0xBE) {
      i += 2;
      continue;
    }
    out += utf8[i];
  }
  return out;
}

// Adds <name>text</name> to parent; the text is GBK and escaped by libxml2.
bool AddTextElement(xmlNode* parent, const std::string& name, std::string_view gbkText) {
  const std::string utf8 = XmlCharactersOnly(Utf8FromGbk(gbkText));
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
